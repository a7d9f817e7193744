// Run: svn as a child under the running dialog, its output streamed into the
// capture file while a watcher thread waits for it.
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/files.hpp"
#include "platform/path.hpp"
#include "services/dialog_items.hpp"
#include "services/host_services.hpp"
#include "svn/show_result.hpp"
#include "svn/svn_command.hpp"
#include "svn/svn_setup.hpp"

namespace quibel {

namespace {

// The command whose running dialog is open. The dialog procedure is called
// with nothing but the dialog handle, and only one run is ever open (the
// dialog is modal).
std::atomic<SvnCommand*> currentRunningCommand{nullptr};

constexpr char kCommandLineMarker[] = "\n------ command line ------\n";

// Tests shorten the grace period; the product waits 15 s.
platform::PumpTimings TimingsFromEnvironment() {
    platform::PumpTimings timings;
    if (const char* grace = std::getenv("QUIBEL_BREAK_GRACE_MS"))
        timings.breakGrace = std::chrono::milliseconds(std::strtol(grace, nullptr, 10));
    return timings;
}

// The user who opens the output sees why nothing ran.
RunResult NotStarted(platform::File& capture, const std::string& capturePath, const std::string& program,
                     const std::string& reason) {
    (void)capture.WriteAll(program + ": " + reason + "\n");
    (void)capture.Close();
    ShowResult(1, capturePath, false);
    return RunResult::NotStarted(reason);
}

}  // namespace

// Standard output goes straight to the capture file; standard error, which
// must come first in the file, is kept until the end.
class SvnCommand::CaptureSink : public platform::OutputSink {
public:
    explicit CaptureSink(platform::File file) : file_(std::move(file)) {}

    void StandardOutput(std::string_view bytes) override {
        if (writeError_) return;
        if (auto written = file_.WriteAll(bytes); !written) writeError_ = written.error();
    }
    void StandardError(std::string_view bytes) override { standardError_.append(bytes); }

    platform::File& File() { return file_; }
    const std::string& StandardErrorText() const { return standardError_; }
    const std::optional<platform::Error>& WriteError() const { return writeError_; }

private:
    platform::File file_;
    std::string standardError_;
    std::optional<platform::Error> writeError_;
};

RunResult SvnCommand::Run(const std::string& capturePath) {
    closeClaim_ = static_cast<int>(CloseClaim::None);
    watcherStarted_ = false;
    dialog_ = nullptr;
    auto capture = platform::File::OpenTruncated(capturePath);
    if (!capture)
        return RunResult::CaptureFailed(capture.error().Describe());  // nothing runs whose output would be lost

    const SvnSetup& setup = Setup();
    if (!setup.RefusedSvnValue.empty())
        return NotStarted(capture.value(), capturePath, "svn",
                          FormatMessage(1024, MessageId::SvnRelativePath, setup.RefusedSvnValue.c_str()));
    // svn writes its standard output straight into the capture file.
    auto child =
        platform::RunningChild::Start({setup.SvnExecutablePath, arguments_, commandLine_, &capture.value(), {}});
    if (!child) {
        const std::string program = setup.SvnExecutablePath.empty() ? "svn" : setup.SvnExecutablePath;
        return NotStarted(capture.value(), capturePath, program, platform::SystemErrorText(child.error().code));
    }
    child_ = std::move(child).value();
    CaptureSink sink(std::move(capture).value());
    sink_ = &sink;
    timings_ = TimingsFromEnvironment();
    if (auto event = platform::Event::Create()) cancel_ = std::move(event).value();

    far::FarDialogItem items[] = {
        MakeDialogItem(far::DI_DOUBLEBOX, 3, 1, 38, 5, 0, 0, 0, "SVN Running..."),
        MakeDialogItem(far::DI_BUTTON, 0, 4, 0, 0, 0, far::DIF_CENTERGROUP, 1, "Break"),
    };
    int dialogResult =
        ShowDialogEx(42, 7, items, 2, &SvnCommand::RunningDialogProc, reinterpret_cast<far::intptr>(this));
    if (watcherStarted_) {
        if (watcher_.joinable()) watcher_.join();
    } else {
        // The host showed no dialog: collect the output here, without Break.
        Watch();
        dialogResult = 2;
    }
    sink_ = nullptr;

    if (auto finished = FinishCapture(sink, capturePath); !finished)
        return RunResult::CaptureFailed(finished.error().Describe());
    const bool brokenOff = dialogResult == 1 || dialogResult == -1;
    RunResult result = outcome_.terminated ? RunResult::Terminated()
                       : brokenOff         ? RunResult::BrokenOff()
                                           : RunResult::ExitedWith(outcome_.exitCode);
    if (brokenOff) {
        ShowResult(HostCode(result), capturePath, false);
        (void)platform::RemoveFile(capturePath);
    }
    return result;
}

// Puts the command line and standard error in front of the output already in
// the file, through a new file renamed over it.
platform::Result<void> SvnCommand::FinishCapture(CaptureSink& sink, const std::string& capturePath) {
    if (sink.WriteError()) return *sink.WriteError();
    if (auto closed = sink.File().Close(); !closed) return closed;
    if (sink.StandardErrorText().empty()) return {};

    auto combinedPath = platform::CreateUniqueFile(std::string(platform::FolderPart(capturePath)),
                                                   std::string(platform::FileNamePart(capturePath)) + ".");
    if (!combinedPath) return combinedPath.error();
    auto combine = [&]() -> platform::Result<void> {
        auto combined = platform::File::OpenTruncated(combinedPath.value());
        if (!combined) return combined.error();
        auto output = platform::File::OpenForReading(capturePath);
        if (!output) return output.error();
        std::string header = commandLine_;
        header += kCommandLineMarker;
        header += sink.StandardErrorText();
        if (auto put = combined->WriteAll(header); !put) return put;
        if (auto put = combined->AppendContentsOf(output.value()); !put) return put;
        if (auto closed = combined->Close(); !closed) return closed;
        // Windows refuses to rename over a file that is still open.
        (void)output->Close();
        return platform::ReplaceFile(combinedPath.value(), capturePath);
    }();
    if (!combine) (void)platform::RemoveFile(combinedPath.value());
    return combine;
}

far::intptr SvnCommand::RunningDialogProc(far::HANDLE dialog, int message, int param1, far::intptr param2) {
    if (message == far::DN_INITDIALOG) {
        auto* command = reinterpret_cast<SvnCommand*>(param2);
        currentRunningCommand = command;
        command->StartWatcher(dialog);
        return 1;
    }
    if (message == far::DN_CLOSE && param1 != 2) {
        SvnCommand* command = currentRunningCommand;
        const auto none = static_cast<int>(CloseClaim::None);
        int expected = none;
        if (command && command->watcher_.joinable() &&
            !command->closeClaim_.compare_exchange_strong(expected, static_cast<int>(CloseClaim::User))) {
            // The child has just ended and the watcher is closing the dialog
            // itself: its close follows, and the run ends as a normal one.
            if (expected == static_cast<int>(CloseClaim::Watcher)) return 0;
        }
        if (command) command->StopWatcherForUser();
    }
    return DefaultDialogProc(dialog, message, param1, param2);
}

void SvnCommand::StartWatcher(far::HANDLE dialog) {
    dialog_ = dialog;
    watcherStarted_ = true;
    watcher_ = std::thread([this] { Watch(); });
}

void SvnCommand::StopWatcherForUser() {
    if (!watcher_.joinable()) return;
    cancel_.Set();
    watcher_.join();
}

void SvnCommand::Watch() {
    outcome_ = child_.Pump(*sink_, {&cancel_, nullptr}, timings_);
    int expected = static_cast<int>(CloseClaim::None);
    if (dialog_ && !outcome_.breakRequested &&
        closeClaim_.compare_exchange_strong(expected, static_cast<int>(CloseClaim::Watcher)))
        SendDialogMessage(dialog_, far::DM_CLOSE, 2, 0);
}

}  // namespace quibel
