// The process environment and the executable search.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// nullopt when the variable is not defined; "" when it is defined empty.
std::optional<std::string> GetEnvironment(const char* name);

// Full name of the program found by the system's rules, in absolute folders
// only (never the current folder, nor a PATH entry relative to it): POSIX,
// the first executable regular file `name` in a PATH folder; Windows, the
// host's folder, the system folders, then PATH, with every PATHEXT extension
// in turn (".COM;.EXE;.BAT;.CMD" when undefined).
std::optional<std::string> FindProgramOnSearchPath(std::string_view name);

// True when LC_ALL, else LC_CTYPE, else LANG names a UTF-8 locale.
bool InheritedLocaleIsUtf8();

}  // namespace platform
