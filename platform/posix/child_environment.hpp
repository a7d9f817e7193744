// The environment children of the plugin and of the hosts get.
#pragma once

#include <string>
#include <vector>

namespace platform::posix {

// The process's environment, with a UTF-8 LC_CTYPE when the inherited locale
// is not UTF-8: svn cannot even list a folder with a non-ASCII name in the C
// locale. LC_ALL would override LC_CTYPE, so its choice for the other
// categories moves to LANG.
std::vector<std::string> ChildEnvironment();

}  // namespace platform::posix
