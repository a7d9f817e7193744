// Names svn cannot read: how the panel shows them, and the name it proposes
// in their place.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quibel {

// The name with every byte that is not part of well-formed UTF-8, every
// control character and every backslash written as \xHH, so that the shown
// text holds nothing a terminal acts on and reads back to exactly the name's
// bytes.
std::string EscapedName(std::string_view name);

// The bytes an escaped name stands for, or nullopt when text is not one.
std::optional<std::string> UnescapedName(std::string_view text);

// The name read as Latin-1, written in UTF-8: what an old archive's 8-bit
// name most likely meant.
std::string Latin1Reading(std::string_view name);

// A name svn can read in place of name: its Latin-1 reading where it is not
// UTF-8, without the control characters svn cannot write back.
std::string ReadableProposal(std::string_view name);

}  // namespace quibel
