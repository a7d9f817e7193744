// Panel columns as the interface describes them: a list of column types
// ("N,S,D,T", "NOM,C3,Z", "DM", "C0".."C9") and a list of widths ("0,6,0,5").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quibel::console {

enum class ColumnKind {
    Name,
    Description,
    Size,
    PackedSize,
    Date,
    Time,
    DateTime,
    Custom,
    Attributes,
    Owner,
    Links,
    Unknown
};

struct ColumnSpec {
    ColumnKind kind = ColumnKind::Unknown;
    std::string modifiers;  // the letters after the type, e.g. "OM" of "NOM"
    int custom = 0;         // C0..C9
    int width = 0;          // 0: the host chooses
    std::string title;

    bool Has(char modifier) const { return modifiers.find(modifier) != std::string::npos; }
};

std::vector<ColumnSpec> ParseColumns(std::string_view types, std::string_view widths);

// The cells each column gets within total (a separator between two columns).
// Columns of width 0 share what the others leave; names, descriptions and
// custom columns grow, the rest take their natural width.
std::vector<int> ColumnWidths(const std::vector<ColumnSpec>& columns, int total);

// Columns split into stripes: a new stripe starts at a name column when the
// current one already has one ("N,N,N" gives three stripes of one column).
std::vector<std::vector<ColumnSpec>> SplitStripes(const std::vector<ColumnSpec>& columns);

}  // namespace quibel::console
