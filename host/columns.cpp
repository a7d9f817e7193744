/*
 * Turns the text that describes a panel's columns into column records, and shares the panel's
 * width among them. ParseColumns pairs the list of types with the list of widths by position.
 * ColumnWidths takes the parsed columns and returns one width for each, in the same order.
 * SplitStripes groups the same columns into stripes, each a copy of its part of the list. The
 * functions share no state.
 */
#include "host/columns.hpp"

#include <algorithm>

namespace quibel::console {

namespace {

// Empty parts are kept so that positions in the two lists still match: "6,,5" gives three parts.
// An empty text gives none. The parts are views into the text passed in.
std::vector<std::string_view> SplitList(std::string_view text) {
    std::vector<std::string_view> parts;
    if (text.empty()) return parts;
    while (true) {
        const std::size_t comma = text.find(',');
        std::string_view part = text.substr(0, comma);
        while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
        parts.push_back(part);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return parts;
}

// The two-character types are tried before the single letters, or "DM" would be read as a date
// with the modifier "M". An empty token stays Unknown.
ColumnSpec ParseOne(std::string_view token) {
    ColumnSpec column;
    const auto rest = [&](std::size_t from) { return std::string(token.substr(std::min(from, token.size()))); };
    if (token.empty()) return column;
    if (token.substr(0, 2) == "DM" || token.substr(0, 2) == "DC" || token.substr(0, 2) == "DA") {
        column.kind = ColumnKind::DateTime;
        // Keeps the second letter as a modifier, because DM, DC and DA share one kind and only
        // that letter tells them apart.
        column.modifiers = rest(1);
    } else if (token.substr(0, 2) == "LN") {
        column.kind = ColumnKind::Links;
        column.modifiers = rest(2);
    } else if (token[0] == 'C' && token.size() >= 2 && token[1] >= '0' && token[1] <= '9') {
        // A C without a digit after it falls through to the switch and becomes Unknown.
        column.kind = ColumnKind::Custom;
        column.custom = token[1] - '0';
        column.modifiers = rest(2);
    } else {
        switch (token[0]) {
            case 'N': column.kind = ColumnKind::Name; break;
            case 'Z': column.kind = ColumnKind::Description; break;
            case 'S': column.kind = ColumnKind::Size; break;
            case 'P': column.kind = ColumnKind::PackedSize; break;
            case 'D': column.kind = ColumnKind::Date; break;
            case 'T': column.kind = ColumnKind::Time; break;
            case 'A': column.kind = ColumnKind::Attributes; break;
            case 'O': column.kind = ColumnKind::Owner; break;
            default: column.kind = ColumnKind::Unknown; break;
        }
        column.modifiers = rest(1);
    }
    return column;
}

// The width of a column that was given none. The kinds that grow get 0 here, and ColumnWidths
// gives them a share instead.
int NaturalWidth(const ColumnSpec& column) {
    switch (column.kind) {
        case ColumnKind::Size:
        case ColumnKind::PackedSize: return 9;
        case ColumnKind::Date: return 8;
        case ColumnKind::Time: return 5;
        case ColumnKind::DateTime: return 14;
        case ColumnKind::Attributes: return 4;
        case ColumnKind::Owner: return 10;
        case ColumnKind::Links: return 3;
        default: return 0;
    }
}

bool Grows(const ColumnSpec& column) {
    return column.kind == ColumnKind::Name || column.kind == ColumnKind::Description ||
           column.kind == ColumnKind::Custom || column.kind == ColumnKind::Unknown;
}

}  // namespace

// The types decide how many columns there are: surplus widths are ignored, and a column without
// one keeps 0.
std::vector<ColumnSpec> ParseColumns(std::string_view types, std::string_view widths) {
    std::vector<ColumnSpec> columns;
    const std::vector<std::string_view> widthTexts = SplitList(widths);
    const std::vector<std::string_view> typeTexts = SplitList(types);
    for (std::size_t i = 0; i < typeTexts.size(); ++i) {
        ColumnSpec column = ParseOne(typeTexts[i]);
        if (i < widthTexts.size()) {
            int width = 0;
            for (char c : widthTexts[i]) {
                // Reading stops at the first character that is not a digit, so "12x" gives 12 and
                // an empty part gives 0.
                if (c < '0' || c > '9') break;
                // Capping at every digit keeps a long number from overflowing the int.
                width = std::min(width * 10 + (c - '0'), 1000);
            }
            column.width = width;
        }
        columns.push_back(std::move(column));
    }
    return columns;
}

// For "N,S,D,T" with widths "0,6,0,5" and a total of 40, three separators leave 37; size takes 6,
// date its natural 8 and time 5, so the name gets 18.
std::vector<int> ColumnWidths(const std::vector<ColumnSpec>& columns, int total) {
    std::vector<int> widths(columns.size(), 0);
    if (columns.empty()) return widths;
    int left = total - static_cast<int>(columns.size() - 1);
    int growing = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].width > 0) widths[i] = columns[i].width;
        else if (Grows(columns[i])) ++growing;
        else widths[i] = NaturalWidth(columns[i]);
        // A growing column still has width 0 here and takes nothing yet.
        left -= widths[i];
    }
    if (growing == 0) {
        // Nothing grows: the last column takes what is left.
        if (left > 0) widths.back() += left;
        return widths;
    }
    // Each growing column gets at least one cell, even when the fixed ones have used up the total;
    // the sum may then exceed it.
    const int share = std::max(left, growing) / growing;
    // The remainder goes out one cell at a time from the left: 20 cells for three columns give 7,
    // 7 and 6.
    int extra = std::max(left, growing) - share * growing;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].width > 0 || !Grows(columns[i])) continue;
        widths[i] = share + (extra > 0 ? 1 : 0);
        if (extra > 0) --extra;
    }
    return widths;
}

// Columns before the first name belong to the first stripe: "S,N,S,N,S" splits into "S,N,S" and
// "N,S". No columns give no stripes.
std::vector<std::vector<ColumnSpec>> SplitStripes(const std::vector<ColumnSpec>& columns) {
    std::vector<std::vector<ColumnSpec>> stripes;
    bool stripeHasName = false;
    for (const ColumnSpec& column : columns) {
        if (stripes.empty() || (column.kind == ColumnKind::Name && stripeHasName)) {
            stripes.emplace_back();
            stripeHasName = false;
        }
        if (column.kind == ColumnKind::Name) stripeHasName = true;
        stripes.back().push_back(column);
    }
    return stripes;
}

}  // namespace quibel::console
