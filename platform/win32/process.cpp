#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "platform/folder_scan.hpp"
#include "platform/path.hpp"
#include "platform/process.hpp"
#include "platform/process_backend.hpp"
#include "platform/win32/windows_api.hpp"

namespace platform {

using win32::LastError;
using win32::UniqueHandle;

namespace {

constexpr DWORD kReadBufferSize = 1 << 16;
// What one Drain takes from a pipe at most before the stop policy looks at
// its clocks again.
constexpr DWORD kReadBound = 64 * kReadBufferSize;
// The exit code a terminated child is given: ERROR_CONTROL_C_EXIT.
constexpr UINT kTerminatedCode = 572;
constexpr DWORD kPipeBufferSize = 1 << 20;

// The parent's end of one output pipe, read with overlapped I/O so that one
// wait covers both pipes, the child's end and the cancel event.
class OutputPipe {
public:
    OutputPipe() = default;
    OutputPipe(UniqueHandle pipe, UniqueHandle event)
        : pipe_(std::move(pipe)), event_(std::move(event)), buffer_(kReadBufferSize) {}
    ~OutputPipe() { Close(); }
    OutputPipe(const OutputPipe&) = delete;
    OutputPipe& operator=(const OutputPipe&) = delete;

    bool IsOpen() const { return pipe_.IsValid(); }
    HANDLE Event() const { return event_.Get(); }

    // Takes every read that has completed and starts the next, until a read
    // stays pending, the pipe ends or kReadBound has arrived.
    template <class Deliver>
    void Drain(Deliver deliver) {
        DWORD taken = 0;
        while (IsOpen() && taken < kReadBound) {
            if (pending_) {
                DWORD got = 0;
                if (!::GetOverlappedResult(pipe_.Get(), &overlapped_, &got, FALSE)) {
                    if (::GetLastError() == ERROR_IO_INCOMPLETE) return;
                    pending_ = false;
                    Close();  // ERROR_BROKEN_PIPE: every writer has closed its end
                    break;
                }
                pending_ = false;
                if (got > 0) {
                    deliver(std::string_view(buffer_.data(), got));
                    taken += got;
                }
                continue;
            }
            overlapped_ = OVERLAPPED{};
            overlapped_.hEvent = event_.Get();
            // Whether it completes at once or later, the result is collected
            // through GetOverlappedResult above.
            if (::ReadFile(pipe_.Get(), buffer_.data(), kReadBufferSize, nullptr, &overlapped_) ||
                ::GetLastError() == ERROR_IO_PENDING) {
                pending_ = true;
                continue;
            }
            Close();
        }
    }

    // Ends the pipe, cancelling a read still pending (a grandchild may hold the
    // other end open): the buffer must not be released under a running read.
    void Close() {
        if (pending_ && pipe_.IsValid()) {
            ::CancelIoEx(pipe_.Get(), &overlapped_);
            DWORD got = 0;
            ::GetOverlappedResult(pipe_.Get(), &overlapped_, &got, TRUE);
        }
        pending_ = false;
        pipe_.Reset();
    }

private:
    UniqueHandle pipe_;
    UniqueHandle event_;
    std::vector<char> buffer_;
    OVERLAPPED overlapped_{};
    bool pending_ = false;
};

struct ChildPipe {
    UniqueHandle parentEnd;
    UniqueHandle childEnd;  // inheritable
};

// Names are unique per process and start; the first-instance flag makes the
// creation fail rather than join a pipe somebody else made under the name.
std::string NewPipeName() {
    static std::atomic<unsigned> counter{0};
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    return "\\\\.\\pipe\\quibel-" + std::to_string(::GetCurrentProcessId()) + "-" +
           std::to_string(counter.fetch_add(1)) + "-" + std::to_string(static_cast<unsigned long long>(now.QuadPart));
}

// An output pipe: the parent reads its end with overlapped I/O, the child
// writes its end as an ordinary synchronous handle.
Result<ChildPipe> OpenOutputPipe() {
    const std::string name = NewPipeName();
    UniqueHandle server(::CreateNamedPipeA(name.c_str(),
                                           PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                           PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                           1, kPipeBufferSize, kPipeBufferSize, 0, nullptr));
    if (!server.IsValid()) return Error{LastError(), "CreateNamedPipe"};
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    UniqueHandle client(
        ::CreateFileA(name.c_str(), GENERIC_WRITE, 0, &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!client.IsValid()) return Error{LastError(), "open pipe"};
    return ChildPipe{std::move(server), std::move(client)};
}

// A file the child writes itself: it gets an inheritable copy of the handle,
// and the parent has no end to read.
Result<ChildPipe> InheritableCopy(HANDLE file) {
    HANDLE copy = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), file, ::GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return Error{LastError(), "DuplicateHandle"};
    return ChildPipe{UniqueHandle(), UniqueHandle(copy)};
}

Result<ChildPipe> OpenInputPipe() {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    // Room for all the input there may be, so that writing it never waits.
    if (!::CreatePipe(&read, &write, nullptr, 2 * kMaxStandardInput)) return Error{LastError(), "CreatePipe"};
    ChildPipe pipe{UniqueHandle(write), UniqueHandle(read)};
    if (!::SetHandleInformation(pipe.childEnd.Get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
        return Error{LastError(), "SetHandleInformation"};
    return pipe;
}

// The attribute list that restricts inheritance to the child's three pipe
// ends: no other inheritable handle of the host reaches the child.
class InheritedHandles {
public:
    explicit InheritedHandles(std::array<HANDLE, 3> handles) : handles_(handles) {}
    ~InheritedHandles() {
        if (initialized_) ::DeleteProcThreadAttributeList(List());
    }
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;

    Result<void> Prepare() {
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        if (!::InitializeProcThreadAttributeList(List(), 1, 0, &size))
            return Error{LastError(), "InitializeProcThreadAttributeList"};
        initialized_ = true;
        if (!::UpdateProcThreadAttribute(List(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                         handles_.size() * sizeof(HANDLE), nullptr, nullptr))
            return Error{LastError(), "UpdateProcThreadAttribute"};
        return {};
    }

    LPPROC_THREAD_ATTRIBUTE_LIST List() { return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data()); }

private:
    std::array<HANDLE, 3> handles_;
    std::vector<char> storage_;
    bool initialized_ = false;
};

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && PathTextEqual(text.substr(text.size() - suffix.size()), suffix);
}

bool IsBatchFile(const std::string& program) {
    return EndsWithNoCase(program, ".bat") || EndsWithNoCase(program, ".cmd");
}

// cmd.exe reads a batch file's command line by rules of its own: an argument
// holding one of these characters could start any other command, whatever
// quoting the C runtime's rules would give it.
bool SafeForBatchFile(const ChildCommand& command) {
    constexpr const char* kSpecial = "%!^&|<>\r\n";
    if (command.program.find_first_of("%\"") != std::string::npos) return false;
    if (command.commandLine.find_first_of(kSpecial) != std::string::npos) return false;
    // The interpreter's quotes do not follow the C runtime's escapes.
    for (const std::string& argument : command.arguments)
        if (argument.find_first_of(std::string(kSpecial) + "\"") != std::string::npos) return false;
    return true;
}

// What the system would run for a batch file anyway, made explicit: the
// command interpreter from the system folder (no AutoRun commands), told to
// run exactly the file found, with the arguments of the command line.
struct StartedProgram {
    std::string application;
    std::string commandLine;
};

Result<StartedProgram> ThroughCommandInterpreter(const ChildCommand& command) {
    char folder[MAX_PATH];
    const UINT length = ::GetSystemDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return Error{LastError(), "GetSystemDirectory"};
    const std::size_t nameEnd = command.commandLine.find_first_of(" \t");
    const std::string arguments = nameEnd == std::string::npos ? std::string() : command.commandLine.substr(nameEnd);
    // With /s the interpreter removes exactly the outer pair of quotes.
    return StartedProgram{std::string(folder, length) + "\\cmd.exe",
                          "cmd.exe /d /s /c \"\"" + command.program + "\"" + arguments + "\""};
}

Result<StartedProgram> ProgramToStart(const ChildCommand& command) {
    if (command.program.empty()) return Error{ERROR_FILE_NOT_FOUND, "svn"};
    if (!IsBatchFile(command.program)) return StartedProgram{command.program, command.commandLine};
    if (!SafeForBatchFile(command)) return Error{ERROR_BAD_ARGUMENTS, command.program};
    return ThroughCommandInterpreter(command);
}

}  // namespace

struct RunningChild::State {
    UniqueHandle process;
    DWORD processId = 0;
    bool exited = false;
    OutputPipe standardOutput;
    OutputPipe standardError;

    State(UniqueHandle child, DWORD id, UniqueHandle outPipe, UniqueHandle outEvent, UniqueHandle errPipe,
          UniqueHandle errEvent)
        : process(std::move(child)),
          processId(id),
          standardOutput(std::move(outPipe), std::move(outEvent)),
          standardError(std::move(errPipe), std::move(errEvent)) {}

    ~State() {
        // A child that nobody pumped must not outlive its owner.
        if (process.IsValid() && !exited) {
            ::TerminateProcess(process.Get(), kTerminatedCode);
            ::WaitForSingleObject(process.Get(), INFINITE);
        }
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
};

RunningChild::RunningChild() = default;
RunningChild::~RunningChild() = default;
RunningChild::RunningChild(RunningChild&&) noexcept = default;
RunningChild& RunningChild::operator=(RunningChild&&) noexcept = default;

std::uint32_t RunningChild::ProcessId() const { return state_ ? state_->processId : 0; }

Result<RunningChild> RunningChild::Start(const ChildCommand& command) {
    if (auto startable = process_backend::CheckStartable(command); !startable) return startable.error();
    auto started = ProgramToStart(command);
    if (!started) return started.error();
    const std::string& program = started->application;

    if (command.standardInput.size() > kMaxStandardInput) return Error{ERROR_BAD_LENGTH, "standard input"};
    auto input = OpenInputPipe();
    if (!input) return input.error();
    if (!command.standardInput.empty()) {
        DWORD written = 0;
        if (!::WriteFile(input->parentEnd.Get(), command.standardInput.data(),
                         static_cast<DWORD>(command.standardInput.size()), &written, nullptr) ||
            written != command.standardInput.size())
            return Error{LastError(), "standard input"};
    }
    // Output that goes straight into a file costs no copy through this process.
    auto output = command.standardOutput && command.standardOutput->IsOpen()
                      ? InheritableCopy(win32::HandleFrom(command.standardOutput->NativeHandle()))
                      : OpenOutputPipe();
    if (!output) return output.error();
    auto error = OpenOutputPipe();
    if (!error) return error.error();
    UniqueHandle outputEvent(output->parentEnd.IsValid() ? ::CreateEventA(nullptr, TRUE, FALSE, nullptr) : nullptr);
    UniqueHandle errorEvent(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if ((output->parentEnd.IsValid() && !outputEvent.IsValid()) || !errorEvent.IsValid())
        return Error{LastError(), "CreateEvent"};

    InheritedHandles inherited({input->childEnd.Get(), output->childEnd.Get(), error->childEnd.Get()});
    if (auto prepared = inherited.Prepare(); !prepared) return prepared.error();

    STARTUPINFOEXA startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input->childEnd.Get();
    startup.StartupInfo.hStdOutput = output->childEnd.Get();
    startup.StartupInfo.hStdError = error->childEnd.Get();
    startup.lpAttributeList = inherited.List();

    // CreateProcess may write into the command line.
    std::vector<char> commandLine(started->commandLine.begin(), started->commandLine.end());
    commandLine.push_back('\0');
    // The child alone starts in the folder; one beyond the system's length
    // for a current folder by its short form.
    const std::string folder =
        command.workingFolder.size() < MAX_PATH ? command.workingFolder : ShortestFormOf(command.workingFolder);
    PROCESS_INFORMATION process{};
    // A process group of its own, so that the break reaches the child and not
    // the host; the console stays shared.
    if (!::CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                          CREATE_NEW_PROCESS_GROUP | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                          folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &process))
        return Error{LastError(), command.program};
    ::CloseHandle(process.hThread);

    RunningChild child;
    child.state_ =
        std::make_unique<State>(UniqueHandle(process.hProcess), process.dwProcessId, std::move(output->parentEnd),
                                std::move(outputEvent), std::move(error->parentEnd), std::move(errorEvent));
    // The child ends and the input's write end close here: the child holds the
    // only writers of its output, and reads its input up to its end.
    return child;
}

namespace process_backend {

bool Wait(State& child, const StopRequests& requests, std::chrono::milliseconds timeout) {
    std::array<HANDLE, 5> waits{};
    DWORD count = 0;
    if (child.standardOutput.IsOpen()) waits[count++] = child.standardOutput.Event();
    if (child.standardError.IsOpen()) waits[count++] = child.standardError.Event();
    if (!child.exited) waits[count++] = child.process.Get();
    for (const Event* request : {requests.breakRequest, requests.terminateRequest})
        if (request && request->IsValid()) waits[count++] = win32::HandleFrom(request->NativeHandle());
    const DWORD milliseconds =
        timeout.count() < 0 ? INFINITE : static_cast<DWORD>(std::min<long long>(timeout.count(), 1 << 30));
    if (count == 0) {
        ::Sleep(milliseconds == INFINITE ? 0 : milliseconds);
        return true;
    }
    return ::WaitForMultipleObjects(count, waits.data(), FALSE, milliseconds) != WAIT_FAILED;
}

void ReadAvailable(State& child, OutputSink& sink) {
    child.standardOutput.Drain([&](std::string_view b) { sink.StandardOutput(b); });
    child.standardError.Drain([&](std::string_view b) { sink.StandardError(b); });
}

bool OutputOpen(const State& child) { return child.standardOutput.IsOpen() || child.standardError.IsOpen(); }

bool Ended(State& child) {
    if (!child.exited && ::WaitForSingleObject(child.process.Get(), 0) == WAIT_OBJECT_0) child.exited = true;
    return child.exited;
}

// Without a console shared with the child the event cannot be delivered.
bool SendBreak(State& child) { return ::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, child.processId) != 0; }

bool Terminate(State& child) {
    if (Ended(child)) return false;
    // A child that ended by itself just before keeps its own exit code.
    const bool terminated = ::TerminateProcess(child.process.Get(), kTerminatedCode) != 0;
    ::WaitForSingleObject(child.process.Get(), INFINITE);
    child.exited = true;
    return terminated;
}

void CloseOutput(State& child) {
    child.standardOutput.Close();
    child.standardError.Close();
}

std::uint32_t ExitCode(const State& child) {
    DWORD code = 1;
    if (!::GetExitCodeProcess(child.process.Get(), &code)) code = 1;
    return code;
}

}  // namespace process_backend

}  // namespace platform
