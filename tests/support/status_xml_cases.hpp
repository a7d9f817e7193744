// Documents in the form of `svn status --xml` (svn 1.14), whole and damaged,
// with what the status reader makes of them: the same table for every
// platform's XML parser.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "svn/status_reader.hpp"

namespace quibel::test {

// A record in one line: path, then item and property letters, then L (a
// working-copy lock), + (copied), S (switched), K (a lock token), C (tree
// conflict), * (out of date), '-' for each one absent; then the working and
// last-changed revisions, the author and the changelist.
inline std::string DescribeRecord(const StatusRecord& r) {
    // Appended piece by piece: gcc 12 misreads a chain of + on strings.
    std::string text = r.path;
    // The bar ends the path, so a name with trailing blanks stays apart from the letters, which
    // may be blanks themselves. After it the text has fixed columns: two state letters and six
    // flags, then four fields with a bar before each.
    text.push_back('|');
    // The item letter comes before the property letter, whatever the order of the attributes in
    // the document: both.c has props first and still gives MM. A normal item and properties in
    // state none give a blank, so "props only", a normal item with conflicted properties, gives a
    // blank and then C.
    text.push_back(StatusLetter(r.item));
    text.push_back(StatusLetter(r.properties));
    // Each flag adds one character whether it is set or not, so a flag is known by its column. For
    // tree.c, copied and in a tree conflict, the six are -+--C-. Of the lock token only its
    // presence shows, as K; its text is not compared. The star follows the repos-status element:
    // stale.c gets it for a modified item and "props only" for modified properties, while
    // locked.c, with none for both, gets '-'. The pairs must all have the same type, bool and
    // char, or the braced list does not compile.
    for (const auto& [set, letter] :
         {std::pair{r.workingCopyLocked, 'L'}, std::pair{r.copied, '+'}, std::pair{r.switched, 'S'},
          std::pair{!r.lockToken.empty(), 'K'}, std::pair{r.treeConflict, 'C'}, std::pair{r.outOfDate, '*'}})
        text.push_back(set ? letter : '-');
    // The order here is the order of the expected strings: working revision, last-changed
    // revision, author, changelist. A revision the document does not give shows as -1: held has
    // revision 7 but no commit element, hence 7 and then -1, and tree.c has a commit but no
    // working revision, hence -1 and then 3.
    for (const std::string& part : {std::to_string(r.workingRevision), std::to_string(r.lastChangedRevision),
                                    r.lastChangedAuthor, r.changelist}) {
        // The bar is added for an empty part too, so the number of fields does not change: held,
        // without author and changelist, ends in two bars, and listed.c has an empty author
        // between two bars before its changelist.
        text.push_back('|');
        text.append(part);
    }
    return text;
}

// One row of the table: a document and what reading it must give. The rows are written as
// positional lists, so a new field belongs at the end and needs a default, as the last one has;
// otherwise the values of the existing rows move to other fields or the rows stop compiling.
struct StatusXmlCase {
    // Free text with blanks, commas and apostrophes, meant for a trace message. GoogleTest takes
    // only letters, digits and underscores in the name of a parameterized test, so it cannot be
    // used there unchanged.
    std::string_view name;
    // A view of a string literal or of a part of kEveryForm, so it stays valid as long as the
    // program runs. The rows that are cut off are views whose end is not the end of the literal:
    // the bytes after it are the rest of the document, not a null. The length must go with the
    // pointer, or the reader gets the undamaged text.
    std::string_view xml;
    bool readable;                     // false: the reader must give an error
    // Empty in the rows that are not readable, even where whole entries come before the damage,
    // and also in the readable row without entries. An empty list therefore does not tell an error
    // from a folder with nothing to report; readable does.
    std::vector<std::string> records;  // DescribeRecord of each, in order
    // Names with line-end characters: only POSIX names hold them (and wine's
    // XmlLite reads their character references as blanks).
    bool controlCharacterNames = false;
};

// Entries as svn 1.14 writes them.
inline constexpr std::string_view kEveryForm =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<status>\n<target\n   path=\".\">\n"
    "<entry\n   path=\"both.c\">\n<wc-status\n   props=\"modified\"\n   item=\"modified\"\n   revision=\"7\">\n"
    "<commit\n   revision=\"5\">\n<author>ann</author>\n<date>2026-12-22T08:45:46.538798Z</date>\n</commit>\n"
    "</wc-status>\n</entry>\n"
    "<entry\n   path=\"tree.c\">\n<wc-status\n   item=\"added\"\n   props=\"none\"\n   copied=\"true\"\n"
    "   tree-conflicted=\"true\">\n<commit\n   "
    "revision=\"3\">\n<author>bob</author>\n</commit>\n</wc-status>\n</entry>\n"
    "<entry\n   path=\"held\">\n<wc-status\n   item=\"normal\"\n   props=\"none\"\n   wc-locked=\"true\"\n"
    "   switched=\"true\"\n   revision=\"7\">\n</wc-status>\n</entry>\n"
    "<entry\n   path=\"locked.c\">\n<wc-status\n   props=\"none\"\n   item=\"normal\"\n   revision=\"7\">\n"
    "<lock>\n<token>opaquelocktoken:ac1d</token>\n<owner>ann</owner>\n<created>2026-12-22</created>\n</lock>\n"
    "</wc-status>\n<repos-status\n   item=\"none\"\n   props=\"none\">\n<lock>\n<token>opaquelocktoken:ac1d</token>\n"
    "<owner>someone else</owner>\n</lock>\n</repos-status>\n</entry>\n"
    "<entry\n   path=\"new.c\">\n<wc-status\n   item=\"added\"\n   props=\"none\"\n   revision=\"-1\">\n"
    "</wc-status>\n</entry>\n"
    "<entry\n   path=\"stale.c\">\n<wc-status\n   item=\"normal\"\n   props=\"none\"\n   "
    "revision=\"6\">\n</wc-status>\n"
    "<repos-status\n   item=\"modified\"\n   props=\"none\">\n</repos-status>\n</entry>\n"
    "<entry\n   path=\"props only\">\n<wc-status\n   item=\"normal\"\n   props=\"conflicted\"\n   revision=\"6\">\n"
    "</wc-status>\n<repos-status\n   item=\"none\"\n   props=\"modified\">\n</repos-status>\n</entry>\n"
    "<entry\n   path=\"a &amp; b &lt;c&gt;.txt\">\n<wc-status\n   item=\"missing\"\n   props=\"none\"\n"
    "   revision=\"7\">\n</wc-status>\n</entry>\n"
    "<entry\n   path=\"m\xc3\xbcller \xc3\xa9.txt\">\n<wc-status\n   item=\"obstructed\"\n   props=\"none\"\n"
    "   revision=\"7\">\n</wc-status>\n</entry>\n"
    "<against\n   revision=\"8\"/>\n</target>\n"
    "<changelist\n   name=\"later &amp; more\">\n<entry\n   path=\"listed.c\">\n<wc-status\n   item=\"deleted\"\n"
    "   props=\"none\"\n   revision=\"7\">\n</wc-status>\n</entry>\n</changelist>\n"
    "<changelist\n   name=\"other\">\n<entry\n   path=\"replaced.c\">\n<wc-status\n   item=\"replaced\"\n"
    "   props=\"none\"\n   revision=\"7\">\n</wc-status>\n</entry>\n</changelist>\n"
    "</status>\n";

// Three rows are cut from kEveryForm and depend on its exact text. 400 characters end just after
// the opening of the commit tag in tree.c's entry, with both.c already complete. The second cut
// looks for the start of tree.c's entry; if that text changes, find gives npos, substr returns the
// whole document and the row no longer tests a cut. The last one drops 10 characters, the nine of
// the closing status tag and its newline. Check these rows when the document is edited.
inline const std::vector<StatusXmlCase>& StatusXmlCases() {
    // Built at the first call and kept until the program ends, so references to rows stay valid
    // between tests.
    static const std::vector<StatusXmlCase> cases = {
        {"every form svn writes",
         kEveryForm,
         true,
         {"both.c|MM------|7|5|ann|", "tree.c|A -+--C-|-1|3|bob|", "held|  L-S---|7|-1||", "locked.c|  ---K--|7|-1||",
          "new.c|A ------|-1|-1||", "stale.c|  -----*|6|-1||", "props only| C-----*|6|-1||",
          "a & b <c>.txt|! ------|7|-1||", "m\xc3\xbcller \xc3\xa9.txt|~ ------|7|-1||",
          "listed.c|D ------|7|-1||later & more", "replaced.c|R ------|7|-1||other"}},
        {"names with a newline and a CR",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<status>\n<target\n   path=\".\">\n"
         "<entry\n   path=\"evil&#10;?       precious.c\">\n<wc-status\n   item=\"unversioned\"\n   props=\"none\">\n"
         "</wc-status>\n</entry>\n"
         "<entry\n   path=\"cr&#13;\">\n<wc-status\n   item=\"ignored\"\n   props=\"none\">\n</wc-status>\n</entry>\n"
         "</target>\n</status>\n",
         true,
         {"evil\n?       precious.c|? ------|-1|-1||", "cr\r|I ------|-1|-1||"},
         true},
        {"items added, without and with history, have no revision",
         "<status><target path=\".\"><entry path=\"new.c\"><wc-status item=\"added\" props=\"none\" revision=\"-1\"/>"
         "</entry><entry path=\"copy/a.c\"><wc-status item=\"normal\" props=\"none\" copied=\"true\" "
         "revision=\"-1\"/></entry></target></status>",
         true,
         {"new.c|A ------|-1|-1||", "copy/a.c|  -+----|-1|-1||"}},
        {"properties' state left out",
         "<status><target path=\".\"><entry path=\"a\"><wc-status item=\"modified\" revision=\"2\"/></entry>"
         "</target></status>",
         true,
         {"a|M ------|2|-1||"}},
        {"no entries", "<?xml version=\"1.0\"?>\n<status>\n<target path=\".\">\n</target>\n</status>\n", true, {}},
        {"empty file", "", false, {}},
        {"cut off inside an entry", kEveryForm.substr(0, 400), false, {}},
        {"cut off after an entry", kEveryForm.substr(0, kEveryForm.find("<entry\n   path=\"tree.c\"")), false, {}},
        {"cut off before the last end tag", kEveryForm.substr(0, kEveryForm.size() - 10), false, {}},
        {"tags that do not match",
         "<status><target path=\".\"><entry path=\"a\"><wc-status item=\"modified\" props=\"none\"></entry>"
         "</target></status>",
         false,
         {}},
        {"an unknown entity", "<status><target path=\".\"><entry path=\"&bogus;\"/></target></status>", false, {}},
        {"not a status document", "<?xml version=\"1.0\"?>\n<info><entry path=\"a\"/></info>\n", false, {}},
        {"svn's text form", "M       a.c\n?       b.c\n", false, {}},
        {"an item state left out",
         "<status><target path=\".\"><entry path=\"a\"><wc-status props=\"none\"/></entry></target></status>",
         false,
         {}},
        {"an unknown item state",
         "<status><target path=\".\"><entry path=\"a\"><wc-status item=\"weird\" props=\"none\"/></entry></target>"
         "</status>",
         false,
         {}},
        {"a revision that is no number",
         "<status><target path=\".\"><entry path=\"a\"><wc-status item=\"normal\" props=\"none\" revision=\"7x\"/>"
         "</entry></target></status>",
         false,
         {}},
        {"a negative revision other than svn's -1",
         "<status><target path=\".\"><entry path=\"a\"><wc-status item=\"normal\" props=\"none\" revision=\"-2\"/>"
         "</entry></target></status>",
         false,
         {}},
        {"a negative last-changed revision",
         "<status><target path=\".\"><entry path=\"a\"><wc-status item=\"normal\" props=\"none\" revision=\"3\">"
         "<commit revision=\"-5\"/></wc-status></entry></target></status>",
         false,
         {}},
        {"an entry without a path",
         "<status><target path=\".\"><entry><wc-status item=\"normal\" props=\"none\"/></entry></target></status>",
         false,
         {}},
        {"text after the document", "<status></status>\n<status></status>\n", false, {}},
        // svn writes such a character as it is; it is read as DEL.
        {"a name holding a control character XML forbids",
         "<status><target path=\".\"><entry path=\"esc\x1B[1m.txt\"><wc-status item=\"unversioned\" "
         "props=\"none\"/></entry><entry path=\"a.c\"><wc-status item=\"modified\" props=\"none\"/></entry>"
         "</target></status>",
         true,
         {"esc\x7F[1m.txt|? ------|-1|-1||", "a.c|M ------|-1|-1||"}},
        // A path that leaves the folder asked about could name the panel's "..".
        {"an entry that climbs out of the folder",
         "<status><target path=\".\"><entry path=\"../../../etc/passwd\"><wc-status item=\"modified\" "
         "props=\"none\"/></entry></target></status>",
         false,
         {}},
        {"an entry whose path goes down, then out",
         "<status><target path=\".\"><entry path=\"sub/../../x\"><wc-status item=\"modified\" "
         "props=\"none\"/></entry></target></status>",
         false,
         {}},
        {"an absolute entry",
         "<status><target path=\".\"><entry path=\"/etc/passwd\"><wc-status item=\"modified\" "
         "props=\"none\"/></entry></target></status>",
         false,
         {}},
        {"names that only start or end with two dots",
         "<status><target path=\".\"><entry path=\"..hidden\"><wc-status item=\"modified\" props=\"none\"/>"
         "</entry><entry path=\"sub/a..\"><wc-status item=\"added\" props=\"none\"/></entry></target></status>",
         true,
         {"..hidden|M ------|-1|-1||", "sub/a..|A ------|-1|-1||"}},
    };
    return cases;
}

}  // namespace quibel::test
