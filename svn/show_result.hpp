#pragma once

#include <cstdint>
#include <string>

#include "api/host_api.hpp"
#include "svn/run_result.hpp"

namespace quibel {

// Reports the exit code in a message box (skipped for 0 when direct), with
// the note as a line of its own when there is one, and opens the capture
// file, locked, in the host's editor when asked to.
void ShowResult(std::uint32_t exitCode, const std::string& capturePath, bool direct, const char* note = nullptr);
// The same for what Run returned; nothing when Run has shown it itself.
void ShowResult(const RunResult& result, const std::string& capturePath, bool direct, const char* note = nullptr);
// Opens the capture file, locked, in the host's editor.
void ShowCapture(const std::string& capturePath);
// A box titled as the result box with one line and OK.
void ShowResultLine(far::DWORD flags, const std::string& line);

}  // namespace quibel
