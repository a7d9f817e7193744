// Checkout and export through their one dialog, against real repositories.
#include <cstdio>
#include <functional>
#include <string>

#include "operations/checkout_export.hpp"
#include "platform/files.hpp"
#include "tests/marking/marking_fixture.hpp"

namespace quibel::test {
namespace {

// What a user would enter in the dialog. An empty revision asks for the newest one.
struct Entries {
    std::string url;
    std::string destination;
    std::string revision;
    bool recursive = true;
};

class CheckoutExportTest : public PluginCoreTest {
protected:
    void SetUp() override {
        // Comes first because the base class prepares the sandbox and host that the lines below
        // use.
        PluginCoreTest::SetUp();
        url = sandbox.CreateRepository("repo", {{"top.c", "one\n"}, {"sub/deep.c", "deep\n"}});
        // Revision 2 changes top.c.
        const std::string wc = sandbox.Checkout(url, "wc");
        // Changed in a working copy and committed, so top.c holds "one" in revision 1 and "two" in
        // revision 2, and the tests can tell from its content which revision they got.
        WriteFile(wc + "/top.c", "two\n");
        sandbox.Svn({"commit", "-q", "-m", "second"}, wc);
        target = sandbox.Root() + "/target";
        // Gives the target folder one known file. Tests in which nothing may be created then
        // expect exactly "keep".
        WriteFile(target + "/keep", "");
        host.SetActivePanel(PanelState::OfFolder(target));
    }

    void Answer(int button, Entries entries) {
        // Registers the answer ahead of time; it is applied when the dialog opens. The lambda
        // therefore holds its own copy of the entries, as the parameter is gone by then.
        host.AnswerDialog(button, [entries](std::span<far::FarDialogItem> items) {
            // The numbers are positions in the dialog's item list: 4 the URL, 6 the destination, 8
            // the revision, 9 the Recursive box. Moving an item in the dialog means changing them
            // here too. The size passed to snprintf keeps a long text inside the item's Data
            // array.
            std::snprintf(items[4].Data, sizeof items[4].Data, "%s", entries.url.c_str());
            std::snprintf(items[6].Data, sizeof items[6].Data, "%s", entries.destination.c_str());
            std::snprintf(items[8].Data, sizeof items[8].Data, "%s", entries.revision.c_str());
            items[9].Selected = entries.recursive ? 1 : 0;
        });
    }

    std::string Target(const std::string& name) const { return target + "/" + name; }

    std::string url, target;
};

TEST_F(CheckoutExportTest, DialogHasItsTwelveItems) {
    // No answer was registered, so the host closes the dialog as Esc does and only its layout is
    // recorded.
    CheckoutOrExport(RepositoryCopy::Checkout, target);  // Esc
    ASSERT_EQ(host.dialogs.size(), 1u);
    const DialogCall& dialog = host.dialogs[0];
    EXPECT_EQ(std::vector<int>({dialog.x1, dialog.y1, dialog.x2, dialog.y2}), (std::vector<int>{-1, -1, 76, 12}));
    EXPECT_FALSE(dialog.helpTopic.has_value());
    ASSERT_EQ(dialog.before.size(), 12u);
    struct Expected {
        int type, x1, y1, x2, y2;
        far::DWORD flags;
        int isDefault;
        const char* data;
    };
    // In the order of the dialog's items, which the positions used in Answer rely on. The two
    // separators come last, so adding them moved none of the fields.
    const Expected expected[] = {
        {far::DI_DOUBLEBOX, 3, 1, 72, 10, 0, 0, "Checkout"},
        {far::DI_BUTTON, 0, 9, 0, 0, far::DIF_CENTERGROUP, 1, "OK"},
        {far::DI_BUTTON, 0, 9, 0, 0, far::DIF_CENTERGROUP, 0, "Cancel"},
        {far::DI_TEXT, 5, 2, 70, 0, 0, 0, "Subversion &Repository URL:"},
        {far::DI_EDIT, 5, 3, 70, 0, 0xa40000, 0, ""},
        {far::DI_TEXT, 5, 5, 17, 0, 0, 0, "Destinatio&n:"},
        {far::DI_EDIT, 18, 5, 50, 0, 0x840000, 0, ""},
        {far::DI_TEXT, 5, 7, 17, 0, 0, 0, "Revision:"},
        {far::DI_EDIT, 18, 7, 50, 0, 0x840000, 0, ""},
        {far::DI_CHECKBOX, 55, 7, 65, 0, 0, 0, "R&ecursive"},
        {far::DI_TEXT, 4, 4, 71, 6, far::DIF_SEPARATOR, 0, ""},
        {far::DI_TEXT, 4, 8, 71, 10, far::DIF_SEPARATOR, 0, ""},
    };
    for (std::size_t i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        const far::FarDialogItem& item = dialog.before[i];
        EXPECT_EQ(item.Type, expected[i].type);
        EXPECT_EQ(std::vector<int>({item.X1, item.Y1, item.X2, item.Y2}),
                  std::vector<int>({expected[i].x1, expected[i].y1, expected[i].x2, expected[i].y2}));
        EXPECT_EQ(item.Flags, expected[i].flags);
        EXPECT_EQ(item.DefaultButton, expected[i].isDefault);
        // No item asks for the focus itself, so this must be 0 for each of the twelve.
        EXPECT_EQ(item.Focus, 0);
        EXPECT_STREQ(item.Data, expected[i].data);
    }
    EXPECT_EQ(dialog.before[9].Selected, 1);
    // Keyed by item position like the fields: each of the three edit fields has its own history
    // list.
    EXPECT_EQ(dialog.histories[4], "svnurl");
    EXPECT_EQ(dialog.histories[6], "destination");
    EXPECT_EQ(dialog.histories[8], "revision");
    // Esc must start no svn run, so no running dialog may have opened.
    EXPECT_TRUE(host.runningDialogs.empty());
}

TEST_F(CheckoutExportTest, CheckoutMakesAWorkingCopy) {
    // Button 1 is OK in the item list. The revision is left empty, so top.c must have the content
    // of revision 2.
    Answer(1, {url, "co", "", true});
    CheckoutOrExport(RepositoryCopy::Checkout, target);
    EXPECT_EQ(FolderNames(Target("co")), (std::vector<std::string>{".svn", "sub", "top.c"}));
    EXPECT_EQ(ReadFile(Target("co/top.c")), "two\n");
    EXPECT_EQ(ReadFile(Target("co/sub/deep.c")), "deep\n");
    EXPECT_TRUE(host.messages.empty());
    // svn's output is shown in an editor after a run that succeeds, without any message box.
    ASSERT_EQ(host.editors.size(), 1u);
    EXPECT_EQ(host.editors[0].title, "SVN checkout");
    EXPECT_NE(host.editors[0].content.find("Checked out revision 2."), std::string::npos) << host.editors[0].content;
}

TEST_F(CheckoutExportTest, CheckoutOfAnOlderRevisionNonRecursive) {
    Answer(1, {url, "old", "1", false});
    CheckoutOrExport(RepositoryCopy::Checkout, target);
    // Without Recursive the sub folder is left out, and revision 1 gives the older content of
    // top.c.
    EXPECT_EQ(FolderNames(Target("old")), (std::vector<std::string>{".svn", "top.c"}));
    EXPECT_EQ(ReadFile(Target("old/top.c")), "one\n");
}

TEST_F(CheckoutExportTest, ExportWithBlanksAndLongTextsTakenWhole) {
    const std::string blankUrl = sandbox.CreateRepository("my repo", {{"a b.txt", "x\n"}, {"sub/c.txt", "c\n"}});
    // Longer than any cut the fields once had.
    const std::string destination = "export dest " + std::string(140, 'e');
    // Pads the URL with slashes to 254 characters: the repository's URL, one slash, 250 less the
    // URL's length in further slashes, and "sub". Repeated slashes still name the same folder, so
    // the export must hold c.txt; a shortened URL would lose "sub".
    const std::string longUrl = blankUrl + "/" + std::string(250 - blankUrl.size(), '/') + "sub";
    Answer(1, {blankUrl, destination, "", true});
    CheckoutOrExport(RepositoryCopy::Export, target);
    // An export has no .svn folder, unlike the checkouts above. The full destination name must
    // exist, so neither its blanks nor its length may split or cut it.
    EXPECT_EQ(FolderNames(Target(destination)), (std::vector<std::string>{"a b.txt", "sub"}));

    Answer(1, {longUrl, "from long url", "", true});
    CheckoutOrExport(RepositoryCopy::Export, target);
    EXPECT_EQ(FolderNames(Target("from long url")), std::vector<std::string>{"c.txt"});

    // The revision and the cleared Recursive box must reach an export as they reach a checkout:
    // only top.c arrives, with its first content.
    Answer(1, {url, "files only", "1", false});
    CheckoutOrExport(RepositoryCopy::Export, target);
    EXPECT_EQ(FolderNames(Target("files only")), std::vector<std::string>{"top.c"});
    EXPECT_EQ(ReadFile(Target("files only/top.c")), "one\n");
    EXPECT_STREQ(host.dialogs[0].before[0].Data, "Export");
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(CheckoutExportTest, DestinationsThatLookLikeOptionsOrPegRevisions) {
    // The leading dash could be taken for an option and "@x" for a peg revision, so svn must be
    // given the name in a form that keeps both as plain text.
    Answer(1, {url, "-co@x", "", true});
    CheckoutOrExport(RepositoryCopy::Checkout, target);
    Answer(1, {url, "-ex@y", "", true});
    CheckoutOrExport(RepositoryCopy::Export, target);
    // The names must come out unchanged, with the dash and with everything from the @ on.
    EXPECT_EQ(FolderNames(target), (std::vector<std::string>{"-co@x", "-ex@y", "keep"}));
    EXPECT_TRUE(platform::IsDirectory(Target("-co@x/.svn")));
}

// svn's error is in the box and at the end of the output it offers.
TEST_F(CheckoutExportTest, BadUrlShowsSvnsErrorInTheBox) {
    Answer(1, {url + "/no/such/path", "bad", "", true});
    // Registered before the run because the box opens inside CheckoutOrExport. Choosing this
    // button is what leads to the editor checked below.
    host.AnswerMessage(0);  // Show output
    CheckoutOrExport(RepositoryCopy::Checkout, target);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].items.at(1), "svn ended with exit code 1");
    // rfind with position 0 matches only at the very start, so the line must begin with svn's own
    // error code.
    EXPECT_EQ(host.messages[0].items.at(2).rfind("svn: E", 0), 0u) << host.messages[0].items.at(2);
    ASSERT_EQ(host.editors.size(), 1u);
    EXPECT_NE(host.editors[0].content.find("svn: E"), std::string::npos) << host.editors[0].content;
    // The failed checkout must leave no "bad" folder behind.
    EXPECT_EQ(FolderNames(target), std::vector<std::string>{"keep"});
}

// The URL and Recursive carry over between the two; the revision is each
// one's own, so an old revision exported is not proposed for the next checkout.
TEST_F(CheckoutExportTest, EntriesCarryOverAndTheDestinationIsEmptied) {
    // An export of revision 1 without Recursive sets the values that the next two dialogs are
    // checked against.
    Answer(1, {url, "first", "1", false});
    CheckoutOrExport(RepositoryCopy::Export, target);
    CheckoutOrExport(RepositoryCopy::Checkout, target);  // Esc
    CheckoutOrExport(RepositoryCopy::Export, target);    // Esc
    ASSERT_EQ(host.dialogs.size(), 3u);
    // Dialog 0 is the answered export. Dialog 1 is the checkout, which must offer an empty
    // revision, and dialog 2 the export again, which must offer its own "1".
    for (std::size_t i : {1u, 2u}) {
        const auto& items = host.dialogs[i].before;
        EXPECT_STREQ(items[0].Data, i == 1 ? "Checkout" : "Export");
        EXPECT_EQ(std::string(items[4].Data), url);
        EXPECT_STREQ(items[6].Data, "");
        EXPECT_STREQ(items[8].Data, i == 1 ? "" : "1");
        EXPECT_EQ(items[9].Selected, 0);
    }
    // Only the first call ran svn; the two closed with Esc did not.
    EXPECT_EQ(host.runningDialogs.size(), 1u);
}

TEST_F(CheckoutExportTest, CancelRunsNothing) {
    // Button 2 is Cancel and -1 is Esc. The fields are filled in both times, so only the way the
    // dialog was closed keeps svn from running.
    Answer(2, {url, "cancelled", "", true});
    CheckoutOrExport(RepositoryCopy::Checkout, target);
    Answer(-1, {url, "escaped", "", true});
    CheckoutOrExport(RepositoryCopy::Export, target);
    EXPECT_TRUE(host.runningDialogs.empty());
    EXPECT_TRUE(host.editors.empty());
    EXPECT_EQ(FolderNames(target), std::vector<std::string>{"keep"});
}

TEST_F(CheckoutExportTest, BrokenOffRunOpensNoEditor) {
    // The helper is made to sleep far beyond the 200 ms after which the dialog is broken off, so
    // the break meets a run still under way.
    UseHelper("sleep 20000");
    Answer(1, {url, "broken", "", true});
    host.BreakRunningDialogAfter(std::chrono::milliseconds(200));
    CheckoutOrExport(RepositoryCopy::Checkout, target);
    // The run had started, since its dialog was shown, but output that was cut short must not open
    // in an editor.
    EXPECT_EQ(host.runningDialogs.size(), 1u);
    EXPECT_TRUE(host.editors.empty());
}

// A TMP that takes no file: the capture goes to the next folder (TMPDIR).
TEST_F(CheckoutExportTest, UnusableTmpFallsBackToTheNextFolder) {
    // /proc exists as a folder but lets no file be created in it, even by root, so creating the
    // capture file fails there and not at an earlier check that the folder is present.
    setenv("TMP", "/proc", 1);
    Answer(1, {url, "none", "", true});
    CheckoutOrExport(RepositoryCopy::Checkout, target);
    // The run still takes place and no error is shown, so the failed first folder goes unnoticed
    // by the user.
    EXPECT_EQ(host.runningDialogs.size(), 1u);
    EXPECT_TRUE(host.messages.empty());
}

}  // namespace
}  // namespace quibel::test
