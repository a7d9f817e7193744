// One svn invocation as a value: the program, the global options, the
// subcommand, its options and operands, the folder it runs in and what it
// reads on its standard input. The text shown to the user, the argument
// vector and the Windows command line are each rendered from these fields.
//
//   SvnCommand command("status", panel.Folder);
//   command.AddOption("--xml");
//   command.AddOption("--depth", "immediates");
//   command.AddPath(name);
//   auto capture = Capture::Create();
//   RunResult result = command.Run(*capture);   // see svn/capture.hpp
//
// Every argument is one element: nothing is ever split at a blank or cut out
// of a text.
#pragma once

#include <atomic>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "svn/run_result.hpp"

namespace quibel {

class Capture;

// Reads svn's standard output while svn writes it, on a thread of its own,
// under the running dialog: the dialog stays until the reading is done, and
// Break stops the reading as well as svn. Follow is called once for every
// attempt of a run (a log-in repeats the command), each time on a fresh file.
class OutputFollower {
public:
    virtual ~OutputFollower() = default;
    // Reads outputPath from its start as it grows; at its end once written
    // is set; returns soon after stop is set.
    virtual void Follow(const std::string& outputPath, const std::atomic<bool>& written,
                        const std::atomic<bool>& stop) = 0;
};

enum class PegRevisions { Parsed, Literal };

// The text an argument takes so that svn reads it as the path it is.
std::string SafePathOperand(std::string_view path, PegRevisions peg = PegRevisions::Parsed);

class SvnCommand {
public:
    // Locates svn (and probes the diff configuration) while no svn is known.
    // A command without a working folder runs in the host process's folder:
    // only for one that names nothing relative (svn --version).
    explicit SvnCommand(std::string_view subcommand = {}, std::string workingFolder = {});

    void SetSubcommand(std::string_view name) { subcommand_ = name; }
    void SetWorkingFolder(std::string folder) { workingFolder_ = std::move(folder); }
    // Before the subcommand: options every subcommand takes (--config-dir,
    // --username, --trust-server-cert-failures=...).
    void AddGlobalOption(std::string_view option) { globalOptions_.emplace_back(option); }
    void AddGlobalOption(std::string_view option, std::string_view value);
    // An option as written ("--xml", "-N"), or an option and its value.
    void AddOption(std::string_view option) { options_.emplace_back(option); }
    void AddOption(std::string_view option, std::string_view value);
    // An operand taken as it is: a URL, a property name.
    void AddOperand(std::string_view value) { operands_.emplace_back(value); }
    // A path operand, made safe from svn's reading of a leading '-' (an
    // option) and, where the subcommand reads one, of '@' (a peg revision).
    // The subcommand is set first.
    void AddPath(std::string_view path);
    // A path svn never reads a peg revision in (checkout's destination).
    void AddLiteralPath(std::string_view path);
    // What the child reads on its standard input (a password); the text must
    // live as long as the command is run.
    void SetStandardInput(std::string_view input) { standardInput_ = input; }

    const std::string& Program() const { return program_; }
    const std::vector<std::string>& GlobalOptions() const { return globalOptions_; }
    const std::string& Subcommand() const { return subcommand_; }
    const std::vector<std::string>& Options() const { return options_; }
    const std::vector<std::string>& Operands() const { return operands_; }
    const std::string& WorkingFolder() const { return workingFolder_; }
    std::string_view StandardInput() const { return standardInput_; }

    // The child's arguments after the program: global options, subcommand,
    // options, operands.
    std::vector<std::string> Arguments() const;
    // "svn" and the arguments, each quoted as the system's command line
    // takes it: the text the user is shown, and on Windows the command line
    // the child is started with.
    std::string CommandLine() const;

    // Runs svn under the running dialog in the working folder, standard
    // output and standard error each into its own file of capture, and says
    // what happened. Where the server wants a log-in or a decision on its
    // certificate, asks the user and runs the same command again into the
    // same capture, afresh. Shows itself what only it can show: a failed
    // start, a break, a capture that could not be written. follower, where
    // given, reads standard output under the dialog as svn writes it.
    RunResult Run(Capture& capture, OutputFollower* follower = nullptr) const;
    // Runs the commands side by side under one running dialog, each into its
    // own capture (and followed by its follower, where followers are given,
    // one per command, null for none), and says what came of each; a break
    // stops them all, and only the first fault is shown. For commands that
    // read the working copy alone: no server is asked, so no log-in is
    // offered.
    static std::vector<RunResult> RunTogether(std::span<const SvnCommand* const> commands,
                                              std::span<Capture* const> captures,
                                              std::span<OutputFollower* const> followers = {});

private:
    std::string program_;  // the full name of svn's program file, as found
    std::vector<std::string> globalOptions_;
    std::string subcommand_;
    std::vector<std::string> options_;
    std::vector<std::string> operands_;
    std::string workingFolder_;
    std::string_view standardInput_;
};

// "svn" and the arguments, quoted as CommandLine quotes them.
std::string RenderCommandLine(std::span<const std::string> arguments);

}  // namespace quibel
