#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "api/host_api.hpp"
#include "svn/run_result.hpp"

namespace quibel {

// The title of the window that shows what svn wrote for the subcommand.
std::string OutputTitle(std::string_view subcommand);

// svn's last error line ("E155015: ... remains in conflict"), without the
// program's name: the most particular of its reasons. Empty when it gave none.
std::string LastErrorLine(std::string_view errorText);

struct ResultBox {
    std::string_view subcommand;   // titles the output's window
    const char* note = nullptr;    // a line of its own
    std::string_view failureLine;  // svn's reason, above the buttons
};

// Reports the exit code in a message box (skipped for 0 when direct), with
// svn's reason and the note as lines of their own when there are any, and
// opens the capture file, locked, in the host's editor when asked to.
void ShowResult(std::uint32_t exitCode, const std::string& capturePath, bool direct, const ResultBox& box);
// The same for what Run returned; nothing when Run has shown it itself.
void ShowResult(const RunResult& result, const std::string& capturePath, bool direct, const char* note = nullptr);
// Opens the capture file, locked, in the host's editor, titled for the subcommand.
void ShowCapture(const std::string& capturePath, std::string_view subcommand);
// A box titled as the result box with one line and OK.
void ShowResultLine(far::DWORD flags, const std::string& line);

}  // namespace quibel
