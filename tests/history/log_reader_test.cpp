// The reader of svn log's XML answer: what it takes from svn's form, and what
// it refuses.
#include <gtest/gtest.h>

#include "platform/files.hpp"
#include "svn/log_reader.hpp"
#include "tests/support/svn_fixture.hpp"

namespace quibel::test {
namespace {

// Checks the reader of svn's XML log, along with the helpers for its dates and for repository
// URLs. The reader takes a path, so this function writes the text to a file in a fresh folder,
// collects the entries handed to the callback in the order they come, and removes the folder
// before it returns the result. The tests then look at the entries of a good log, or at the error
// text of a bad one. The date and URL helpers are called directly and need no file.
platform::Result<void> ReadText(const std::string& xml, std::vector<LogEntry>& entries) {
    const std::string folder = MakeTemporaryFolder();
    const std::string path = folder + "/log.xml";
    WriteFile(path, xml);
    auto read = ReadLogFile(path, [&entries](LogEntry&& entry) { entries.push_back(std::move(entry)); });
    RemoveTree(folder);
    return read;
}

// Puts the entries in as they are, so text within them must already be escaped, as in "a &amp; b".
std::string Log(const std::string& entries) { return "<?xml version=\"1.0\"?>\n<log>\n" + entries + "</log>\n"; }

// Entry 12 holds 7, which holds 5, and 11 follows at the top. They must arrive as 12, 7, 5, 11
// with depths 0, 1, 2, 0: each merge before what it merged.
TEST(LogReader, TakesEveryPartOfAnEntryAndMergedRevisionsAfterTheirMerge) {
    std::vector<LogEntry> entries;
    const auto read = ReadText(
        Log("<logentry revision=\"12\"><author>alice</author><date>2027-01-02T19:36:23.048151Z</date>"
            "<paths><path action=\"R\" kind=\"file\" text-mods=\"true\" prop-mods=\"false\">/trunk/a &amp; b.txt</path>"
            "<path action=\"A\" kind=\"dir\" copyfrom-path=\"/trunk\" copyfrom-rev=\"3\">/branches/b</path>"
            "<path action=\"D\" kind=\"\">/old</path></paths><msg>two\nlines</msg>"
            "<logentry revision=\"7\" reverse-merge=\"false\"><date>2027-01-01T00:00:00Z</date><msg></msg>"
            "<logentry revision=\"5\"></logentry></logentry>"
            "</logentry><logentry revision=\"11\"></logentry>"),
        entries);
    // Checked first, so that a refused log prints its reason and the entries are not indexed.
    ASSERT_TRUE(read) << read.error().Describe();
    ASSERT_EQ(entries.size(), 4u);
    const LogEntry& first = entries[0];
    EXPECT_EQ(first.revision, 12);
    EXPECT_EQ(first.author, "alice");
    EXPECT_EQ(first.message, "two\nlines");
    EXPECT_EQ(first.depth, 0);
    // 2027-01-02T19:36:23Z is 1798918583 seconds after 1970, and the fraction .048151 becomes
    // 48151000 nanoseconds.
    EXPECT_EQ(first.date, platform::FileTimeFromUnix(1798918583, 48151000));
    ASSERT_EQ(first.paths.size(), 3u);
    // The entity is decoded: the path holds a plain & again.
    EXPECT_EQ(first.paths[0].path, "/trunk/a & b.txt");
    EXPECT_EQ(first.paths[0].action, PathAction::Replaced);
    EXPECT_EQ(first.paths[0].kind, NodeKind::File);
    EXPECT_EQ(first.paths[1].kind, NodeKind::Folder);
    EXPECT_EQ(first.paths[1].copyFromPath, "/trunk");
    EXPECT_EQ(first.paths[1].copyFromRevision, 3);
    EXPECT_EQ(first.paths[2].action, PathAction::Deleted);
    EXPECT_EQ(first.paths[2].kind, NodeKind::Unknown);
    // A path that was not copied carries kNoRevision, so it cannot be mistaken for a copy from a
    // real revision.
    EXPECT_EQ(first.paths[2].copyFromRevision, kNoRevision);
    EXPECT_EQ(entries[1].revision, 7);
    EXPECT_EQ(entries[1].depth, 1);
    EXPECT_EQ(entries[1].author, "");
    EXPECT_EQ(entries[2].revision, 5);
    EXPECT_EQ(entries[2].depth, 2);
    // Entry 5 has no date element. That is accepted and leaves the time at 0, unlike a date that
    // is present but malformed, which is refused.
    EXPECT_EQ(entries[2].date, 0u);
    EXPECT_EQ(entries[3].revision, 11);
    EXPECT_EQ(entries[3].depth, 0);
}

TEST(LogReader, RefusesWhatSvnsFormDoesNotHold) {
    // Each row breaks one rule. The reason is a fragment of the error text, so the wording around
    // it may change without touching the table.
    const struct {
        const char* what;
        std::string xml;
        const char* reason;
    } cases[] = {
        {"not a log", "<status></status>", "element <status>"},
        {"no revision", Log("<logentry></logentry>"), "a revision \"\""},
        {"a revision that is no number", Log("<logentry revision=\"12a\"></logentry>"), "a revision \"12a\""},
        {"an unknown action",
         Log("<logentry revision=\"1\"><paths><path action=\"X\" kind=\"file\">/a</path></paths></logentry>"),
         "an action \"X\""},
        {"an unknown kind",
         Log("<logentry revision=\"1\"><paths><path action=\"A\" kind=\"link\">/a</path></paths></logentry>"),
         "a kind \"link\""},
        {"a copy without its revision",
         Log("<logentry revision=\"1\"><paths><path action=\"A\" kind=\"file\" copyfrom-path=\"/b\">/a</path>"
             "</paths></logentry>"),
         "copy source revision"},
        {"a bad date", Log("<logentry revision=\"1\"><date>yesterday</date></logentry>"), "a date \"yesterday\""},
        {"an unknown element", Log("<logentry revision=\"1\"><revprops/></logentry>"), "<revprops>"},
        {"cut off", "<?xml version=\"1.0\"?>\n<log>\n<logentry revision=\"1\">", ""},
        {"empty", "", ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        std::vector<LogEntry> entries;
        const auto read = ReadText(test.xml, entries);
        // Ends the test when a bad log is accepted, since there is no error to describe in that
        // case.
        ASSERT_FALSE(read);
        EXPECT_NE(read.error().Describe().find(test.reason), std::string::npos) << read.error().Describe();
    }
}

TEST(LogReader, ReadsSvnsTimestampsAndNothingElse) {
    EXPECT_EQ(TimeFromSvnDate("1970-01-01T00:00:00.000000Z"), platform::FileTimeFromUnix(0, 0));
    // The last second of a leap day: 2000 is divisible by 400 and so has a February 29.
    EXPECT_EQ(TimeFromSvnDate("2000-02-29T23:59:59Z"), platform::FileTimeFromUnix(951868799, 0));
    // The fraction is read as a decimal, not as a count of microseconds: .5 is 500000000
    // nanoseconds.
    EXPECT_EQ(TimeFromSvnDate("2020-01-01T01:00:00.5Z"), platform::FileTimeFromUnix(1577840400, 500000000));
    // Among these, one lacks the time of day, one has month 13, one lacks the Z, one has a blank
    // for the T, one a point without digits and one hour 24.
    for (const char* bad : {"", "2020-01-01", "2020-13-01T00:00:00Z", "2020-01-01T00:00:00", "2020-01-01 00:00:00Z",
                            "2020-01-01T00:00:00.Z", "2020-01-01T24:00:00Z"})
        EXPECT_FALSE(TimeFromSvnDate(bad).has_value()) << bad;
}

TEST(LogReader, UrlsOfRepositoryPathsEscapeWhatAUrlCannotHold) {
    // The root's closing slash and the path's leading one become a single slash. Slashes within
    // the path stay, while blank, @ and % become %20, %40 and %25.
    EXPECT_EQ(UrlOfRepositoryPath("file:///r/", "/trunk/a b@c%.txt"), "file:///r/trunk/a%20b%40c%25.txt");
    // A root without a closing slash works too, and a letter outside ASCII is escaped byte by
    // byte: the two UTF-8 bytes of ü give %C3%BC.
    EXPECT_EQ(UrlOfRepositoryPath("svn://h/r", "/\xC3\xBC"), "svn://h/r/%C3%BC");
}

}  // namespace
}  // namespace quibel::test
