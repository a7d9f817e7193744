/*
 * Builds the environment for child processes and translates file names between their character set
 * and UTF-8. Both halves start from the same inherited locale: when it is a plain C one, the
 * children get a UTF-8 character type, and the name reader then needs no conversion. For another
 * code set the reader opens a pair of iconv handles, one for each direction. Having no converter
 * is the state that means names are UTF-8, and each conversion method checks it first.
 */
#include "platform/posix/child_environment.hpp"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <string_view>

#include "platform/child_environment.hpp"
#include "platform/environment.hpp"

namespace platform {

namespace {

constexpr const char* kUtf8CharacterType = "C.UTF-8";

// The locale that decides the character type: LC_ALL, else LC_CTYPE, else LANG.
std::string InheritedCharacterType() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const auto value = GetEnvironment(name);
        // A variable that is set but empty counts as unset, and the next one is asked.
        if (value && !value->empty()) return *value;
    }
    return "";
}

// The plain C character type reads nothing but ASCII.
bool IsPlainCharacterType(const std::string& locale) { return locale.empty() || locale == "C" || locale == "POSIX"; }

// The code set of a locale's character type ("UTF-8", "ISO-8859-1"): as its
// name says, else as the system's locale of that name has it.
std::string CodeSetOf(const std::string& locale) {
    const std::size_t dot = locale.find('.');
    // "de_DE.ISO-8859-15@euro" gives "ISO-8859-15". Without an "@" the length comes out larger
    // than the text, and substr stops at the end.
    if (dot != std::string::npos) return locale.substr(dot + 1, locale.find('@', dot) - dot - 1);
    locale_t loaded = ::newlocale(LC_CTYPE_MASK, locale.c_str(), nullptr);
    // A locale the system cannot load is taken as UTF-8, so no converter is made for it.
    if (!loaded) return "UTF-8";
    // The text belongs to the loaded locale, so it is copied before freelocale.
    std::string codeSet = ::nl_langinfo_l(CODESET, loaded);
    ::freelocale(loaded);
    return codeSet;
}

bool IsUtf8CodeSet(std::string_view codeSet) {
    std::string plain;
    // Spellings differ between systems: "UTF-8", "utf8" and "UTF_8" all become "utf8".
    for (char c : codeSet)
        if (c != '-' && c != '_') plain += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return plain == "utf8";
}

}  // namespace

namespace posix {

std::string ChildCharacterType() {
    const std::string inherited = InheritedCharacterType();
    return IsPlainCharacterType(inherited) ? kUtf8CharacterType : inherited;
}

std::vector<std::string> ChildEnvironment() {
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) entries.emplace_back(*entry);
    if (!IsPlainCharacterType(InheritedCharacterType())) return entries;

    const auto named = [](const std::string& entry, std::string_view prefix) {
        return entry.compare(0, prefix.size(), prefix) == 0;
    };
    const auto lcAll = GetEnvironment("LC_ALL");
    if (lcAll && !lcAll->empty()) {
        // LC_ALL goes too, as it begins with "LC_". With LC_ALL=C and LANG=de_DE.UTF-8 the child
        // gets LANG=C and LC_CTYPE=C.UTF-8. The "=" in "LANG=" spares LANGUAGE.
        std::erase_if(entries, [&](const std::string& e) { return named(e, "LC_") || named(e, "LANG="); });
        entries.push_back("LANG=" + *lcAll);
    } else {
        // The old entry is taken out first so that LC_CTYPE does not appear twice; LANG and the
        // other categories stay.
        std::erase_if(entries, [&](const std::string& e) { return named(e, "LC_CTYPE="); });
    }
    entries.push_back(std::string("LC_CTYPE=") + kUtf8CharacterType);
    return entries;
}

}  // namespace posix

namespace {

const iconv_t kNoConversion = reinterpret_cast<iconv_t>(-1);

// text converted by handle whole, or nullopt where a character has no form
// in the other set.
std::optional<std::string> Converted(iconv_t handle, std::string_view text) {
    ::iconv(handle, nullptr, nullptr, nullptr, nullptr);
    // Room for four bytes per input byte, plus four. Should that not be enough, iconv reports an
    // error and the result is nullopt.
    std::string converted(text.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* out = converted.data();
    std::size_t outLeft = converted.size();
    // Bytes that are invalid or cut short in the source set end here as well.
    if (::iconv(handle, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
    // A call without input writes the closing bytes that a set with shift states needs; it must
    // come before the size is taken.
    if (::iconv(handle, nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
    converted.resize(converted.size() - outLeft);
    return converted;
}

}  // namespace

// The handles carry conversion state between calls, so one reader must not convert on two threads
// at once. Each is closed by itself, since one may have opened when the other failed.
struct ChildNameReader::Converter {
    iconv_t toUtf8 = kNoConversion;
    iconv_t fromUtf8 = kNoConversion;
    ~Converter() {
        if (toUtf8 != kNoConversion) ::iconv_close(toUtf8);
        if (fromUtf8 != kNoConversion) ::iconv_close(fromUtf8);
    }
};

ChildNameReader::ChildNameReader() {
    const std::string codeSet = CodeSetOf(posix::ChildCharacterType());
    if (IsUtf8CodeSet(codeSet)) return;
    auto converter = std::make_unique<Converter>();
    converter->toUtf8 = ::iconv_open("UTF-8", codeSet.c_str());
    converter->fromUtf8 = ::iconv_open(codeSet.c_str(), "UTF-8");
    // A code set iconv does not know: the names are taken as UTF-8.
    if (converter->toUtf8 != kNoConversion && converter->fromUtf8 != kNoConversion) converter_ = std::move(converter);
}

// Defined here, where Converter is a complete type that converter_ can delete.
ChildNameReader::~ChildNameReader() = default;

bool ChildNameReader::ReadsUtf8() const { return converter_ == nullptr; }

std::optional<std::string> ChildNameReader::AsUtf8(std::string_view name) {
    if (!converter_) {
        if (!IsNameSvnCanWrite(name)) return std::nullopt;
        return std::string(name);
    }
    auto converted = Converted(converter_->toUtf8, name);
    // The check runs on the UTF-8 form, the same form it sees when there is no converter.
    if (!converted || !IsNameSvnCanWrite(*converted)) return std::nullopt;
    return converted;
}

std::optional<std::string> ChildNameReader::FromUtf8(std::string_view name) {
    if (!converter_) return std::string(name);
    // ASCII names skip iconv, which counts on the code set keeping ASCII bytes as they are.
    if (IsAscii(name)) return std::string(name);
    return Converted(converter_->fromUtf8, name);
}

}  // namespace platform
