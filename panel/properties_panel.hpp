// The properties panel: one item per property of a working-copy item (or of
// a revision), its value's first line as the description. F3 views a value,
// F4 edits it in the host's editor, F7 adds a property, F8 deletes; on a
// folder a choice sets or deletes recursively. The letter column shows what
// is changed locally against the base.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "api/host_api.hpp"
#include "panel/plugin_panel.hpp"

namespace quibel {

struct PropertyOwner {
    std::string folder;  // where svn runs
    std::string item;    // relative to folder; "." for the folder itself
    bool isFolder = false;
    std::string label;  // what titles and questions call it: the item's or the folder's name
    // Not empty: the revision properties of this revision of the repository
    // at url, in place of item's.
    std::string revision;
    std::string url;
};

// The standard names the F7 dialog's name history holds.
inline constexpr const char* kStandardPropertyNames[] = {
    "svn:eol-style",  "svn:keywords",  "svn:externals", "svn:needs-lock",
    "svn:executable", "svn:mime-type", "svn:ignore",    "svn:global-ignores",
};

far::HANDLE OpenPropertiesPanel(PropertyOwner owner);
// The same panel, to be shown over another (PluginPanel::OpenOver).
std::unique_ptr<PluginPanel> MakePropertiesPanel(PropertyOwner owner);
// The exports' calls for a handle that is a properties panel.
int PropertiesGetFindData(far::HANDLE panel, far::PluginPanelItem** items, int* itemsNumber);
void PropertiesFreeFindData(far::HANDLE panel, far::PluginPanelItem* items);
void PropertiesGetOpenPluginInfo(far::HANDLE panel, far::OpenPluginInfo* info);
int PropertiesSetDirectory(far::HANDLE panel, const char* dir);
int PropertiesProcessKey(far::HANDLE panel, int key, unsigned controlState);

// A property's letter against the base: 'A' added, 'M' changed, 'D' deleted
// locally, 'C' changed in a working copy whose properties are in conflict,
// ' ' as in the base.
struct PropertyState {
    std::string name;
    std::string value;  // the base's for a deleted one
    char letter = ' ';
};
struct Property;
std::vector<PropertyState> CompareWithBase(const std::vector<Property>& working, const std::vector<Property>& base,
                                           bool conflicted);

}  // namespace quibel
