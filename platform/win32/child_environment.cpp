#include <string>

#include "platform/child_environment.hpp"
#include "platform/win32/wide_text.hpp"
#include "platform/win32/windows_api.hpp"

namespace platform {

// The names the file search gives are in the ANSI code page; svn writes them
// in UTF-8.
struct ChildNameReader::Converter {};

ChildNameReader::ChildNameReader() = default;
ChildNameReader::~ChildNameReader() = default;

// svn takes its arguments in the ANSI code page.
bool ChildNameReader::ReadsUtf8() const { return false; }

// A "?" is in no file's name: the folder search spells so a character the
// code page lacks. svn could only be given a name that names no file.
std::optional<std::string> ChildNameReader::AsUtf8(std::string_view name) {
    if (name.find('?') != std::string_view::npos) return std::nullopt;
    if (IsAscii(name)) {
        if (!IsNameSvnCanWrite(name)) return std::nullopt;
        return std::string(name);
    }
    const auto wide = win32::WideFrom(name);
    auto converted = wide ? win32::TextFrom(*wide, CP_UTF8) : std::nullopt;
    if (!converted || !IsNameSvnCanWrite(*converted)) return std::nullopt;
    return converted;
}

// svn's UTF-8 in the ANSI code page; a character the code page has no form
// of is never replaced by a look-alike, which would name another file.
std::optional<std::string> ChildNameReader::FromUtf8(std::string_view name) {
    if (IsAscii(name)) return std::string(name);
    const auto wide = win32::WideFrom(name, CP_UTF8);
    return wide ? win32::TextFrom(*wide) : std::nullopt;
}

}  // namespace platform
