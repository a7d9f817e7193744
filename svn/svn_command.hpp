// One svn invocation: the command-line text, the argument vector beside it,
// and what a run of it leaves behind.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "api/host_api.hpp"
#include "platform/event.hpp"
#include "platform/process.hpp"
#include "svn/run_result.hpp"

namespace quibel {

class SvnCommand {
public:
    // Locates svn (and probes the diff configuration) while no svn is known.
    SvnCommand();
    ~SvnCommand();
    SvnCommand(const SvnCommand&) = delete;
    SvnCommand& operator=(const SvnCommand&) = delete;

    // A fixed fragment, written verbatim. A blank in it separates arguments.
    void AppendText(std::string_view fragment);
    // A blank, then the value: exactly one argument, whatever it holds.
    void AppendArgument(std::string_view value);
    // The value, continuing the current argument (the caller wrote the blank).
    void AppendQuoted(std::string_view value);
    // A path operand: AppendArgument with the name made safe from svn's reading
    // of a leading '-' (an option) and, where the subcommand reads one, of '@'
    // (a peg revision).
    void AppendPath(std::string_view path);
    // A path svn never reads a peg revision in (an option's value, checkout's
    // destination): only a leading '-' is made safe.
    void AppendLiteralPath(std::string_view path);
    // Writes text into the command line as it is, while the child is given
    // values as its arguments instead: for an operand that a shell would have
    // expanded (the text "*", the names it stands for).
    void AppendTextWithArguments(std::string_view text, const std::vector<std::string>& values);

    // Runs svn under the running dialog, capturing into capturePath (made by
    // NewCapturePath), and says what happened.
    RunResult Run(const std::string& capturePath);

    const std::string& CommandLine() const { return commandLine_; }
    const std::vector<std::string>& Arguments() const { return arguments_; }

    // The dialog procedure of the running dialog; public for the host callback.
    static far::intptr RunningDialogProc(far::HANDLE dialog, int message, int param1, far::intptr param2);

private:
    enum class CloseClaim : int { None, Watcher, User };

    void StartWatcher(far::HANDLE dialog);
    void Watch();
    void StopWatcherForUser();
    class CaptureSink;
    platform::Result<void> FinishCapture(CaptureSink& sink, const std::string& capturePath);

    std::string commandLine_ = "svn";
    std::vector<std::string> arguments_;
    bool argumentOpen_ = false;  // the last argument still takes text

    // Run state, shared with the watcher thread.
    platform::RunningChild child_;
    platform::Event cancel_;
    platform::PumpTimings timings_;
    std::thread watcher_;
    far::HANDLE dialog_ = nullptr;
    std::atomic<int> closeClaim_{static_cast<int>(CloseClaim::None)};
    bool watcherStarted_ = false;
    platform::ChildOutcome outcome_;
    CaptureSink* sink_ = nullptr;
};

enum class PegRevisions { Parsed, Literal };

// The text an argument takes so that svn reads it as the path it is.
std::string SafePathOperand(std::string_view path, PegRevisions peg = PegRevisions::Parsed);

}  // namespace quibel
