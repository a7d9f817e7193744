// The working-copy database reader against svn status of the same folders:
// every field of every record must be what svn says.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "svn/database_status.hpp"
#include "tests/marking/every_status_fixture.hpp"
#include "tests/support/svn_fixture.hpp"

namespace quibel::test {
namespace {

bool AnyName(std::string_view) { return true; }

std::string Describe(const StatusRecord& r) {
    std::string text;
    for (const ItemStatusName& row : kItemStatusNames)
        if (row.status == r.item) text = std::string(row.xmlName);
    for (const ItemStatusName& row : kItemStatusNames)
        if (row.status == r.properties) text += "/" + std::string(row.xmlName);
    text += r.workingCopyLocked ? " L" : "";
    text += r.copied ? " +" : "";
    text += r.switched ? " S" : "";
    text += r.treeConflict ? " tree" : "";
    text += " r" + std::to_string(r.workingRevision) + " c" + std::to_string(r.lastChangedRevision);
    text += " by " + r.lastChangedAuthor;
    text += " lock " + r.lockToken + " " + r.lockOwner;
    text += " list " + r.changelist;
    return text;
}

using Listing = std::map<std::string, std::string>;

// svn status of the folder's entries, the folder's own left out.
Listing SvnListing(SvnSandbox& sandbox, const std::string& folder) {
    const ProcessResult run =
        RunProgram({"svn", "status", "--xml", "-v", "--depth", "immediates", "--no-ignore", "."}, folder);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string capture = sandbox.Root() + "/status.xml";
    WriteFile(capture, run.out);
    auto records = ReadStatusList(capture);
    EXPECT_TRUE(records.ok());
    Listing listing;
    if (!records) return listing;
    for (const StatusRecord& record : records.value())
        if (record.path != ".") listing[record.path] = Describe(record);
    return listing;
}

struct DatabaseListing {
    DatabaseStatusOutcome outcome;
    Listing listing;
};

DatabaseListing ReadListing(const std::string& folder) {
    DatabaseListing read;
    read.outcome = ReadDatabaseStatus(folder, AnyName, [&](const StatusRecord& record) {
        EXPECT_FALSE(read.listing.contains(record.path)) << record.path;
        read.listing[record.path] = Describe(record);
    });
    return read;
}

void ExpectSameAsSvn(SvnSandbox& sandbox, const std::string& folder) {
    const DatabaseListing read = ReadListing(folder);
    ASSERT_TRUE(read.outcome.ok()) << folder << ": " << read.outcome.reason;
    EXPECT_EQ(read.listing, SvnListing(sandbox, folder)) << folder;
}

class DatabaseStatusTest : public ::testing::Test {
protected:
    SvnSandbox sandbox;
};

// Every state svn status tells apart, and the edge cases of names, links,
// keywords and line ends, in the folder and in folders below it.
TEST_F(DatabaseStatusTest, EveryStateIsWhatSvnSays) {
    const EveryStatusCopy copy = MakeEveryStatusCopy(sandbox);
    const std::string& wc = copy.wc;
    const std::string url = copy.url.substr(0, copy.url.size() - std::string("/trunk").size());
    // Keyword and line-end files, links, externals, a copied and a moved
    // folder, a plain added folder, an excluded one.
    WriteFile(wc + "/kw.txt", "a $Rev$ $Id$ $Date$ $Author$ $HeadURL$ $Header$\nb\n");
    WriteFile(wc + "/crlf.txt", "a\r\nb\r\n");
    WriteFile(wc + "/fixed.txt", "f $LastChangedRevision:: $ end\n");
    RunProgram({"ln", "-s", "precious.c", wc + "/link.c"});
    RunProgram({"ln", "-s", "precious.c", wc + "/link2.c"});
    sandbox.Svn({"add", "-q", "kw.txt", "crlf.txt", "fixed.txt", "link.c", "link2.c"}, wc);
    sandbox.Svn({"propset", "-q", "svn:keywords", "Rev Id Date Author HeadURL Header", "kw.txt"}, wc);
    sandbox.Svn({"propset", "-q", "svn:keywords", "LastChangedRevision", "fixed.txt"}, wc);
    sandbox.Svn({"propset", "-q", "svn:eol-style", "native", "kw.txt"}, wc);
    sandbox.Svn({"propset", "-q", "svn:eol-style", "CRLF", "crlf.txt"}, wc);
    sandbox.Svn({"propset", "-q", "svn:externals", "ext " + url + "/branch/sub\n^/trunk/props.c fext.c", "dir"}, wc);
    sandbox.Svn({"commit", "-q", "-m", "more", "kw.txt", "crlf.txt", "fixed.txt", "link.c", "link2.c", "dir"}, wc);
    sandbox.Svn({"update", "-q", "dir", "kw.txt", "crlf.txt", "fixed.txt", "link.c", "link2.c"}, wc);
    // Equivalent rewrites: other keyword values and line ends.
    WriteFile(wc + "/kw.txt", "a $Rev: 99 $ $Id: junk $ $Date$ $Author: x $ $HeadURL$ $Header:$\r\nb\r\n");
    WriteFile(wc + "/fixed.txt", "f $LastChangedRevision:: 12345  $ end\n");
    RunProgram({"touch", "-d", "2001-01-01", wc + "/with blank.c", wc + "/precious.c"});
    // A link swapped for a file, and a file for a link.
    RunProgram({"rm", wc + "/link.c", wc + "/props.c"});
    WriteFile(wc + "/link.c", "link precious.c");
    RunProgram({"ln", "-s", "both.c", wc + "/props.c"});
    sandbox.Svn({"copy", "-q", "dir", "dir copy"}, wc);
    sandbox.Svn({"move", "-q", "sub", "moved"}, wc);
    RunProgram({"mkdir", wc + "/new folder"});
    WriteFile(wc + "/new folder/n.c", "n\n");
    sandbox.Svn({"add", "-q", "new folder"}, wc);
    sandbox.Svn({"propset", "-q", "p", "v", "new folder/n.c"}, wc);
    sandbox.Svn({"delete", "-q", "--force", "both.c"}, wc);
    RunProgram({"mkfifo", wc + "/fifo"});
    WriteFile(wc + "/a@b", "at\n");
    WriteFile(wc + "/x.o", "object\n");
    WriteFile(wc + "/dir/inner.o", "object\n");
    sandbox.Svn({"propset", "-q", "svn:global-ignores", "*.tmp", "."}, wc);
    WriteFile(wc + "/dir/t.tmp", "inherited ignore\n");

    for (const std::string& folder : {wc, wc + "/dir", wc + "/dir copy", wc + "/moved", wc + "/new folder"})
        ExpectSameAsSvn(sandbox, folder);
}

}  // namespace
}  // namespace quibel::test
