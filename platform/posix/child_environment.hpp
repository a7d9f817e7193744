// The environment children of the plugin and of the hosts get.
#pragma once

#include <string>
#include <vector>

namespace platform::posix {

// The process's environment, with a UTF-8 LC_CTYPE when the inherited
// character type is the plain C one (C, POSIX or unset): svn cannot even list
// a folder with a non-ASCII name in it. A user's own locale, UTF-8 or 8-bit,
// is kept, since svn reads that user's names by it. LC_ALL would override
// LC_CTYPE, so its choice for the other categories moves to LANG.
std::vector<std::string> ChildEnvironment();

// The LC_CTYPE the children run with: the inherited one, or C.UTF-8.
std::string ChildCharacterType();

}  // namespace platform::posix
