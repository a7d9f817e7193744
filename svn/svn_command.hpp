// One svn invocation: the command-line text, the argument vector beside it,
// and what a run of it leaves behind.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "svn/run_result.hpp"

namespace platform {
class File;
}

namespace quibel {

class TemporaryFile;

class SvnCommand {
public:
    // Locates svn (and probes the diff configuration) while no svn is known.
    SvnCommand();
    ~SvnCommand();
    SvnCommand(const SvnCommand&) = delete;
    SvnCommand& operator=(const SvnCommand&) = delete;

    // A fixed fragment, written verbatim. A blank in it separates arguments.
    void AppendText(std::string_view fragment);
    // A blank, then the value: exactly one argument, whatever it holds.
    void AppendArgument(std::string_view value);
    // The value, continuing the current argument (the caller wrote the blank).
    void AppendQuoted(std::string_view value);
    // A path operand: AppendArgument with the name made safe from svn's reading
    // of a leading '-' (an option) and, where the subcommand reads one, of '@'
    // (a peg revision).
    void AppendPath(std::string_view path);
    // A path svn never reads a peg revision in (an option's value, checkout's
    // destination): only a leading '-' is made safe.
    void AppendLiteralPath(std::string_view path);
    // Writes text into the command line as it is, while the child is given
    // values as its arguments instead: for an operand that a shell would have
    // expanded (the text "*", the names it stands for).
    void AppendTextWithArguments(std::string_view text, const std::vector<std::string>& values);

    // Runs svn under the running dialog, capturing into capturePath (made by
    // NewCapturePath), and says what happened. Where the server wants a
    // log-in or a decision on its certificate, asks the user and runs the
    // same command again. Shows itself what only it can show: a failed start,
    // a break, a capture that could not be written.
    RunResult Run(const std::string& capturePath);
    // The same into a capture made by TemporaryFile::Create, written through
    // the descriptor of its creation.
    RunResult Run(TemporaryFile& capture);
    // Runs the commands side by side under one running dialog, each into its
    // own capture, and says what came of each; a break stops them all, and
    // only the first fault is shown. For commands that read the working copy
    // alone: no server is asked, so no log-in is offered.
    static std::vector<RunResult> RunTogether(std::span<SvnCommand* const> commands,
                                              std::span<TemporaryFile* const> captures);

    const std::string& CommandLine() const { return commandLine_; }
    const std::vector<std::string>& Arguments() const { return arguments_; }

private:
    RunResult RunInto(const std::string& capturePath, platform::File* created);

    std::string commandLine_ = "svn";
    std::vector<std::string> arguments_;
    bool argumentOpen_ = false;  // the last argument still takes text
};

enum class PegRevisions { Parsed, Literal };

// The text an argument takes so that svn reads it as the path it is.
std::string SafePathOperand(std::string_view path, PegRevisions peg = PegRevisions::Parsed);

}  // namespace quibel
