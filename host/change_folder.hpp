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

// "/a/./b//../c" -> "/a/c"; a path that climbs above the root stays at the root.
std::string NormalizedAbsolutePath(std::string_view path);

}  // namespace quibel::console
