// Changelists: putting items into one or taking them out, and selecting a
// changelist's items.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "operations/targets.hpp"
#include "svn/svn_command.hpp"

namespace quibel {

// The name (with its history) and whether to add or remove: the changelist
// name as svn changelist's first operand, or --remove. False when cancelled.
bool AskChangelistOptions(SvnCommand& command, const PanelTargets& targets);

// Each changelist under folder with its members' paths, relative to folder;
// nullopt when svn status failed (it has said why).
std::optional<std::map<std::string, std::vector<std::string>>> ChangelistsUnder(const std::string& folder);

// A menu of the changelists under the active panel's folder; the chosen
// one's items are selected in the panel.
void MarkByChangelist();

}  // namespace quibel
