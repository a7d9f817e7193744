// The plugin opened from the plugins menu on a real working copy, with real
// svn or with the helper child standing in for it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/dialog_buttons.hpp"
#include "tests/support/svn_fixture.hpp"
#include "tests/support/test_host.hpp"

namespace quibel::test {

class OperationsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A repository with these files, checked out as "wc"; the panel shows it.
    void MakeWorkingCopy(const std::vector<std::pair<std::string, std::string>>& files);
    void ShowFolder(const std::string& folder);
    void ShowPanel(PanelState panel) { host.SetActivePanel(std::move(panel)); }

    // The helper child in place of svn: it writes its arguments to the
    // arguments file and one line to standard output; where warns, one line
    // to standard error too, so that the view shows the command-line text.
    void UseRecordingHelper(bool warns = false);
    // Real svn behind a script that first appends its arguments to the
    // arguments file, one run a line.
    void UseRecordingSvn();
    // Every run the script recorded, the probe's first.
    std::vector<std::vector<std::string>> RecordedRuns() const;
    void UseHelper(const std::string& script);

    far::HANDLE OpenFromPluginsMenu();

    std::vector<std::string> RecordedArguments() const;
    // The command-line text at the top of the last output the editor showed.
    std::string ShownCommandLine() const;
    // How many svn runs the running dialog saw (the probe is the first).
    std::size_t Runs() const { return host.runningDialogs.size(); }
    std::string SvnStatus(const std::string& folder);

    SvnSandbox sandbox;
    TestHost& host = TestHost::Get();
    std::string wc;
    std::string argumentsFile;
};

}  // namespace quibel::test
