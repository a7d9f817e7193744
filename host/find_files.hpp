// Alt+F7: files under a folder by a name mask and, optionally, a text they
// contain; and Alt+letter quick search: the first entry whose name starts so.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/panel.hpp"

namespace quibel::console {

struct FindRequest {
    std::string masks = "*";  // wildcards, several separated by ',' or ';'
    std::string text;         // "" for any content; letter case ignored
};

// Paths relative to root ('/' between folders) of every file and folder that
// matches, sorted by their bytes.
// Links are listed but never followed. keepGoing is asked now and then; false stops.
std::vector<std::string> FindFiles(const std::string& root, const FindRequest& request,
                                   const std::function<bool()>& keepGoing);

// True when the file holds text (letter case ignored), read in pieces.
bool FileContains(const std::string& path, std::string_view text);

// The entry at or after from (wrapping round) whose shown name starts with
// prefix, letter case ignored; step -1 searches backwards. -1 for none.
int FindByPrefix(const Panel& panel, std::string_view prefix, int from, int step);

}  // namespace quibel::console
