#include "operations/cleanup.hpp"

#include <string>

#include "operations/svn_run.hpp"
#include "services/host_services.hpp"
#include "svn/capture.hpp"
#include "svn/show_result.hpp"

namespace quibel {

namespace {

// The root of the working copy the current folder is in; nullopt after svn
// refused (its answer shown) or was broken off.
std::optional<std::string> WorkingCopyRoot() {
    auto root = RunForOutput([](SvnCommand& command) {
        AppendSubcommand(command, "info");
        AppendOption(command, "show-item");
        command.AppendArgument("wc-root");
    });
    if (!root) return std::nullopt;
    const std::string path = FirstLine(root->text);
    if (root->code == 0 && !path.empty()) return path;
    ShowResult(root->run, root->capture.Path(), true);
    return std::nullopt;
}

}  // namespace

bool CleanUpWorkingCopy(bool showSuccess) {
    const auto root = WorkingCopyRoot();
    if (!root) return false;
    SvnCommand command;
    AppendSubcommand(command, "cleanup");
    // An external is a working copy of its own, locked or not as the outer one.
    AppendOption(command, "include-externals");
    command.AppendPath(*root);
    auto capture = TemporaryFile::Create();
    if (!capture) return false;
    const RunResult result = command.Run(*capture);
    if (!result.Succeeded()) {
        ShowResult(result, capture->Path(), true);
        return false;
    }
    constexpr std::size_t kLineLength = 1023;
    if (showSuccess) ShowResultLine(0, FormatMessage(kLineLength, MessageId::CleanupDone, root->c_str()));
    return true;
}

}  // namespace quibel
