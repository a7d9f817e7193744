// One run of svn under the running dialog: what Run repeats when the server
// wants a log-in or a certificate decision. Internal to svn/.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "svn/run_result.hpp"

namespace quibel {

class Capture;
class OutputFollower;

// One attempt of a command, rendered: what the child is started with.
struct AttemptCommand {
    std::string program;                 // the full name of svn's program file
    std::vector<std::string> arguments;  // the child's, after the program
    std::string commandLine;             // as Windows starts the child
    std::string shownCommandLine;        // in the dialog and the capture's view
    std::string workingFolder;           // where the child starts
    std::string_view input;              // the child's standard input (a password)
    std::string subcommand;              // titles the output's window
};

struct Attempt {
    RunResult result;
    // The start of svn's standard error, to tell why it failed.
    std::string errorText;
};

// Runs svn, shows the running dialog with its progress, and writes the
// capture's two files, each from its start. Reports itself a failed start, a
// break and a capture that could not be written (the result then says
// ShownByRun).
Attempt RunAttempt(const AttemptCommand& command, Capture& capture, OutputFollower* follower = nullptr);

// Runs the commands side by side under one running dialog, each into its own
// capture; a break stops them all. Only the first of them to go wrong tells
// the user, so that one fault is reported once; a command that cannot start
// ends the run of the others. The attempts in the order of the commands.
std::vector<Attempt> RunAttempts(std::span<const AttemptCommand> commands, std::span<Capture* const> captures,
                                 std::span<OutputFollower* const> followers);

}  // namespace quibel
