/*
 * Turns the way a run ended into one number, using svn's own code only for a normal exit.
 */
#include "svn/run_result.hpp"

namespace quibel {

std::uint32_t HostCode(const RunResult& result) {
    switch (result.end) {
        case RunEnd::Exited: return result.exitCode;
        case RunEnd::StartFailed:
        case RunEnd::Terminated: return 572;        // ERROR_CONTROL_C_EXIT
        case RunEnd::BrokenOff: return 0xC000013A;  // STATUS_CONTROL_C_EXIT
        // Wraps to 4294966295 as an unsigned value.
        case RunEnd::CaptureFailed: return static_cast<std::uint32_t>(-1001);
    }
    return result.exitCode;
}

}  // namespace quibel
