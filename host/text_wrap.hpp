// Long lines of a text broken at spaces to fit a width, for the help.
#pragma once

#include <string>
#include <string_view>

namespace quibel::console {

// Each line longer than width cells is broken at its last space that fits (or
// cut where none does); the pieces after the first keep the line's indentation.
std::string WrapToWidth(std::string_view text, int width);

}  // namespace quibel::console
