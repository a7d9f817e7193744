// The console host's panels and command line end to end: cd, the terminal
// screen, history keys, panels that follow the disk, sort modes, quick search,
// find files and the mouse.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console_session.hpp"

namespace {

using namespace std::chrono_literals;
using namespace quibel::console::test;

class ShellE2E : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::MakeFolder(folder / "files").ok());
        ASSERT_TRUE(platform::MakeFolder(folder / "files/sub").ok());
        ASSERT_TRUE(platform::MakeFolder(folder / "files/sub/inner").ok());
        Write("files/alpha.txt", "a");
        Write("files/beta.log", std::string(3000, 'b'));
        Write("files/gamma.c", std::string(200, 'c'));
        Write("files/sub/inner/needle.txt", "first line\nthe Haystack holds it\n");
        Write("files/sub/inner/other.txt", "nothing here\n");
        // Times apart, so the time order is known: gamma newest, alpha oldest.
        Shell("touch -d '2020-01-01' " + Quoted(folder / "files/alpha.txt"));
        Shell("touch -d '2021-01-01' " + Quoted(folder / "files/beta.log"));
        Shell("touch -d '2022-01-01' " + Quoted(folder / "files/gamma.c"));
        session.Start(folder / "files");
        ASSERT_SCREEN(session, "gamma.c");
    }

    void Write(const std::string& name, const std::string& text) {
        ASSERT_TRUE(platform::WriteFileAtomically(folder / name, text).ok());
    }

    // The left panel's names from top to bottom, as drawn.
    std::string LeftNames() {
        std::string names;
        std::string screen = session.Screen();
        std::size_t at = 0;
        while ((at = screen.find("\n║", at)) != std::string::npos) {
            at += 4;  // "\n" and the three bytes of the border
            const std::size_t end = screen.find_first_of(" │", at);
            const std::string name = screen.substr(at, end - at);
            if (name == "alpha.txt" || name == "beta.log" || name == "gamma.c" || name == "sub")
                names += (names.empty() ? "" : " ") + name;
        }
        return names;
    }

    // Keys typed while a command has the terminal are the command's (and the
    // terminal's line rules apply to them): the next keys wait for the panels.
    void RunCommand(const std::string& command) {
        session.Type(command);
        ASSERT_SCREEN(session, "$ " + command);
        session.Keys("Enter");
        ASSERT_TRUE(session.WaitUntilGone("$ " + command)) << session.Screen();
        ASSERT_SCREEN(session, "gamma.c");
    }

    bool WaitForOrder(const std::string& order) {
        for (int i = 0; i < 100 && LeftNames() != order; ++i) std::this_thread::sleep_for(50ms);
        return LeftNames() == order;
    }

    // An SGR mouse report at a 0-based screen cell: button 0 left, 2 right,
    // 64/65 the wheel; press unless release.
    void Mouse(int button, int row, int column, bool release = false) {
        const std::string report = "\x1b[<" + std::to_string(button) + ";" + std::to_string(column + 1) + ";" +
                                   std::to_string(row + 1) + (release ? "m" : "M");
        std::string hex;
        char byte[4];
        for (unsigned char c : report) {
            std::snprintf(byte, sizeof byte, "%02x", c);
            hex += std::string(hex.empty() ? "" : " ") + byte;
        }
        session.Bytes(hex);
    }
    // The screen cell (row, column) where text first shows after the text after.
    std::pair<int, int> CellOf(const std::string& text, const std::string& after) {
        const std::string screen = session.Screen();
        const std::size_t at = screen.find(text, screen.find(after));
        if (at == std::string::npos) return {-1, -1};
        const std::size_t line = screen.rfind('\n', at) + 1;
        const auto row = std::count(screen.begin(), screen.begin() + static_cast<std::ptrdiff_t>(line), '\n');
        // Cells: every byte but UTF-8's continuation bytes starts one.
        const auto column = std::count_if(screen.begin() + static_cast<std::ptrdiff_t>(line),
                                          screen.begin() + static_cast<std::ptrdiff_t>(at),
                                          [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
        return {static_cast<int>(row), static_cast<int>(column)};
    }

    void Click(int row, int column) {
        Mouse(0, row, column);
        Mouse(0, row, column, true);
    }

    TempFolder folder;
    ConsoleSession session{folder};
};

// Rows of the panels' entries: ".." on row 2, then folders, then files.
constexpr int kFirstEntryRow = 2;
constexpr int kRightPanelColumn = ConsoleSession::kColumns / 2 + 3;

TEST_F(ShellE2E, CdChangesThePanelsFolderWithoutAShell) {
    const std::string files = folder / "files";
    // `cd -` goes back from wherever the panel went, by Enter too.
    session.Keys("Down Enter");
    ASSERT_SCREEN(session, files + "/sub$");
    const std::pair<const char*, std::string> steps[] = {
        {"-", files},           {"sub/inner", files + "/sub/inner"}, {"../..", files}, {"-", files + "/sub/inner"},
        {"~", folder / "home"},
    };
    for (const auto& [argument, shown] : steps) {
        session.Type(std::string("cd ") + argument);
        session.Keys("Enter");
        EXPECT_SCREEN(session, shown + "$");
    }
    session.Type("cd missing-folder");
    session.Keys("Enter");
    EXPECT_SCREEN(session, "Cannot open the folder");
    session.Keys("Enter");
    EXPECT_SCREEN(session, folder / "home$");
    // Ctrl+PgUp goes up, Ctrl+\ to the root.
    session.Keys("C-PageUp");
    EXPECT_SCREEN(session, folder.Path() + "$");
    session.Bytes("1c");  // the byte of Ctrl+backslash
    EXPECT_SCREEN(session, "═ / ═");
}

TEST_F(ShellE2E, CommandsReturnAtOnceAndCtrlOShowsTheirOutput) {
    session.Type("echo printed-by-the-command; touch made-by-it");
    session.Keys("Enter");
    // The panels, read again with the new file (the terminal shows the command's name too).
    ASSERT_SCREEN(session, "6 items");
    EXPECT_NE(session.Screen().find("made-by-it"), std::string::npos);
    EXPECT_EQ(session.Screen().find("printed-by-the-command"), std::string::npos);
    session.Keys("C-o");
    EXPECT_SCREEN(session, "printed-by-the-command");
    EXPECT_TRUE(session.WaitUntilGone("gamma.c"));
    session.Keys("Space");
    EXPECT_SCREEN(session, "gamma.c");
    EXPECT_TRUE(session.WaitUntilGone("printed-by-the-command"));
}

TEST_F(ShellE2E, EnterOnAProgramRunsItInThePanelsFolder) {
    Write("files/run-me.sh", "#!/bin/sh\necho ran > ran.out\n");
    ASSERT_EQ(Shell("chmod +x " + Quoted(folder / "files/run-me.sh")), 0);
    ASSERT_SCREEN(session, "run-me.sh");
    session.Keys("M-r");
    EXPECT_SCREEN(session, "Search: r");
    session.Keys("Enter");
    EXPECT_SCREEN(session, "ran.out");
    EXPECT_EQ(platform::ReadWholeFile(folder / "files/ran.out").value(), "ran\n");
}

TEST_F(ShellE2E, UpAndDownMoveTheCursorWhileCtrlEAndCtrlXBrowseTheHistory) {
    RunCommand("true first");
    RunCommand("true second");
    session.Type("draft");
    // Down moves the panel's cursor; the line keeps its text.
    session.Keys("Down Down Down Down");
    EXPECT_SCREEN(session, "$ draft");
    session.Keys("C-e");
    EXPECT_SCREEN(session, "$ true second");
    session.Keys("C-e");
    EXPECT_SCREEN(session, "$ true first");
    session.Keys("C-x C-x");  // the prefix twice: Ctrl+X itself
    EXPECT_SCREEN(session, "$ true second");
    session.Bytes("1b 5b 32 37 3b 35 3b 31 32 30 7e");  // Ctrl+X as a modified key: at once
    EXPECT_TRUE(session.WaitUntilGone("$ true second"));
    session.Keys("Escape");
    session.Keys("F4");  // the cursor went down to the third file: gamma.c
    EXPECT_SCREEN(session, "ccccc");
}

TEST_F(ShellE2E, APanelFollowsFilesMadeAndRemovedOutside) {
    ASSERT_TRUE(platform::RemoveFile(folder / "files/beta.log").ok());
    EXPECT_TRUE(session.WaitUntilGone("beta.log")) << session.Screen();
    Write("files/delta.txt", "d");
    EXPECT_SCREEN(session, "delta.txt");
    // Many changes at once come in as one re-read, and the host stays up.
    Shell("cd " + Quoted(folder / "files") + " && for i in $(seq 1 300); do : > burst-$i; done");
    EXPECT_SCREEN(session, "305 items");  // "..", sub, alpha, gamma, delta and the 300
    // The folder a panel shows removed from outside: the panel goes to the nearest one left.
    session.Keys("Tab Down Enter");
    ASSERT_SCREEN(session, "inner");
    ASSERT_EQ(Shell("rm -rf " + Quoted(folder / "files/sub")), 0);
    EXPECT_TRUE(session.WaitUntilGone("inner")) << session.Screen();
    EXPECT_SCREEN(session, folder / "files" + "$");
}

TEST_F(ShellE2E, AFolderThatKeepsChangingIsReadAgainAtMostTwiceASecond) {
    const std::string counted = folder / "rereads.txt";
    const auto rereads = [&] {
        const auto text = platform::ReadWholeFile(counted);
        return text ? std::atoi(text.value().c_str()) : 0;
    };
    ConsoleSession watched(folder);
    watched.environment = "QUIBEL_TEST_REREAD_COUNT=" + Quoted(counted) + " ";
    watched.Start(folder / "files");
    ASSERT_SCREEN(watched, "gamma.c");
    // A change every 20 ms for about three seconds.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 150; ++i) {
        Write("files/churn.txt", std::to_string(i));
        std::this_thread::sleep_for(20ms);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::this_thread::sleep_for(700ms);  // the last re-read of the burst
    const int busy = rereads();
    std::printf("re-reads of the busy folder: %d in %.1f s\n", busy, seconds);
    // 0.1 s, 0.2 s, 0.4 s, then 0.5 s apart: without the back-off it would be every 0.1 s.
    EXPECT_LE(busy, static_cast<int>(seconds / 0.5) + 4) << seconds << " s";
    EXPECT_GE(busy, 3) << "the panel stopped following the folder";
    // Once quiet, a single change shows as soon as before.
    Write("files/after-the-burst.txt", "a");
    EXPECT_TRUE(watched.WaitFor("after-the-burst.txt", 1s)) << watched.Screen();
    EXPECT_GT(rereads(), busy);
}

TEST_F(ShellE2E, KeysTypedWhileACommandRunsAreTakenAfterItAsTyped) {
    session.Type("sleep 2");
    session.Keys("Enter");
    ASSERT_TRUE(session.WaitUntilGone("gamma.c"));  // the command has the terminal
    // Typed ahead, Enter included: the terminal's line rules made it a line feed.
    session.Type("echo typed > typed.txt");
    session.Keys("Enter");
    // The panels come back after the sleep, then the typed command runs and its file shows.
    ASSERT_SCREEN(session, "gamma.c");
    // The command line shows "echo typed > typed.txt" before it runs: the
    // panel's entry (the name, then blanks) is waited for, then the file.
    EXPECT_SCREEN(session, "typed.txt ");
    const auto typed = platform::ReadWholeFile(folder / "files/typed.txt");
    EXPECT_EQ(typed ? typed.value() : "<missing>", "typed\n");
    EXPECT_TRUE(session.WaitUntilGone("$ echo typed")) << session.Screen();
}

TEST_F(ShellE2E, SortModesAndASecondPressReverses) {
    ASSERT_TRUE(WaitForOrder("sub alpha.txt beta.log gamma.c"));
    session.Keys("C-F6");  // size: the largest first
    EXPECT_TRUE(WaitForOrder("sub beta.log gamma.c alpha.txt")) << LeftNames();
    session.Keys("C-F6");
    EXPECT_TRUE(WaitForOrder("sub alpha.txt gamma.c beta.log")) << LeftNames();
    session.Keys("C-F5");  // time: the newest first
    EXPECT_TRUE(WaitForOrder("sub gamma.c beta.log alpha.txt")) << LeftNames();
    session.Keys("C-F4");  // extension: c, log, txt
    EXPECT_TRUE(WaitForOrder("sub gamma.c beta.log alpha.txt")) << LeftNames();
    session.Keys("C-F4");
    EXPECT_TRUE(WaitForOrder("sub alpha.txt beta.log gamma.c")) << LeftNames();
    session.Keys("C-F3");
    EXPECT_TRUE(WaitForOrder("sub alpha.txt beta.log gamma.c")) << LeftNames();
}

TEST_F(ShellE2E, QuickSearchMovesTheCursorByTheStartOfAName) {
    session.Keys("M-g");
    EXPECT_SCREEN(session, "Search: g");
    session.Keys("F4");  // ends the search, and opens what the cursor is on
    EXPECT_SCREEN(session, "ccccc");
    session.Keys("Escape");
    ASSERT_TRUE(session.WaitUntilGone("ccccc"));
    session.Keys("M-b");
    session.Type("ex");  // no name starts "bex": the search stays at "be"
    EXPECT_SCREEN(session, "Search: be ");
    session.Keys("Escape F4");
    EXPECT_SCREEN(session, "bbbbb");
}

TEST_F(ShellE2E, FindFilesListsMatchesAndJumpsToTheChosenOne) {
    session.Keys("M-F7");
    ASSERT_SCREEN(session, "Containing text");
    session.Type("*.txt");
    session.Keys("Tab");
    session.Type("haystack");
    session.Keys("Enter");
    ASSERT_SCREEN(session, "Find files: 1 found");
    EXPECT_SCREEN(session, "sub/inner/needle.txt");
    EXPECT_EQ(session.Screen().find("other.txt"), std::string::npos) << session.Screen();
    session.Keys("Enter");
    EXPECT_SCREEN(session, folder / "files/sub/inner$");
    session.Keys("F4");
    EXPECT_SCREEN(session, "the Haystack holds it");
}

TEST_F(ShellE2E, TheMouseMovesSelectsOpensAndPressesKeys) {
    // ".." then sub, alpha.txt, beta.log, gamma.c.
    Click(kFirstEntryRow + 4, 5);
    session.Keys("F4");
    EXPECT_SCREEN(session, "ccccc");
    session.Keys("Escape");
    ASSERT_TRUE(session.WaitUntilGone("ccccc"));
    // A right click selects; the wheel scrolls the cursor down from the top.
    Mouse(2, kFirstEntryRow + 2, 5);
    EXPECT_SCREEN(session, "1 selected");
    // A click on the other panel makes it the active one; a double click opens the folder.
    Click(kFirstEntryRow + 1, kRightPanelColumn);
    Click(kFirstEntryRow + 1, kRightPanelColumn);
    EXPECT_SCREEN(session, folder / "files/sub$");
    EXPECT_SCREEN(session, "inner");
    Mouse(65, kFirstEntryRow, kRightPanelColumn);  // wheel down: from ".." onto inner
    session.Keys("Enter");
    EXPECT_SCREEN(session, folder / "files/sub/inner$");
    // The key bar: F10's label asks to quit; a click on No answers.
    const int slot = ConsoleSession::kColumns / 12;
    Click(ConsoleSession::kRows - 1, 9 * slot + 1);
    ASSERT_SCREEN(session, "Do you want to quit");
    const auto [noRow, noColumn] = CellOf("No", "Yes ]");
    Click(noRow, noColumn);
    EXPECT_TRUE(session.WaitUntilGone("Do you want to quit"));
    EXPECT_TRUE(session.Running());
    // A click on a dialog's button presses it.
    session.Keys("M-F7");
    ASSERT_SCREEN(session, "Containing text");
    const auto [cancelRow, cancelColumn] = CellOf("Cancel", "Find ");
    Click(cancelRow, cancelColumn);
    EXPECT_TRUE(session.WaitUntilGone("Containing text"));
}

}  // namespace
