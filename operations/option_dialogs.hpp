// The option dialogs of update, diff and add. Each appends the options the
// user chose to a command whose subcommand is already written; false means
// the user cancelled and nothing was appended.
#pragma once

#include "operations/targets.hpp"
#include "svn/svn_command.hpp"

namespace quibel {

bool AskUpdateOptions(SvnCommand& command, const PanelTargets& targets);
// Recursive applies when the targets hold a folder (or are the whole folder).
bool AskDiffOptions(SvnCommand& command, const PanelTargets& targets);
bool AskAddOptions(SvnCommand& command, const PanelTargets& targets);

}  // namespace quibel
