// svn list's XML reader: every field svn writes, and strict on anything else.
#include <gtest/gtest.h>

#include "svn/list_reader.hpp"
#include "tests/support/svn_fixture.hpp"

namespace quibel::test {
namespace {

// The head leaves both elements open and the tail closes them, so a test puts its entries between
// the two, or drops the tail to get a document that breaks off.
constexpr char kHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lists>\n<list path=\"file:///r/trunk\">\n";
constexpr char kTail[] = "</list>\n</lists>\n";

TEST(ListReaderTest, ReadsEveryFieldOfAnEntry) {
    const std::string folder = MakeTemporaryFolder();
    const std::string path = folder + "/list.xml";
    WriteFile(path, std::string(kHead) +
                        "<entry kind=\"file\"><name>a &amp; b@1.txt</name><size>12345678901</size>"
                        "<commit revision=\"7\"><author>al</author><date>2027-01-02T19:36:23.048151Z</date></commit>"
                        "<lock><token>opaquelocktoken:1</token><owner>bo</owner><comment>mine</comment>"
                        "<created>2027-01-02T19:36:23.048151Z</created></lock></entry>\n"
                        "<entry kind=\"dir\"><name>sub</name><commit revision=\"3\"></commit></entry>\n" +
                        kTail);
    std::vector<ListEntry> entries;
    ASSERT_TRUE(ReadListFile(path, [&](ListEntry&& entry) { entries.push_back(std::move(entry)); }));
    ASSERT_EQ(entries.size(), 2u);
    // The entity is decoded, and "@1" stays part of the name instead of being split off as a
    // revision.
    EXPECT_EQ(entries[0].name, "a & b@1.txt");
    EXPECT_EQ(entries[0].kind, NodeKind::File);
    // The size is above 4294967295, so a reader that kept it in 32 bits would fail here.
    EXPECT_EQ(entries[0].size, 12345678901u);
    EXPECT_EQ(entries[0].revision, 7);
    EXPECT_EQ(entries[0].author, "al");
    EXPECT_EQ(entries[0].date, *TimeFromSvnDate("2027-01-02T19:36:23.048151Z"));
    EXPECT_EQ(entries[0].lockOwner, "bo");
    EXPECT_EQ(entries[1].kind, NodeKind::Folder);
    // The folder's commit has neither author nor date; they read as an empty string and 0, not as
    // an error.
    EXPECT_EQ(entries[1].author, "");
    EXPECT_EQ(entries[1].date, 0);
    RemoveTree(folder);
}

TEST(ListReaderTest, RefusesWhatSvnDoesNotWrite) {
    const std::string folder = MakeTemporaryFolder();
    const std::string path = folder + "/list.xml";
    // Each body breaks one rule, and fault is the text the error must contain. An empty fault
    // marks the document that is cut off.
    const struct {
        const char* body;
        const char* fault;
    } cases[] = {
        {"<entry kind=\"link\"><name>x</name></entry>", "a kind \"link\""},
        {"<entry kind=\"file\"><name>x</name><colour/></entry>", "<colour>"},
        {"<entry kind=\"file\"><name>x</name><size>big</size></entry>", "a size \"big\""},
        {"<entry kind=\"file\"><name>x</name><commit revision=\"-1\"/></entry>", "a revision \"-1\""},
        {"<entry kind=\"file\"><name>x</name><commit revision=\"1\"><date>yesterday</date></commit></entry>",
         "a date \"yesterday\""},
        {"<entry kind=\"file\"></entry>", "an entry without a name"},
        {"<entry kind=\"file\"><name>x</name>", ""},  // cut off
    };
    for (const auto& c : cases) {
        // The tail is left out only for the case without a fault text. An empty text is found in
        // any description, so for that case the refusal itself is what is tested.
        WriteFile(path, std::string(kHead) + c.body + (std::string(c.fault).empty() ? "" : kTail));
        int delivered = 0;
        const auto read = ReadListFile(path, [&](ListEntry&&) { ++delivered; });
        ASSERT_FALSE(read) << c.body;
        EXPECT_NE(read.error().Describe().find(c.fault), std::string::npos) << read.error().Describe();
    }
    // Well-formed XML with another root element is refused as well.
    WriteFile(path, "<?xml version=\"1.0\"?><status/>");
    EXPECT_FALSE(ReadListFile(path, [](ListEntry&&) {}));
    RemoveTree(folder);
}

}  // namespace
}  // namespace quibel::test
