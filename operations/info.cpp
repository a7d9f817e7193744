#include "operations/info.hpp"

#include "operations/svn_run.hpp"
#include "services/host_services.hpp"

namespace quibel {

bool ShowInfo(const std::vector<std::string>& names) {
    return RunAndShowResult(
        [&](SvnCommand& command) {
            AppendSubcommand(command, "info");
            for (const std::string& name : names) command.AppendPath(name);
        },
        {.view = ShowOptions::View::Viewer,
         .viewerTitle = MessageText(MessageId::InfoTitle),
         .changesWorkingCopy = false});
}

}  // namespace quibel
