// What the marking, commit and checkout tests share: the plugin's code bound
// to the test host, a sandbox for repositories, and readings of the panel.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "services/host_context.hpp"
#include "tests/support/svn_fixture.hpp"
#include "tests/support/test_host.hpp"

namespace quibel::test {

class PluginCoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("SVN");
        host.LoadLanguageFile(std::string(QUIBEL_TEST_BINARY_DIR) + "/lib/quibel/plugins/quibel/quibel_en.lng");
        FillHostContext(host.StartupInfo());
    }

    void TearDown() override {
        EXPECT_EQ(sandbox.TmpLeftovers(), std::vector<std::string>{}) << "temporary files left behind";
    }

    // The helper child stands in for svn with the given steps.
    void UseHelper(const std::string& script) {
        setenv("SVN", QUIBEL_TEST_HELPER, 1);
        setenv("QBHELPER_SCRIPT", script.c_str(), 1);
        setenv("QUIBEL_BREAK_GRACE_MS", "300", 1);
    }

    // The svn log message of the repository's newest revision.
    std::string NewestLogMessage(const std::string& url) {
        return sandbox.Svn({"propget", "--no-newline", "--revprop", "-r", "HEAD", "svn:log", url}).out;
    }

    int Count(const std::string& service) const {
        int count = 0;
        for (const auto& name : host.callLog) count += name == service ? 1 : 0;
        return count;
    }

    std::vector<int> ControlCommands() const {
        std::vector<int> commands;
        for (const auto& call : host.controls) commands.push_back(call.command);
        return commands;
    }

    SvnSandbox sandbox;
    TestHost& host = TestHost::Get();
};

inline std::set<std::string> SelectedNames(const PanelState& panel) {
    std::set<std::string> names;
    for (const auto& item : panel.items)
        if (item.selected) names.insert(item.name);
    return names;
}

}  // namespace quibel::test
