// Child processes with their standard streams on pipes.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event.hpp"
#include "platform/files.hpp"
#include "platform/result.hpp"

namespace platform {

struct ChildCommand {
    std::string program;                 // full name of the program file
    std::vector<std::string> arguments;  // POSIX: argv[1..], each passed as it is
    std::string commandLine;             // Windows: the text CreateProcess is given
    // The folder the child starts in: a full path, of any length. Empty: the
    // parent's own (only for a child that names nothing relative).
    std::string workingFolder;
    // The child writes its standard output straight into this file, and none
    // of it passes through Pump's sink.
    const File* standardOutput = nullptr;
    // What the child reads on its standard input before its end (a password:
    // it must fit the pipe, kMaxStandardInput). Otherwise the input is empty.
    std::string_view standardInput;
};

inline constexpr std::size_t kMaxStandardInput = 4096;

// Receives the child's output as it arrives, on the thread that pumps.
class OutputSink {
public:
    virtual ~OutputSink() = default;
    virtual void StandardOutput(std::string_view bytes) = 0;
    virtual void StandardError(std::string_view bytes) = 0;
};

struct PumpTimings {
    // How long a child gets to end after the break before it is terminated.
    std::chrono::milliseconds breakGrace{15000};
    // After the child has ended, how long its pipes are still read: a
    // grandchild may hold them open and write on.
    std::chrono::milliseconds finalDrain{2000};
};

// What ends a running child early: the break, which the child may answer by
// ending itself, and the demand to terminate it at once. Either may be null.
struct StopRequests {
    const Event* breakRequest = nullptr;
    const Event* terminateRequest = nullptr;
};

struct ChildOutcome {
    // The child's exit code; on POSIX 128 + N when signal N ended it.
    std::uint32_t exitCode = 1;
    bool breakRequested = false;  // a stop request was seen
    bool terminated = false;      // the child was ended by force
};

// A started child: its process (in a process group of its own) and the
// parent's ends of its output pipes. Its standard input holds what the command
// gave it, and is at its end.
class RunningChild {
public:
    RunningChild();
    ~RunningChild();
    RunningChild(RunningChild&& other) noexcept;
    RunningChild& operator=(RunningChild&& other) noexcept;

    // The child holds only its three standard streams and starts in the
    // command's working folder; a relative one is refused. Children get a
    // UTF-8 LC_CTYPE when the inherited locale is not UTF-8.
    static Result<RunningChild> Start(const ChildCommand& command);

    std::uint32_t ProcessId() const;

    // Delivers everything the child writes to sink until the child has ended
    // and its pipes are drained, for at most timings.finalDrain after its end.
    // On the break request: break to the child's process group, then
    // terminate the child after timings.breakGrace; on the terminate request
    // at once. After a stop, what the pipes hold when the child has ended is
    // kept and the pump returns. Never holds the child up.
    ChildOutcome Pump(OutputSink& sink, const StopRequests& stop, const PumpTimings& timings);

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace platform
