#include "operations/info.hpp"

#include "operations/svn_run.hpp"
#include "services/host_services.hpp"

namespace quibel {

void ShowInfo(const std::vector<std::string>& names) {
    RunAndShowResult(
        [&](SvnCommand& command) {
            AppendSubcommand(command, "info");
            for (const std::string& name : names) command.AppendPath(name);
        },
        {.view = ShowOptions::View::Viewer, .changesWorkingCopy = false});
}

}  // namespace quibel
