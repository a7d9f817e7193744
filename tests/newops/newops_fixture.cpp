#include "tests/newops/newops_fixture.hpp"

#include <cstdio>
#include <cstdlib>

#include "services/host_context.hpp"

namespace quibel::test {

void NewOpsTest::SetUp() {
    unsetenv("SVN");
    unsetenv("QBHELPER_SCRIPT");
    host.LoadLanguageFile(std::string(QUIBEL_TEST_BINARY_DIR) + "/lib/quibel/plugins/quibel/quibel_en.lng");
    FillHostContext(host.StartupInfo());
}

void NewOpsTest::TearDown() {
    EXPECT_EQ(sandbox.TmpLeftovers(), std::vector<std::string>{}) << "temporary files left behind";
}

void NewOpsTest::MakeWorkingCopy(const std::vector<std::pair<std::string, std::string>>& files) {
    url = sandbox.CreateRepository("repo", files);
    wc = sandbox.Checkout(url, "wc");
    ShowFolder(wc);
}

std::string NewOpsTest::Status(const std::string& folder) {
    return sandbox.Svn({"status"}, folder.empty() ? wc : folder).out;
}

std::string NewOpsTest::Property(const std::string& name, const std::string& path) {
    const ProcessResult read = RunProgram({"svn", "propget", "--no-newline", name, path + "@"});
    return read.exitCode == 0 ? read.out : "";
}

std::vector<std::string> NewOpsTest::MessageTexts() const {
    std::vector<std::string> texts;
    for (const MessageCall& message : host.messages) {
        std::string text;
        for (const std::string& item : message.items) text += (text.empty() ? "" : "\n") + item;
        texts.push_back(text);
    }
    return texts;
}

void NewOpsTest::AnswerWithEdit(int button, const std::string& text) {
    host.AnswerDialog(button, [text](std::span<far::FarDialogItem> items) {
        for (far::FarDialogItem& item : items) {
            if (item.Type != far::DI_EDIT) continue;
            std::snprintf(item.Data, sizeof item.Data, "%s", text.c_str());
            return;
        }
        ADD_FAILURE() << "the dialog has no edit field";
    });
}

}  // namespace quibel::test
