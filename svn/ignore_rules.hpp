// Which unversioned names svn status calls ignored: the global ignores of
// svn's configuration, svn:ignore of the folder and the svn:global-ignores
// it inherits, each a glob matched against the bare name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quibel {

// svn's own list where its configuration sets none.
inline constexpr std::string_view kDefaultGlobalIgnores =
    "*.o *.lo *.la *.al .libs *.so *.so.[0-9]* *.a *.pyc *.pyo __pycache__ *.rej *~ #*# .#* .*.swp .DS_Store "
    "[Tt]humbs.db";

// The global-ignores of the user's configuration, else the system's, else
// svn's default; nullopt where a configuration file holds what this reader
// does not take (a value built from other values).
std::optional<std::vector<std::string>> ConfiguredGlobalIgnores();

// The global-ignores a configuration file's text sets in its [miscellany]
// section, nullopt where it sets none.
std::optional<std::string> GlobalIgnoresIn(std::string_view configuration);

// Adds the patterns of a property value, one per line, as svn splits them.
void AddPropertyPatterns(std::string_view value, std::vector<std::string>& patterns);

// The glob as svn matches it: '*' and '?' match any character (a '/' or a
// leading '.' too), "[...]" a set ("[!...]" or "[^...]" its complement),
// '\' takes the next character as it is.
bool MatchesGlob(std::string_view pattern, std::string_view name);

bool IsIgnored(const std::vector<std::string>& patterns, std::string_view name);

}  // namespace quibel
