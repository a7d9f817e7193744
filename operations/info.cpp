/*
 * Gathers all names into a single svn info run.
 */
#include "operations/info.hpp"

#include "operations/svn_run.hpp"

namespace quibel {

bool ShowInfo(const std::string& folder, const std::vector<std::string>& names) {
    SvnCommand command("info", folder);
    for (const std::string& name : names) command.AddPath(name);
    // svn info only reads, so the run is marked as changing nothing.
    return RunAndShowResult(command, {.view = ShowOptions::View::Viewer, .changesWorkingCopy = false});
}

}  // namespace quibel
