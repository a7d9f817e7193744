// The options of Lock and Unlock: the lock's message, stealing and breaking.
#pragma once

#include "operations/targets.hpp"
#include "svn/svn_command.hpp"

namespace quibel {

// "Steal" (--force), then the lock's message in the host's editor (saved:
// locked with it; left unsaved: no lock). False when the user cancelled.
bool AskLockOptions(SvnCommand& command, const PanelTargets& targets);
// "Break another's lock" (--force). False when the user cancelled.
bool AskUnlockOptions(SvnCommand& command, const PanelTargets& targets);

}  // namespace quibel
