#include "platform/win32/wide_text.hpp"

namespace platform::win32 {

namespace {

// Where the plain form of a path ends: a folder being made must leave room
// for an 8.3 name inside it.
constexpr std::size_t kPlainPathLimit = MAX_PATH - 12;

constexpr std::wstring_view kExtendedPrefix = L"\\\\?\\";
constexpr std::wstring_view kExtendedNetworkPrefix = L"\\\\?\\UNC\\";
constexpr std::wstring_view kNetworkPrefix = L"\\\\";
constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";

bool StartsWith(std::wstring_view text, std::wstring_view prefix) { return text.substr(0, prefix.size()) == prefix; }

template <typename Text>
std::optional<Text> Untranslatable() {
    ::SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return std::nullopt;
}

// The text in the code page, in two passes (its length, then the text);
// lossy, where given, tells of a character the code page has no form of,
// which standIn, where given, stands for.
std::optional<std::string> Narrowed(std::wstring_view text, UINT codePage, DWORD flags, BOOL* lossy,
                                    const char* standIn = nullptr) {
    if (text.empty()) return std::string();
    const int size = static_cast<int>(text.size());
    const int length = ::WideCharToMultiByte(codePage, flags, text.data(), size, nullptr, 0, standIn, lossy);
    if (length <= 0 || (lossy && *lossy)) return Untranslatable<std::string>();
    std::string narrow(static_cast<std::size_t>(length), '\0');
    if (::WideCharToMultiByte(codePage, flags, text.data(), size, narrow.data(), length, standIn, lossy) != length ||
        (lossy && *lossy))
        return Untranslatable<std::string>();
    return narrow;
}

// The extended form names exactly the text given: the path is first made
// absolute, with its "." and ".." steps and forward slashes resolved, as
// the system does for a plain path.
std::optional<std::wstring> ExtendedForm(const std::wstring& path) {
    auto full = WideAnswer(
        [&](wchar_t* buffer, DWORD size) { return ::GetFullPathNameW(path.c_str(), size, buffer, nullptr); });
    if (!full) return std::nullopt;
    if (StartsWith(*full, kNetworkPrefix))
        return std::wstring(kExtendedNetworkPrefix) + full->substr(kNetworkPrefix.size());
    return std::wstring(kExtendedPrefix) + *full;
}

}  // namespace

std::optional<std::wstring> WideFrom(std::string_view text, UINT codePage) {
    if (text.empty()) return std::wstring();
    const int size = static_cast<int>(text.size());
    const int length = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length <= 0) return Untranslatable<std::wstring>();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length) != length)
        return Untranslatable<std::wstring>();
    return wide;
}

std::optional<std::string> TextFrom(std::wstring_view text, UINT codePage) {
    // UTF-8 has every character; it is only told to refuse a lone surrogate.
    if (codePage == CP_UTF8) return Narrowed(text, CP_UTF8, WC_ERR_INVALID_CHARS, nullptr);
    BOOL lossy = FALSE;
    return Narrowed(text, codePage, WC_NO_BEST_FIT_CHARS, &lossy);
}

std::optional<std::wstring> WidePath(const std::string& path) {
    auto wide = WideFrom(path);
    if (!wide || wide->size() < kPlainPathLimit || StartsWith(*wide, kExtendedPrefix) ||
        StartsWith(*wide, kDevicePrefix))
        return wide;
    return ExtendedForm(*wide);
}

std::optional<std::string> PlainPathFrom(std::wstring_view path) {
    if (StartsWith(path, kExtendedNetworkPrefix))
        return TextFrom(std::wstring(kNetworkPrefix) + std::wstring(path.substr(kExtendedNetworkPrefix.size())));
    if (StartsWith(path, kExtendedPrefix)) path.remove_prefix(kExtendedPrefix.size());
    return TextFrom(path);
}

std::optional<std::string> NameInCodePage(std::wstring_view name) {
    // A UTF-8 code page has every character and takes no stand-in.
    if (::GetACP() == CP_UTF8) return Narrowed(name, CP_UTF8, 0, nullptr);
    return Narrowed(name, CP_ACP, WC_NO_BEST_FIT_CHARS, nullptr, "?");
}

}  // namespace platform::win32
