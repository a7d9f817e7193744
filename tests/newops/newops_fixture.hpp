// Real repositories and working copies for the everyday operations, the test
// host standing in for the file manager.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/dialog_buttons.hpp"
#include "tests/support/operations_fixture.hpp"

namespace quibel::test {

class NewOpsTest : public WorkingCopyTest {
protected:
    std::string Status(const std::string& folder = "");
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
};

// The same where the tests go through the built library's menus: its exports
// are bound to the host beside the code linked into the test.
class MenusTest : public NewOpsTest {
protected:
    void BindPlugin() override {
        NewOpsTest::BindPlugin();
        host.Load();
    }
};

}  // namespace quibel::test
