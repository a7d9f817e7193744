// The panel's items: the folder's entries, with what svn status says of each,
// and the entries svn knows that the disk does not hold.
#pragma once

#include "api/host_api.hpp"

namespace quibel {

class WorkingCopyPanel;

// The host's GetFindData and FreeFindData. Where mayAsk, entries that came
// unversioned or went missing since the last listing are offered to svn.
void ListPanelFolder(WorkingCopyPanel& panel, far::PluginPanelItem** items, int* itemsNumber, bool mayAsk);
void ReleasePanelItems(far::PluginPanelItem* items, int itemsNumber);

}  // namespace quibel
