// What a run of svn came to.
#pragma once

#include <cstdint>
#include <string>

namespace quibel {

enum class RunEnd {
    Exited,         // svn ran to its end; its exit code and capture are there
    StartFailed,    // svn never ran (reason says why)
    BrokenOff,      // the user broke the run and svn ended
    Terminated,     // the user broke the run and svn had to be terminated
    CaptureFailed,  // svn's output could not be written (reason says why)
};

struct RunResult {
    RunEnd end = RunEnd::Exited;
    std::uint32_t exitCode = 0;  // svn's own code when it exited
    std::string reason;
    // Run has told the user why the capture failed (its own box).
    bool reported = false;
    // The plugin's own line on why it failed, where svn's words are not the
    // whole story (a cancelled log-in). Not part of what the run came to.
    std::string failureLine;

    static RunResult ExitedWith(std::uint32_t code) { return {RunEnd::Exited, code, {}, false, {}}; }
    static RunResult NotStarted(std::string why) { return {RunEnd::StartFailed, 0, std::move(why), false, {}}; }
    static RunResult BrokenOff() { return {RunEnd::BrokenOff, 0, {}, false, {}}; }
    static RunResult Terminated() { return {RunEnd::Terminated, 0, {}, false, {}}; }
    static RunResult CaptureFailed(std::string why) { return {RunEnd::CaptureFailed, 0, std::move(why), false, {}}; }

    bool Exited() const { return end == RunEnd::Exited; }
    bool Succeeded() const { return Exited() && exitCode == 0; }
    // Run has already shown the user what happened (a failed start, a break,
    // a capture it could not write) and left no capture of svn's output to read.
    bool ShownByRun() const {
        return end == RunEnd::StartFailed || end == RunEnd::BrokenOff || end == RunEnd::Terminated ||
               (end == RunEnd::CaptureFailed && reported);
    }

    bool operator==(const RunResult& other) const {
        return end == other.end && exitCode == other.exitCode && reason == other.reason && reported == other.reported;
    }
};

// The number the host is shown for a result: svn's exit code, or the codes
// that stand for a failed start or a termination (572), a break (0xC000013A)
// and a capture that could not be written (-1001).
std::uint32_t HostCode(const RunResult& result);

}  // namespace quibel
