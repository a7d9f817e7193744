#include "platform/posix/child_environment.hpp"

#include <string_view>

#include "platform/environment.hpp"

extern char** environ;

namespace platform::posix {

std::vector<std::string> ChildEnvironment() {
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) entries.emplace_back(*entry);
    if (InheritedLocaleIsUtf8()) return entries;

    const auto named = [](const std::string& entry, std::string_view prefix) {
        return entry.compare(0, prefix.size(), prefix) == 0;
    };
    const auto lcAll = GetEnvironment("LC_ALL");
    if (lcAll && !lcAll->empty()) {
        std::erase_if(entries, [&](const std::string& e) { return named(e, "LC_") || named(e, "LANG="); });
        entries.push_back("LANG=" + *lcAll);
    } else {
        std::erase_if(entries, [&](const std::string& e) { return named(e, "LC_CTYPE="); });
    }
    entries.push_back("LC_CTYPE=C.UTF-8");
    return entries;
}

}  // namespace platform::posix
