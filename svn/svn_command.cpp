/*
 * Builds the argument list of one svn call from parts kept in separate lists, so options and
 * operands may be added in any order and Arguments still puts them in svn's. Constructing a
 * command has the shared setup look for svn if none is known, then copies the path found there.
 * Paths are rewritten as they are added, by the subcommand set at that moment; Arguments only
 * joins the lists, and CommandLine quotes that result as text.
 */
#include "svn/svn_command.hpp"

#include "platform/command_line.hpp"
#include "svn/svn_setup.hpp"

namespace quibel {

SvnCommand::SvnCommand(std::string_view subcommand, std::string workingFolder)
    : subcommand_(subcommand), workingFolder_(std::move(workingFolder)) {
    EnsureSvnDiscovered();
    // A copy, so a later search does not change this command; empty when no svn was found.
    program_ = Setup().SvnExecutablePath;
}

void SvnCommand::AddGlobalOption(std::string_view option, std::string_view value) {
    globalOptions_.emplace_back(option);
    globalOptions_.emplace_back(value);
}

void SvnCommand::AddOption(std::string_view option, std::string_view value) {
    options_.emplace_back(option);
    options_.emplace_back(value);
}

void SvnCommand::AddPath(std::string_view path) {
    // svn diff takes working-copy paths as they are, and checkout its
    // destination: a trailing '@' would become part of the name.
    const bool literal =
        subcommand_ == "diff" || subcommand_ == "di" || subcommand_ == "checkout" || subcommand_ == "co";
    operands_.push_back(SafePathOperand(path, literal ? PegRevisions::Literal : PegRevisions::Parsed));
}

void SvnCommand::AddLiteralPath(std::string_view path) {
    operands_.push_back(SafePathOperand(path, PegRevisions::Literal));
}

std::vector<std::string> SvnCommand::Arguments() const {
    std::vector<std::string> arguments;
    arguments.reserve(globalOptions_.size() + 1 + options_.size() + operands_.size());
    arguments.insert(arguments.end(), globalOptions_.begin(), globalOptions_.end());
    // An empty string pushed here would reach svn as an argument of its own.
    if (!subcommand_.empty()) arguments.push_back(subcommand_);
    arguments.insert(arguments.end(), options_.begin(), options_.end());
    arguments.insert(arguments.end(), operands_.begin(), operands_.end());
    return arguments;
}

std::string SvnCommand::CommandLine() const { return RenderCommandLine(Arguments()); }

std::string RenderCommandLine(std::span<const std::string> arguments) {
    std::string line = "svn";
    for (const std::string& argument : arguments) {
        line += ' ';
        line += platform::QuoteCommandLineArgument(argument);
    }
    return line;
}

std::string SafePathOperand(std::string_view path, PegRevisions peg) {
    std::string operand;
    if (!path.empty() && path.front() == '-') operand = "./";
    operand += path;
    // svn takes the text after the last '@' as a peg revision; a trailing '@'
    // is an empty one, which leaves the name whole.
    if (peg == PegRevisions::Parsed && path.find('@') != std::string_view::npos) operand += '@';
    return operand;
}

}  // namespace quibel
