// Readable run results in test failures.
#pragma once

#include <ostream>

#include "svn/run_result.hpp"

namespace quibel {

inline void PrintTo(const RunResult& result, std::ostream* out) {
    // The numeric value of result.end is the index here, so the names must stand in the order of
    // the enumerators' values.
    static const char* const kNames[] = {"Exited", "StartFailed", "BrokenOff", "Terminated", "CaptureFailed"};
    *out << kNames[static_cast<int>(result.end)] << "(" << result.exitCode;
    if (!result.reason.empty()) *out << ", \"" << result.reason << "\"";
    *out << ")";
}

}  // namespace quibel
