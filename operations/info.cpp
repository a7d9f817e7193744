#include "operations/info.hpp"

#include "operations/svn_run.hpp"
#include "services/host_services.hpp"

namespace quibel {

bool ShowInfo(const std::string& folder, const std::vector<std::string>& names) {
    SvnCommand command("info", folder);
    for (const std::string& name : names) command.AddPath(name);
    return RunAndShowResult(command, {.view = ShowOptions::View::Viewer,
                                      .viewerTitle = MessageText(MessageId::InfoTitle),
                                      .changesWorkingCopy = false});
}

}  // namespace quibel
