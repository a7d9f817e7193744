#include "panel/folder_path.hpp"

#include <vector>

#include "platform/path.hpp"

namespace quibel {

namespace {

#if defined(_WIN32)
std::size_t FirstSeparator(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (platform::IsPathSeparator(text[i])) return i;
    return std::string_view::npos;
}
#endif

std::vector<std::string_view> SplitSteps(std::string_view path) {
    std::vector<std::string_view> steps;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || platform::IsPathSeparator(path[i])) {
            if (i > start) steps.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return steps;
}

}  // namespace

std::optional<std::string> RootFolder(std::string_view folder) {
#if defined(_WIN32)
    const std::size_t cut = FirstSeparator(folder);
    if (cut == std::string_view::npos || cut == 0) return std::nullopt;
    return std::string(folder.substr(0, cut + 1));
#else
    (void)folder;
    return std::string("/");
#endif
}

bool IsAbsoluteDir(std::string_view dir) {
#if defined(_WIN32)
    return FirstSeparator(dir) != std::string_view::npos;
#else
    return !dir.empty() && dir.front() == '/';
#endif
}

std::string JoinResolved(std::string_view folder, std::string_view relative) {
    std::vector<std::string_view> steps = SplitSteps(folder);
    std::string prefix;
#if defined(_WIN32)
    // The drive is the root: ".." never takes it away.
    if (!steps.empty() && steps.front().size() == 2 && steps.front()[1] == ':') {
        prefix = std::string(steps.front()) + platform::kPathSeparator;
        steps.erase(steps.begin());
    }
#else
    if (!folder.empty() && folder.front() == '/') prefix = "/";
#endif
    for (std::string_view step : SplitSteps(relative)) {
        if (step == ".") continue;
        if (step == "..") {
            if (!steps.empty()) steps.pop_back();
            continue;
        }
        steps.push_back(step);
    }
    std::string joined = prefix;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (i > 0) joined += platform::kPathSeparator;
        joined += steps[i];
    }
    return joined;
}

}  // namespace quibel
