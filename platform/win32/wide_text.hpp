// Text between the 8-bit code pages the plugin's texts are in (the ANSI one;
// svn's UTF-8) and the UTF-16 of the system's wide functions, which alone
// take a path beyond MAX_PATH. Internal to the Win32 backend.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/win32/windows_api.hpp"

namespace platform::win32 {

// The text in UTF-16; nullopt (the last error set) where it holds a byte
// sequence that is no character of the code page.
std::optional<std::wstring> WideFrom(std::string_view text, UINT codePage = CP_ACP);

// The UTF-16 text in the code page; nullopt (the last error set) where a
// character has no form there. Never a look-alike in its place: in a name it
// would name another file.
std::optional<std::string> TextFrom(std::wstring_view text, UINT codePage = CP_ACP);

// A path in the ANSI code page as the wide functions take it: in UTF-16,
// beyond the plain form's limit in the extended form, which means what the
// plain one would. nullopt (the last error set) where the code page has no
// such path.
std::optional<std::wstring> WidePath(const std::string& path);

// A wide function's path (a short form, say) as the plain form in the ANSI
// code page; nullopt where the code page cannot spell it.
std::optional<std::string> PlainPathFrom(std::wstring_view path);

// A name a folder search found, in the ANSI code page: a character the code
// page lacks as "?", never as a look-alike, which would name another file.
// "?" is in no file's name, so such a spelling names none.
std::optional<std::string> NameInCodePage(std::wstring_view name);

// What a function that fills a buffer of the size it asks for gives
// (GetFullPathNameW, GetShortPathNameW): fill(buffer, size) returns the
// length written, or the size needed where the buffer is too small, 0 on
// failure.
template <typename Fill>
std::optional<std::wstring> WideAnswer(Fill fill) {
    const DWORD size = fill(nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring answer(size, L'\0');
    const DWORD length = fill(answer.data(), size);
    if (length == 0 || length >= size) return std::nullopt;
    answer.resize(length);
    return answer;
}

}  // namespace platform::win32
