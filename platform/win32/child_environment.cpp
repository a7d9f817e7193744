#include <string>

#include "platform/child_environment.hpp"
#include "platform/win32/windows_api.hpp"

namespace platform {

// The names the file search gives are in the ANSI code page; svn writes them
// in UTF-8.
struct ChildNameReader::Converter {};

ChildNameReader::ChildNameReader() = default;
ChildNameReader::~ChildNameReader() = default;

// svn takes its arguments in the ANSI code page.
bool ChildNameReader::ReadsUtf8() const { return false; }

std::optional<std::string> ChildNameReader::AsUtf8(std::string_view name) {
    if (IsAscii(name)) {
        if (!IsNameSvnCanWrite(name)) return std::nullopt;
        return std::string(name);
    }
    const int size = static_cast<int>(name.size());
    const int wide = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name.data(), size, nullptr, 0);
    if (wide <= 0) return std::nullopt;
    std::wstring text(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name.data(), size, text.data(), wide);
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return std::nullopt;
    std::string converted(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, converted.data(), bytes, nullptr, nullptr);
    if (!IsNameSvnCanWrite(converted)) return std::nullopt;
    return converted;
}

// svn's UTF-8 in the ANSI code page; a character the code page has no form
// of is never replaced by a look-alike, which would name another file.
std::optional<std::string> ChildNameReader::FromUtf8(std::string_view name) {
    if (IsAscii(name)) return std::string(name);
    const int size = static_cast<int>(name.size());
    const int wide = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), size, nullptr, 0);
    if (wide <= 0) return std::nullopt;
    std::wstring text(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), size, text.data(), wide);
    BOOL usedDefault = FALSE;
    const int bytes =
        ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), wide, nullptr, 0, nullptr, &usedDefault);
    if (bytes <= 0 || usedDefault) return std::nullopt;
    std::string converted(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), wide, converted.data(), bytes, nullptr,
                          &usedDefault);
    if (usedDefault) return std::nullopt;
    return converted;
}

}  // namespace platform
