/*
 * Answers questions from the process's environment: a variable's value, where a program lies on
 * PATH, and whether the inherited locale is a UTF-8 one.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/environment.hpp"
#include "platform/path.hpp"

namespace platform {

std::optional<std::string> GetEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    // A copy, since a later change to the environment may overwrite the text getenv points to.
    return std::string(value);
}

static bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    // Folders usually have the execute bit too, so the regular file test is needed; stat follows
    // links, so a link to a program counts.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> FindProgramOnSearchPath(std::string_view name) {
    const auto path = GetEnvironment("PATH");
    if (!path) return std::nullopt;
    std::string_view rest = *path;
    while (true) {
        const std::size_t colon = rest.find(':');
        // For the last entry colon is npos, and substr takes all that is left.
        const std::string_view folder = rest.substr(0, colon);
        // An empty or relative entry names the current folder (or one below
        // it): the panel's folder, which may be anybody's working copy.
        if (IsAbsolutePath(folder)) {
            std::string candidate = JoinPath(folder, name);
            if (IsExecutableFile(candidate)) return candidate;
        }
        if (colon == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(colon + 1);
    }
}

static bool NamesUtf8(const char* locale) {
    std::string text(locale);
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text.find("utf-8") != std::string::npos || text.find("utf8") != std::string::npos;
}

bool InheritedLocaleIsUtf8() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        // The first variable with a value decides alone: LC_ALL=C gives false even with
        // LANG=en_US.UTF-8.
        if (value && *value) return NamesUtf8(value);
    }
    return false;
}

}  // namespace platform
