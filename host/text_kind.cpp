/*
 * Tells a unified diff from other text by the start of its content, and later picks a colour for
 * each line by its prefix. The two steps share no state: the caller keeps the TextKind and hands
 * it back with every line.
 */
#include "host/text_kind.hpp"

#include <array>

namespace quibel::console {

namespace {

struct LineRule {
    std::string_view prefix;
    Color color;
};

// A line takes the colour of the first rule whose prefix it starts with.
constexpr std::array kDiffRules{
    LineRule{"Index: ", Color::DiffFileHeader}, LineRule{"=====", Color::DiffFileHeader},
    LineRule{"diff ", Color::DiffFileHeader},   LineRule{"--- ", Color::DiffFileHeader},
    LineRule{"+++ ", Color::DiffFileHeader},    LineRule{"Property changes on: ", Color::DiffFileHeader},
    LineRule{"___", Color::DiffFileHeader},     LineRule{"@@ ", Color::DiffHunk},
    LineRule{"## ", Color::DiffHunk},           LineRule{"+", Color::DiffAdded},
    LineRule{"-", Color::DiffRemoved},
};

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

TextKind RecognizeText(std::string_view head) {
    head = head.substr(0, kRecognizedBytes);
    // The last three lines seen, the newest last.
    std::array<std::string_view, 3> recent{};
    std::size_t start = 0;
    for (int line = 0; line < kRecognizedLines && start < head.size(); ++line) {
        std::size_t end = head.find('\n', start);
        if (end == std::string_view::npos) end = head.size();
        recent = {recent[1], recent[2], head.substr(start, end - start)};
        // The three lines must follow each other directly but may come after other text, such as
        // "Index: " and "=====" lines.
        if (StartsWith(recent[0], "--- ") && StartsWith(recent[1], "+++ ") && StartsWith(recent[2], "@@ "))
            return TextKind::UnifiedDiff;
        start = end + 1;
    }
    return TextKind::Plain;
}

Color LineColor(TextKind kind, std::string_view line, Color plain) {
    if (kind != TextKind::UnifiedDiff) return plain;
    // The order of the rules matters: "+++ b/x" has to meet "+++ " before "+", and "--- a/x" has
    // to meet "--- " before "-", or file headers would take the colours of added and removed
    // lines.
    for (const LineRule& rule : kDiffRules)
        if (StartsWith(line, rule.prefix)) return rule.color;
    return plain;
}

}  // namespace quibel::console
