// The working-copy database reader against svn status of the same folders:
// every field of every record must be what svn says.
#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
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
    WriteFile(wc + "/fixed.txt", "f $LastChangedRevision::      $ end\n");
    RunProgram({"ln", "-s", "precious.c", wc + "/link.c"});
    RunProgram({"ln", "-s", "precious.c", wc + "/link2.c"});
    WriteFile(wc + "/needs-lock.c", "n\n");
    sandbox.Svn({"add", "-q", "kw.txt", "crlf.txt", "fixed.txt", "link.c", "link2.c", "needs-lock.c"}, wc);
    sandbox.Svn({"propset", "-q", "svn:needs-lock", "*", "needs-lock.c"}, wc);
    sandbox.Svn({"propset", "-q", "svn:keywords", "Rev Id Date Author HeadURL Header", "kw.txt"}, wc);
    sandbox.Svn({"propset", "-q", "svn:keywords", "LastChangedRevision", "fixed.txt"}, wc);
    sandbox.Svn({"propset", "-q", "svn:eol-style", "native", "kw.txt"}, wc);
    sandbox.Svn({"propset", "-q", "svn:eol-style", "CRLF", "crlf.txt"}, wc);
    sandbox.Svn({"propset", "-q", "svn:externals", "ext " + url + "/branch/sub\n^/trunk/props.c fext.c", "dir"}, wc);
    sandbox.Svn(
        {"commit", "-q", "-m", "more", "kw.txt", "crlf.txt", "fixed.txt", "link.c", "link2.c", "needs-lock.c", "dir"},
        wc);
    sandbox.Svn({"update", "-q", "dir", "kw.txt", "crlf.txt", "fixed.txt", "link.c", "link2.c", "needs-lock.c"}, wc);
    // A file that needs a lock, made writable by hand and touched: svn looks
    // at its content only.
    RunProgram({"chmod", "u+w", wc + "/needs-lock.c"});
    RunProgram({"touch", "-d", "2003-03-03", wc + "/needs-lock.c"});
    // Equivalent rewrites: other keyword values and line ends.
    WriteFile(wc + "/kw.txt", "a $Rev: 99 $ $Id: junk $ $Date$ $Author: x $ $HeadURL$ $Header:$\r\nb\r\n");
    WriteFile(wc + "/fixed.txt", "f $LastChangedRevision:: 1234 $ end\n");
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

    // Deleted with properties, deleted inside a copy, replaced by a copy.
    sandbox.Svn({"delete", "-q", "link2.c", "dir copy/inner.c"}, wc);
    sandbox.Svn({"delete", "-q", "stale.c"}, wc);
    sandbox.Svn({"copy", "-q", "precious.c", "stale.c"}, wc);
    // A sparse folder and an excluded one.
    sandbox.Svn({"mkdir", "-q", url + "/trunk/sparse", url + "/trunk/gone", "-m", "folders"});
    sandbox.Svn({"update", "-q"}, wc + "/dir");
    sandbox.Svn({"update", "-q", "--depth", "empty", "sparse", "gone"}, wc);
    sandbox.Svn({"update", "-q", "--set-depth", "exclude", "gone"}, wc);
    WriteFile(wc + "/sparse/loose.c", "unversioned in a sparse folder\n");
    // Touched without a change.
    RunProgram({"touch", "-d", "2002-02-02", wc + "/locked.c"});

    for (const std::string& folder :
         {wc, wc + "/dir", wc + "/dir copy", wc + "/moved", wc + "/new folder", wc + "/sparse"})
        ExpectSameAsSvn(sandbox, folder);
    // The files whose time alone changed: locked.c, needs-lock.c, and the
    // two rewritten in an equivalent form.
    EXPECT_EQ(ReadListing(wc).outcome.touchedUnchanged, 4u);
}

}  // namespace
}  // namespace quibel::test

namespace quibel::test {
namespace {

void Sql(const std::string& wc, const std::string& statement) {
    const ProcessResult run = RunProgram({"sqlite3", wc + "/.svn/wc.db", statement});
    ASSERT_EQ(run.exitCode, 0) << run.err;
}

// What the reader cannot decide exactly goes to svn, each with its reason.
TEST_F(DatabaseStatusTest, WhatItCannotDecideGoesToSvn) {
    struct Case {
        const char* what;
        const char* sql;
        DatabaseStatusOutcome::Kind kind;
        const char* reason;
    };
    const Case cases[] = {
        {"another format", "PRAGMA user_version = 29", DatabaseStatusOutcome::Kind::Inexact, "format 29"},
        {"a work item", "INSERT INTO work_queue (work) VALUES ('(file-remove x)')",
         DatabaseStatusOutcome::Kind::Inexact, "unfinished work"},
        {"a held lock", "INSERT INTO wc_lock (wc_id, local_dir_relpath, locked_levels) VALUES (1, '', -1)",
         DatabaseStatusOutcome::Kind::Inexact, "locked"},
        {"an unknown presence", "UPDATE nodes SET presence = 'strange' WHERE local_relpath = 'a.c'",
         DatabaseStatusOutcome::Kind::Inexact, "presence"},
        {"an unknown kind", "UPDATE nodes SET kind = 'symlink' WHERE local_relpath = 'a.c'",
         DatabaseStatusOutcome::Kind::Inexact, "kind"},
        {"a compressed pristine", "UPDATE pristine SET compression = 1", DatabaseStatusOutcome::Kind::Inexact,
         "compressed"},
    };
    const std::string url = sandbox.CreateRepository("repo", {{"a.c", "a\n"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string wc = sandbox.Checkout(url, std::string("wc ") + c.what);
        WriteFile(wc + "/a.c", "changed\n");
        ASSERT_TRUE(ReadListing(wc).outcome.ok());
        Sql(wc, c.sql);
        const DatabaseListing read = ReadListing(wc);
        EXPECT_EQ(read.outcome.kind, c.kind);
        EXPECT_NE(read.outcome.reason.find(c.reason), std::string::npos) << read.outcome.reason;
        EXPECT_TRUE(read.listing.empty());
    }
}

// A database another process holds for writing is not waited for.
TEST_F(DatabaseStatusTest, ABusyDatabaseIsNotWaitedFor) {
    const std::string url = sandbox.CreateRepository("repo", {{"a.c", "a\n"}});
    const std::string wc = sandbox.Checkout(url, "wc");
    const std::string held = sandbox.Root() + "/held";
    const std::string script =
        "import sqlite3, time, pathlib\n"
        "c = sqlite3.connect('" +
        wc +
        "/.svn/wc.db', isolation_level=None)\n"
        "c.execute('BEGIN EXCLUSIVE')\n"
        "pathlib.Path('" +
        held +
        "').touch()\n"
        "time.sleep(3)\n"
        "c.close()\n"
        "pathlib.Path('" +
        held + "').unlink()\n";
    WriteFile(sandbox.Root() + "/hold.py", script);
    const std::string start = "python3 '" + sandbox.Root() + "/hold.py' </dev/null >/dev/null 2>&1 & while [ ! -e '" +
                              held + "' ]; do sleep 0.05; done; echo held";
    ASSERT_EQ(RunProgram({"sh", "-c", start}).out, "held\n");
    const auto before = std::chrono::steady_clock::now();
    const DatabaseListing read = ReadListing(wc);
    const auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_EQ(read.outcome.kind, DatabaseStatusOutcome::Kind::Busy) << read.outcome.reason;
    EXPECT_LT(waited, std::chrono::seconds(2));
    RunProgram({"sh", "-c", "while [ -e '" + held + "' ]; do sleep 0.1; done"});
    ExpectSameAsSvn(sandbox, wc);
}

// A writer that died in the middle of its transaction leaves a journal that
// only a writer may roll back: svn answers (and rolls it back).
TEST_F(DatabaseStatusTest, AJournalLeftByADeadWriterGoesToSvn) {
    // Enough rows for the writer's changes to reach the file before its end.
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 300; ++i) files.emplace_back("f" + std::to_string(i) + ".c", "f\n");
    files.emplace_back("a.c", "a\n");
    const std::string url = sandbox.CreateRepository("repo", files);
    const std::string wc = sandbox.Checkout(url, "wc");
    WriteFile(wc + "/a.c", "changed\n");
    const std::string script =
        "cd '" + wc +
        "/.svn' && mkfifo in && { sqlite3 wc.db < in & writer=$!; exec 3> in; "
        "printf 'PRAGMA cache_size=1;\\nBEGIN;\\nUPDATE nodes SET changed_author = changed_author || 1;\\n' >&3; "
        "while [ ! -s wc.db-journal ]; do sleep 0.05; done; sleep 0.2; kill -9 $writer; wait $writer; "
        "exec 3>&-; rm in; }; [ -s wc.db-journal ] && echo left";
    ASSERT_EQ(RunProgram({"sh", "-c", script}).out, "left\n");
    const DatabaseListing read = ReadListing(wc);
    EXPECT_EQ(read.outcome.kind, DatabaseStatusOutcome::Kind::Inexact);
    EXPECT_TRUE(read.listing.empty());
    SvnListing(sandbox, wc);
    ExpectSameAsSvn(sandbox, wc);
}

// While svn commits, it holds the working copy: the reader leaves the
// listing to svn, and reads the database again once svn is done.
TEST_F(DatabaseStatusTest, ARunningCommitGoesToSvn) {
    const std::string url = sandbox.CreateRepository("repo", {{"a.c", "a\n"}});
    const std::string wc = sandbox.Checkout(url, "wc");
    const std::string hook = sandbox.Root() + "/repo/hooks/pre-commit";
    const std::string started = sandbox.Root() + "/committing";
    WriteFile(hook, "#!/bin/sh\ntouch '" + started + "'\nsleep 2\n");
    RunProgram({"chmod", "+x", hook});
    WriteFile(wc + "/a.c", "changed\n");
    const std::string commit = "svn commit -q -m c '" + wc + "' </dev/null >/dev/null 2>&1 & while [ ! -e '" + started +
                               "' ]; do sleep 0.05; done; echo committing";
    ASSERT_EQ(RunProgram({"sh", "-c", commit}).out, "committing\n");
    const DatabaseListing during = ReadListing(wc);
    EXPECT_NE(during.outcome.kind, DatabaseStatusOutcome::Kind::Complete) << during.outcome.reason;
    EXPECT_TRUE(during.listing.empty());
    // Done once nothing is left to commit.
    RunProgram({"sh", "-c", "while [ -n \"$(svn status -q '" + wc + "')\" ]; do sleep 0.1; done"});
    EXPECT_TRUE(ReadListing(wc).outcome.ok());
    ExpectSameAsSvn(sandbox, wc);
}

// Externals defined in a folder above the one listed, a folder and a file:
// svn status of that folder takes the folder for an unversioned one.
TEST_F(DatabaseStatusTest, ExternalsDefinedAboveAreWhatSvnSays) {
    const std::string url = sandbox.CreateRepository("repo", {{"trunk/dir/x.c", "x\n"}, {"branch/b.c", "b\n"}});
    const std::string wc = sandbox.Checkout(url + "/trunk", "wc");
    sandbox.Svn({"propset", "-q", "svn:externals", "^/branch dir/above\n^/branch/b.c dir/file.c", "."}, wc);
    sandbox.Svn({"commit", "-q", "-m", "externals"}, wc);
    sandbox.Svn({"update", "-q"}, wc);
    const Listing listing = ReadListing(wc + "/dir").listing;
    EXPECT_EQ(listing.count("above"), 1u);
    EXPECT_EQ(listing.count("file.c"), 1u);
    ExpectSameAsSvn(sandbox, wc + "/dir");
    ExpectSameAsSvn(sandbox, wc);
}

// The user's global-ignores take the place of svn's own list; svn:ignore
// and svn:global-ignores add theirs, globs as svn matches them.
TEST_F(DatabaseStatusTest, IgnoredNamesAreWhatSvnSays) {
    sandbox.WriteSubversionConfig(
        "[auth]\nstore-passwords = no\n[miscellany]\n# a comment\nglobal-ignores = *.bak [Bb]uild\n  .*.swp\n"
        "enable-auto-props = no\n");
    const std::string url = sandbox.CreateRepository("repo", {{"sub/keep.c", "k\n"}});
    const std::string wc = sandbox.Checkout(url, "wc");
    sandbox.Svn({"propset", "-q", "svn:ignore", "[!a-c]x.txt\n lead\nq?.c\n\\*lit\nhalf[", "sub"}, wc);
    sandbox.Svn({"propset", "-q", "svn:global-ignores", "*.log\n*~", "."}, wc);
    for (const char* name : {"a.bak", "Build", "build", ".x.swp", "x.o", "dx.txt", "ax.txt", " lead", "lead", "q1.c",
                             "q12.c", "*lit", "xlit", "half[", "run.log", "keep.c~", "[Bb]uild"})
        WriteFile(wc + "/sub/" + name, "x\n");
    ExpectSameAsSvn(sandbox, wc + "/sub");
}

// Keyword and line-end files rewritten at random, in ways svn takes for the
// same text and ways it does not, and compared with what svn says.
TEST_F(DatabaseStatusTest, RandomKeywordAndLineEndFilesAreWhatSvnSays) {
    std::mt19937 random(20270102);
    const char* keywords[] = {
        "Rev",    "Revision",      "LastChangedRevision", "Id", "Date", "Author", "HeadURL", "URL",
        "Header", "LastChangedBy", "LastChangedDate"};
    const char* styles[] = {"native", "LF", "CRLF", "CR", ""};
    const char* ends[] = {"\n", "\r\n", "\r"};
    const std::string url = sandbox.CreateRepository("repo");
    const std::string wc = sandbox.Checkout(url, "wc");
    constexpr int kFiles = 40;
    std::vector<std::vector<std::string>> lines(kFiles);
    for (int f = 0; f < kFiles; ++f) {
        const std::string name = "f" + std::to_string(f) + ".txt";
        std::string text;
        const int count = 1 + static_cast<int>(random() % 4);
        for (int l = 0; l < count; ++l) {
            std::string line = "line " + std::to_string(l);
            const int kind = static_cast<int>(random() % 4);
            const std::string keyword = keywords[random() % std::size(keywords)];
            if (kind == 0) line += " $" + keyword + "$";
            if (kind == 1) line += " $" + keyword + ":: $ tail";
            if (kind == 2) line += " $" + keyword + "$$Id$ $ $";
            lines[f].push_back(line);
            text += line + "\n";
        }
        WriteFile(wc + "/" + name, text);
        sandbox.Svn({"add", "-q", name}, wc);
        std::string set;
        for (int k = 0; k < 3; ++k) set += std::string(keywords[random() % std::size(keywords)]) + " ";
        sandbox.Svn({"propset", "-q", "svn:keywords", set, name}, wc);
        const std::string style = styles[random() % std::size(styles)];
        if (!style.empty()) sandbox.Svn({"propset", "-q", "svn:eol-style", style, name}, wc);
    }
    sandbox.Svn({"commit", "-q", "-m", "keywords"}, wc);
    sandbox.Svn({"update", "-q"}, wc);
    for (int f = 0; f < kFiles; ++f) {
        std::string text;
        for (std::string line : lines[f]) {
            switch (random() % 6) {
                case 0: line += " changed"; break;  // not the same text
                case 1: {                           // a keyword with another value
                    const std::size_t sign = line.find('$');
                    const std::size_t close = sign == std::string::npos ? sign : line.find('$', sign + 1);
                    if (close != std::string::npos) {
                        const std::string name = line.substr(sign + 1, line.find_first_of(":$", sign + 1) - sign - 1);
                        line = line.substr(0, sign) + "$" + name + ": other value $" + line.substr(close + 1);
                    }
                    break;
                }
                default: break;
            }
            text += line + ends[random() % std::size(ends)];
        }
        WriteFile(wc + "/f" + std::to_string(f) + ".txt", text);
    }
    ExpectSameAsSvn(sandbox, wc);
    // Both outcomes occur: the comparison has something to tell apart.
    const Listing listing = ReadListing(wc).listing;
    const auto count = [&](std::string_view state) {
        return std::count_if(listing.begin(), listing.end(),
                             [&](const auto& entry) { return entry.second.starts_with(state); });
    };
    EXPECT_GT(count("modified/"), 0);
    EXPECT_GT(count("normal/"), 0);
}

}  // namespace
}  // namespace quibel::test
