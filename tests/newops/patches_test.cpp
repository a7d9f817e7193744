// Create patch and Apply patch through the Branches submenu: the file in the
// other panel's folder, the dry run before the real one, the rejects.
#include "tests/newops/branches_fixture.hpp"

#include "platform/files.hpp"

namespace quibel::test {
namespace {

class PatchesTest : public BranchesTest {
protected:
    // Leaves three kinds of change for a patch to carry: an edited line, an added file and a
    // property. The out folder lies outside the working copy, so patches written there do not
    // appear in its status.
    void SetUp() override {
        BranchesTest::SetUp();
        MakeWorkingCopy({{"a.txt", "one\ntwo\nthree\n"}, {"sub/s.txt", "s\n"}});
        out = sandbox.Root() + "/out";
        ASSERT_TRUE(platform::MakeFolder(out).ok());
        WriteFile(Wc("a.txt"), "one\n2\nthree\n");
        WriteFile(Wc("sub/new.txt"), "new file\n");
        sandbox.Svn({"add", Wc("sub/new.txt")});
        sandbox.Svn({"propset", "my:p", "v", Wc("sub/s.txt")});
    }

    // Runs inside the folder, so the paths come out relative and the diffs of two checkouts can be
    // compared as text.
    std::string Diff(const std::string& folder) { return sandbox.Svn({"diff"}, folder).out; }

    // An empty file accepts the path the dialog proposes.
    void AnswerFile(const std::string& file = "") {
        host.AnswerDialog(patch_dialog::kOk, [=](std::span<far::FarDialogItem> items) {
            if (!file.empty())
                std::snprintf(items[patch_dialog::kFile].Data, sizeof items[patch_dialog::kFile].Data, "%s",
                              file.c_str());
        });
    }

    std::string out;
};

TEST_F(PatchesTest, APatchOfTheFolderAppliesToACleanWorkingCopyAsTheSameChange) {
    host.anotherPanel = PanelState::OfFolder(out);
    AnswerFile();
    host.AnswerMessage(0);
    Choose(PanelState::OfFolder(wc), "&Create patch...");
    ASSERT_EQ(host.dialogs.size(), 1u);
    // The proposal joins the other panel's folder and the name of the item, here the working
    // copy's own folder.
    EXPECT_EQ(std::string(host.dialogs[0].before[patch_dialog::kFile].Data), out + "/wc.patch");
    EXPECT_EQ(ReadFile(out + "/wc.patch"), Diff(wc));
    EXPECT_EQ(MessageTexts().back(), "Subversion\nThe patch is written to " + out + "/wc.patch.");

    // A second checkout of the same repository without the local changes, so the patch has to
    // bring all of them.
    const std::string clean = sandbox.Checkout(repositoryUrl, "clean");
    host.anotherPanel = PanelState::OfFolder(clean);
    // Applying stops for a question after the dry run; the second button leaves it there, and the
    // empty status below shows that the dry run wrote nothing.
    host.AnswerMessage(1);  // after the dry run: Cancel
    Choose(PanelState::OfFolder(out).CursorOn("wc.patch"), "&Apply patch...");
    ASSERT_EQ(host.viewers.size(), 1u);
    EXPECT_EQ(host.viewers[0].title, "What the patch would change");
    EXPECT_NE(host.viewers[0].content.find("A         sub/new.txt"), std::string::npos) << host.viewers[0].content;
    EXPECT_EQ(Status(clean), "");

    host.AnswerMessage(0);
    Choose(PanelState::OfFolder(out).CursorOn("wc.patch"), "&Apply patch...");
    // Equal diffs mean that the edit, the added file and the property all arrived.
    EXPECT_EQ(Diff(clean), Diff(wc));
}

TEST_F(PatchesTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo) {
    WriteFile(out + "/a.txt.patch", "kept\n");
    host.anotherPanel = PanelState::OfFolder(out);
    AnswerFile();
    host.AnswerMessage(1);  // Cancel
    Choose(PanelState::OfFolder(wc).CursorOn("a.txt"), "&Create patch...");
    EXPECT_EQ(ReadFile(out + "/a.txt.patch"), "kept\n");
    // Cancel ends the operation: the question is the last message, and none about a written patch
    // follows.
    EXPECT_EQ(MessageTexts().back(),
              "Subversion\n" + out + "/a.txt.patch already exists. Overwrite it?\nOverwrite\nCancel");

    AnswerFile();
    // Two messages follow in this order: the question whether to overwrite, then the notice that
    // the patch is written.
    host.AnswerMessage(0);  // Overwrite
    host.AnswerMessage(0);  // written
    Choose(PanelState::OfFolder(wc).CursorOn("a.txt"), "&Create patch...");
    EXPECT_EQ(ReadFile(out + "/a.txt.patch"), sandbox.Svn({"diff", "a.txt"}, wc).out);

    // A bare name goes into the proposed folder; no differences write nothing.
    AnswerFile("sub.diff");
    Choose(PanelState::OfFolder(wc).CursorOn("sub"), "&Create patch...");
    EXPECT_EQ(ReadFile(out + "/sub.diff"), sandbox.Svn({"diff", "sub"}, wc).out);
    // Reverting drops the property and the scheduled addition. new.txt stays on disk but is
    // unversioned, so svn diff has nothing to say about sub.
    sandbox.Svn({"revert", "-R", Wc("sub")});
    AnswerFile("none.diff");
    Choose(PanelState::OfFolder(wc).CursorOn("sub"), "&Create patch...");
    EXPECT_EQ(MessageTexts().back(), "Subversion\nNo differences: no patch is written.");
    EXPECT_FALSE(platform::PathExists(out + "/none.diff"));
}

TEST_F(PatchesTest, HunksThatDoNotApplyAreReportedWithTheirFiles) {
    // The hunk wants to remove a line "zwei" where the file has "two", so it cannot apply although
    // the lines around it match.
    WriteFile(
        out + "/bad.patch",
        "Index: a.txt\n===================================================================\n--- a.txt\n+++ a.txt\n"
        "@@ -1,3 +1,3 @@\n one\n-zwei\n+drei\n three\n");
    // Brings a.txt back to its committed text, which the last check expects to find untouched.
    sandbox.Svn({"revert", "-R", wc});
    host.anotherPanel = PanelState::OfFolder(wc);
    // Goes on after the dry run; the real run is what writes the reject file.
    host.AnswerMessage(0);
    Choose(PanelState::OfFolder(out).CursorOn("bad.patch"), "&Apply patch...");
    EXPECT_EQ(MessageTexts().back(),
              "Subversion\nSome hunks did not apply. svn keeps each in NAME.svnpatch.rej beside its file:\na.txt\n");
    EXPECT_TRUE(platform::PathExists(Wc("a.txt.svnpatch.rej")));
    EXPECT_EQ(ReadFile(Wc("a.txt")), "one\ntwo\nthree\n");
}

TEST_F(PatchesTest, OnlyAPatchFileIsAppliedAndOnlyToAFolderOpposite) {
    WriteFile(out + "/notes.txt", "x\n");
    WriteFile(out + "/p.patch", "");
    // The target is valid for the first attempt, so the refusal is due to the name notes.txt
    // alone.
    host.anotherPanel = PanelState::OfFolder(wc);
    Choose(PanelState::OfFolder(out).CursorOn("notes.txt"), "&Apply patch...");
    EXPECT_EQ(MessageTexts().back(), "Subversion\nnotes.txt is not a patch: Apply patch takes a .patch or .diff file.");
    // Now the file name is acceptable and the target is what is missing.
    host.anotherPanel.reset();
    Choose(PanelState::OfFolder(out).CursorOn("p.patch"), "&Apply patch...");
    EXPECT_EQ(MessageTexts().back(), "Subversion\nThe other panel shows no working copy to apply the patch to.");
    // The dry run shows its result in the viewer, so no viewer means that both refusals came
    // before it.
    EXPECT_TRUE(host.viewers.empty());
}

}  // namespace
}  // namespace quibel::test
