// How one argument is written into a command-line text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// POSIX (the text is only shown, never parsed): the value in double quotes when
// it holds a blank or is empty, else unchanged. Windows (the child's C runtime parses the
// text): the value unchanged unless it is empty or holds a blank, a tab or a
// double quote, else quoted so that the runtime gives the child the value unchanged.
std::string QuoteCommandLineArgument(std::string_view value);

// A name as the system's command interpreter must see it to take it as one
// word, with no character of it read as the interpreter's own: POSIX, in
// single quotes unless it is plain; Windows, in double quotes when it holds a
// blank or one of cmd's own characters. nullopt where no quoting can keep
// the interpreter from reading it (on Windows a '%', which cmd expands even
// between quotes).
std::optional<std::string> QuoteForCommandInterpreter(std::string_view name);

}  // namespace platform
