// The plugin opened from the plugins menu on a real working copy, with real
// svn or with the helper child standing in for it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/dialog_buttons.hpp"
#include "tests/support/operations_fixture.hpp"

namespace quibel::test {

class OperationsTest : public WorkingCopyTest {
protected:
    void SetUp() override;
    void BindPlugin() override { host.Load(); }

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

    far::HANDLE OpenFromPluginsMenu();

    std::vector<std::string> RecordedArguments() const;
    // The command-line text at the top of the last output the editor showed.
    std::string ShownCommandLine() const;
    // How many svn runs the running dialog saw (the probe is the first).
    std::size_t Runs() const { return host.runningDialogs.size(); }
    std::string SvnStatus(const std::string& folder);

    std::string argumentsFile;
};

}  // namespace quibel::test
