// The history panel as a host drives it: opened from the command line,
// listed, its items mirrored into the host's view of the panel as the
// plugin gave them.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "api/host_api.hpp"
#include "tests/support/history_repository.hpp"
#include "tests/support/svn_fixture.hpp"
#include "tests/support/test_host.hpp"

namespace quibel::test {

struct HistoryItem {
    std::string name;
    bool folder = false;
    std::string description;  // "" for none
    std::vector<std::string> columns;
    std::string owner;
    far::uintptr userData = 0;
    std::uint64_t writeTime = 0;
};

class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The suite's repository of 250 revisions; its file:// URL.
    std::string MakeRepository();
    // "svn:log TEXT" typed with the active file panel on folder.
    far::HANDLE OpenLog(const std::string& text, const std::string& folder);
    // GetFindData, copied, mirrored into the host's view with the cursor on
    // cursorName (the first item when empty), then FreeFindData.
    std::vector<HistoryItem> List(const std::string& cursorName = {});
    void Select(std::initializer_list<const char*> names);
    std::string Title();
    std::string CurDir();
    int SetDirectory(const char* dir) { return host.Plugin().SetDirectory(panel, dir, 0); }
    int Key(int key, unsigned controlState = 0) { return host.Plugin().ProcessKey(panel, key, controlState); }
    int SvnRuns() const { return static_cast<int>(host.runningDialogs.size()); }
    // The texts of the last message box.
    std::string LastMessage() const;

    TestHost& host = TestHost::Get();
    SvnSandbox sandbox;
    std::string repository, url;
    far::HANDLE panel = nullptr;
};

std::vector<std::string> NamesOf(const std::vector<HistoryItem>& items);

}  // namespace quibel::test
