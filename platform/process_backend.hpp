// What the shared stop policy (process_common.cpp) asks of each backend.
// Internal to platform/.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/process.hpp"

namespace platform::process_backend {

using State = RunningChild::State;

// What every start checks before the backend starts anything: a working
// folder that is relative would name another folder for every current
// folder of the parent.
Result<void> CheckStartable(const ChildCommand& command);

// Waits until output waits to be read, the child ends (while it runs), one of
// the requests is set, or timeout passes (negative: no bound). False when the
// system's wait failed.
bool Wait(State& child, const StopRequests& requests, std::chrono::milliseconds timeout);
// Delivers what waits in the output pipes, up to a bound, so that a writer
// that never pauses cannot hold the caller; closes a pipe at its end.
void ReadAvailable(State& child, OutputSink& sink);
bool OutputOpen(const State& child);
// Whether the child has ended (it is collected then); never blocks.
bool Ended(State& child);
// The break to the child's process group; false when it cannot be delivered.
bool SendBreak(State& child);
// Ends the child by force and waits for its end. False when it had ended
// by itself already and keeps its own exit code.
bool Terminate(State& child);
void CloseOutput(State& child);
std::uint32_t ExitCode(const State& child);

}  // namespace platform::process_backend
