// Info in the viewer, and the Log dialog's options as svn applies them.
#include <regex>

#include "operations/info.hpp"
#include "operations/log_options.hpp"
#include "tests/newops/newops_fixture.hpp"

namespace quibel::test {
namespace {

// Positions in the Log dialog's item array, used both to fill items and to read the recorded ones;
// they have to follow the order in which the dialog builds its items.
constexpr int kLimit = 2, kRevisions = 4, kChangedPaths = 5, kStopOnCopy = 6, kSearch = 8, kNewer = 9;

class InfoLogTest : public NewOpsTest {
protected:
    void SetUp() override {
        NewOpsTest::SetUp();
        MakeWorkingCopy(
            {{"my file.txt", "1\n"}, {"at@x", "1\n"}, {"n\xc3\xb6n", "1\n"}, {"-dash", "1\n"}, {"sub/s.txt", "1\n"}});
        // Revisions 2 to 5, each changing every file.
        for (int revision = 2; revision <= 5; ++revision) {
            // sub/s.txt is left out, so revision 1 stays its last change. With the first commit
            // this gives the four files five revisions each.
            for (const char* name : {"my file.txt", "at@x", "n\xc3\xb6n", "-dash"})
                WriteFile(Wc(name), std::to_string(revision) + "\n");
            sandbox.Svn({"commit", "-q", "-m", "change " + std::to_string(revision), wc});
        }
        // A commit raises just the committed files to the new revision and leaves the folder at
        // its older one. The update brings everything to revision 5, where a log without newer
        // revisions is expected to start.
        sandbox.Svn({"update", "-q", wc});
    }

    using Fill = std::function<void(std::span<far::FarDialogItem>)>;
    // Runs the Log dialog once and returns the text of the editor it opened. An empty fill accepts
    // the dialog as it stands. When no editor opens, the test fails and "" is returned, so an
    // earlier log is not mistaken for this one.
    std::string LogShown(const std::vector<std::string>& names, Fill fill) {
        host.AnswerDialog(kLogOk, std::move(fill));
        const std::size_t before = host.editors.size();
        LogWithOptions(Shown(), names);
        EXPECT_EQ(host.editors.size(), before + 1) << "no log shown";
        return host.editors.size() > before ? host.editors.back().content : "";
    }

    static std::vector<int> Revisions(const std::string& log) {
        std::vector<int> revisions;
        // An entry starts with a line such as "r5 | ...". Anchoring at a line start keeps an "r5
        // |" in the middle of a line from counting, and the second group holds the number.
        const std::regex entry("(^|\n)r([0-9]+) \\|");
        for (auto it = std::sregex_iterator(log.begin(), log.end(), entry); it != std::sregex_iterator(); ++it)
            revisions.push_back(std::stoi((*it)[2]));
        return revisions;
    }

    // Writes text as if typed into the field; what does not fit in Data is cut off, with the
    // terminating zero kept.
    static void Set(far::FarDialogItem& item, const std::string& text) {
        std::snprintf(item.Data, sizeof item.Data, "%s", text.c_str());
    }
};

TEST_F(InfoLogTest, InfoOfSeveralItemsOpensTheViewer) {
    ShowInfo(Shown(), {"my file.txt", "at@x", "n\xc3\xb6n", "-dash", "sub"});
    ASSERT_EQ(host.viewers.size(), 1u);
    EXPECT_EQ(host.viewers[0].title, "SVN info");
    for (const char* name : {"my file.txt", "at@x", "n\xc3\xb6n", "-dash", "sub"})
        EXPECT_NE(host.viewers[0].content.find(std::string("Path: ") + name + "\n"), std::string::npos) << name;
    // No names stands for the folder itself, which svn reports as a dot.
    ShowInfo(Shown(), {});
    ASSERT_EQ(host.viewers.size(), 2u);
    EXPECT_NE(host.viewers[1].content.find("Path: .\n"), std::string::npos);
    EXPECT_TRUE(host.editors.empty());
}

TEST_F(InfoLogTest, LimitRangeSearchAndTheDefaults) {
    // The first dialog opens with the limit 100 and newer revisions on.
    const std::string all = LogShown({"my file.txt"}, {});
    ASSERT_EQ(host.dialogs.size(), 1u);
    EXPECT_STREQ(host.dialogs[0].before[kLimit].Data, "100");
    EXPECT_EQ(host.dialogs[0].before[kNewer].Selected, 1);
    EXPECT_EQ(Revisions(all), (std::vector<int>{5, 4, 3, 2, 1}));

    // The dialog keeps its fields from one run to the next, so each run below starts from what the
    // previous one left and the order of these calls matters.
    EXPECT_EQ(Revisions(LogShown({"at@x"}, [](auto items) { Set(items[kLimit], "3"); })), (std::vector<int>{5, 4, 3}));
    // The limit of 3 still applies and just lets the three revisions through. They come oldest
    // first because svn prints a range in the direction it is written.
    EXPECT_EQ(Revisions(LogShown({"n\xc3\xb6n"}, [](auto items) { Set(items[kRevisions], "2:4"); })),
              (std::vector<int>{2, 3, 4}));
    // The limit is remembered.
    EXPECT_STREQ(host.dialogs.back().before[kLimit].Data, "3");
    // The range 2:4 has to be emptied, or it would carry over into this run.
    EXPECT_EQ(Revisions(LogShown({},
                                 [](auto items) {
                                     Set(items[kRevisions], "");
                                     Set(items[kSearch], "change 4");
                                 })),
              (std::vector<int>{4}));
    const std::string verbose = LogShown({"-dash"}, [](auto items) {
        Set(items[kSearch], "");
        items[kChangedPaths].Selected = 1;
        items[kStopOnCopy].Selected = 1;
    });
    // Five revisions touch the file; the remembered limit of 3 cuts the list to the newest three.
    // Stop on copy changes nothing here, as no file was copied.
    EXPECT_EQ(Revisions(verbose), (std::vector<int>{5, 4, 3}));
    EXPECT_NE(verbose.find("   M /-dash\n"), std::string::npos) << verbose;
}

TEST_F(InfoLogTest, SeveralItemsInOneLog) {
    const std::string log = LogShown({"my file.txt", "at@x", "n\xc3\xb6n", "-dash"}, [](auto items) {
        Set(items[kLimit], "");
        items[kChangedPaths].Selected = 1;
    });
    // Revisions 2 to 5 each changed all four files, yet a revision appears once and not once per
    // file.
    EXPECT_EQ(Revisions(log), (std::vector<int>{5, 4, 3, 2, 1}));
    for (const char* name : {"my file.txt", "at@x", "n\xc3\xb6n", "-dash"})
        EXPECT_NE(log.find(std::string("   M /") + name + "\n"), std::string::npos) << name << "\n" << log;
}

TEST_F(InfoLogTest, NewerRevisionsFromAnotherWorkingCopyAppearOnlyWhenAsked) {
    // The commit from the second checkout creates revision 6, while the working copy under test
    // stays at 5.
    const std::string other = sandbox.Checkout(repositoryUrl, "other");
    WriteFile(other + "/at@x", "6\n");
    sandbox.Svn({"commit", "-q", "-m", "from elsewhere", other});
    EXPECT_EQ(Revisions(LogShown({"at@x"}, [](auto items) { Set(items[kLimit], "2"); })), (std::vector<int>{6, 5}));
    // The limit of 2 is remembered. With newer revisions off the log starts at the working copy's
    // revision 5, so 6 drops out and 4 moves in.
    EXPECT_EQ(Revisions(LogShown({"at@x"}, [](auto items) { items[kNewer].Selected = 0; })), (std::vector<int>{5, 4}));
    // The choice is remembered as off from the run before, so it has to be switched on again. One
    // item and several items are both checked.
    EXPECT_EQ(Revisions(LogShown({"at@x", "my file.txt"}, [](auto items) { items[kNewer].Selected = 1; })),
              (std::vector<int>{6, 5}));
    EXPECT_EQ(Revisions(LogShown({"at@x", "my file.txt"}, [](auto items) { items[kNewer].Selected = 0; })),
              (std::vector<int>{5, 4}));
}

TEST_F(InfoLogTest, AnItemNotYetCommittedGetsAClearMessage) {
    WriteFile(Wc("new.txt"), "new\n");
    // Added but not committed: svn knows the file, but the repository has no revision of it.
    sandbox.Svn({"add", "-q", Wc("new.txt")});
    host.AnswerDialog(kLogOk);
    LogWithOptions(Shown(), {"new.txt"});
    EXPECT_EQ(MessageTexts(),
              std::vector<std::string>{"Subversion\nnew.txt is not in the repository yet: it has no log."});
    EXPECT_TRUE(host.editors.empty());
}

TEST_F(InfoLogTest, ABadLimitIsRefusedAndTheDialogComesBackAsLeft) {
    for (const char* limit : {"-5", "0"}) {
        SCOPED_TRACE(limit);
        host.dialogs.clear();
        host.messages.clear();
        host.AnswerDialog(kLogOk, [limit](auto items) {
            Set(items[kLimit], limit);
            Set(items[kSearch], "change");
        });
        // Answers are queued in the order the screens appear: the filled dialog, the message about
        // the limit, then the dialog that comes back, where Cancel ends the exchange.
        host.AnswerMessage(0);
        host.AnswerDialog(kLogCancel);
        LogWithOptions(Shown(), {"at@x"});
        ASSERT_EQ(host.dialogs.size(), 2u);
        // The second dialog's starting state holds the refused limit and the search text, so the
        // user corrects one field instead of typing all again.
        EXPECT_STREQ(host.dialogs[1].before[kLimit].Data, limit);
        EXPECT_STREQ(host.dialogs[1].before[kSearch].Data, "change");
        EXPECT_EQ(MessageTexts(),
                  std::vector<std::string>{"Error\n The limit must be a whole number above 0, or empty for none"});
    }
    EXPECT_TRUE(host.runningDialogs.empty()) << "svn ran";
}

}  // namespace
}  // namespace quibel::test
