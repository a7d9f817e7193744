// `cd` typed on the command line: the host changes the panel's folder itself,
// as a shell would, instead of running a shell that changes only its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quibel::console {

// The argument of a line that is a plain `cd` ("" for `cd` alone), with the
// shell's quotes removed; nullopt for anything a shell must run (other
// commands, several words, expansions, redirections, command lists).
std::optional<std::string> PlainChangeFolderArgument(std::string_view line);

struct ChangeFolderContext {
    std::string current;   // the panel's folder
    std::string previous;  // where `cd -` goes; "" for nowhere yet
    std::string home;
};

// The folder `cd argument` goes to, absolute and without "." and "..";
// nullopt when there is none (`cd -` before any change, `~` without a home).
std::optional<std::string> ChangeFolderTarget(std::string_view argument, const ChangeFolderContext& context);

// A path typed in a field with a leading `~` (alone or before '/') as the home
// folder, as a shell would expand it; anything else (and `~` without a home) as typed.
std::string ExpandHome(std::string_view path, std::string_view home);

}  // namespace quibel::console
