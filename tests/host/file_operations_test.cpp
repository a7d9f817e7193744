// The copy, move and delete engine on real folders, with the user's answers
// scripted and system-call failures made on purpose.
#include "host/file_operations.hpp"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <deque>
#include <string>

#include "platform/files.hpp"
#include "platform/posix/system_calls.hpp"
#include "temp_folder.hpp"

namespace quibel::console {
namespace {

using test::TempFolder;

// Runs the copy, move and delete functions on a temporary folder, then checks the disk, the
// questions asked and the reported outcome. This class answers in the user's place: it records
// each question, hands out the queued answers in order, and can stop an operation after a set
// number of Continue calls. Failures come from functions put into the table that Sys() returns,
// steered by the g_ variables, so a test sets both before it starts an operation. Table and
// variables are global to the process, and the fixture's TearDown resets them for the next test.
class ScriptedQuestions : public OperationQuestions {
public:
    // Each kind of question has its own queue, used from the front. The order between different
    // kinds is not fixed by the queues; asked shows it.
    std::deque<ExistsAnswer> exists;
    std::deque<ErrorAnswer> errors;
    std::deque<FolderAnswer> folders;
    std::vector<std::string> asked;                                      // "exists PATH", "error TEXT", "folder PATH"
    std::vector<std::pair<std::uint64_t, std::uint64_t>> comparedSizes;  // per exists question: new, existing
    int continueLimit = -1;                                              // Continue answers false after this many calls
    // Counted only while a limit is set, because the test for a negative limit comes first.
    // Operations run without a limit therefore use up nothing of a limit set later.
    int continues = 0;
    // The report of the latest Continue call, which the tests read for totals once the operation
    // has ended.
    OperationProgress last;

    ExistsAnswer TargetExists(const std::string& target, const platform::NodeStatus& source,
                              const platform::NodeStatus& existing) override {
        // Recorded before Take runs, since Take names the last recorded question when no answer is
        // left for it.
        asked.push_back("exists " + target);
        comparedSizes.emplace_back(source.size, existing.size);
        return Take(exists, ExistsAnswer::Cancel);
    }
    ErrorAnswer Failed(const platform::Error& error) override {
        asked.push_back("error " + error.Describe());
        return Take(errors, ErrorAnswer::Cancel);
    }
    FolderAnswer DeleteFolderWithContents(const std::string& folder) override {
        asked.push_back("folder " + folder);
        return Take(folders, FolderAnswer::Cancel);
    }
    // With a limit of 2 the first and second calls return true and the third false. Without a
    // limit it is always true.
    bool Continue(const OperationProgress& progress) override {
        last = progress;
        return continueLimit < 0 || ++continues <= continueLimit;
    }

private:
    // An unscripted question fails the test and is answered with otherwise, which the callers set
    // to Cancel, so the operation ends there and does not go on without a script.
    template <class Answer>
    Answer Take(std::deque<Answer>& answers, Answer otherwise) {
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << asked.back();
            return otherwise;
        }
        // Copied out before pop_front, which destroys the element in the queue.
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// --- Failures on demand ---------------------------------------------------------------

std::string g_failingPath;  // open() of this path fails with EACCES
// Counted down by one per failed call; at 0 the real call is made again.
int g_copyFailures = 0;     // so many copy_file_range calls fail with g_copyError
int g_copyError = 0;

// Stands in for open(). The path is compared as a whole, so every other file is opened for real.
int OpenFailingOne(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const auto mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
    if (path == g_failingPath) {
        // Failure is reported the way the system does it, with errno set and -1 returned, so the
        // code under test takes its normal error path.
        errno = EACCES;
        return -1;
    }
    return ::open(path, flags, mode);
}

std::string g_failingPart;      // open() of every path holding this fails with ENOENT, as for files gone meanwhile
bool g_noUnnamedFiles = false;  // open() with O_TMPFILE fails as on file systems without it

// Has two independent switches: a piece of text that makes matching paths look gone, and a refusal
// of unnamed temporary files. With both off it is the plain open().
int OpenAsConfigured(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const auto mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
    // The test for an empty part is needed because an empty text is found in every path, which
    // would make every open fail.
    if (!g_failingPart.empty() && std::string_view(path).find(g_failingPart) != std::string_view::npos) {
        errno = ENOENT;
        return -1;
    }
    // O_TMPFILE is made of several bits, one of them shared with O_DIRECTORY. All of them must be
    // set, or opening an ordinary folder would be refused as well.
    if (g_noUnnamedFiles && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return ::open(path, flags, mode);
}

// Fails the first g_copyFailures calls with g_copyError and passes the later ones on. With a count
// of 1 the first attempt fails and a retry succeeds.
ssize_t CopyRangeFailing(int from, loff_t* fromOffset, int to, loff_t* toOffset, size_t count, unsigned flags) {
    if (g_copyFailures > 0) {
        --g_copyFailures;
        errno = g_copyError;
        return -1;
    }
    return ::copy_file_range(from, fromOffset, to, toOffset, count, flags);
}

// Every test gets a fresh temporary folder and an empty script. The helpers take paths relative to
// that folder.
class FileOperationsTest : public ::testing::Test {
protected:
    // Puts the real system calls back even after a failed assertion, since the next test in the
    // process uses the same table. g_copyError may keep its value: it is read only while
    // g_copyFailures is above 0.
    void TearDown() override {
        platform::posix::Sys() = platform::posix::SystemCalls{};
        g_failingPath.clear();
        g_failingPart.clear();
        g_noUnnamedFiles = false;
        g_copyFailures = 0;
    }

    // A failed ASSERT here ends only this helper and marks the test as failed; the test itself
    // goes on.
    void Write(const std::string& relative, const std::string& content) {
        ASSERT_TRUE(platform::WriteFileAtomically(folder / relative, content).ok()) << relative;
    }
    // A file that cannot be read gives "<missing>", so a comparison fails with a readable message.
    std::string Read(const std::string& relative) {
        auto content = platform::ReadWholeFile(folder / relative);
        return content ? content.value() : "<missing>";
    }
    void MakeFolder(const std::string& relative) { ASSERT_TRUE(platform::MakeFolders(folder / relative).ok()); }
    bool Exists(const std::string& relative) { return platform::PathExists(folder / relative); }
    // Describes a link itself, not its target. For a path that is not there it gives a default
    // status.
    platform::NodeStatus Status(const std::string& relative) {
        auto found = platform::FindNode(folder / relative);
        // Two things can be absent: the lookup may fail, or it may succeed and find no node.
        return found && found.value() ? *found.value() : platform::NodeStatus{};
    }
    // Names of the temporary files a copy leaves behind, anywhere below.
    std::vector<std::string> Leftovers(const std::string& relative = "") {
        std::vector<std::string> found;
        CollectLeftovers(relative.empty() ? folder.Path() : folder / relative, found);
        return found;
    }
    // Goes down into real folders only. A link to a folder is of another kind, so the walk cannot
    // leave the tree or run in circles.
    void CollectLeftovers(const std::string& path, std::vector<std::string>& found) {
        auto nodes = platform::ListNodes(path, platform::ListDetail::KindOnly);
        // A folder that cannot be listed, such as one that does not exist, adds nothing.
        if (!nodes) return;
        for (const platform::Node& node : nodes.value()) {
            if (node.name.find(".quibel-copy-") != std::string::npos) found.push_back(path + "/" + node.name);
            if (node.status.kind == platform::EntryKind::Folder) CollectLeftovers(path + "/" + node.name, found);
        }
    }
    // Into("dest", {"a"}) gives one transfer from folder/a to folder/dest/a. It only builds paths
    // and touches no file.
    std::vector<Transfer> Into(const std::string& target, const std::vector<std::string>& names) {
        std::vector<Transfer> transfers;
        for (const std::string& name : names) transfers.push_back({folder / name, folder / (target + "/" + name)});
        return transfers;
    }

    TempFolder folder;
    ScriptedQuestions questions;
};

// With link set, the times go on the link itself; otherwise they would go on the file it points
// to.
void SetTimes(const std::string& path, std::int64_t seconds, bool link = false) {
    // Access time first, then the modification time, seven seconds later and with its own
    // nanoseconds. A copy that swaps the two or drops the fraction is thereby noticed.
    const timespec times[2] = {{static_cast<time_t>(seconds), 5}, {static_cast<time_t>(seconds + 7), 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, link ? AT_SYMLINK_NOFOLLOW : 0), 0) << path;
}

// --- Copy -----------------------------------------------------------------------------------

TEST_F(FileOperationsTest, CopyKeepsContentPermissionsTimesAndLinksAsLinks) {
    MakeFolder("src/tree/sealed");
    Write("src/tree/run.sh", "#!/bin/sh\n");
    Write("src/tree/sealed/inside.txt", "inside");
    Write("outside.txt", "not to be copied");
    ASSERT_EQ(::symlink("../outside.txt", (folder / "src/tree/up").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (folder / "src/tree/dangling").c_str()), 0);
    ASSERT_EQ(::chmod((folder / "src/tree/run.sh").c_str(), 04751), 0);
    SetTimes(folder / "src/tree/run.sh", 1000000000);
    SetTimes(folder / "src/tree/up", 1100000000, true);
    // Set after inside.txt was written, because making an entry in a folder changes that folder's
    // modification time.
    SetTimes(folder / "src/tree/sealed", 1200000000);
    // A copier that gives the new folder its final mode at once could not, unless it is root,
    // create inside.txt in it. The mode has to come after the contents.
    ASSERT_EQ(::chmod((folder / "src/tree/sealed").c_str(), 0555), 0);  // filled before it is sealed
    // Owners are kept where the system lets the copier set them (root may).
    const bool mayChangeOwners = ::chown((folder / "src/tree/run.sh").c_str(), 12345, 23456) == 0;

    // The folder dest does not exist yet, so this also checks that missing parents of the target
    // are made.
    const OperationOutcome outcome = CopyItems({{folder / "src/tree", folder / "dest/copy"}}, questions);

    EXPECT_EQ(outcome.completed, std::vector<bool>{true});
    EXPECT_TRUE(questions.asked.empty());
    EXPECT_EQ(Read("dest/copy/run.sh"), "#!/bin/sh\n");
    EXPECT_EQ(Read("dest/copy/sealed/inside.txt"), "inside");
    // Compared with the source as it is now and not with constants: a successful chown above may
    // itself have cleared the set-user-id bit.
    for (const char* name : {"run.sh", "sealed", "up"}) {
        const platform::NodeStatus source = Status(std::string("src/tree/") + name);
        const platform::NodeStatus copy = Status(std::string("dest/copy/") + name);
        EXPECT_EQ(copy.kind, source.kind) << name;
        EXPECT_EQ(copy.permissions, source.permissions) << name;
        EXPECT_EQ(copy.writeTime.seconds, source.writeTime.seconds) << name;
        EXPECT_EQ(copy.writeTime.nanoseconds, source.writeTime.nanoseconds) << name;
        if (mayChangeOwners && copy.kind != platform::EntryKind::Link) { EXPECT_EQ(copy.owner, source.owner) << name; }
    }
    char target[64]{};
    // readlink writes no closing zero. Leaving out the last byte of the zeroed buffer keeps the
    // text terminated.
    ASSERT_GT(::readlink((folder / "dest/copy/up").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "../outside.txt");
    EXPECT_EQ(Status("dest/copy/dangling").kind, platform::EntryKind::Link);
    EXPECT_TRUE(Leftovers().empty());
    // Links are counted as entries, never by what they point to.
    EXPECT_EQ(questions.last.filesTotal, 4u);
    EXPECT_EQ(questions.last.bytesDone, questions.last.bytesTotal);
    // 10 bytes of run.sh and 6 of inside.txt. The two links add to the number of files but bring
    // no bytes, and folders are not counted as files.
    EXPECT_EQ(questions.last.bytesTotal, 16u);
}

// A set-id program runs with its owner's or group's rights. If the copy belongs to someone else,
// keeping the bits would hand out the rights of the wrong user.
TEST_F(FileOperationsTest, ACopyWhoseOwnerCannotBeKeptLosesItsSetIdBits) {
    MakeFolder("shared");
    Write("shared/tool", "binary");
    ASSERT_EQ(::chmod((folder / "shared/tool").c_str(), 06755), 0);
    ASSERT_EQ(::chmod((folder / "shared").c_str(), 02775), 0);
    // Made to fail here so that the test behaves the same for root, who could really change the
    // owner.
    platform::posix::Sys().fchown = [](int, uid_t, gid_t) {
        errno = EPERM;
        return -1;
    };
    const OperationOutcome outcome = CopyItems({{folder / "shared", folder / "copy"}}, questions);
    EXPECT_EQ(outcome.completed, std::vector<bool>{true});
    // 06755 loses both the set-user-id and the set-group-id bit and keeps 0755. The folder's 02775
    // becomes 0775 in the same way.
    EXPECT_EQ(Status("copy/tool").permissions, 0755u);
    EXPECT_EQ(Status("copy").permissions, 0775u);
}

// One script of answers for copying a and b onto existing files of the same names, with what must
// hold afterwards.
struct ExistsCase {
    const char* name;
    std::vector<ExistsAnswer> answers;
    int questionsAsked;
    const char* first;  // the content of each target afterwards
    const char* second;
    // One flag per item, in the order in which the items were given.
    std::vector<bool> completed;
    bool stopped;
};

TEST_F(FileOperationsTest, ExistingTargetsFollowEachAnswer) {
    using enum ExistsAnswer;
    // Skip counts for its own file only, and the copy goes on. All covers b as well without a
    // second question. Cancel on a leaves both targets old and never asks about b.
    const ExistsCase cases[] = {
        {"overwrite each", {Overwrite, Overwrite}, 2, "new a", "new b", {true, true}, false},
        {"skip then overwrite", {Skip, Overwrite}, 2, "old a", "new b", {false, true}, false},
        {"all", {All}, 1, "new a", "new b", {true, true}, false},
        {"cancel", {Cancel}, 1, "old a", "old b", {false, false}, true},
    };
    for (const ExistsCase& row : cases) {
        // A new folder for each row, so that the files one row overwrote are old again for the
        // next.
        TempFolder local;
        ASSERT_TRUE(platform::MakeFolders(local / "dest").ok());
        for (const char* name : {"a", "b"}) {
            ASSERT_TRUE(platform::WriteFileAtomically(local / name, std::string("new ") + name).ok());
            ASSERT_TRUE(
                platform::WriteFileAtomically(local / ("dest/" + std::string(name)), "old " + std::string(name)).ok());
        }
        ScriptedQuestions scripted;
        scripted.exists.assign(row.answers.begin(), row.answers.end());
        const OperationOutcome outcome =
            CopyItems({{local / "a", local / "dest/a"}, {local / "b", local / "dest/b"}}, scripted);
        // Checks that no question too many or too few was asked: "all" with two existing targets
        // must give 1.
        EXPECT_EQ(static_cast<int>(scripted.asked.size()), row.questionsAsked) << row.name;
        EXPECT_EQ(platform::ReadWholeFile(local / "dest/a").value(), row.first) << row.name;
        EXPECT_EQ(platform::ReadWholeFile(local / "dest/b").value(), row.second) << row.name;
        EXPECT_EQ(outcome.completed, row.completed) << row.name;
        EXPECT_EQ(outcome.stopped, row.stopped) << row.name;
    }
}

// Fails the same copy twice, answering Skip the first time and Retry the second, with the folder
// checked after each.
TEST_F(FileOperationsTest, AFullDiskLeavesNoFileUnderTheTargetNameAndRetryFinishesTheCopy) {
    Write("big.bin", std::string(100000, 'x'));
    MakeFolder("dest");
    platform::posix::Sys().copy_file_range = CopyRangeFailing;
    // A full disk has to reach the user as an error. It is not among the failures that are met by
    // copying in another way.
    g_copyError = ENOSPC;

    g_copyFailures = 1;
    questions.errors = {ErrorAnswer::Skip};
    OperationOutcome skipped = CopyItems(Into("dest", {"big.bin"}), questions);
    ASSERT_EQ(questions.asked.size(), 1u);
    EXPECT_NE(questions.asked[0].find("No space left on device"), std::string::npos) << questions.asked[0];
    // The question names the target, where the space ran out, and not the source.
    EXPECT_NE(questions.asked[0].find(folder / "dest/big.bin"), std::string::npos) << questions.asked[0];
    EXPECT_EQ(skipped.completed, std::vector<bool>{false});
    EXPECT_EQ(skipped.skipped, 1);
    EXPECT_FALSE(Exists("dest/big.bin"));
    EXPECT_TRUE(Leftovers().empty());

    // Set again because the first operation used up its one failure. The retry then reaches the
    // real call.
    g_copyFailures = 1;
    questions.errors = {ErrorAnswer::Retry};
    OperationOutcome retried = CopyItems(Into("dest", {"big.bin"}), questions);
    EXPECT_EQ(retried.completed, std::vector<bool>{true});
    EXPECT_EQ(Read("dest/big.bin"), Read("big.bin"));
    EXPECT_EQ(questions.last.bytesDone, 100000u);  // the failed attempt is not counted twice
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(FileOperationsTest, AnUnreadableFileIsAskedAboutAndTheRestOfTheFolderIsCopied) {
    MakeFolder("src");
    Write("src/locked.txt", "secret");
    Write("src/open.txt", "open");
    // The failure is made through open() and not through the file's mode, which would not stop
    // root.
    g_failingPath = folder / "src/locked.txt";
    platform::posix::Sys().open = OpenFailingOne;
    questions.errors = {ErrorAnswer::Skip};

    const OperationOutcome outcome = CopyItems({{folder / "src", folder / "copy"}}, questions);

    ASSERT_EQ(questions.asked.size(), 1u);
    EXPECT_NE(questions.asked[0].find("locked.txt"), std::string::npos);
    EXPECT_NE(questions.asked[0].find("Permission denied"), std::string::npos);
    EXPECT_EQ(Read("copy/open.txt"), "open");
    EXPECT_FALSE(Exists("copy/locked.txt"));
    // The folder lacks a file: it is not reported as copied.
    EXPECT_EQ(outcome.completed, std::vector<bool>{false});
    // The two results count different things: completed has one flag for the whole folder, while
    // skipped counts the single file left out.
    EXPECT_EQ(outcome.skipped, 1);
}

TEST_F(FileOperationsTest, FileSystemsWithoutCopyRangeAreCopiedByReading) {
    std::string content;
    // A repeating alphabet instead of one letter, so that bytes lost or shifted on the way change
    // the content.
    for (int i = 0; i < 50000; ++i) content += static_cast<char>('a' + i % 26);
    Write("plain.txt", content);
    platform::posix::Sys().copy_file_range = CopyRangeFailing;
    // EXDEV says that copy_file_range cannot work between these files, so reading and writing
    // takes over. No error answer is queued: if the user were asked, the test would fail.
    g_copyError = EXDEV;
    g_copyFailures = 1;
    const OperationOutcome outcome = CopyItems({{folder / "plain.txt", folder / "copied.txt"}}, questions);
    EXPECT_EQ(outcome.completed, std::vector<bool>{true});
    EXPECT_EQ(Read("copied.txt"), content);
}

TEST_F(FileOperationsTest, StoppingInTheMiddleOfAFileLeavesNeitherTheTargetNorATemporaryFile) {
    // 20 << 20 is 20971520 bytes. The size matters, as the stop has to fall between two chunks of
    // the same file.
    Write("large.bin", std::string(20 << 20, 'z'));  // more than one chunk
    Write("later.txt", "later");
    questions.continueLimit = 2;  // the start of the file, its first chunk, then stop
    const OperationOutcome outcome = CopyItems(Into("dest", {"large.bin", "later.txt"}), questions);
    EXPECT_TRUE(outcome.stopped);
    // Stopping ends the whole operation: later.txt was never begun and is not reported as copied
    // either.
    EXPECT_EQ(outcome.completed, (std::vector<bool>{false, false}));
    EXPECT_FALSE(Exists("dest/large.bin"));
    EXPECT_FALSE(Exists("dest/later.txt"));
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(FileOperationsTest, AFolderInTheWayOfAFileIsAnErrorNotAnOverwrite) {
    Write("name", "file");
    MakeFolder("dest/name");
    // Only an error answer is queued. Were this treated as an existing target, the exists question
    // would find no answer and fail the test.
    questions.errors = {ErrorAnswer::Skip};
    const OperationOutcome outcome = CopyItems(Into("dest", {"name"}), questions);
    ASSERT_EQ(questions.asked.size(), 1u);
    EXPECT_NE(questions.asked[0].find("Is a directory"), std::string::npos) << questions.asked[0];
    // The folder must survive; a file may not take its place.
    EXPECT_EQ(Status("dest/name").kind, platform::EntryKind::Folder);
    EXPECT_EQ(outcome.completed, std::vector<bool>{false});
}

// --- Plans ----------------------------------------------------------------------------------

TEST_F(FileOperationsTest, PlansPutItemsIntoFoldersOrUnderANewNameAndRefuseThemselves) {
    MakeFolder("here/sub");
    MakeFolder("there");
    Write("here/a.txt", "a");
    Write("here/b.txt", "b");
    // The two links offer other ways to reach the same folders, so comparing path texts would not
    // show that source and target are one.
    ASSERT_EQ(::symlink("sub", (folder / "here/link-to-sub").c_str()), 0);
    ASSERT_EQ(::symlink("here", (folder / "alias-of-here").c_str()), 0);
    const std::string here = folder / "here";
    // The destination is text as a user types it; a relative one is taken from the folder here.
    struct PlanCase {
        std::vector<std::string> names;
        std::string destination;
        std::vector<std::string> targets;  // empty: refused
    };
    // A closing slash means a folder even where none exists, so "new/" gives new/a.txt. Two names
    // need a folder too, so "../made" becomes one. Refused are an item onto itself, a folder into
    // itself, and both of these reached through links: link-to-sub/.. is here again, so
    // link-to-sub/../a.txt is a.txt. A link may go into the folder it points to, because only the
    // link is moved about.
    const PlanCase cases[] = {
        {{"a.txt"}, folder / "there", {folder / "there/a.txt"}},
        {{"a.txt"}, "renamed.txt", {here + "/renamed.txt"}},
        {{"a.txt"}, "new/", {here + "/new/a.txt"}},
        {{"a.txt", "b.txt"}, "../made", {folder / "here/../made/a.txt", folder / "here/../made/b.txt"}},
        {{"a.txt"}, "a.txt", {}},
        {{"a.txt"}, "./", {}},
        {{"a.txt", "b.txt"}, folder / "alias-of-here", {}},
        {{"a.txt"}, "link-to-sub/../a.txt", {}},
        {{"sub"}, "sub/inner", {}},
        {{"sub"}, "link-to-sub/", {}},
        {{"link-to-sub"}, "sub/", {here + "/sub/link-to-sub"}},
        {{"a.txt"}, "", {}},
    };
    for (const PlanCase& row : cases) {
        // Nothing is copied: only the plan is made, and the folder here serves as the base for
        // relative destinations.
        auto plan = PlanTransfers(here, row.names, row.destination, TransferKind::Copy);
        if (row.targets.empty()) {
            EXPECT_FALSE(plan.ok()) << row.destination;
            continue;
        }
        // An assertion, because a refused plan holds no transfers to walk through.
        ASSERT_TRUE(plan.ok()) << row.destination << ": " << plan.error().Describe();
        std::vector<std::string> targets;
        for (const Transfer& transfer : plan.value()) targets.push_back(transfer.target);
        EXPECT_EQ(targets, row.targets) << row.destination;
    }
}

// --- Move -----------------------------------------------------------------------------------

TEST_F(FileOperationsTest, MovingWithinAFileSystemRenamesAndMergesIntoAnExistingFolder) {
    MakeFolder("src/docs/deep");
    Write("src/docs/deep/one.txt", "one");
    Write("src/docs/two.txt", "new two");
    MakeFolder("dest/docs");
    Write("dest/docs/two.txt", "old two");
    Write("dest/docs/kept.txt", "kept");
    Write("src/single.txt", "single");
    // Noted before the move. A rename keeps the inode number, while a copy gets a new one, which
    // tells the two apart afterwards.
    const std::uint64_t inode = Status("src/single.txt").inode;
    questions.exists = {ExistsAnswer::Overwrite};

    const OperationOutcome outcome = MoveItems(
        {{folder / "src/docs", folder / "dest/docs"}, {folder / "src/single.txt", folder / "dest/single.txt"}},
        questions);

    EXPECT_EQ(outcome.completed, (std::vector<bool>{true, true}));
    // Only the file two.txt collides. That the folder docs exists on both sides leads to a merge
    // and to no question.
    EXPECT_EQ(questions.asked, std::vector<std::string>{"exists " + folder / "dest/docs/two.txt"});
    EXPECT_EQ(Read("dest/docs/deep/one.txt"), "one");
    EXPECT_EQ(Read("dest/docs/two.txt"), "new two");
    EXPECT_EQ(Read("dest/docs/kept.txt"), "kept");
    // After the merge the emptied source folder goes too, including docs/deep.
    EXPECT_FALSE(Exists("src/docs"));
    EXPECT_FALSE(Exists("src/single.txt"));
    EXPECT_EQ(Status("dest/single.txt").inode, inode);  // renamed, not copied
}

TEST_F(FileOperationsTest, MovingToAnotherFileSystemCopiesThenRemovesOnlyWhatWasCopied) {
    const std::string other = "/dev/shm";
    // Compares device numbers: when both places lie on the same file system a plain rename would
    // do, and the path under test would not be taken.
    if (!platform::IsDirectory(other) || platform::FindNode(other).value()->device == Status("").device)
        GTEST_SKIP() << "no second file system at " << other;
    TempFolder target;  // removed afterwards; the moved items go to other below it
    // Borrows the temporary folder's own name, so that runs side by side do not meet in the shared
    // place.
    const std::string away = other + "/" + std::string(platform::FileNamePart(target.Path()));
    ASSERT_TRUE(platform::MakeFolders(away).ok());
    // Its destructor clears the second folder even when an assertion leaves the test early.
    struct Cleanup {
        std::string path;
        ~Cleanup() { std::system(("rm -rf '" + path + "'").c_str()); }
    } cleanup{away};
    MakeFolder("src/tree");
    Write("src/tree/moved.txt", "moved");
    Write("src/tree/locked.txt", "stays");
    ASSERT_EQ(::symlink("moved.txt", (folder / "src/tree/link").c_str()), 0);
    // One file out of the tree cannot be opened, so it cannot be copied and must not be removed.
    g_failingPath = folder / "src/tree/locked.txt";
    platform::posix::Sys().open = OpenFailingOne;
    questions.errors = {ErrorAnswer::Skip};

    const OperationOutcome outcome = MoveItems({{folder / "src/tree", away + "/tree"}}, questions);
    // The real calls come back before the checks, which read locked.txt themselves.
    platform::posix::Sys() = platform::posix::SystemCalls{};

    EXPECT_EQ(outcome.completed, std::vector<bool>{false});
    EXPECT_EQ(platform::ReadWholeFile(away + "/tree/moved.txt").value(), "moved");
    EXPECT_EQ(platform::FindNode(away + "/tree/link").value()->kind, platform::EntryKind::Link);
    // What did arrive is removed from the source although the tree as a whole is not complete.
    EXPECT_FALSE(Exists("src/tree/moved.txt"));
    EXPECT_FALSE(Exists("src/tree/link"));
    // What could not be copied stays where it was, with its folder.
    EXPECT_EQ(Read("src/tree/locked.txt"), "stays");
    EXPECT_FALSE(platform::PathExists(away + "/tree/locked.txt"));
}

// --- Delete ---------------------------------------------------------------------------------

struct DeleteCase {
    const char* name;
    std::vector<FolderAnswer> answers;
    int questionsAsked;
    // The names that must still exist. Of full1, full2 and file, each one not listed must be gone.
    std::vector<const char*> remaining;
};

TEST_F(FileOperationsTest, FoldersWithEntriesAreDeletedOnlyAfterTheirOwnAnswer) {
    using enum FolderAnswer;
    // Each folder with contents takes one answer, and All settles every later one. Cancel at full1
    // leaves everything after it in place, but empty comes first in the list and is already
    // deleted by then.
    const DeleteCase cases[] = {
        {"delete each", {Delete, Delete}, 2, {}},
        {"skip the first", {Skip, Delete}, 2, {"full1"}},
        {"all", {All}, 1, {}},
        {"cancel", {Cancel}, 1, {"full1", "full2", "file"}},
    };
    for (const DeleteCase& row : cases) {
        TempFolder local;
        for (const char* name : {"full1/deep", "full2", "empty"}) ASSERT_TRUE(platform::MakeFolders(local / name).ok());
        ASSERT_TRUE(platform::WriteFileAtomically(local / "full1/deep/x", "x").ok());
        ASSERT_TRUE(platform::WriteFileAtomically(local / "full2/y", "y").ok());
        ASSERT_TRUE(platform::WriteFileAtomically(local / "file", "f").ok());
        ScriptedQuestions scripted;
        scripted.folders.assign(row.answers.begin(), row.answers.end());
        (void)DeleteItems({local / "empty", local / "full1", local / "full2", local / "file"}, scripted);
        EXPECT_EQ(static_cast<int>(scripted.asked.size()), row.questionsAsked) << row.name;
        EXPECT_FALSE(platform::PathExists(local / "empty")) << row.name;  // empty: no question
        for (const char* name : {"full1", "full2", "file"}) {
            // strcmp is used because == on two char pointers would compare addresses and not
            // names.
            const bool expected = std::find_if(row.remaining.begin(), row.remaining.end(), [&](const char* kept) {
                                      return std::strcmp(kept, name) == 0;
                                  }) != row.remaining.end();
            EXPECT_EQ(platform::PathExists(local / name), expected) << row.name << ": " << name;
        }
    }
}

TEST_F(FileOperationsTest, DeletingRemovesLinksAndNeverWhatTheyPointTo) {
    MakeFolder("outside/inner");
    Write("outside/inner/keep.txt", "keep");
    MakeFolder("doomed");
    Write("doomed/own.txt", "own");
    ASSERT_EQ(::symlink((folder / "outside").c_str(), (folder / "doomed/to-folder").c_str()), 0);
    ASSERT_EQ(::symlink((folder / "outside/inner/keep.txt").c_str(), (folder / "doomed/to-file").c_str()), 0);
    ASSERT_EQ(::symlink((folder / "outside").c_str(), (folder / "top-link").c_str()), 0);
    // A single answer, for doomed. top-link points to a folder with contents, but deleting a link
    // needs no question, so a second one would fail the test.
    questions.folders = {FolderAnswer::Delete};

    const OperationOutcome outcome = DeleteItems({folder / "doomed", folder / "top-link"}, questions);

    EXPECT_EQ(outcome.completed, (std::vector<bool>{true, true}));
    EXPECT_EQ(questions.asked, std::vector<std::string>{"folder " + folder / "doomed"});
    EXPECT_FALSE(Exists("doomed"));
    EXPECT_FALSE(Exists("top-link"));
    // Reached by three links, one to the file itself and two to a folder above it, and still
    // intact.
    EXPECT_EQ(Read("outside/inner/keep.txt"), "keep");
    EXPECT_EQ(questions.last.filesTotal, 4u);  // own.txt, the two links inside, top-link
}

TEST_F(FileOperationsTest, AMissingItemIsAnErrorNotASilentSuccess) {
    // One answer for the deletion and one for the copy. Both operations put their error to the
    // same script, hence two questions in all.
    questions.errors = {ErrorAnswer::Skip, ErrorAnswer::Skip};
    const OperationOutcome deleted = DeleteItems({folder / "gone"}, questions);
    const OperationOutcome copied = CopyItems({{folder / "gone", folder / "copy"}}, questions);
    EXPECT_EQ(deleted.completed, std::vector<bool>{false});
    EXPECT_EQ(copied.completed, std::vector<bool>{false});
    ASSERT_EQ(questions.asked.size(), 2u);
    EXPECT_NE(questions.asked[0].find("No such file"), std::string::npos) << questions.asked[0];
}

TEST_F(FileOperationsTest, SkipAllAnswersEveryLaterErrorOfTheOperationWithoutAsking) {
    MakeFolder("src");
    // The file that can be copied is made between the four that cannot, to show that the work goes
    // on past errors.
    for (const char* name : {"gone-1", "gone-2", "kept", "gone-3", "gone-4"}) Write(std::string("src/") + name, name);
    // The leading slash ties the match to the start of a name.
    g_failingPart = "/gone-";
    platform::posix::Sys().open = OpenAsConfigured;
    questions.errors = {ErrorAnswer::SkipAll};

    const OperationOutcome outcome = CopyItems({{folder / "src", folder / "copy"}}, questions);

    ASSERT_EQ(questions.asked.size(), 1u);
    // Which of the four comes first depends on the order of the folder's listing, so only the
    // common part of their names is looked for.
    EXPECT_NE(questions.asked[0].find("gone-"), std::string::npos) << questions.asked[0];
    // One skipped by the answer itself and three more without a question.
    EXPECT_EQ(outcome.skipped, 4);
    EXPECT_FALSE(outcome.stopped);
    EXPECT_EQ(Read("copy/kept"), "kept");
    EXPECT_EQ(outcome.completed, std::vector<bool>{false});
    // The next operation asks again.
    questions.errors = {ErrorAnswer::Skip, ErrorAnswer::Cancel};
    (void)CopyItems({{folder / "src", folder / "again"}}, questions);
    // One question from the first copy and two from the second, answered Skip and then Cancel. The
    // earlier SkipAll did not carry over.
    EXPECT_EQ(questions.asked.size(), 3u);
}

TEST_F(FileOperationsTest, TheExistsQuestionGetsBothFilesAndAHardLinkOfTheSourceIsReplacedNotWrittenThrough) {
    MakeFolder("src");
    MakeFolder("dest");
    Write("src/a.txt", "the source");
    // Both names now lead to the same inode. Opening the target for writing and cutting it short
    // would destroy the source before it is read.
    ASSERT_EQ(::link((folder / "src/a.txt").c_str(), (folder / "dest/a.txt").c_str()), 0);
    Write("src/b.txt", "new b");
    Write("dest/b.txt", "old");
    questions.exists = {ExistsAnswer::Overwrite, ExistsAnswer::Overwrite};

    const OperationOutcome outcome = CopyItems(
        {{folder / "src/a.txt", folder / "dest/a.txt"}, {folder / "src/b.txt", folder / "dest/b.txt"}}, questions);

    EXPECT_EQ(outcome.completed, (std::vector<bool>{true, true}));
    // The sizes are taken before anything is replaced: 10 for both names of "the source", then 5
    // for "new b" against 3 for "old".
    EXPECT_EQ(questions.comparedSizes,
              (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{10, 10}, {5, 3}}));  // new, existing
    EXPECT_EQ(Read("src/a.txt"), "the source");
    // Different inodes show that the target's name now belongs to a new file and the link to the
    // source is broken.
    EXPECT_NE(Status("src/a.txt").inode, Status("dest/a.txt").inode);
    EXPECT_EQ(Read("dest/b.txt"), "new b");
}

TEST_F(FileOperationsTest, ANewFileMadeUnderItsNameIsRemovedWhenItsCopyFailsOrStops) {
    Write("small.txt", "small");
    MakeFolder("dest");
    platform::posix::Sys().copy_file_range = CopyRangeFailing;
    // Like a full disk, a read or write error is a true failure that is put to the user, not a
    // sign to copy by other means.
    g_copyError = EIO;
    g_copyFailures = 1;
    questions.errors = {ErrorAnswer::Skip};
    EXPECT_EQ(CopyItems(Into("dest", {"small.txt"}), questions).completed, std::vector<bool>{false});
    EXPECT_FALSE(Exists("dest/small.txt"));

    questions.continueLimit = 1;  // the start of the file, then stop after its bytes
    // The same copy without a failure, ended by the second Continue call. The first operation ran
    // without a limit, so the count starts at 0 here.
    const OperationOutcome stopped = CopyItems(Into("dest", {"small.txt"}), questions);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_FALSE(Exists("dest/small.txt"));
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(FileOperationsTest, WithoutUnnamedFilesLargeCopiesGoThroughATemporaryNameAndKilledCopiesLeftoversGo) {
    // 3 << 20 is 3145728 bytes, enough for the copy to be treated as a large one.
    Write("large.bin", std::string(3 << 20, 'l'));
    MakeFolder("dest");
    // What copies of processes that are gone left, one of a process still running, and a name of someone else.
    const pid_t gone = ::fork();
    // The child leaves at once through _exit, so it does not run the test program's exit handlers
    // a second time.
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    // Waiting also removes the ended child from the process table. Until then its id would still
    // count as that of an existing process.
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    // The name carries the id of the process that wrote it, which is how a leftover is told from a
    // copy still running.
    const std::string stale = ".quibel-copy-" + std::to_string(gone) + "-00000000deadbeef";
    // The parent process is sure to be another one and still alive, so its file must be left
    // alone.
    const std::string running = ".quibel-copy-" + std::to_string(::getppid()) + "-00000000cafef00d";
    Write("dest/" + stale, "partial");
    Write("dest/" + running, "still being written");
    Write("dest/.quibel-copy-notes", "someone's own");
    // A copy running on another machine that shares the folder: its process
    // id means nothing here, but it holds its file locked.
    const std::string elsewhere = ".quibel-copy-" + std::to_string(gone) + "-00000000e15e0e1e";
    Write("dest/" + elsewhere, "written elsewhere");
    // The lock belongs to this descriptor, which therefore stays open until the copy has been
    // checked. Even within one process, a second open of the file meets the lock.
    const int held = ::open((folder / ("dest/" + elsewhere)).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    g_noUnnamedFiles = true;
    platform::posix::Sys().open = OpenAsConfigured;

    const OperationOutcome outcome = CopyItems(Into("dest", {"large.bin"}), questions);

    EXPECT_EQ(outcome.completed, std::vector<bool>{true});
    EXPECT_EQ(Read("dest/large.bin"), Read("large.bin"));
    // Of the four files only this one goes: its process is gone and nobody holds a lock on it.
    EXPECT_FALSE(Exists("dest/" + stale));
    EXPECT_EQ(Read("dest/" + running), "still being written");
    EXPECT_EQ(Read("dest/.quibel-copy-notes"), "someone's own");
    EXPECT_EQ(Read("dest/" + elsewhere), "written elsewhere");
    ::close(held);
    // Counts every name holding the prefix, so the three files left alone are found. A fourth
    // would be a temporary file of this very copy.
    EXPECT_EQ(Leftovers("dest").size(), 3u);  // the running copies' and the look-alike
}

}  // namespace
}  // namespace quibel::console
