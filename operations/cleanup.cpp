#include "operations/cleanup.hpp"

#include <string>

#include "operations/svn_run.hpp"
#include "services/host_services.hpp"
#include "svn/capture.hpp"
#include "svn/show_result.hpp"

namespace quibel {

namespace {

// The root of the working copy folder is in; nullopt after svn refused (its
// answer shown) or was broken off.
std::optional<std::string> WorkingCopyRoot(const std::string& folder) {
    SvnCommand command("info", folder);
    command.AddOption("--show-item", "wc-root");
    auto root = RunForOutput(command);
    if (!root) return std::nullopt;
    const std::string path = FirstLine(root->text);
    if (root->code == 0 && !path.empty()) return path;
    ShowResult(root->code, root->capture, true);
    return std::nullopt;
}

}  // namespace

bool CleanUpWorkingCopy(const std::string& folder, bool showSuccess) {
    const auto root = WorkingCopyRoot(folder);
    if (!root) return false;
    SvnCommand command("cleanup", folder);
    // An external is a working copy of its own, locked or not as the outer one.
    command.AddOption("--include-externals");
    command.AddPath(*root);
    auto capture = Capture::Create();
    if (!capture) return false;
    const RunResult result = command.Run(*capture);
    if (!result.Succeeded()) {
        ShowResult(result, *capture, true);
        return false;
    }
    // svn says nothing when it is done; a warning on standard error gets the result box.
    constexpr std::size_t kLineLength = 1023;
    const std::string done = FormatMessage(kLineLength, MessageId::CleanupDone, root->c_str());
    if (showSuccess && capture->ErrorSize() > 0) ShowResult(result, *capture, true, done.c_str());
    else if (showSuccess) ShowResultLine(0, done);
    return true;
}

}  // namespace quibel
