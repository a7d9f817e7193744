// The panel's items: the folder's entries, with what svn status -N says of each.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "api/host_api.hpp"

namespace quibel {

class WorkingCopyPanel;

// One entry while the listing is built. The host's texts are made only once
// the status is known.
struct ListedEntry {
    far::FindDataA FindData{};
    bool HasStatus = false;
    std::string StatusToken;
    char StatusLetter = 0;
};

// Ordered by the names' bytes, compared unsigned, as std::string compares.
using EntryMap = std::map<std::string, ListedEntry>;

struct StatusLine {
    std::string Token;  // up to 6 characters after the leading blanks
    std::string Name;   // everything from svn's path column to the line's end
};

// nullopt for a line that names nothing.
std::optional<StatusLine> ParseStatusLine(std::string_view line);

// Writes one status line's data into an entry.
void ApplyStatus(ListedEntry& entry, const std::string& token, char letter);

// The host's GetFindData and FreeFindData.
void ListPanelFolder(const WorkingCopyPanel& panel, far::PluginPanelItem** items, int* itemsNumber);
void ReleasePanelItems(far::PluginPanelItem* items, int itemsNumber);

}  // namespace quibel
