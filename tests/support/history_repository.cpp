/*
 * Builds Subversion dump streams in memory as text and loads them into fresh repositories with
 * svnadmin. A DumpWriter only appends, so call order is the history: Revision opens a revision,
 * and the node calls after it belong to that revision until the next Revision. SuiteHistory and
 * LongHistory drive the writer with fixed rules, so the same revisions come out on each run.
 * LoadRepository writes the finished text to a file beside the repository and feeds it to svnadmin
 * load.
 */
#include "tests/support/history_repository.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>

#include "tests/support/svn_fixture.hpp"

namespace quibel::test {

namespace {

// Formats in UTC, so the result doesn't depend on the machine's time zone: 1577836800 gives
// 2020-01-01T00:00:00.000000Z. The microseconds are literal zeros, as the input has whole seconds
// only.
std::string SvnDate(std::int64_t unixSeconds) {
    const auto seconds = static_cast<std::time_t>(unixSeconds);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000000Z", &utc);
    return text;
}

// Lengths count bytes, not characters, and leave out the newline after each value. The name
// svn:log gives "K 7".
void AppendProperty(std::string& block, const std::string& name, const std::string& value) {
    block += "K " + std::to_string(name.size()) + "\n" + name + "\n";
    block += "V " + std::to_string(value.size()) + "\n" + value + "\n";
}

}  // namespace

DumpWriter::DumpWriter() { text_ = "SVN-fs-dump-format-version: 2\n\n"; }

void DumpWriter::Revision(const std::string& author, const std::string& message, std::int64_t unixSeconds,
                          bool hasMessage) {
    // Collected apart from text_ because the headers, which come first, must state its exact size.
    std::string properties;
    if (!author.empty()) AppendProperty(properties, "svn:author", author);
    AppendProperty(properties, "svn:date", SvnDate(unixSeconds));
    if (hasMessage) AppendProperty(properties, "svn:log", message);
    properties += "PROPS-END\n";
    // The counter starts at 0 and is raised before use, so the first call writes revision 1.
    text_ += "Revision-number: " + std::to_string(++revision_) + "\n";
    text_ += "Prop-content-length: " + std::to_string(properties.size()) + "\n";
    text_ += "Content-length: " + std::to_string(properties.size()) + "\n\n";
    text_ += properties + "\n";
}

// A null kind omits the Node-kind header and a null content writes a node without a body; Delete
// uses both. An empty but non-null content still writes a body of length 0.
void DumpWriter::Node(const std::string& path, const char* kind, const char* action, const std::string* content) {
    text_ += "Node-path: " + path + "\n";
    if (kind) text_ += std::string("Node-kind: ") + kind + "\n";
    text_ += std::string("Node-action: ") + action + "\n";
    if (!content) {
        text_ += "\n\n";
        return;
    }
    const std::string properties = "PROPS-END\n";
    text_ += "Prop-content-length: " + std::to_string(properties.size()) + "\n";
    text_ += "Text-content-length: " + std::to_string(content->size()) + "\n";
    // Covers properties and text together: the 10 bytes of "PROPS-END\n" plus "at\n" give 13.
    text_ += "Content-length: " + std::to_string(properties.size() + content->size()) + "\n\n";
    text_ += properties + *content + "\n\n";
}

void DumpWriter::AddFolder(const std::string& path) {
    text_ += "Node-path: " + path + "\nNode-kind: dir\nNode-action: add\n";
    // The 10 is the size of "PROPS-END\n", an empty property list; both lengths must change if
    // that text does.
    text_ += "Prop-content-length: 10\nContent-length: 10\n\nPROPS-END\n\n\n";
}

void DumpWriter::AddFile(const std::string& path, const std::string& content) { Node(path, "file", "add", &content); }

// Takes the whole new text of the file, not a difference. No property block is written, so the
// file's properties stay as they were.
void DumpWriter::ChangeFile(const std::string& path, const std::string& content) {
    text_ += "Node-path: " + path + "\nNode-kind: file\nNode-action: change\n";
    text_ += "Text-content-length: " + std::to_string(content.size()) + "\n";
    text_ += "Content-length: " + std::to_string(content.size()) + "\n\n" + content + "\n\n";
}

void DumpWriter::Delete(const std::string& path) { Node(path, nullptr, "delete", nullptr); }

void DumpWriter::ReplaceFile(const std::string& path, const std::string& content) {
    Node(path, "file", "replace", &content);
}

// Writes no body, so the new node has the content of its source. The source must exist at
// fromRevision, which has to be earlier than the revision being written.
void DumpWriter::Copy(const std::string& path, bool folder, const std::string& from, std::int64_t fromRevision) {
    text_ += "Node-path: " + path + "\nNode-kind: " + (folder ? "dir" : "file") + "\nNode-action: add\n";
    text_ += "Node-copyfrom-rev: " + std::to_string(fromRevision) + "\nNode-copyfrom-path: " + from + "\n\n\n";
}

void LoadRepository(const std::string& path, const DumpWriter& dump) {
    // A failed ASSERT returns from this function only; a caller that must not go on has to check
    // for the failure itself.
    ASSERT_EQ(RunProgram({"svnadmin", "create", path}).exitCode, 0);
    const std::string dumpFile = path + ".dump";
    WriteFile(dumpFile, dump.Text());
    // The paths go in as $0 and $1 instead of being pasted into the command, so blanks or quotes
    // in them aren't parsed by the shell.
    const ProcessResult loaded = RunProgram({"sh", "-c", "svnadmin load -q \"$0\" < \"$1\"", path, dumpFile}, "", 600);
    ASSERT_EQ(loaded.exitCode, 0) << loaded.err;
    std::remove(dumpFile.c_str());
}

DumpWriter SuiteHistory() {
    static const char* const kAuthors[] = {"alice", "bob", "carol"};
    DumpWriter dump;
    std::string a = "line 1\n";
    dump.Revision("alice", "First import\nwith a second line\nand a third", kHistoryStart);
    dump.AddFolder("trunk");
    dump.AddFolder("branches");
    dump.AddFile("trunk/a.txt", a);
    dump.AddFile("trunk/merge.txt", "one\ntwo\nthree\n");
    dump.AddFile("trunk/name with blanks.txt", "blanks\n");
    dump.AddFile("trunk/at@sign.txt", "at\n");
    // The literal is split because a hex escape takes in all hex digits that follow: the "c" of
    // "code" would become part of \xAF.
    dump.AddFile(
        "trunk/\xC3\xBCn\xC3\xAF"
        "code.txt",
        "unicode\n");
    for (int revision = 2; revision <= kHistoryRevisions; ++revision) {
        // The remainder picks the author: r2 is carol, r3 alice, r4 bob.
        const std::string author = revision == 41 ? std::string() : kAuthors[revision % 3];
        const std::string message = revision == 40 ? std::string() : "change " + std::to_string(revision);
        // The empty message of r40 is still written as svn:log with length 0, while r41 has no
        // such property. Dates use the revision number itself, so r2 is two hours after r1.
        dump.Revision(author, message, kHistoryStart + revision * 3600, revision != 41);
        switch (revision) {
            case 10: dump.Copy("trunk/copied.txt", false, "trunk/a.txt", 9); break;
            case 20: dump.ReplaceFile("trunk/name with blanks.txt", "replaced\n"); break;
            case 30: dump.Delete("trunk/at@sign.txt"); break;
            case 45:
                dump.AddFolder("trunk/newdir");
                dump.AddFile("trunk/newdir/inner.txt", "inner\n");
                break;
            case 100: dump.Copy("branches/b1", true, "trunk", 99); break;
            case 200: dump.ChangeFile("trunk/merge.txt", "one\nTWO\nthree\n"); break;
            case 210:
                dump.ChangeFile(
                    "trunk/\xC3\xBCn\xC3\xAF"
                    "code.txt",
                    "unicode changed\n");
                break;
            default:
                a += "line " + std::to_string(revision) + "\n";
                dump.ChangeFile("trunk/a.txt", a);
                break;
        }
    }
    return dump;
}

DumpWriter LongHistory(int count) {
    DumpWriter dump;
    dump.Revision("alice", "Start", kHistoryStart);
    dump.AddFolder("trunk");
    for (int file = 0; file < 8; ++file) dump.AddFile("trunk/f" + std::to_string(file) + ".txt", "0\n");
    for (int revision = 2; revision <= count; ++revision) {
        dump.Revision(revision % 2 ? "bob" : "alice", "change " + std::to_string(revision) + " of the long history",
                      kHistoryStart + revision * 60);
        // The revision number as content makes each change differ from the file's previous text.
        // r8 writes "8" to f0.txt, r9 writes "9" to f1.txt.
        dump.ChangeFile("trunk/f" + std::to_string(revision % 8) + ".txt", std::to_string(revision) + "\n");
    }
    return dump;
}

}  // namespace quibel::test
