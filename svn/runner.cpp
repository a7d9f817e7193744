// One run of svn as a child under the running dialog: its standard output
// goes straight into the capture's output file, its standard error through a
// pipe into the capture's error file (its start kept in memory too, so that
// svn's words survive a disk that is full), and a watcher thread waits for
// the child.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files.hpp"
#include "platform/path.hpp"
#include "platform/process.hpp"
#include "platform/text.hpp"
#include "services/dialog_items.hpp"
#include "services/host_services.hpp"
#include "svn/capture.hpp"
#include "svn/show_result.hpp"
#include "svn/svn_attempt.hpp"
#include "svn/svn_command.hpp"
#include "svn/svn_setup.hpp"

namespace quibel {

namespace {

using Clock = std::chrono::steady_clock;

// How much of standard error is read to tell why svn failed.
constexpr std::size_t kErrorTextKept = std::size_t{16} * 1024;
// The running dialog's text lines.
constexpr int kDialogWidth = 66;
constexpr std::size_t kTextWidth = kDialogWidth - 10;
constexpr int kCommandItem = 1;
constexpr int kProgressItem = 2;
constexpr int kLatestLineItem = 3;
constexpr auto kRefreshInterval = std::chrono::milliseconds(250);

// Tests shorten the grace period; the product waits 15 s.
platform::PumpTimings TimingsFromEnvironment() {
    platform::PumpTimings timings;
    if (const char* grace = std::getenv("QUIBEL_BREAK_GRACE_MS"))
        timings.breakGrace = std::chrono::milliseconds(std::strtol(grace, nullptr, 10));
    return timings;
}

std::string AmountText(std::uint64_t bytes) {
    char text[32];
    if (bytes < 1024) std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    else if (bytes < std::uint64_t{1024} * 1024)
        std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(bytes) / 1024);
    else std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024 * 1024));
    return text;
}

// The last complete or partial line of a file's end, without its line end.
std::string LatestLine(std::string tail) {
    while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r')) tail.pop_back();
    const std::size_t start = tail.find_last_of('\n');
    if (start != std::string::npos) tail.erase(0, start + 1);
    for (char& c : tail)
        if (c == '\t' || c == '\r') c = ' ';
    return tail;
}

std::string CaptureFolder(const std::string& capturePath) {
    const std::string_view folder = platform::FolderPart(capturePath);
    return folder.empty() ? std::string(".") : std::string(folder);
}

// Standard output goes straight to its file (here only where the system
// could not hand the file to the child); standard error is written to its
// file as it arrives, so that memory stays flat, and its start is kept.
class CaptureSink : public platform::OutputSink {
public:
    CaptureSink(platform::File& output, platform::File& error) : output_(output), error_(error) {}

    void StandardOutput(std::string_view bytes) override { Write(output_, bytes); }
    void StandardError(std::string_view bytes) override {
        errorBytes_ += bytes.size();
        if (errorText_.size() < kErrorTextKept) errorText_.append(bytes.substr(0, kErrorTextKept - errorText_.size()));
        Write(error_, bytes);
    }
    std::uint64_t ErrorBytes() const { return errorBytes_; }
    // Read after the watcher has ended.
    const std::string& ErrorText() const { return errorText_; }
    const std::optional<platform::Error>& WriteError() const { return writeError_; }

private:
    void Write(platform::File& file, std::string_view bytes) {
        if (writeError_) return;
        if (auto written = file.WriteAll(bytes); !written) writeError_ = written.error();
    }

    platform::File& output_;
    platform::File& error_;
    std::atomic<std::uint64_t> errorBytes_{0};
    std::string errorText_;
    std::optional<platform::Error> writeError_;
};

// One child of a run, from its start to the last byte of its capture.
struct ChildRun {
    ChildRun(platform::RunningChild started, platform::File& outputFile, platform::File& errorFile, Capture& into,
             OutputFollower* followedBy)
        : child(std::move(started)),
          output(outputFile),
          error(errorFile),
          capture(into),
          follower(followedBy),
          sink(output, error) {
        if (auto reader = platform::File::OpenForReading(capture.OutputPath()))
            outputReader = std::move(reader).value();
    }
    platform::RunningChild child;
    platform::File& output;
    platform::File& error;
    Capture& capture;
    OutputFollower* follower;          // null for none
    std::atomic<bool> written{false};  // the child has ended: its output is whole
    CaptureSink sink;
    platform::File outputReader;  // the host's thread reads how far the capture has come
    platform::ChildOutcome outcome;
};

class RunningSvn;
// The run whose dialog is open: the dialog procedure is given nothing but
// the dialog's handle, and the dialog is modal.
std::atomic<RunningSvn*> currentRun{nullptr};

// The running dialog and one watcher per child. Only the watcher of the
// last child to end closes the dialog; the host's thread refreshes its text.
class RunningSvn {
public:
    RunningSvn(std::vector<std::unique_ptr<ChildRun>>& runs, const std::string& commandLine)
        : runs_(runs), commandText_(platform::Shortened(commandLine, kTextWidth)), running_(Parts(runs)) {
        if (auto event = platform::Event::Create()) breakRequest_ = std::move(event).value();
        if (auto event = platform::Event::Create()) terminateRequest_ = std::move(event).value();
        timings_ = TimingsFromEnvironment();
    }
    ~RunningSvn() { JoinWatchers(); }
    RunningSvn(const RunningSvn&) = delete;
    RunningSvn& operator=(const RunningSvn&) = delete;

    // Returns when every child has come to its outcome and the dialog has
    // closed.
    void RunUnderDialog() {
        started_ = Clock::now();
        far::FarDialogItem items[] = {
            MakeDialogItem(far::DI_DOUBLEBOX, 3, 1, kDialogWidth - 4, 7, 0, 0, 0, MessageText(MessageId::RunningTitle)),
            MakeDialogItem(far::DI_TEXT, 5, 2, 0, 0, 0, 0, 0, commandText_.c_str()),
            MakeDialogItem(far::DI_TEXT, 5, 3, 0, 0, 0, 0, 0, ""),
            MakeDialogItem(far::DI_TEXT, 5, 4, 0, 0, 0, 0, 0, ""),
            MakeDialogItem(far::DI_BUTTON, 0, 6, 0, 0, 0, far::DIF_CENTERGROUP, 1, MessageText(MessageId::BreakButton)),
        };
        (void)ShowDialogEx(kDialogWidth, 9, items, static_cast<int>(std::size(items)), &RunningSvn::DialogProc,
                           reinterpret_cast<far::intptr>(this));
        currentRun = nullptr;
        // The host showed no dialog: collect the output here, without Break.
        if (watchers_.empty()) StartWatchers();
        JoinWatchers();
    }

    // Ends every child at once, without a dialog: the run cannot go on.
    void TerminateAll() {
        stopReading_ = true;
        terminateRequest_.Set();
        StartWatchers();
        JoinWatchers();
    }

    // Whether the user stopped the run (its reading with it).
    bool ReadingStopped() const { return stopReading_; }

    static far::intptr DialogProc(far::HANDLE dialog, int message, int param1, far::intptr param2) {
        if (message == far::DN_INITDIALOG) {
            auto* run = reinterpret_cast<RunningSvn*>(param2);
            currentRun = run;
            run->dialog_ = dialog;
            run->StartWatchers();
            return 1;
        }
        RunningSvn* run = currentRun;
        if (!run || run->dialog_ != dialog) return DefaultDialogProc(dialog, message, param1, param2);
        if (message == far::DN_ENTERIDLE) {
            run->Refresh(false);
            return 0;
        }
        // Only the watcher's close (2) ends the dialog; Break and Esc stop svn.
        if (message == far::DN_CLOSE && param1 != 2) {
            run->UserStop();
            return 0;
        }
        return DefaultDialogProc(dialog, message, param1, param2);
    }

private:
    // What the dialog waits for: every child, and every follower.
    static std::size_t Parts(const std::vector<std::unique_ptr<ChildRun>>& runs) {
        std::size_t parts = runs.size();
        for (const auto& run : runs) parts += run->follower ? 1 : 0;
        return parts;
    }

    void StartWatchers() {
        for (auto& run : runs_) {
            ChildRun* child = run.get();
            StartThread([this, child] { Watch(*child); });
            if (child->follower) StartThread([this, child] { FollowOutput(*child); });
        }
    }

    void StartThread(const std::function<void()>& work) {
        try {
            watchers_.emplace_back(work);
        } catch (const std::system_error&) {
            // No thread to be had: the work is done here and now.
            work();
        }
    }

    void JoinWatchers() {
        for (std::thread& watcher : watchers_)
            if (watcher.joinable()) watcher.join();
        watchers_.clear();
    }

    void Watch(ChildRun& run) {
        run.outcome = run.child.Pump(run.sink, {&breakRequest_, &terminateRequest_}, timings_);
        run.written.store(true, std::memory_order_release);
        PartDone();
    }

    void FollowOutput(ChildRun& run) {
        run.follower->Follow(run.capture.OutputPath(), run.written, stopReading_);
        PartDone();
    }

    void PartDone() {
        if (--running_ == 0 && dialog_) SendDialogMessage(dialog_, far::DM_CLOSE, 2, 0);
    }

    // The first stop breaks svn and stops the reading; the next ends svn at
    // once.
    void UserStop() {
        if (!stopAt_) {
            stopAt_ = Clock::now();
            stopReading_ = true;
            breakRequest_.Set();
        } else {
            terminateRequest_.Set();
        }
        Refresh(true);
    }

    // How much output has come from every child, and the latest line of the
    // first child still running.
    std::pair<std::uint64_t, std::string> Progress() {
        std::uint64_t output = 0;
        std::string latest;
        bool latestTaken = false;
        for (auto& run : runs_) {
            output += run->sink.ErrorBytes();
            if (!run->outputReader.IsOpen()) continue;
            if (auto size = run->outputReader.Size()) output += size.value();
            if (latestTaken) continue;
            if (auto tail = run->outputReader.ReadTail(512)) latest = LatestLine(std::move(tail).value());
            latestTaken = !latest.empty();
        }
        return {output, latest};
    }

    void Refresh(bool now) {
        const auto at = Clock::now();
        if (!now && at - lastRefresh_ < kRefreshInterval) return;
        lastRefresh_ = at;
        const auto seconds = [&](Clock::time_point since) {
            return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(at - since).count());
        };
        const auto [output, latest] = Progress();
        progressText_ = platform::Shortened(
            FormatMessage(200, MessageId::ProgressLine, seconds(started_), AmountText(output).c_str()), kTextWidth);
        latestText_ = stopAt_ ? FormatMessage(200, MessageId::StoppingLine, seconds(*stopAt_))
                              : platform::Shortened(latest, kTextWidth);
        SendDialogMessage(dialog_, far::DM_SETTEXTPTR, kProgressItem,
                          reinterpret_cast<far::intptr>(progressText_.c_str()));
        SendDialogMessage(dialog_, far::DM_SETTEXTPTR, kLatestLineItem,
                          reinterpret_cast<far::intptr>(latestText_.c_str()));
    }

    std::vector<std::unique_ptr<ChildRun>>& runs_;
    std::string commandText_;
    platform::Event breakRequest_;
    platform::Event terminateRequest_;
    platform::PumpTimings timings_;
    std::vector<std::thread> watchers_;
    std::atomic<bool> stopReading_{false};
    std::atomic<std::size_t> running_;
    std::atomic<far::HANDLE> dialog_{nullptr};
    // The host's thread only.
    Clock::time_point started_;
    Clock::time_point lastRefresh_;
    std::optional<Clock::time_point> stopAt_;
    std::string progressText_;
    std::string latestText_;
};

// Whether a run tells the user itself what went wrong: of several children
// run together, only the first to go wrong does.
enum class Report { Shown, Quiet };

// The user who opens the output sees why nothing ran.
Attempt NotStarted(const std::string& reason, Report report) {
    if (report == Report::Shown)
        ShowResultLine(far::FMSG_WARNING, FormatMessage(1024, MessageId::StartFailedLine, reason.c_str()));
    return {RunResult::NotStarted(reason), {}};
}

// A capture that could not be written whole. Where some of it was written,
// or svn said why it failed, the box says the output is cut off, shows svn's
// words, and offers what there is.
Attempt CaptureFailed(Capture& capture, const std::string& reason, std::string errorText, Report report) {
    const std::string line =
        FormatMessage(1024, MessageId::CaptureFailedLine, CaptureFolder(capture.OutputPath()).c_str(), reason.c_str());
    if (report == Report::Quiet) return {RunResult::CaptureFailed(line), std::move(errorText)};
    const auto status = platform::GetFileStatus(capture.OutputPath());
    const bool somethingWritten = (status && status->size > 0) || capture.ErrorSize() > 0;
    if (!somethingWritten && errorText.empty()) {
        ShowResultLine(far::FMSG_WARNING, line);
    } else {
        const std::string cutOff = FormatMessage(1024, MessageId::CaptureCutOffLine, line.c_str());
        const std::vector<std::string> svnLines = FirstErrorLines(errorText, 3);
        std::vector<const char*> items = {MessageText(MessageId::ResultTitle), cutOff.c_str()};
        for (const std::string& svnLine : svnLines) items.push_back(svnLine.c_str());
        items.push_back(MessageText(MessageId::ShowOutputButton));
        items.push_back(MessageText(MessageId::SuccessLine));
        const int chosen = ShowMessage(far::FMSG_WARNING, items.data(), static_cast<int>(items.size()), 2);
        if (chosen == 0 && somethingWritten) ShowCapture(capture);
    }
    RunResult result = RunResult::CaptureFailed(line);
    result.reported = true;
    return {std::move(result), std::move(errorText)};
}

Attempt CaptureFailed(Capture& capture, const platform::Error& error, std::string errorText, Report report) {
    return CaptureFailed(capture, platform::SystemErrorText(error.code), std::move(errorText), report);
}

// After a break: one box, and the output so far for whoever wants it.
void ShowStopped(Capture& capture) {
    const std::string line = MessageText(MessageId::StoppedLine);
    const char* items[] = {MessageText(MessageId::ResultTitle), line.c_str(), MessageText(MessageId::ShowOutputButton),
                           MessageText(MessageId::SuccessLine)};
    if (ShowMessage(far::FMSG_WARNING, items, 4, 2) == 0) ShowCapture(capture);
}

// svn's own report that it could not write its standard output (the system's
// reason, at the end of its line), or nullopt.
std::optional<std::string> SvnWriteFailure(std::string_view errorText) {
    const std::size_t at = errorText.find("E000028: ");
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view line = errorText.substr(at);
    line = line.substr(0, line.find('\n'));
    const std::size_t reason = line.rfind(": ");
    return std::string(line.substr(reason + 2));
}

// A file of the capture as it was created, or else opened again (on
// Windows, or for a later attempt): without the truncation of a file that is
// new and empty anyway; an attempt after a refused one starts it afresh.
platform::Result<platform::File> CaptureFile(TemporaryFile& file) {
    if (file.File().IsOpen()) return std::move(file.File());
    auto capture = platform::File::OpenForWriting(file.Path());
    if (!capture) return capture;
    const auto size = capture->Size();
    if (size && size.value() == 0) return capture;
    return platform::File::OpenTruncated(file.Path());
}

// What one child's run came to, once every child of the run has ended: its
// capture closed, and what went wrong told where report says.
// readingStopped: the user broke the run while its output was still read.
Attempt Finish(const AttemptCommand& command, ChildRun& run, Report report, bool readingStopped) {
    Capture& capture = run.capture;
    capture.SetCommandLine(command.shownCommandLine);
    capture.SetSubcommand(command.subcommand);
    (void)run.outputReader.Close();
    const bool stopped = run.outcome.breakRequested || (run.follower && readingStopped);
    RunResult result = run.outcome.terminated ? RunResult::Terminated()
                       : stopped              ? RunResult::BrokenOff()
                                              : RunResult::ExitedWith(run.outcome.exitCode);
    const auto closedError = run.error.Close();
    std::string errorText = run.sink.ErrorText();
    if (run.sink.WriteError()) return CaptureFailed(capture, *run.sink.WriteError(), std::move(errorText), report);
    if (!closedError) return CaptureFailed(capture, closedError.error(), std::move(errorText), report);
    if (auto closed = run.output.Close(); !closed)
        return CaptureFailed(capture, closed.error(), std::move(errorText), report);
    if (result.Exited() && result.exitCode != 0) {
        if (auto reason = SvnWriteFailure(errorText))
            return CaptureFailed(capture, *reason, std::move(errorText), report);
    }
    if (stopped) {
        if (report == Report::Shown) ShowStopped(capture);
        // Nothing of a broken-off run is shown again.
        (void)platform::RemoveFile(capture.OutputPath());
    }
    return {std::move(result), std::move(errorText)};
}

// Starts the child of one command into its capture; nullptr when it could
// not start, with attempt saying why.
std::unique_ptr<ChildRun> StartChild(const AttemptCommand& command, Capture& capture, OutputFollower* follower,
                                     platform::File& output, platform::File& error, Attempt& attempt, Report report) {
    for (auto [file, from] : {std::pair{&output, &capture.Output()}, std::pair{&error, &capture.Error()}}) {
        auto opened = CaptureFile(*from);
        if (!opened) {
            attempt = CaptureFailed(capture, opened.error(), {}, report);
            return nullptr;
        }
        *file = std::move(opened).value();
    }
    const SvnSetup& setup = Setup();
    if (!setup.RefusedSvnValue.empty()) {
        attempt = NotStarted(FormatMessage(1024, MessageId::SvnRelativePath, setup.RefusedSvnValue.c_str()), report);
        return nullptr;
    }
    platform::ChildCommand child{command.program,       command.arguments, command.commandLine,
                                 command.workingFolder, &output,           command.input};
    auto started = platform::RunningChild::Start(child);
    if (!started) {
        // A working folder that is gone or refused is named rather than svn.
        const bool folderFailed = started.error().context.rfind("working folder", 0) == 0 ||
                                  (!command.workingFolder.empty() && !platform::IsDirectory(command.workingFolder));
        const std::string what = folderFailed              ? command.workingFolder
                                 : command.program.empty() ? std::string("svn")
                                                           : command.program;
        const std::string reason = what + ": " + platform::SystemErrorText(started.error().code);
        attempt = NotStarted(reason, report);
        return nullptr;
    }
    return std::make_unique<ChildRun>(std::move(started).value(), output, error, capture, follower);
}

}  // namespace

std::vector<Attempt> RunAttempts(std::span<const AttemptCommand> commands, std::span<Capture* const> captures,
                                 std::span<OutputFollower* const> followers) {
    std::vector<Attempt> attempts(commands.size(), Attempt{RunResult::NotStarted({}), {}});
    std::vector<platform::File> outputs(commands.size());
    std::vector<platform::File> errors(commands.size());
    std::vector<std::unique_ptr<ChildRun>> runs;
    // Once something has gone wrong and been told, the rest goes quietly.
    Report report = Report::Shown;
    for (std::size_t i = 0; i < commands.size() && report == Report::Shown; ++i) {
        OutputFollower* follower = i < followers.size() ? followers[i] : nullptr;
        auto run = StartChild(commands[i], *captures[i], follower, outputs[i], errors[i], attempts[i], report);
        if (!run) report = Report::Quiet;
        else runs.push_back(std::move(run));
    }
    if (runs.empty()) return attempts;
    bool readingStopped = false;
    {
        RunningSvn running(runs, commands.front().shownCommandLine);
        // A child that could not start leaves the others without a purpose.
        if (report == Report::Quiet) running.TerminateAll();
        else running.RunUnderDialog();
        readingStopped = running.ReadingStopped();
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        attempts[i] = Finish(commands[i], *runs[i], report, readingStopped);
        if (!attempts[i].result.Succeeded()) report = Report::Quiet;
    }
    return attempts;
}

Attempt RunAttempt(const AttemptCommand& command, Capture& capture, OutputFollower* follower) {
    Capture* target = &capture;
    return std::move(RunAttempts({&command, 1}, {&target, 1}, {&follower, 1}).front());
}

}  // namespace quibel
