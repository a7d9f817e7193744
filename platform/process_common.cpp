// The stop policy and the bounded final drain, over the backend's calls.
#include <algorithm>
#include <optional>

#include <cerrno>

#include "platform/path.hpp"
#include "platform/process.hpp"
#include "platform/process_backend.hpp"

namespace platform {

namespace {

// The system's code for a path it cannot use: EINVAL, ERROR_BAD_PATHNAME.
#if defined(_WIN32)
constexpr int kBadPath = 161;
#else
constexpr int kBadPath = EINVAL;
#endif

}  // namespace

Result<void> process_backend::CheckStartable(const ChildCommand& command) {
    if (!command.workingFolder.empty() && !IsAbsolutePath(command.workingFolder))
        return Error{kBadPath, "working folder " + command.workingFolder};
    return {};
}

namespace {

using Clock = std::chrono::steady_clock;

bool IsSet(const Event* event) { return event && event->IsSet(); }

// Rounds down to whole milliseconds and stops at zero, because Wait takes a negative timeout as no
// bound: a deadline passed 3 ms ago gives 0, not -3.
std::chrono::milliseconds Until(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return std::max(left, std::chrono::milliseconds(0));
}

}  // namespace

ChildOutcome RunningChild::Pump(OutputSink& sink, const StopRequests& stop, const PumpTimings& timings) {
    namespace backend = process_backend;
    State& child = *state_;
    ChildOutcome outcome;
    std::optional<Clock::time_point> breakDeadline;
    std::optional<Clock::time_point> drainDeadline;
    auto terminate = [&] {
        if (backend::Terminate(child)) outcome.terminated = true;
    };

    while (true) {
        backend::ReadAvailable(child, sink);
        const bool ended = backend::Ended(child);
        if (ended && !backend::OutputOpen(child)) break;
        // Once seen, a stop stays in force for the rest of the pump, even if its event is cleared
        // later. A terminate request counts too, so it also cuts the drain short.
        if (IsSet(stop.breakRequest) || IsSet(stop.terminateRequest)) outcome.breakRequested = true;

        std::chrono::milliseconds timeout(-1);
        StopRequests watched;
        if (ended) {
            // The drain is bounded from the child's end, whatever a
            // grandchild still writes; after a stop nobody waits for it.
            if (!drainDeadline) drainDeadline = Clock::now() + timings.finalDrain;
            if (outcome.breakRequested || Clock::now() >= *drainDeadline) break;
            timeout = Until(*drainDeadline);
        } else if (IsSet(stop.terminateRequest)) {
            terminate();
            // Terminate has waited for the child's end, so the next pass reads what the pipes
            // still hold and takes the ended branch.
            continue;
        } else if (outcome.breakRequested && !breakDeadline) {
            // The deadline also marks the break as sent, so later passes wait instead of sending
            // it again. With the default grace, a break at 1 s leads to force at 16 s.
            breakDeadline = Clock::now() + timings.breakGrace;
            if (!backend::SendBreak(child)) terminate();
            continue;
        } else if (breakDeadline) {
            if (Clock::now() >= *breakDeadline) {
                terminate();
                continue;
            }
            timeout = Until(*breakDeadline);
            // The break event may still be set; watching it again would make each wait return at
            // once and the loop spin until the deadline.
            watched.terminateRequest = stop.terminateRequest;
        } else {
            watched = stop;
        }
        if (!backend::Wait(child, watched, timeout)) {
            // Without a working wait the loop would spin, so the pump gives up, ending a child
            // that still runs before its exit code is taken.
            if (!ended) terminate();
            break;
        }
    }
    backend::CloseOutput(child);
    outcome.exitCode = backend::ExitCode(child);
    return outcome;
}

}  // namespace platform
