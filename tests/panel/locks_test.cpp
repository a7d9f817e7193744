// Locks through the operations menu and the panel's lock column: K for the
// lock held here, O in another working copy after a repository check, T for
// a lock stolen from here, B for one broken; a file svn:needs-lock keeps
// read-only says so; commit keeps the lock when asked. The changelist
// column, and Shift+F12 grouping the items by changelist.
#include "tests/panel/panel_fixture.hpp"

namespace quibel::test {
namespace {

constexpr int kChoiceOk = 3;   // the Lock and Unlock dialogs' OK
constexpr int kChoiceBox = 1;  // their one check box: steal, break
constexpr int kConfirm = 0;    // OK of the confirmation
constexpr std::size_t kLockColumn = 4;

class LocksTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        url = sandbox.CreateRepository("repo", {{"logo.png", "1\n"}, {"notes.txt", "1\n"}});
        const std::string setup = sandbox.Checkout(url, "setup");
        sandbox.Svn({"propset", "svn:needs-lock", "*", "-q", "logo.png"}, setup);
        sandbox.Svn({"commit", "-q", "-m", "needs a lock"}, setup);
        here = sandbox.Checkout(url, "here");
        there = sandbox.Checkout(url, "there");
    }

    // Lock or Unlock of logo.png in wc through the plugins menu.
    void LockOperation(const std::string& wc, const std::string& entry, bool force, const std::string& message = "") {
        host.SetActivePanel(PanelState::OfFolder(wc).CursorOn("logo.png"));
        host.ChooseMenuText(entry);
        host.AnswerDialog(kChoiceOk,
                          [force](std::span<far::FarDialogItem> items) { items[kChoiceBox].Selected = force; });
        if (entry.starts_with("Lock")) host.EditorTypeFirstLineAndSave(message);
        host.AnswerMessage(kConfirm);
        EXPECT_EQ(host.Plugin().OpenPlugin(far::OPEN_PLUGINSMENU, 0), far::INVALID_HANDLE_VALUE);
    }

    // logo.png as the panel on wc lists it, after a repository check when asked.
    ListedItem Logo(const std::string& wc, bool checkRepository) {
        if (panel) host.Plugin().ClosePlugin(panel);
        Open(wc);
        if (checkRepository) {
            List();
            EXPECT_EQ(Key(far::VK_F7, far::PKF_SHIFT), 1);
        }
        const std::vector<ListedItem> items = List();
        const ListedItem* logo = Find(items, "logo.png");
        EXPECT_NE(logo, nullptr);
        return logo ? *logo : ListedItem{};
    }

    static std::string Column(const ListedItem& item, std::size_t column) {
        return column < item.columns.size() && item.columns[column] ? *item.columns[column] : "";
    }

    std::string url, here, there;
};

TEST_F(LocksTest, LockedHereByAnotherStolenAndBroken) {
    ListedItem logo = Logo(here, false);
    EXPECT_EQ(logo.description, "Read-only until locked");
    EXPECT_NE(logo.attributes & far::FILE_ATTRIBUTE_READONLY, 0u);

    LockOperation(here, "Lock (&Q)...", false, "new colours");
    EXPECT_EQ(sandbox.Svn({"status"}, here).out, "     K  logo.png\n");
    logo = Logo(here, false);
    EXPECT_EQ(Column(logo, kLockColumn), "K");
    EXPECT_EQ(logo.description, "Locked here: new colours");
    EXPECT_EQ(logo.attributes & far::FILE_ATTRIBUTE_READONLY, 0u) << "svn makes a locked file writable";

    // The other working copy knows of the lock only from the repository.
    EXPECT_EQ(Column(Logo(there, false), kLockColumn), " ");
    logo = Logo(there, true);
    EXPECT_EQ(Column(logo, kLockColumn), "O");
    ASSERT_TRUE(logo.description);
    EXPECT_TRUE(logo.description->starts_with("Locked by ")) << *logo.description;
    EXPECT_TRUE(logo.description->ends_with(": new colours")) << *logo.description;

    // Without steal svn refuses, and says so; with it the lock moves.
    LockOperation(there, "Lock (&Q)...", false, "mine");
    EXPECT_EQ(sandbox.Svn({"status"}, there).out.find('K'), std::string::npos);
    LockOperation(there, "Lock (&Q)...", true, "mine now");
    EXPECT_EQ(Column(Logo(there, false), kLockColumn), "K");
    logo = Logo(here, true);
    EXPECT_EQ(Column(logo, kLockColumn), "T");
    EXPECT_TRUE(logo.description && logo.description->ends_with(": mine now")) << logo.description.value_or("");
    // A plain re-read keeps what the check found while it still holds.
    const std::vector<ListedItem> again = List();
    ASSERT_NE(Find(again, "logo.png"), nullptr);
    EXPECT_EQ(Column(*Find(again, "logo.png"), kLockColumn), "T");

    // "here" breaks the lock "there" holds; "there" finds it broken.
    LockOperation(here, "Unlock (&J)...", true);
    EXPECT_EQ(Column(Logo(here, false), kLockColumn), " ");
    logo = Logo(there, true);
    EXPECT_EQ(Column(logo, kLockColumn), "B");
    EXPECT_EQ(logo.description, "Lock broken");
}

TEST_F(LocksTest, CommitKeepsTheLockOnlyWhenAsked) {
    constexpr int kKeepLocks = 1, kCommitOk = 3;
    for (const bool keep : {true, false}) {
        LockOperation(here, "Lock (&Q)...", false, "editing");
        WriteFile(here + "/logo.png", keep ? "2\n" : "3\n");
        host.SetActivePanel(PanelState::OfFolder(here).CursorOn("logo.png"));
        host.ChooseMenuText("&Commit");
        host.AnswerDialog(kCommitOk,
                          [keep](std::span<far::FarDialogItem> items) { items[kKeepLocks].Selected = keep; });
        host.EditorTypeFirstLineAndSave("changed the logo");
        host.AnswerMessage(kConfirm);
        EXPECT_EQ(host.Plugin().OpenPlugin(far::OPEN_PLUGINSMENU, 0), far::INVALID_HANDLE_VALUE);
        EXPECT_EQ(ReadFile(here + "/logo.png"), keep ? "2\n" : "3\n");
        const std::string status = sandbox.Svn({"status"}, here).out;
        EXPECT_EQ(status, keep ? "     K  logo.png\n" : "") << status;
        if (keep) LockOperation(here, "Unlock (&J)...", false);
    }
}

// The listing from the working copy's database and the one from svn status
// tell the same lock and changelist.
TEST_F(LocksTest, BothReadersShowTheLockAndTheChangelist) {
    LockOperation(here, "Lock (&Q)...", false, "two\nlines");
    sandbox.Svn({"changelist", "-q", "review", "notes.txt"}, here);
    for (const char* fromSvn : {"1", "0"}) {
        SCOPED_TRACE(fromSvn);
        setenv("QUIBEL_STATUS_FROM_SVN", fromSvn, 1);
        const ListedItem logo = Logo(here, false);
        EXPECT_EQ(Column(logo, kLockColumn), "K");
        EXPECT_EQ(logo.description, "Locked here: two lines");
        const std::vector<ListedItem> items = List();
        ASSERT_NE(Find(items, "notes.txt"), nullptr);
        EXPECT_EQ(Column(*Find(items, "notes.txt"), 5), "review");
        EXPECT_EQ(Item(items, "notes.txt").description, "Normal");
    }
}

TEST_F(LocksTest, ShiftF12GroupsTheItemsByChangelistAndBack) {
    const std::string third = sandbox.Checkout(url, "third");
    WriteFile(third + "/zebra.txt", "z\n");
    sandbox.Svn({"add", "-q", "zebra.txt"}, third);
    sandbox.Svn({"changelist", "-q", "b-list", "notes.txt"}, third);
    sandbox.Svn({"changelist", "-q", "a-list", "zebra.txt"}, third);
    Open(third);
    const auto names = [this](const std::vector<ListedItem>& items) {
        std::vector<std::string> shown;
        for (const ListedItem& item : items) shown.push_back(item.fileName.substr(folder.size() + 1));
        return shown;
    };
    EXPECT_EQ(names(List()), (std::vector<std::string>{"logo.png", "notes.txt", "zebra.txt"}));
    EXPECT_EQ(Key(far::VK_F12, far::PKF_SHIFT), 1);
    EXPECT_EQ(names(List()), (std::vector<std::string>{"zebra.txt", "notes.txt", "logo.png"}));
    EXPECT_EQ(Key(far::VK_F12, far::PKF_SHIFT), 1);
    EXPECT_EQ(names(List()), (std::vector<std::string>{"logo.png", "notes.txt", "zebra.txt"}));
}

}  // namespace
}  // namespace quibel::test
