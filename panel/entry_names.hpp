// Names svn cannot read: how the panel shows them, and the name it proposes
// in their place.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quibel {

// The name with every byte that is not part of well-formed UTF-8 written as
// \xHH, and every backslash as \x5C, so that the shown text reads back to
// exactly the name's bytes.
std::string EscapedName(std::string_view name);

// The bytes an escaped name stands for, or nullopt when text is not one.
std::optional<std::string> UnescapedName(std::string_view text);

// The name read as Latin-1, written in UTF-8: what an old archive's 8-bit
// name most likely meant.
std::string Latin1Reading(std::string_view name);

}  // namespace quibel
