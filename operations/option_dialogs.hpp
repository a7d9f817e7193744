// The option dialogs of update, diff and add. Each appends the options the
// user chose to a command whose subcommand is already written; false means
// the user cancelled and nothing was appended.
#pragma once

#include "svn/svn_command.hpp"

namespace quibel {

bool AskUpdateOptions(SvnCommand& command);
// wholeFolder: the diff is of the current folder as a whole, so Recursive
// applies.
bool AskDiffOptions(SvnCommand& command, bool wholeFolder);
bool AskAddOptions(SvnCommand& command);

}  // namespace quibel
