// Drives quibel-console inside a private tmux server: keys in with send-keys,
// the screen out with capture-pane, polled until the expected text shows.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "platform/files.hpp"
#include "platform/path.hpp"
#include "temp_folder.hpp"

namespace quibel::console::test {

using namespace std::chrono_literals;

// Wraps text in single quotes for sh, where nothing inside is expanded. A quote in the text closes
// the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
inline std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Returns the raw status of std::system, not an exit code: compare it with 0 only.
inline int Shell(const std::string& command) { return std::system(command.c_str()); }

// The output of a shell command, through a file in the test's folder.
inline std::string ShellOutput(const std::string& command, const std::string& scratch) {
    // Each call overwrites scratch, and error messages land in it along with the output.
    Shell(command + " > " + Quoted(scratch) + " 2>&1");
    auto text = platform::ReadWholeFile(scratch);
    return text ? text.value() : std::string();
}

class ConsoleSession {
public:
    static constexpr int kRows = 32;
    static constexpr int kColumns = 160;

    explicit ConsoleSession(const TempFolder& folder) : folder_(folder) {
        std::random_device random;
        // The random socket name keeps test runs going side by side off each other's servers.
        socket_ = "quibel-e2e-" + std::to_string(random()) + std::to_string(random());
        home_ = folder_ / "home";
        (void)platform::MakeFolder(home_);
        (void)platform::MakeFolder(folder_ / "state");
    }
    ~ConsoleSession() { Tmux("kill-server"); }
    ConsoleSession(const ConsoleSession&) = delete;
    ConsoleSession& operator=(const ConsoleSession&) = delete;

    // afterwards: shell commands the pane runs once the host has ended (the
    // pane then stays open for the test to read).
    void Start(const std::string& startFolder, const std::string& plugins = QUIBEL_PLUGINS,
               const std::string& afterwards = "") {
        std::string command = "env HOME=" + Quoted(home_) + " XDG_STATE_HOME=" + Quoted(folder_ / "state") +
                              " TMP=" + Quoted(folder_.Path()) + " LANG=C.UTF-8 TERM=tmux-256color " + environment +
                              Quoted(QUIBEL_CONSOLE) + " --plugins " + Quoted(plugins) + " " + Quoted(startFolder);
        if (!afterwards.empty()) command += "; " + afterwards;
        ASSERT_EQ(Shell(Quoted(QUIBEL_TMUX) + " -L " + socket_ + " -f /dev/null new-session -d -s main -x " +
                        std::to_string(kColumns) + " -y " + std::to_string(kRows) + " " + Quoted(command)),
                  0);
        Tmux("set-option -g extended-keys on");
    }

    // Keys by tmux's names (Enter, F11, C-j, Down ...).
    void Keys(const std::string& keys) { Tmux("send-keys -t main " + keys); }
    // With -l the text goes in letter by letter: "Enter" types five characters instead of pressing
    // the key.
    void Type(const std::string& text) { Tmux("send-keys -t main -l " + Quoted(text)); }
    void Bytes(const std::string& hex) { Tmux("send-keys -t main -H " + hex); }

    std::string Screen() {
        return ShellOutput(Quoted(QUIBEL_TMUX) + " -L " + socket_ + " capture-pane -p -t main", folder_ / "screen.txt");
    }
    // The screen with the escape sequences of its colours.
    std::string ColouredScreen() {
        return ShellOutput(Quoted(QUIBEL_TMUX) + " -L " + socket_ + " capture-pane -e -p -t main",
                           folder_ / "screen.txt");
    }
    // Where the terminal's cursor is: "column,row", 0-based.
    std::string Cursor() {
        std::string place = ShellOutput(
            Quoted(QUIBEL_TMUX) + " -L " + socket_ + " display-message -p -t main '#{cursor_x},#{cursor_y}'",
            folder_ / "cursor.txt");
        while (!place.empty() && place.back() == '\n') place.pop_back();
        return place;
    }

    // Polls the screen until text shows, for at most limit.
    bool WaitFor(const std::string& text, std::chrono::milliseconds limit = 20s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (Screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    bool WaitUntilGone(const std::string& text, std::chrono::milliseconds limit = 20s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (Screen().find(text) == std::string::npos) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    bool Running() { return Tmux("has-session -t main") == 0; }
    // Sends a signal (by its name: TERM, SEGV ...) to the host, also when a shell in the pane started it.
    void SignalHost(const std::string& signal) {
        const std::string pane =
            "$(" + Quoted(QUIBEL_TMUX) + " -L " + socket_ + " display-message -p -t main '#{pane_pid}')";
        Shell("pane=" + pane + "; kill -" + signal + " $(pgrep -P $pane -x quibel-console || echo $pane)");
    }
    // A tmux format of the pane, such as #{alternate_on}.
    std::string PaneState(const std::string& format) {
        std::string value =
            ShellOutput(Quoted(QUIBEL_TMUX) + " -L " + socket_ + " display-message -p -t main " + Quoted(format),
                        folder_ / "state.txt");
        while (!value.empty() && value.back() == '\n') value.pop_back();
        return value;
    }
    // More variables for the host ("NAME=value ", quoted as needed), set before Start.
    std::string environment;
    // Ends the host at once, as a crash or a power cut would.
    void KillHost() {
        Shell("kill -KILL $(" + Quoted(QUIBEL_TMUX) + " -L " + socket_ + " display-message -p -t main '#{pane_pid}')");
    }

    // Returns after the time limit even if the host still runs, so callers check Running()
    // themselves.
    void Quit() {
        Keys("F10");
        if (WaitFor("Do you want to quit")) Keys("y");
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (Running() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(50ms);
    }

private:
    int Tmux(const std::string& arguments) {
        return Shell(Quoted(QUIBEL_TMUX) + " -L " + socket_ + " " + arguments + " > /dev/null 2>&1");
    }

    const TempFolder& folder_;
    std::string socket_;
    std::string home_;
};

// Macros, so that a failure names the test's own line. The screen in the message is captured anew
// after the wait has failed.
#define EXPECT_SCREEN(session, text) \
    EXPECT_TRUE((session).WaitFor(text)) << "waiting for \"" << (text) << "\" on\n" << (session).Screen()
#define ASSERT_SCREEN(session, text) \
    ASSERT_TRUE((session).WaitFor(text)) << "waiting for \"" << (text) << "\" on\n" << (session).Screen()

class ConsoleE2E : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string output =
            ShellOutput("sh " + Quoted(QUIBEL_DEMO_SCRIPT) + " " + Quoted(folder / "demo"), folder / "demo.log");
        // The script's last line is the working copy's path. The search starts before the final
        // newline: in "ok\n/wc\n" (7 bytes) it starts at 5, finds the newline at 2, and the path
        // begins at 3.
        const std::size_t lastLine = output.find_last_of('\n', output.size() >= 2 ? output.size() - 2 : 0);
        workingCopy = output.substr(lastLine == std::string::npos ? 0 : lastLine + 1);
        while (!workingCopy.empty() && workingCopy.back() == '\n') workingCopy.pop_back();
        ASSERT_TRUE(platform::IsDirectory(workingCopy + "/.svn")) << output;
    }

    // The operations menu on the working copy's folder.
    void OpenOperationsMenu() {
        session.Keys("F11");
        ASSERT_SCREEN(session, "Quibel: Subversion");
        session.Keys("Enter");
        // The title names the target: "SVN: NAME", "SVN: 3 items", "SVN: the whole folder NAME".
        ASSERT_SCREEN(session, "SVN: ");
    }

    // svn log of the working copy through the plugin, shown in the editor;
    // afterwards as for ConsoleSession::Start.
    void ShowTheLog(const std::string& afterwards = "") {
        session.Start(workingCopy, QUIBEL_PLUGINS, afterwards);
        ASSERT_SCREEN(session, "README.txt");
        OpenOperationsMenu();
        session.Keys("l");
        ASSERT_SCREEN(session, "SVN log");
    }

    // Without --non-interactive, svn could stop at a prompt and hang the test.
    std::string Svn(const std::string& arguments) {
        return ShellOutput("svn --non-interactive " + arguments, folder / "svn.txt");
    }

    // Declared before session, which keeps a reference to it: the server is killed before the
    // folder object is destroyed.
    TempFolder folder;
    ConsoleSession session{folder};
    std::string workingCopy;
};

}  // namespace quibel::console::test
