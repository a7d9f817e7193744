// Child processes with their standard streams on pipes.
#pragma once

#include <chrono>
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
    // Where the system allows it (POSIX), the child writes its standard output
    // straight into this file, and none of it passes through Pump's sink.
    const File* standardOutput = nullptr;
};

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
    // After the child has ended, how long the pipes may stay silent before the
    // pump stops waiting for their end (a grandchild may hold them open).
    std::chrono::milliseconds finalDrainIdle{2000};
};

// Exit code of a child ended by the break: STATUS_CONTROL_C_EXIT.
inline constexpr std::uint32_t kBreakExitCode = 0xC000013A;
// Exit code reported for a child that had to be terminated: ERROR_CONTROL_C_EXIT.
inline constexpr std::uint32_t kTerminatedExitCode = 572;

struct ChildOutcome {
    std::uint32_t exitCode = 1;
    bool breakRequested = false;  // the cancel event was seen
    bool terminated = false;      // the child did not end after the break
};

// A started child: its process (in a process group of its own) and the
// parent's ends of its output pipes. Its standard input is empty and at its end.
class RunningChild {
public:
    RunningChild();
    ~RunningChild();
    RunningChild(RunningChild&& other) noexcept;
    RunningChild& operator=(RunningChild&& other) noexcept;

    // The child holds only its three standard streams. Children get a UTF-8
    // LC_CTYPE when the inherited locale is not UTF-8.
    static Result<RunningChild> Start(const ChildCommand& command);

    std::uint32_t ProcessId() const;

    // Delivers everything the child writes to sink until the child has ended
    // and its pipes are drained. When cancel is set: break to the child's
    // process group, then terminate the child after timings.breakGrace.
    // Never holds the child up: every wake-up drains all that waits.
    ChildOutcome Pump(OutputSink& sink, const Event& cancel, const PumpTimings& timings);

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace platform
