// Line ends of the text files the plugin writes and of the text svn prints.
#pragma once

#include <string_view>

namespace quibel {

#if defined(_WIN32)
inline constexpr std::string_view kTextLineEnd = "\r\n";
#else
inline constexpr std::string_view kTextLineEnd = "\n";
#endif

// Calls visit with each line of text, without its line end. A CR before the
// LF belongs to the line end only where text files end lines with CR LF: on
// POSIX it can be the last character of a file name.
template <class Visit>
void ForEachLine(std::string_view text, Visit&& visit) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (kTextLineEnd.size() == 2 && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        visit(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

}  // namespace quibel
