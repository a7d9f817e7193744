// The commit message kept between Commits: where it lives, what is refused
// there, and whose draft a Commit may remove. Driven from the plugins menu of
// the built plugin, with real svn.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "platform/dynamic_library.hpp"
#include "platform/files.hpp"
#include "tests/marking/kept_drafts.hpp"
#include "tests/operations/operations_fixture.hpp"

namespace quibel::test {
namespace {

namespace fs = std::filesystem;

const std::string kMarker = "--This line, and those below, will be ignored--";
const std::string kKept = "Your message is kept: the next Commit opens it again";

class KeptMessageTest : public OperationsTest {
protected:
    void SetUp() override {
        OperationsTest::SetUp();
        MakeWorkingCopy({{"a.c", "a\n"}});
        WriteFile(wc + "/a.c", "changed\n");
        ASSERT_EQ(::chdir(wc.c_str()), 0);
    }

    std::string StateFolder() const { return sandbox.Home() + "/.local/state/quibel"; }
    std::vector<std::string> Drafts() const { return DraftsIn(StateFolder()); }
    std::string OnlyDraft() const {
        const auto drafts = Drafts();
        EXPECT_EQ(drafts.size(), 1u);
        return drafts.empty() ? std::string() : StateFolder() + "/" + drafts.front();
    }

    // Commit from the plugins menu, with text typed above the list, declined
    // in the confirmation: the message is kept.
    void CommitDeclined(const std::string& text) {
        host.ChooseMenuText("&Commit");
        host.EditorTypeFirstLineAndSave(text);
        host.AnswerMessage(kConfirmCancel);
        OpenFromPluginsMenu();
    }

    // The text above the marker in the commit editor of the last Commit.
    std::string OpenedWith() const {
        for (auto editor = host.editors.rbegin(); editor != host.editors.rend(); ++editor)
            if (editor->title == "SVN commit message") return editor->content.substr(0, editor->content.find(kMarker));
        return "(no commit editor)";
    }

    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const MessageCall& box : host.messages) texts.push_back(box.items.size() > 1 ? box.items[1] : "");
        return texts;
    }

    void Clear() {
        host.messages.clear();
        host.editors.clear();
    }
};

// A relative XDG_STATE_HOME is no folder of the user's: the message goes to
// the state folder under HOME, never into the working copy (where Add would
// then add it).
TEST_F(KeptMessageTest, RelativeStateHomeIsIgnored) {
    setenv("XDG_STATE_HOME", "state", 1);
    CommitDeclined("Kept\n");
    unsetenv("XDG_STATE_HOME");
    EXPECT_FALSE(platform::PathExists(wc + "/state"));
    EXPECT_EQ(SvnStatus(wc), "M       a.c\n");
    EXPECT_EQ(ReadFile(OnlyDraft()), "Kept\n\n");
    struct stat info {};
    ASSERT_EQ(::stat(StateFolder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// What someone else could have put in place of a draft is never read, never
// hangs Commit, never throws: the user is told, and the editor opens empty.
TEST_F(KeptMessageTest, ADraftThatIsNoRegularFileIsSaidAndNotRead) {
    const std::string secret = sandbox.Root() + "/secret";
    WriteFile(secret, "another file's text\n");
    struct Case {
        const char* name;
        std::function<void(const std::string& draft)> plant;
        std::string reason;
    };
    const Case cases[] = {
        {"a link", [&](const std::string& draft) { fs::create_symlink(secret, draft); }, "it is not a regular file"},
        {"a FIFO", [](const std::string& draft) { ASSERT_EQ(::mkfifo(draft.c_str(), 0600), 0); },
         "it is not a regular file"},
        {"a link to /dev/zero", [](const std::string& draft) { fs::create_symlink("/dev/zero", draft); },
         "it is not a regular file"},
        {"a file of 2 MB", [](const std::string& draft) { WriteFile(draft, std::string(2 << 20, 'x')); },
         "it holds more than 1024 KB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommitDeclined("Mine\n");
        const std::string draft = OnlyDraft();
        ASSERT_TRUE(platform::RemoveFile(draft).ok());
        c.plant(draft);
        Clear();
        CommitDeclined("Typed\n");
        ASSERT_FALSE(host.messages.empty());
        EXPECT_EQ(BoxTexts().front(), "The kept commit message " + draft + " is not used: " + c.reason);
        EXPECT_EQ(OpenedWith(), "\n");
        // The planted file stays as it was; the typed message is kept beside it.
        std::error_code error;
        EXPECT_TRUE(fs::exists(fs::symlink_status(draft, error)));
        ASSERT_EQ(Drafts().size(), 2u);
        for (const std::string& name : Drafts()) {
            if (StateFolder() + "/" + name == draft) continue;
            EXPECT_EQ(ReadFile(StateFolder() + "/" + name), "Typed\n\n");
        }
        for (const std::string& name : Drafts()) ASSERT_TRUE(platform::RemoveFile(StateFolder() + "/" + name).ok());
        Clear();
    }
    EXPECT_EQ(ReadFile(secret), "another file's text\n");
}

// A state folder others could have prepared is not used at all: the user is
// told why, and nothing is read from it or written to it.
TEST_F(KeptMessageTest, AStateFolderOthersControlIsRefused) {
    struct Case {
        const char* name;
        std::function<void(const std::string& folder)> spoil;
        std::string reason;
    };
    const Case cases[] = {
        {"others may write", [](const std::string& folder) { ASSERT_EQ(::chmod(folder.c_str(), 0777), 0); },
         "others may write to it"},
        {"the group may write", [](const std::string& folder) { ASSERT_EQ(::chmod(folder.c_str(), 0770), 0); },
         "others may write to it"},
        {"another owner", [](const std::string& folder) { ASSERT_EQ(::chown(folder.c_str(), 4321, 4321), 0); },
         "another user owns it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommitDeclined("Planted\n");
        const std::string planted = OnlyDraft();
        c.spoil(StateFolder());
        Clear();
        CommitDeclined("Typed\n");
        ASSERT_FALSE(host.messages.empty());
        EXPECT_EQ(BoxTexts().front(), StateFolder() + " is not used to keep your commit message: " + c.reason);
        EXPECT_EQ(OpenedWith(), "\n");
        EXPECT_EQ(Drafts(), std::vector<std::string>{fs::path(planted).filename().string()});
        EXPECT_EQ(ReadFile(planted), "Planted\n\n");
        RemoveTree(StateFolder());
        Clear();
    }
}

// Each working copy has its own message: a message kept for one never opens
// in the other, and stays for its own.
TEST_F(KeptMessageTest, EachWorkingCopyKeepsItsOwnMessage) {
    const std::string other = sandbox.Checkout(sandbox.CreateRepository("repo2", {{"b.c", "b\n"}}), "other");
    WriteFile(other + "/b.c", "changed\n");
    CommitDeclined("For wc\n");

    ASSERT_EQ(::chdir(other.c_str()), 0);
    ShowFolder(other);
    Clear();
    CommitDeclined("");
    EXPECT_EQ(OpenedWith(), "\n");

    // In a folder of the first working copy, its message opens again.
    ASSERT_TRUE(platform::MakeFolder(wc + "/sub").ok());
    sandbox.Svn({"add", "-q", "sub"}, wc);
    ASSERT_EQ(::chdir((wc + "/sub").c_str()), 0);
    ShowFolder(wc + "/sub");
    Clear();
    CommitDeclined("");
    EXPECT_EQ(OpenedWith(), "For wc\n\n");
}

// Leaving the kept message as it is commits it, after the usual
// confirmation; the draft goes with the commit.
TEST_F(KeptMessageTest, AnUnchangedKeptMessageIsCommitted) {
    CommitDeclined("As it was\n");
    Clear();
    host.ChooseMenuText("&Commit");
    host.EditorLeaveUnsaved();
    host.AnswerMessage(kConfirmOk);
    OpenFromPluginsMenu();
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages[0].items, std::vector<std::string>{"Subversion\nCommit the whole folder wc?\n"});
    EXPECT_EQ(SvnStatus(wc), "");
    EXPECT_EQ(sandbox.Svn({"propget", "--no-newline", "--revprop", "-r", "HEAD", "svn:log", "."}, wc).out,
              "As it was\n\n");
    EXPECT_TRUE(Drafts().empty());
}

// Two file managers at once (two copies of the plugin): both start from the
// same kept message; the second keeps its own after a declined Commit while
// the first is still in its editor; the first commit's success removes only
// what it started from and wrote, never the second's draft.
TEST_F(KeptMessageTest, TwoFileManagersNeverRemoveEachOthersDraft) {
    CommitDeclined("Shared start\n");
    Clear();

    const std::string second = sandbox.Root() + "/second";
    fs::create_directories(second);
    const fs::path plugin = TestHost::DefaultPluginPath();
    fs::copy_file(plugin, second + "/quibel.so");
    fs::copy_file(plugin.parent_path() / "quibel_en.lng", second + "/quibel_en.lng");
    auto library = platform::OwnedLibrary::Open(second + "/quibel.so");
    ASSERT_TRUE(library.ok()) << library.error().Describe();
    const auto setStartupInfo = reinterpret_cast<far::ExportSetStartupInfo>(library->Symbol("SetStartupInfo"));
    const auto openPlugin = reinterpret_cast<far::ExportOpenPlugin>(library->Symbol("OpenPlugin"));
    ASSERT_TRUE(setStartupInfo && openPlugin);
    const far::PluginStartupInfo info = host.StartupInfo("second");
    setStartupInfo(&info);

    std::string secondOpenedWith;
    host.ChooseMenuText("&Commit");
    host.editorScript.push_back([&](const std::string& path) {
        // While the first is in its editor, the second commits and is declined.
        host.ChooseMenuText("&Commit");
        host.EditorTypeFirstLineAndSave("Second's ");
        host.AnswerMessage(kConfirmCancel);
        openPlugin(far::OPEN_PLUGINSMENU, 0);
        secondOpenedWith = OpenedWith();
        WriteFile(path, "First's " + ReadFile(path));
        host.AnswerMessage(kConfirmOk);  // the first's confirmation
        return int{far::EEC_MODIFIED};
    });
    OpenFromPluginsMenu();

    EXPECT_EQ(secondOpenedWith, "Shared start\n\n");
    EXPECT_EQ(SvnStatus(wc), "");
    EXPECT_EQ(sandbox.Svn({"propget", "--no-newline", "--revprop", "-r", "HEAD", "svn:log", "."}, wc).out,
              "First's Shared start\n\n");
    EXPECT_EQ(ReadFile(OnlyDraft()), "Second's Shared start\n\n");
}

}  // namespace
}  // namespace quibel::test
