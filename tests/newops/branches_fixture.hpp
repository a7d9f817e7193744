// The Branches submenu through the plugin's exports, with real svn: the
// properties panel, Switch, Relocate and the patches.
#pragma once

#include <string>
#include <vector>

#include "tests/newops/newops_fixture.hpp"

namespace quibel::test {

// Items of the dialogs, as the plugin lays them out.
namespace property_dialog {
inline constexpr int kName = 2, kValue = 4, kInEditor = 5, kRecursive = 6, kOk = 8;
}
namespace switch_dialog {
inline constexpr int kUrl = 2, kRevision = 4, kAsIs = 6, kIgnoreAncestry = 11, kOk = 13;
}
namespace relocate_dialog {
inline constexpr int kFrom = 2, kTo = 4, kOk = 6;
}
namespace patch_dialog {
inline constexpr int kFile = 2, kOk = 4;
}

// One item of the properties panel as GetFindData gave it.
struct ListedProperty {
    std::string letter, name, description;
    bool operator==(const ListedProperty&) const = default;
};

class BranchesTest : public NewOpsTest {
protected:
    void SetUp() override {
        NewOpsTest::SetUp();
        host.Load();
        // The host is one per process: a run of several tests starts each afresh.
        host.messages.clear();
        host.dialogs.clear();
        host.editors.clear();
        host.viewers.clear();
        host.controls.clear();
    }

    // Chooses the Branches submenu's entry on panel; the handle OpenPlugin gave.
    far::HANDLE Choose(PanelState panel, const std::string& entry) {
        host.SetActivePanel(std::move(panel));
        host.ChooseMenuText("&Branches >");
        host.ChooseMenuText(entry);
        return host.Plugin().OpenPlugin(far::OPEN_PLUGINSMENU, 0);
    }

    std::vector<ListedProperty> Listed(far::HANDLE panel) {
        far::PluginPanelItem* items = nullptr;
        int count = 0;
        EXPECT_EQ(host.Plugin().GetFindData(panel, &items, &count, 0), 1);
        std::vector<ListedProperty> listed;
        for (int i = 0; i < count; ++i) {
            const far::PluginPanelItem& item = items[i];
            EXPECT_EQ(item.CustomColumnNumber, 1);
            listed.push_back({item.CustomColumnData[0], item.FindData.cFileName, item.Description});
        }
        host.Plugin().FreeFindData(panel, items, count);
        return listed;
    }

    // Presses key in the panel with the cursor on name ("..": the panel's
    // parent entry) and the selected names, as the host lists its items.
    int Press(far::HANDLE panel, int key, const std::string& cursor, std::initializer_list<const char*> selected = {}) {
        PanelState state;
        state.plugin = true;
        state.items.push_back({".."});
        for (const ListedProperty& property : Listed(panel)) state.items.push_back({property.name});
        state.CursorOn(cursor);
        state.Select(selected);
        host.pluginPanel = state;
        return host.Plugin().ProcessKey(panel, key, 0);
    }

    // The next editor saves text as the file's whole content.
    void EditorSaves(const std::string& text) {
        host.editorScript.push_back([text](const std::string& path) {
            WriteFile(path, text);
            return far::EEC_MODIFIED;
        });
    }

    void Close(far::HANDLE panel) { host.Plugin().ClosePlugin(panel); }
};

}  // namespace quibel::test
