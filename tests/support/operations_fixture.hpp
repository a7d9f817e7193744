// What the tests of the plugin's operations share: a sandbox for repositories
// and working copies, the test host with the plugin bound to it, the helper
// child in place of svn where a test asks for it, and the check that nothing
// is left behind in TMP.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "services/host_context.hpp"
#include "tests/support/svn_fixture.hpp"
#include "tests/support/test_host.hpp"

namespace quibel::test {

class PluginOperationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Real svn from PATH unless a test chooses the helper.
        unsetenv("SVN");
        unsetenv("QBHELPER_SCRIPT");
        // A child that ignores a break is ended soon after it.
        setenv("QUIBEL_BREAK_GRACE_MS", "300", 1);
        BindPlugin();
    }

    void TearDown() override {
        EXPECT_EQ(sandbox.TmpLeftovers(), std::vector<std::string>{}) << "temporary files left behind";
    }

    // The plugin's code, linked into the test, bound to the test host; suites
    // that go through the built library's exports load that instead.
    virtual void BindPlugin() {
        host.LoadLanguageFile(std::string(QUIBEL_TEST_BINARY_DIR) + "/lib/quibel/plugins/quibel/quibel_en.lng");
        FillHostContext(host.StartupInfo());
    }

    // The helper child stands in for svn with the given steps.
    void UseHelper(const std::string& script) {
        setenv("SVN", QUIBEL_TEST_HELPER, 1);
        setenv("QBHELPER_SCRIPT", script.c_str(), 1);
    }

    SvnSandbox sandbox;
    TestHost& host = TestHost::Get();
};

// The same on a working copy of a repository of its own.
class WorkingCopyTest : public PluginOperationsTest {
protected:
    // A repository with these files, checked out as "wc"; the panel shows it.
    void MakeWorkingCopy(const std::vector<std::pair<std::string, std::string>>& files) {
        repositoryUrl = sandbox.CreateRepository("repo", files);
        wc = sandbox.Checkout(repositoryUrl, "wc");
        ShowFolder(wc);
    }
    void ShowFolder(const std::string& folder) { host.SetActivePanel(PanelState::OfFolder(folder)); }
    // The folder the active panel shows, where the operations run svn.
    std::string Shown() { return host.ActivePanel().curDir; }
    std::string Wc(const std::string& name) const { return wc + "/" + name; }

    std::string repositoryUrl;  // the repository MakeWorkingCopy made
    std::string wc;
};

// The names of the panel's selected items.
inline std::set<std::string> SelectedNames(const PanelState& panel) {
    std::set<std::string> names;
    for (const auto& item : panel.items)
        if (item.selected) names.insert(item.name);
    return names;
}

}  // namespace quibel::test
