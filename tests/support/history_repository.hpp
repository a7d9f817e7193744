// Repositories with a long history, written as a dump file and loaded with
// `svnadmin load` in one step: far quicker than a commit per revision.
#pragma once

#include <cstdint>
#include <string>

namespace quibel::test {

// The revisions of a dump file, one after another.
class DumpWriter {
public:
    DumpWriter();

    // Starts the next revision; an empty author leaves svn:author out, and
    // hasMessage false leaves svn:log out.
    void Revision(const std::string& author, const std::string& message, std::int64_t unixSeconds,
                  bool hasMessage = true);
    void AddFolder(const std::string& path);
    void AddFile(const std::string& path, const std::string& content);
    void ChangeFile(const std::string& path, const std::string& content);
    void Delete(const std::string& path);
    // Deleted and added again in the same revision: svn log shows R.
    void ReplaceFile(const std::string& path, const std::string& content);
    void Copy(const std::string& path, bool folder, const std::string& from, std::int64_t fromRevision);

    const std::string& Text() const { return text_; }
    std::int64_t Revisions() const { return revision_; }

private:
    void Node(const std::string& path, const char* kind, const char* action, const std::string* content);

    std::string text_;
    std::int64_t revision_ = 0;
};

// svnadmin create at path, then load of the dump; the test fails when either fails.
void LoadRepository(const std::string& path, const DumpWriter& dump);

// The suite's history of 250 revisions (each property below is at a fixed revision):
//   r1   adds trunk/, branches/ and the files below, with a message of three lines
//   r2.. each changes trunk/a.txt unless named here; authors alice, bob, carol in turn
//   r10  copies trunk/a.txt@9 to trunk/copied.txt (a copy with history)
//   r20  replaces "trunk/name with blanks.txt"
//   r30  deletes trunk/at@sign.txt
//   r40  has an empty message, r41 none at all and no author
//   r45  adds the folder trunk/newdir with trunk/newdir/inner.txt
//   r100 copies trunk@99 to branches/b1
//   r200 changes trunk/merge.txt ("two" to "TWO") alone
//   r210 changes "trunk/ünïcode.txt"
inline constexpr int kHistoryRevisions = 250;
inline constexpr std::int64_t kHistoryStart = 1577836800;  // 2020-01-01T00:00:00Z, one hour per revision
DumpWriter SuiteHistory();

// A history of count revisions, each changing one of a few files.
DumpWriter LongHistory(int count);

}  // namespace quibel::test
