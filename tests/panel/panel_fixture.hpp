// The working-copy panel as a host drives it: open on a folder, list, look at
// the items, mirror them into the host's view of the plugin panel.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "api/host_api.hpp"
#include "tests/support/svn_fixture.hpp"
#include "tests/support/test_host.hpp"

namespace quibel::test {

// A copy of one item as GetFindData gave it.
struct ListedItem {
    std::string fileName;  // cFileName
    far::DWORD attributes = 0;
    std::optional<std::string> description;
    std::vector<std::optional<std::string>> columns;  // CustomColumnData, CustomColumnNumber long
    far::uintptr userData = 0;
    std::uint64_t size = 0;
    far::FILETIME writeTime{};

    bool IsFolder() const { return (attributes & far::FILE_ATTRIBUTE_DIRECTORY) != 0; }
};

struct PanelInfoCopy {
    far::OpenPluginInfo raw{};
    std::string title, curDir;
};

// svn status --xml's answer for the named entries, for the helper to say.
std::string StatusXml(const std::vector<std::pair<std::string, std::string>>& entries);

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the panel from the command line on folder, the active file panel
    // being in viewMode.
    far::HANDLE Open(const std::string& folder, int viewMode = 2);
    // The host lists the panel (GetFindData with opMode, FreeFindData) and
    // shows what the plugin gave; the items are copied as the plugin gave them.
    std::vector<ListedItem> List(int opMode = 0);
    PanelInfoCopy Info();
    int SetDirectory(const char* dir);
    int Key(int key, unsigned controlState = 0);
    // Lists, mirrors, puts the cursor on name and selects the names.
    void ShowPanel(const std::string& cursorName, std::initializer_list<const char*> selected = {});
    std::string Full(const std::string& name) const;

    // A working copy with an entry of every kind svn status -N reports, plus
    // unmodified, ignored and unversioned ones, and a subfolder.
    std::string MakeMixedWorkingCopy();

    const ListedItem* Find(const std::vector<ListedItem>& items, const std::string& name) const;
    // The item named name; a missing one fails the test and reads as an empty item.
    const ListedItem& Item(const std::vector<ListedItem>& items, const std::string& name) const;
    int SvnRuns() const { return static_cast<int>(host.runningDialogs.size()); }
    void ExpectNothingLeftInTmp() const;

    TestHost& host = TestHost::Get();
    SvnSandbox sandbox;
    far::HANDLE panel = nullptr;
    std::string folder;  // the panel's folder as the test tracks it
};

}  // namespace quibel::test
