#include "svn/svn_command.hpp"

#include "platform/command_line.hpp"
#include "svn/svn_setup.hpp"

namespace quibel {

SvnCommand::SvnCommand() { EnsureSvnDiscovered(); }

SvnCommand::~SvnCommand() = default;

void SvnCommand::AppendText(std::string_view fragment) {
    commandLine_ += fragment;
    for (char c : fragment) {
        if (c == ' ') {
            argumentOpen_ = false;
            continue;
        }
        if (!argumentOpen_) {
            arguments_.emplace_back();
            argumentOpen_ = true;
        }
        arguments_.back() += c;
    }
}

void SvnCommand::AppendArgument(std::string_view value) {
    AppendText(" ");
    AppendQuoted(value);
}

void SvnCommand::AppendQuoted(std::string_view value) {
    commandLine_ += platform::QuoteCommandLineArgument(value);
    // An empty value adds no argument, as it adds nothing to the text a
    // command-line parser would see.
    if (value.empty()) return;
    if (!argumentOpen_) {
        arguments_.emplace_back();
        argumentOpen_ = true;
    }
    arguments_.back() += value;
}

void SvnCommand::AppendPath(std::string_view path) {
    // svn diff takes working-copy paths as they are, and checkout its
    // destination: a trailing '@' would become part of the name.
    const std::string_view subcommand = arguments_.empty() ? std::string_view() : arguments_.front();
    const bool literal = subcommand == "diff" || subcommand == "di" || subcommand == "checkout" || subcommand == "co";
    AppendArgument(SafePathOperand(path, literal ? PegRevisions::Literal : PegRevisions::Parsed));
}

void SvnCommand::AppendLiteralPath(std::string_view path) {
    AppendArgument(SafePathOperand(path, PegRevisions::Literal));
}

void SvnCommand::AppendTextWithArguments(std::string_view text, const std::vector<std::string>& values) {
    commandLine_ += text;
    arguments_.insert(arguments_.end(), values.begin(), values.end());
    argumentOpen_ = false;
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
