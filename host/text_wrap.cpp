#include "host/text_wrap.hpp"

#include <algorithm>

#include <algorithm>

#include "host/grid.hpp"
#include "host/text_width.hpp"

namespace quibel::console {

namespace {

// Where the pieces after the first start: under a line's second column (the
// text after a run of blanks, as in "  Key   what it does"), else under its
// indentation; neither when that leaves less than half the width.
int HangingIndent(std::string_view line, int width) {
    const std::size_t indent = std::min(line.find_first_not_of(' '), line.size());
    const std::size_t gap = line.find("  ", indent);
    const std::size_t column =
        gap == std::string_view::npos ? std::string_view::npos : line.find_first_not_of(' ', gap);
    if (column != std::string_view::npos && CharacterCount(line.substr(0, column)) < width / 2)
        return CharacterCount(line.substr(0, column));
    return static_cast<int>(indent) < width / 2 ? static_cast<int>(indent) : 0;
}

void WrapLine(std::string_view line, int width, std::string& out) {
    const std::size_t indentBytes = line.find_first_not_of(' ');
    const std::string prefix(static_cast<std::size_t>(HangingIndent(line, width)), ' ');
    bool first = true;
    while (true) {
        const int room = first ? width : width - static_cast<int>(prefix.size());
        if (!first) out += prefix;
        if (TextWidth(line) <= room) {
            out.append(line);
            return;
        }
        // At least one character a line, however narrow the screen.
        const std::size_t limit = std::max(BytesFitting(line, room), ByteOffsetOfCharacter(line, 1));
        std::size_t cut = line.rfind(' ', limit);
        if (cut == std::string_view::npos || cut <= (first ? indentBytes : 0)) cut = limit;
        std::string_view piece = line.substr(0, cut);
        while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
        out.append(piece);
        out += '\n';
        line.remove_prefix(cut);
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        first = false;
    }
}

}  // namespace

std::string WrapToWidth(std::string_view text, int width) {
    if (width < 1) return std::string(text);
    std::string out;
    while (true) {
        const std::size_t end = text.find('\n');
        WrapLine(text.substr(0, end), width, out);
        if (end == std::string_view::npos) return out;
        out += '\n';
        text.remove_prefix(end + 1);
    }
}

}  // namespace quibel::console
