// Long lines of a text broken at spaces to fit a width, for the help.
#pragma once

#include <string>
#include <string_view>

namespace quibel::console {

// Each line longer than width cells is broken at its last space that fits (or
// cut where none does); the pieces after the first start under the line's
// second column (after a run of blanks) or else under its indentation.
std::string WrapToWidth(std::string_view text, int width);

}  // namespace quibel::console
