// Rename, Revert and the conflict menu in the Windows DLL's code: what svn
// (the helper in its place) is given for Windows names.
#include <gtest/gtest.h>

#include <cstdio>

#include "operations/conflict_choice.hpp"
#include "operations/move_copy.hpp"
#include "operations/revert.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "services/host_context.hpp"
#include "tests/support/test_host.hpp"
#include "tests/win32/helper_fixture.hpp"
#include "tests/win32/win32_test_support.hpp"

namespace quibel::win32test {
namespace {

// Runs rename, revert and conflict resolving against a scripted helper in place of svn, and
// compares the argument list it records with the expected one. Each test first scripts the
// helper's output and queues the dialog, message or menu answer, then calls the operation, since
// the operation asks for both while it runs. The same output answers every command of an
// operation, and only the last command's arguments remain to be checked. The output sits between
// single quotes in the script, so it must hold none itself.
class Win32NewOps : public HelperAsSvnTest {
protected:
    // The helper answers every svn command with this output and records the
    // last command's arguments.
    void HelperSays(const std::string& output) { HelperScript("say '" + output + "' args '" + argsFile + "'"); }
};

TEST_F(Win32NewOps, RenameGivesSvnBothNamesWhole) {
    WriteBytes(work.File("my file&.txt"), "x");
    HelperSays("A  new");
    host.AnswerDialog(4, [](std::span<far::FarDialogItem> items) {
        std::snprintf(items[2].Data, sizeof items[2].Data, "%s", "new@1 (x)%PATH%.txt");
    });
    MoveOrCopy(Transfer::Move, work.Path(), {"my file&.txt"});
    // The spaces, & and %PATH% arrive unsplit and unexpanded, and the @ in the new name gets no
    // closing @ added.
    EXPECT_EQ(Arguments(), (std::vector<std::string>{"move", "my file&.txt", "new@1 (x)%PATH%.txt"}));
    ASSERT_EQ(host.editors.size(), 1u);
}

// The typed b.TXT differs from B.txt on disk only in case, which Windows file names ignore, so the
// move would land on another file.
TEST_F(Win32NewOps, RenameRefusesAnExistingNameWhateverItsCase) {
    WriteBytes(work.File("a.txt"), "a");
    WriteBytes(work.File("B.txt"), "b");
    HelperSays("");
    host.AnswerDialog(4, [](std::span<far::FarDialogItem> items) {
        std::snprintf(items[2].Data, sizeof items[2].Data, "%s", "b.TXT");
    });
    MoveOrCopy(Transfer::Move, work.Path(), {"a.txt"});
    // The helper records its arguments whenever it runs, so an empty list shows the refusal came
    // before any svn command.
    EXPECT_TRUE(Arguments().empty()) << "svn ran";
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].items[0], "Subversion\nb.TXT already exists: nothing was overwritten.");
}

// svn status --xml as svn writes it, with one entry for each (path, item,
// props, tree-conflicted) given.
std::string XmlEscaped(const std::string& text) {
    // Only & is escaped: a&b.txt becomes a&amp;b.txt. A name with < or a double quote would break
    // the XML.
    std::string escaped;
    for (char c : text) escaped += c == '&' ? std::string("&amp;") : std::string(1, c);
    return escaped;
}

// Each entry needs at least three strings. A fourth marks a tree conflict by its presence; its
// text is not used. The doubled backslashes leave \n for the helper to turn into line breaks.
std::string StatusXml(const std::vector<std::vector<std::string>>& entries) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\\n<status>\\n<target path=\".\">\\n";
    for (const auto& entry : entries) {
        xml += "<entry path=\"" + XmlEscaped(entry[0]) + "\">\\n<wc-status item=\"" + entry[1] + "\" props=\"" +
               entry[2] + "\"";
        if (entry.size() > 3) xml += " tree-conflicted=\"true\"";
        xml += " revision=\"3\">\\n</wc-status>\\n</entry>\\n";
    }
    return xml + "</target>\\n</status>\\n";
}

TEST_F(Win32NewOps, RevertListsTheChangesAndRevertsTheWholeFolderInOneCommand) {
    // The unversioned entry is left out, which makes the count 3. The four backslashes reach the
    // script as two and come out of the helper as one, giving sub\old.txt.
    HelperSays(StatusXml({{"a&b.txt", "modified", "none"},
                          {"new (1).txt", "added", "none"},
                          {"sub\\\\old.txt", "deleted", "none"},
                          {"odd.txt", "unversioned", "none"}}));
    host.AnswerMessage(0);
    RevertChanges(work.Path(), {});
    ASSERT_EQ(host.messages.size(), 1u);
    const std::string folder(platform::FileNamePart(work.Path()));
    EXPECT_EQ(host.messages[0].items[0], "Revert\nRevert all 3 change(s) in the whole folder " + folder +
                                             "?\nmodified    a&b.txt\nadded       new (1).txt\n"
                                             "deleted     sub\\old.txt\n");
    // The status query ran earlier with the same recording file, so what is left is the revert:
    // one recursive command on the folder, not one per name.
    EXPECT_EQ(Arguments(), (std::vector<std::string>{"revert", "-R", "."}));
}

TEST_F(Win32NewOps, TheConflictMenuOffersEveryChoiceForATextConflictAndOnlyWorkingForATreeConflict) {
    HelperSays(StatusXml({{"x&y.c", "conflicted", "none"}}));
    host.ChooseMenuText("Theirs &where they conflict (theirs-conflict)");
    ResolveConflicts(work.Path(), {"x&y.c"});
    ASSERT_EQ(host.menus.size(), 1u);
    EXPECT_EQ(host.menus[0].Texts().size(), 7u);
    EXPECT_EQ(Arguments(), (std::vector<std::string>{"resolve", "--accept", "theirs-conflict", "x&y.c"}));

    // The item state is normal here, so the tree-conflicted attribute alone has to mark the
    // conflict.
    HelperSays(StatusXml({{"gone dir", "normal", "none", "tree"}}));
    host.ChooseMenuText("&As it is now (working)");
    ResolveConflicts(work.Path(), {"gone dir"});
    // The host keeps the first menu too, so the tree conflict's menu is at index 1.
    ASSERT_EQ(host.menus.size(), 2u);
    EXPECT_EQ(host.menus[1].Texts(), std::vector<std::string>{"&As it is now (working)"});
    EXPECT_EQ(Arguments(), (std::vector<std::string>{"resolve", "--accept", "working", "gone dir"}));
}

}  // namespace
}  // namespace quibel::win32test
