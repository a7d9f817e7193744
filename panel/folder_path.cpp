/*
 * On Windows both answers rest on the first separator in the text; elsewhere the root is constant
 * and only a leading slash counts.
 */
#include "panel/folder_path.hpp"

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

}  // namespace

std::optional<std::string> RootFolder(std::string_view folder) {
#if defined(_WIN32)
    const std::size_t cut = FirstSeparator(folder);
    // Text that starts with a separator, such as "\\server\share", has no drive before it.
    if (cut == std::string_view::npos || cut == 0) return std::nullopt;
    // "C:\work" has its cut at 2, so three characters stay: "C:\".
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

}  // namespace quibel
