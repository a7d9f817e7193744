// Running one svn command for an operation: into a capture that is read or
// shown, with the offer to clean up a working copy that a failed command
// found locked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api/host_api.hpp"
#include "services/host_services.hpp"
#include "svn/capture.hpp"
#include "svn/run_output.hpp"
#include "svn/svn_command.hpp"

namespace quibel {

struct ShowOptions {
    enum class View { Editor, Viewer } view = View::Editor;
    // A command that changes the working copy can leave it locked when it is
    // broken off; one that only reads it cannot.
    bool changesWorkingCopy = true;
};

// Runs the command and shows what it wrote. When svn failed because the
// working copy is locked or an earlier operation did not finish, the result
// box offers to clean up the working copy of the command's folder, and
// afterwards to run the command again. Returns whether the command (or its
// repetition) succeeded.
bool RunAndShowResult(const SvnCommand& command, const ShowOptions& options = {});

// The result box's offer to clean up a working copy the run found locked;
// after the cleanup, whether to repeat the command. True to run it again.
bool CleanUpToRepeat(const std::string& folder, const RunResult& result, Capture& capture);

// svn's answer (its standard error) says a cleanup would help: a
// working-copy lock, an unfinished operation, or a command broken off in the
// middle.
bool NeedsCleanup(const RunResult& result, std::string_view errorText, bool changesWorkingCopy);

// The text of the first line of svn's output, without its line end.
std::string FirstLine(std::string_view text);

}  // namespace quibel
