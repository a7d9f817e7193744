// How the console host leaves the terminal when a signal ends it: every way
// out gives the shell back its cooked modes, the normal screen and no mouse
// reports, and an orderly end lets the plugin remove what it keeps in TMP.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console_session.hpp"
#include "platform/file_tree.hpp"
#include "platform/files.hpp"

namespace {

using namespace std::chrono_literals;
using namespace quibel::console::test;

struct SignalCase {
    const char* signal;
    int status;  // what the shell sees: 128 + the signal's number
};

class TerminalSignalsE2E : public ConsoleE2E {
protected:
    // What the pane shows after the host: its exit status and the terminal's modes.
    static constexpr const char* kAfterwards =
        "echo status=$?; stty -a | tr ' ;' '\\n\\n' | grep -E '^-?(icanon|echo|isig|icrnl|opost)$' | tr '\\n' ' '; "
        "echo; sleep 60";

    // The entries of TMP the plugin made (its captures), not the test's own.
    std::vector<std::string> Captures() {
        std::vector<std::string> names;
        auto nodes = platform::ListNodes(folder.Path(), platform::ListDetail::KindOnly);
        for (const platform::Node& node : nodes ? nodes.value() : std::vector<platform::Node>{})
            if (node.name.starts_with("quibel")) names.push_back(node.name);
        return names;
    }
};

TEST_F(TerminalSignalsE2E, EachSignalLeavesTheTerminalCookedOnTheNormalScreenWithoutMouseReports) {
    const SignalCase cases[] = {{"TERM", 143}, {"HUP", 129}, {"QUIT", 131}, {"INT", 130}, {"SEGV", 139}, {"ABRT", 134}};
    for (const SignalCase& signalCase : cases) {
        SCOPED_TRACE(signalCase.signal);
        ConsoleSession pane(folder);
        pane.Start(workingCopy, QUIBEL_PLUGINS, kAfterwards);
        ASSERT_SCREEN(pane, "README.txt");
        // The host's own modes, so that their end below means something.
        ASSERT_EQ(pane.PaneState("#{alternate_on} #{mouse_standard_flag} #{mouse_sgr_flag}"), "1 1 1");
        pane.SignalHost(signalCase.signal);
        ASSERT_SCREEN(pane, "status=" + std::to_string(signalCase.status));
        EXPECT_SCREEN(pane, "icrnl opost isig icanon echo");
        EXPECT_EQ(pane.PaneState("#{alternate_on} #{mouse_any_flag} #{mouse_standard_flag} #{mouse_sgr_flag}"),
                  "0 0 0 0");
        EXPECT_EQ(pane.PaneState("#{cursor_flag}"), "1");  // the cursor shows again
    }
}

TEST_F(TerminalSignalsE2E, EndedWhileAResultIsOpenTheCaptureIsRemovedAndTheEditorsWindowGoes) {
    ShowTheLog(kAfterwards);
    ASSERT_FALSE(Captures().empty());
    session.SignalHost("TERM");
    ASSERT_SCREEN(session, "status=143");
    EXPECT_SCREEN(session, "icanon echo");
    EXPECT_TRUE(Captures().empty()) << Captures().front();
    EXPECT_EQ(session.PaneState("#{alternate_on} #{mouse_any_flag}"), "0 0");
}

TEST_F(TerminalSignalsE2E, EndedDuringACopyTheCopyStopsAndLeavesNothingInTheTargetFolder) {
    const std::string files = folder / "files";
    ASSERT_TRUE(platform::MakeFolders(files + "/dest").ok());
    // A sparse source: gigabytes to copy (for a copy that lasts) that take no room to make.
    ASSERT_TRUE(platform::File::CreateExclusive(files + "/big.bin").ok());
    ASSERT_EQ(::truncate((files + "/big.bin").c_str(), 4LL << 30), 0);
    session.Start(files, QUIBEL_PLUGINS, kAfterwards);
    ASSERT_SCREEN(session, "big.bin");
    session.Keys("Down Down F5");
    ASSERT_SCREEN(session, "Copy \"big.bin\" to:");
    session.Type(files + "/dest/");
    session.Keys("Enter");
    ASSERT_SCREEN(session, "Copying");
    session.SignalHost("TERM");
    ASSERT_SCREEN(session, "status=143");
    auto left = platform::ListNodes(files + "/dest", platform::ListDetail::KindOnly);
    ASSERT_TRUE(left.ok());
    EXPECT_TRUE(left->empty()) << left->front().name;
}

}  // namespace
