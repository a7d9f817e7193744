/*
 * Splits, joins and compares paths purely as text, with the separator and drive rules chosen at
 * compile time. Most of the splitting rests on one backward search for the last separator, while
 * resolving ".." works on a list of the names between separators. Functions that return a
 * string_view point into the caller's text, which must outlive the result; those that build a new
 * path return a string of their own.
 */
#include "platform/path.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

namespace platform {

bool IsPathSeparator(char c) {
#if defined(_WIN32)
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

bool IsAbsolutePath(std::string_view path) {
#if defined(_WIN32)
    // "C:\a" is absolute, but "C:a" is not: it depends on the drive's current folder.
    if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':')
        return IsPathSeparator(path[2]);
    return path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1]);
#else
    return !path.empty() && path[0] == '/';
#endif
}

namespace {

// The names between separators, empty ones left out.
std::vector<std::string_view> SplitSteps(std::string_view path) {
    std::vector<std::string_view> steps;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        // The loop runs one step past the end so that the last name is closed like the others:
        // "a//b/" gives "a" and "b".
        if (i == path.size() || platform::IsPathSeparator(path[i])) {
            if (i > start) steps.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return steps;
}

}  // namespace

static std::size_t LastSeparator(std::string_view path) {
    // i stays one above the index looked at, since an unsigned counter could not drop below 0 to
    // end the loop.
    for (std::size_t i = path.size(); i > 0; --i)
        if (IsPathSeparator(path[i - 1])) return i - 1;
    return std::string_view::npos;
}

bool IsBareFileName(std::string_view path) {
#if defined(_WIN32)
    // "C:a" has no separator, yet it names a drive.
    if (path.find(':') != std::string_view::npos) return false;
#endif
    return !path.empty() && LastSeparator(path) == std::string_view::npos;
}

std::string_view FileNamePart(std::string_view path) {
    const std::size_t cut = LastSeparator(path);
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string_view FolderPart(std::string_view path) {
    const std::size_t cut = LastSeparator(path);
    // The cut keeps the separator, so this part followed by FileNamePart gives path again: "a/b.c"
    // splits into "a/" and "b.c".
    return cut == std::string_view::npos ? std::string_view{} : path.substr(0, cut + 1);
}

std::string_view WithoutTrailingSeparators(std::string_view path) {
    while (path.size() > 1 && IsPathSeparator(path.back())) path.remove_suffix(1);
    return path;
}

std::optional<std::string> ParentFolder(std::string_view path) {
    path = WithoutTrailingSeparators(path);
    std::string_view up = FolderPart(path);
    // With trailing separators gone, "/" is its own folder part, and "C:" has none; both are roots
    // with nothing above.
    if (up.empty() || up == path) return std::nullopt;
    // The separator after a drive ("C:\") or the root ("/") is part of the name.
    const bool driveRoot = up.size() == 3 && up[1] == ':';
    // "/a/b" gives "/a/" and then "/a", while "/a" gives "/", which must stay whole.
    if (up.size() > 1 && !driveRoot) up.remove_suffix(1);
    return std::string(up);
}

std::string JoinResolved(std::string_view folder, std::string_view relative) {
    std::vector<std::string_view> steps = SplitSteps(folder);
    std::string prefix;
#if defined(_WIN32)
    // The drive is the root: ".." never takes it away.
    if (!steps.empty() && steps.front().size() == 2 && steps.front()[1] == ':') {
        prefix = std::string(steps.front()) + kPathSeparator;
        steps.erase(steps.begin());
    }
#else
    // SplitSteps loses the leading separator, so it is kept here and put back at the end.
    if (!folder.empty() && folder.front() == '/') prefix = "/";
#endif
    for (std::string_view step : SplitSteps(relative)) {
        if (step == ".") continue;
        if (step == "..") {
            // With no step left, ".." does nothing: "/wc" with "../../a.c" gives "/a.c". Steps of
            // folder itself that read "." or ".." are not resolved.
            if (!steps.empty()) steps.pop_back();
            continue;
        }
        steps.push_back(step);
    }
    std::string joined = prefix;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (i > 0) joined += kPathSeparator;
        joined += steps[i];
    }
    return joined;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string joined(folder);
    // An empty folder gets no separator, or the relative name would turn into one at the root.
    if (!joined.empty() && !IsPathSeparator(joined.back())) joined += kPathSeparator;
    joined += name;
    return joined;
}

bool PathTextEqual(std::string_view a, std::string_view b) {
    if (!kCaseInsensitivePaths) return a == b;
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::optional<std::string_view> PathInsideFolder(std::string_view path, std::string_view folder) {
    // A path longer than folder also keeps the index path[folder.size()] below in range.
    if (folder.empty() || path.size() <= folder.size()) return std::nullopt;
    if (!PathTextEqual(path.substr(0, folder.size()), folder)) return std::nullopt;
    // "/work" is not a prefix of "/workshop/a.c": the folder must end at a
    // separator, its own last character or the one that follows it.
    std::size_t cut = 0;
    // Both "/wc/" and "/wc" give cut 4 for "/wc/sub/a.c", leaving "sub/a.c".
    if (IsPathSeparator(folder.back())) cut = folder.size();
    else if (IsPathSeparator(path[folder.size()])) cut = folder.size() + 1;
    // cut 0 means no separator at the border; cut at the end means path is the folder itself with
    // a separator after it.
    if (cut == 0 || cut == path.size()) return std::nullopt;
    return path.substr(cut);
}

}  // namespace platform
