// Real repositories and working copies for the everyday operations, the test
// host standing in for the file manager.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/dialog_buttons.hpp"
#include "tests/support/svn_fixture.hpp"
#include "tests/support/test_host.hpp"

namespace quibel::test {

class NewOpsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A repository with these files, checked out as "wc"; the panel shows it.
    void MakeWorkingCopy(const std::vector<std::pair<std::string, std::string>>& files);
    void ShowFolder(const std::string& folder) { host.SetActivePanel(PanelState::OfFolder(folder)); }
    // The folder the active panel shows, where the operations run svn.
    std::string Shown() { return host.ActivePanel().curDir; }
    std::string Status(const std::string& folder = "");
    std::string Wc(const std::string& name) const { return wc + "/" + name; }
    // svn propget PROP, "" when the property is not set.
    std::string Property(const std::string& name, const std::string& path);
    // The texts of the message boxes shown so far, each as one text.
    std::vector<std::string> MessageTexts() const;

    // Leaves the working copy locked: svn commit of file is killed while a
    // pre-commit hook holds it.
    void LockByKilledCommit(const std::string& file);
    void ExpectUnlocked() { EXPECT_EQ(RunProgram({"svn", "update", "-q", wc}).exitCode, 0); }

    // Answers the next dialog with button, first typing text into its first edit.
    void AnswerWithEdit(int button, const std::string& text);

    SvnSandbox sandbox;
    TestHost& host = TestHost::Get();
    std::string url;
    std::string wc;
};

}  // namespace quibel::test
