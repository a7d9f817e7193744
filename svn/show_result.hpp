// Telling the user what a run of svn came to, and showing its capture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/host_api.hpp"
#include "svn/capture.hpp"
#include "svn/run_result.hpp"

namespace quibel {

// Reports the exit code in a message box, with the note and the first lines
// of svn's standard error as lines of their own, and opens the capture's
// view, locked, in the host's editor (or its viewer) when asked to. The box
// is skipped for 0 when direct and svn wrote nothing to standard error: a
// warning at the end of the view is never missed.
enum class CaptureWindow { Editor, Viewer };
void ShowResult(std::uint32_t exitCode, Capture& capture, bool direct, const char* note = nullptr,
                CaptureWindow window = CaptureWindow::Editor);
// The same for what Run returned, with the run's own failure line (a
// cancelled log-in) when no note is given; nothing when Run has shown it itself.
void ShowResult(const RunResult& result, Capture& capture, bool direct, const char* note = nullptr);
// Opens the capture's view, locked, in the host's editor (or in its viewer),
// titled for the subcommand that wrote it unless a title is given.
void ShowCapture(Capture& capture, CaptureWindow window = CaptureWindow::Editor, const char* title = nullptr);
// The title of the window that shows what svn wrote for the subcommand.
std::string OutputTitle(std::string_view subcommand);
// svn's last error line ("E155015: ... remains in conflict"), without the
// program's name: the most particular of its reasons; "" when it gave none.
std::string LastErrorLine(std::string_view errorText);
class SvnCommand;
// Runs command into a capture of its own: the capture when svn succeeded;
// nullopt otherwise, its failure told (the result box, or Run's own word when
// the run broke off or never started).
std::optional<Capture> RunOrShowFailure(const SvnCommand& command);
// Runs command and shows how it went whatever the end: svn's output in the
// editor, its first words in the box. True when svn succeeded.
bool RunAndShow(const SvnCommand& command);
// Runs command and shows what it wrote on standard output in the viewer
// under title; svn's failure in the result box instead.
void ViewCommandOutput(const SvnCommand& command, const std::string& title);
// A box titled as the result box with one line and OK.
void ShowResultLine(far::DWORD flags, const std::string& line);
// The first count lines of svn's standard error that hold anything, each
// shortened to fit a box.
std::vector<std::string> FirstErrorLines(std::string_view text, std::size_t count);

}  // namespace quibel
