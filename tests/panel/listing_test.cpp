// The panel's listing: the folder's entries with what svn status -N says.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/files.hpp"
#include "tests/panel/panel_fixture.hpp"

namespace quibel::test {
namespace {

constexpr far::DWORD kCompressed = far::FILE_ATTRIBUTE_COMPRESSED;
constexpr far::DWORD kEncrypted = far::FILE_ATTRIBUTE_ENCRYPTED;

// What one item must show. letter 0: a folder without a status line.
struct Expected {
    std::string name;
    char letter;
    std::string description;
    far::DWORD highlight = 0;
};

std::vector<std::string> FileNames(const std::vector<ListedItem>& items) {
    std::vector<std::string> names;
    for (const ListedItem& item : items) names.push_back(item.fileName);
    return names;
}

class ListingTest : public PanelTest {
protected:
    void ExpectItems(const std::vector<ListedItem>& items, const std::vector<Expected>& expected) {
        std::vector<std::string> wanted;
        for (const Expected& entry : expected) wanted.push_back(Full(entry.name));
        // Ascending byte order of the bare names: '-' < '.' < letters < UTF-8.
        EXPECT_EQ(FileNames(items), wanted);
        for (const Expected& entry : expected) ExpectItem(items, entry);
    }

    void ExpectItem(const std::vector<ListedItem>& items, const Expected& entry) {
        SCOPED_TRACE(entry.name);
        const ListedItem* item = Find(items, entry.name);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->attributes & (kCompressed | kEncrypted), entry.highlight);
        if (entry.letter == 0) {
            EXPECT_TRUE(item->IsFolder());
            EXPECT_FALSE(item->description.has_value());
            EXPECT_TRUE(item->columns.empty());
            EXPECT_EQ(item->userData, 0u);
            return;
        }
        EXPECT_EQ(item->description, entry.description);
        EXPECT_EQ(item->userData, static_cast<far::uintptr>(entry.letter));
        const bool unknown = entry.description == "Unknown";
        const std::vector<std::optional<std::string>> columns =
            unknown ? std::vector<std::optional<std::string>>{"?"}
                    : std::vector<std::optional<std::string>>{std::string(1, entry.letter), std::nullopt, std::nullopt,
                                                              std::nullopt};
        EXPECT_EQ(item->columns, columns);
    }
};

const std::vector<Expected> kMixedRoot = {
    {"-dash.c", 'M', "M", kCompressed},
    {".SVN", '?', "?"},
    {"a b.c", 'M', "M", kCompressed},
    {"build.o", '?', "Unknown"},  // ignored: status -N does not report it
    {"conf.c", 'C', "C"},
    {"conf.c.mine", '?', "?"},
    {"conf.c.r1", '?', "?"},
    {"conf.c.r2", '?', "?"},
    {"copy.c", 'A', "A", kCompressed},  // added with history
    {"gone.c", 'D', "D"},
    {"keep.c", '?', "Unknown"},        // unmodified
    {"lib.c", 'M', "M", kCompressed},  // a property change
    {"main.c", 'M', "M", kCompressed},
    {"new.c", 'A', "A", kCompressed},
    {"newdir", '?', "?"},  // an unversioned folder has a status line
    {"notes.txt", '?', "?"},
    {"sub", 0, ""},
    {"v@2.c", 'M', "M", kCompressed},
    {"\xC3\xA9t\xC3\xA9.c", 'M', "M", kCompressed},
};

TEST_F(ListingTest, WorkingCopyFolderShowsEveryKindOfStatus) {
    const std::string wc = MakeMixedWorkingCopy();
    ASSERT_NE(Open(wc), far::INVALID_HANDLE_VALUE);
    const std::vector<ListedItem> items = List();
    ExpectItems(items, kMixedRoot);
    EXPECT_EQ(SvnRuns(), 1);

    const ListedItem* main = Find(items, "main.c");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->size, std::string("int main(void);\n").size());
    EXPECT_EQ(main->attributes & far::FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_NE(main->writeTime.dwHighDateTime, 0u);
    const ListedItem* sub = Find(items, "sub");
    ASSERT_NE(sub, nullptr);
    EXPECT_NE(sub->attributes & far::FILE_ATTRIBUTE_DIRECTORY, 0u);

    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.editors.empty());
    ExpectNothingLeftInTmp();
}

TEST_F(ListingTest, EveryListingRunsStatusAfresh) {
    const std::string wc = MakeMixedWorkingCopy();
    Open(wc);
    ASSERT_EQ(Find(List(), "keep.c")->description, "Unknown");
    WriteFile(wc + "/keep.c", "changed since\n");
    EXPECT_EQ(Find(List(), "keep.c")->description, "M");
    EXPECT_EQ(SvnRuns(), 2);
}

// Subversion keeps one .svn at the root: a subfolder is listed with status too.
TEST_F(ListingTest, SubfolderOfAWorkingCopyShowsStatus) {
    const std::string wc = MakeMixedWorkingCopy();
    Open(wc);
    ASSERT_EQ(SetDirectory("sub"), 1);
    folder = wc + "/sub";
    const std::vector<ListedItem> items = List();
    ExpectItems(items, {{"deeper", 0, ""}, {"extra.c", '?', "?"}, {"inner.c", 'M', "M", kCompressed}});
    EXPECT_EQ(SvnRuns(), 1);

    ASSERT_EQ(SetDirectory((wc + "/sub/deeper").c_str()), 1);
    folder = wc + "/sub/deeper";
    ExpectItems(List(), {{"leaf.c", '?', "Unknown"}});
    EXPECT_EQ(SvnRuns(), 2);
}

TEST_F(ListingTest, PlainFolderRunsNoSvn) {
    const std::string plain = MakeTemporaryFolder();
    WriteFile(plain + "/readme.txt", "plain\n");
    WriteFile(plain + "/.svn", "a plain file, not a working copy's folder\n");
    WriteFile(plain + "/inner/x.c", "x\n");
    Open(plain);
    ExpectItems(List(), {{"inner", 0, ""}, {"readme.txt", '?', "Unknown"}});
    EXPECT_EQ(SvnRuns(), 0);
    for (const std::string& call : host.callLog) EXPECT_NE(call, "DialogEx");
    TearDown();
    RemoveTree(plain);
}

TEST_F(ListingTest, EmptyMissingAndNonFolderGiveNoItems) {
    const std::string wc = MakeMixedWorkingCopy();
    RunProgram({"mkdir", wc + "/empty"});
    Open(wc);
    for (const std::string& target : {wc + "/empty", wc + "/no-such-folder", wc + "/main.c"}) {
        SCOPED_TRACE(target);
        ASSERT_EQ(SetDirectory(target.c_str()), 1);
        folder = target;
        EXPECT_TRUE(List().empty());
        EXPECT_EQ(Info().curDir, target);
    }
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.editors.empty());
    ExpectNothingLeftInTmp();
}

// The parse rules, with a stand-in for svn that prints chosen status lines in
// a folder that holds a .svn folder of its own.
TEST_F(ListingTest, StatusLinesApplyByTheirPathColumn) {
    const std::string wc = MakeTemporaryFolder();
    RunProgram({"mkdir", wc + "/.svn", wc + "/dir", wc + "/known"});
    const std::string longName = std::string(250, 'x') + ".c";
    for (const char* name :
         {"plain.c", "trail.c", "trail2.c ", "twice.c", "up.c", "rep.c", "prop.c", "lower.c", "quiet.c", "tab\tin.c"})
        WriteFile(wc + "/" + name, "x\n");
    WriteFile(wc + "/" + longName, "long\n");
    setenv("SVN", QUIBEL_TEST_HELPER, 1);
    setenv("QBHELPER_SCRIPT",
           ("say 'M       plain.c\\n"
            "M       trail.c   \\n"
            "M       trail2.c \\n"
            "A       twice.c\\n"
            "C       twice.c\\n"
            "U       up.c\\n"
            "R       rep.c\\n"
            " M      prop.c\\n"
            "M       LOWER.C\\n"
            "M       ghost.c\\n"
            "M       tab\\tin.c\\n"
            "A       known\\n"
            "garbage\\n"
            "\\n"
            "M      \\n"
            "M       " +
            longName + "\\n'")
               .c_str(),
           1);
    Open(wc);
    const std::vector<ListedItem> items = List();
    for (const Expected& entry : std::vector<Expected>{
             {"plain.c", 'M', "M", kCompressed},
             {"trail.c", 'M', "M", kCompressed},    // trailing blanks dropped when nothing matches exactly
             {"trail2.c ", 'M', "M", kCompressed},  // a name that ends in a blank matches as it is
             {"twice.c", 'C', "C"},                 // the later line stands
             {"up.c", 'U', "U", kEncrypted},
             {"rep.c", 'R', "R", kCompressed},
             {"prop.c", 'M', "M", kCompressed},  // second column: leading blanks skipped
             {"lower.c", '?', "Unknown"},        // letter case must match
             {"quiet.c", '?', "Unknown"},
             {"tab\tin.c", 'M', "M", kCompressed},
             {"known", 'A', "A", kCompressed},
             {"dir", 0, ""},
         })
        ExpectItem(items, entry);
    // A full path that does not fit the record: the bare name, with its status.
    const auto found =
        std::find_if(items.begin(), items.end(), [&](const ListedItem& item) { return item.fileName == longName; });
    ASSERT_NE(found, items.end());
    EXPECT_EQ(found->description, "M");
    EXPECT_EQ(items.size(), 13u);  // ghost.c is not listed
    TearDown();
    RemoveTree(wc);
}

TEST_F(ListingTest, FailingSvnShowsItsOutputAndMarksEveryFileUnknown) {
    const std::string wc = MakeMixedWorkingCopy();
    setenv("SVN", QUIBEL_TEST_HELPER, 1);
    setenv("QBHELPER_SCRIPT",
           "say 'M       main.c\\n' warn 'svn: E155037: Previous operation has not finished\\n' exit 1", 1);
    Open(wc);
    const std::vector<ListedItem> items = List();
    EXPECT_EQ(Find(items, "main.c")->description, "Unknown");
    EXPECT_EQ(Find(items, "new.c")->userData, static_cast<far::uintptr>('?'));
    EXPECT_FALSE(Find(items, "sub")->description.has_value());
    // The output opens at once, without the exit-code box.
    EXPECT_TRUE(host.messages.empty());
    ASSERT_EQ(host.editors.size(), 1u);
    EXPECT_NE(host.editors[0].content.find("E155037"), std::string::npos) << host.editors[0].content;
    ExpectNothingLeftInTmp();
}

TEST_F(ListingTest, SvnThatCannotStartLeavesEveryFileUnknown) {
    const std::string wc = MakeMixedWorkingCopy();
    setenv("SVN", (sandbox.Root() + "/no-such-svn").c_str(), 1);
    host.AnswerMessage(1);
    Open(wc);
    const std::vector<ListedItem> items = List();
    EXPECT_EQ(Find(items, "main.c")->description, "Unknown");
    ASSERT_EQ(host.messages.size(), 1u);  // Run's own box, not a second one
    EXPECT_EQ(host.messages[0].flags, far::FMSG_WARNING);
    EXPECT_TRUE(host.editors.empty());
    ExpectNothingLeftInTmp();
}

TEST_F(ListingTest, NoCaptureNameMeansNoStatus) {
    const std::string wc = MakeMixedWorkingCopy();
    // A temporary folder so deep that no file name fits inside it.
    std::string deep = sandbox.Root() + "/deep";
    ASSERT_TRUE(platform::MakeFolder(deep).ok());
    while (deep.size() < 4085) {
        deep += "/" + std::string(std::min<std::size_t>(200, 4085 - deep.size() - 1), 'd');
        ASSERT_TRUE(platform::MakeFolder(deep).ok()) << deep.size();
    }
    setenv("TMP", deep.c_str(), 1);
    setenv("TMPDIR", deep.c_str(), 1);
    Open(wc);
    const std::vector<ListedItem> items = List();
    EXPECT_EQ(Find(items, "main.c")->description, "Unknown");
    EXPECT_EQ(SvnRuns(), 0);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(FolderNames(deep).empty());
    ExpectNothingLeftInTmp();
}

}  // namespace
}  // namespace quibel::test
