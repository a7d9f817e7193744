// The commit message file on Windows is a text file with CR LF line ends, and
// its name reaches svn whole. The helper stands in for both svn status and
// svn commit.
#include <gtest/gtest.h>

#include "operations/commit.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "services/host_context.hpp"
#include "tests/support/test_host.hpp"
#include "tests/win32/win32_test_support.hpp"

namespace quibel::win32test {
namespace {

// svn status --xml as the helper gives it: a text and property change, a
// deletion and a folder's property change.
const std::string kStatusXml =
    "say '<?xml version=\"1.0\"?><status><target path=\".\">"
    "<entry path=\"a.c\"><wc-status item=\"modified\" props=\"modified\" revision=\"3\"/></entry>"
    "<entry path=\"b c.txt\"><wc-status item=\"deleted\" props=\"none\" revision=\"3\"/></entry>"
    "<entry path=\"new.txt\"><wc-status item=\"unversioned\" props=\"none\"/></entry>"
    "<entry path=\"dir\"><wc-status item=\"normal\" props=\"modified\" revision=\"3\"/></entry>"
    "</target></status>'";

const std::string kMessageFileTail =
    "--This line, and those below, will be ignored--\r\n"
    ": ----------------------------------------------------------------------\r\n"
    ": Changes to commit:\r\n"
    ":     MM a.c\r\n"
    ":     D  b c.txt\r\n"
    ":      M dir\r\n";

class Win32Commit : public ::testing::Test {
protected:
    void SetUp() override {
        host.LoadLanguageFile(std::string(platform::FolderPart(PluginPath())) + "quibel_en.lng");
        FillHostContext(host.StartupInfo());
        // The host outlives each test of the program.
        host.messages.clear();
        host.editors.clear();
    }

    // The drafts kept for the next Commit, by name.
    std::vector<std::string> Drafts() const {
        std::vector<std::string> drafts;
        if (auto entries = platform::ListFolder(state.File("quibel"))) {
            for (const platform::FolderEntry& entry : entries.value())
                if (entry.name.rfind("commit-", 0) == 0) drafts.push_back(entry.name);
        }
        return drafts;
    }
    std::string OnlyDraft() const {
        const auto drafts = Drafts();
        EXPECT_EQ(drafts.size(), 1u);
        return drafts.empty() ? std::string() : state.File("quibel\\" + drafts.front());
    }

    TemporaryFolder tmp;
    TemporaryFolder work;
    TemporaryFolder state;
    ScopedVariable tmpVariable{"TMP", tmp.Path()};
    ScopedVariable stateVariable{"LOCALAPPDATA", state.Path()};
    ScopedVariable svn{"SVN", HelperPath()};
    test::TestHost& host = test::TestHost::Get();
};

TEST_F(Win32Commit, MessageFileHasCrLfLinesListsEveryChangeAndReachesSvn) {
    const std::string argsFile = work.File("args");
    ScopedVariable script("QBHELPER_SCRIPT", kStatusXml + " args '" + argsFile + "'");
    host.EditorTypeFirstLineAndSave("Fix the build");
    host.AnswerMessage(0);  // OK in the confirmation

    CommitWithMessage(work.Path(), {});

    ASSERT_GE(host.editors.size(), 1u);
    EXPECT_EQ(host.editors[0].title.value_or(""), "SVN commit message");
    EXPECT_EQ(host.editors[0].content, "\r\n" + kMessageFileTail);

    auto args = platform::ReadWholeFile(argsFile);
    ASSERT_TRUE(args.ok());
    const std::vector<std::string> seen = SplitAtNul(args.value());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "commit");
    EXPECT_EQ(seen[1], "--file");
    EXPECT_EQ(seen[2], host.editors[0].path);
    EXPECT_EQ(tmp.Listing(), "") << "temporary files left behind";
    // Kept from the moment it was saved, forgotten once the commit went through.
    EXPECT_TRUE(Drafts().empty());
}

TEST_F(Win32Commit, AFailedCommitKeepsTheMessageForTheNextOne) {
    ScopedVariable script("QBHELPER_SCRIPT", kStatusXml);
    host.editorScript.push_back([](const std::string& path) {
        auto content = platform::ReadWholeFile(path);
        WriteBytes(path, "Kept" + content.value());
        SetVariable("QBHELPER_SCRIPT", "warn 'svn: E155011: out of date\\n' exit 1");
        return int{far::EEC_MODIFIED};
    });
    host.AnswerMessage(0);  // confirm
    host.AnswerMessage(1);  // the result box: do not open the output
    CommitWithMessage(work.Path(), {});
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[1].items.at(2), "Your message is kept: the next Commit opens it again");
    auto kept = platform::ReadWholeFile(OnlyDraft());
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(kept.value(), "Kept\r\n");

    // Left as it is, the kept message is committed after the confirmation.
    const std::string argsFile = work.File("args");
    SetVariable("QBHELPER_SCRIPT", kStatusXml + " args '" + argsFile + "'");
    host.editors.clear();
    host.messages.clear();
    host.EditorLeaveUnsaved();
    host.AnswerMessage(0);
    CommitWithMessage(work.Path(), {});
    ASSERT_GE(host.editors.size(), 1u);
    EXPECT_EQ(host.editors[0].content, "Kept\r\n" + kMessageFileTail);
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages[0].items.at(0).rfind("Subversion\nCommit the whole folder", 0), 0u);
    EXPECT_TRUE(platform::PathExists(argsFile));
    EXPECT_TRUE(Drafts().empty());
    EXPECT_EQ(tmp.Listing(), "") << "temporary files left behind";
}

// The state folder is LOCALAPPDATA's quibel folder, used only when
// LOCALAPPDATA is absolute; a draft that is not a regular file is said and
// not read.
TEST_F(Win32Commit, TheStateFolderAndItsDraftsAreChecked) {
    ScopedVariable script("QBHELPER_SCRIPT", kStatusXml);
    {
        ScopedVariable relative("LOCALAPPDATA", "relative");
        host.EditorTypeFirstLineAndSave("Nowhere");
        host.AnswerMessage(1);  // Cancel
        CommitWithMessage(work.Path(), {});
        EXPECT_FALSE(platform::PathExists(work.File("relative")));
        EXPECT_FALSE(platform::PathExists("relative"));
    }
    EXPECT_TRUE(Drafts().empty());

    host.EditorTypeFirstLineAndSave("Mine");
    host.AnswerMessage(1);
    CommitWithMessage(work.Path(), {});
    const std::string draft = OnlyDraft();
    ASSERT_TRUE(platform::RemoveFile(draft).ok());
    ASSERT_TRUE(platform::MakeFolder(draft).ok());
    host.messages.clear();
    host.editors.clear();
    host.EditorTypeFirstLineAndSave("Typed");
    host.AnswerMessage(1);
    CommitWithMessage(work.Path(), {});
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages[0].items.at(1),
              "The kept commit message " + draft + " is not used: it is not a regular file");
    ASSERT_FALSE(host.editors.empty());
    EXPECT_EQ(host.editors[0].content, "\r\n" + kMessageFileTail);
    EXPECT_EQ(Drafts().size(), 2u);
}

// A state folder whose access list lets everybody write is not used.
TEST_F(Win32Commit, AStateFolderEverybodyMayWriteIsRefused) {
    ASSERT_TRUE(MakeFolderEverybodyMayWrite(state.File("quibel")));
    ScopedVariable script("QBHELPER_SCRIPT", kStatusXml);
    host.EditorTypeFirstLineAndSave("Typed");
    host.AnswerMessage(1);
    CommitWithMessage(work.Path(), {});
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages[0].items.at(1),
              state.File("quibel") + " is not used to keep your commit message: others may write to it");
    EXPECT_TRUE(Drafts().empty());
}

// A changelist and a lock: the choices box, the message file grouped by
// changelist with CR LF line ends, and svn told to commit that changelist
// alone and keep it and the lock.
TEST_F(Win32Commit, OneChangelistKeptWithTheLock) {
    const std::string argsFile = work.File("args");
    ScopedVariable script("QBHELPER_SCRIPT",
                          "say '<?xml version=\"1.0\"?><status><target path=\".\">"
                          "<entry path=\"loose.c\"><wc-status item=\"modified\" props=\"none\" revision=\"3\"/></entry>"
                          "</target><changelist name=\"fix one\">"
                          "<entry path=\"a.c\"><wc-status item=\"modified\" props=\"none\" revision=\"3\">"
                          "<lock><token>opaquelocktoken:1</token><owner>me</owner></lock></wc-status></entry>"
                          "</changelist></status>' args '" +
                              argsFile + "'");
    constexpr int kAll = 1, kOnlyFixOne = 2, kKeepChangelists = 3, kKeepLocks = 4, kOk = 6;
    host.AnswerDialog(kOk, [](std::span<far::FarDialogItem> items) {
        items[kAll].Selected = 0;
        items[kOnlyFixOne].Selected = 1;
        items[kKeepChangelists].Selected = 1;
        items[kKeepLocks].Selected = 1;
    });
    host.EditorTypeFirstLineAndSave("Fix one");
    host.AnswerMessage(0);

    CommitWithMessage(work.Path(), {});

    ASSERT_EQ(host.dialogs.size(), 1u);
    EXPECT_STREQ(host.dialogs[0].before[kOnlyFixOne].Data, "Only the changelist fix one");
    ASSERT_GE(host.editors.size(), 1u);
    EXPECT_EQ(host.editors[0].content,
              "\r\n--This line, and those below, will be ignored--\r\n"
              ": ----------------------------------------------------------------------\r\n"
              ": Changes to commit:\r\n"
              ": Changelist fix one:\r\n"
              ":     M  a.c\r\n");
    auto args = platform::ReadWholeFile(argsFile);
    ASSERT_TRUE(args.ok());
    EXPECT_EQ(SplitAtNul(args.value()),
              (std::vector<std::string>{"commit", "--file", host.editors[0].path, "--changelist", "fix one",
                                        "--keep-changelists", "--no-unlock"}));
    EXPECT_EQ(tmp.Listing(), "") << "temporary files left behind";
}

}  // namespace
}  // namespace quibel::win32test
