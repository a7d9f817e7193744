// Texts told apart by their content, so that the viewer and the editor can
// colour the lines people look at rather than read: a unified diff shows its
// file headers, hunk headers, added and removed lines each in a colour.
#pragma once

#include <cstddef>
#include <string_view>

#include "host/grid.hpp"

namespace quibel::console {

enum class TextKind { Plain, UnifiedDiff };

// How much of a text's start is looked at to tell its kind.
constexpr std::size_t kRecognizedBytes = 64 << 10;
constexpr int kRecognizedLines = 200;

// The kind of a text from its start (at most kRecognizedBytes of it): a
// unified diff has, among its first kRecognizedLines lines, a "--- " line
// followed by a "+++ " line and an "@@ " line.
TextKind RecognizeText(std::string_view head);

// The colour of a line of a text of that kind; plain for a plain line.
Color LineColor(TextKind kind, std::string_view line, Color plain);

}  // namespace quibel::console
