#include "svn/working_copy_place.hpp"

#include <string_view>

#include "platform/path.hpp"
#include "svn/capture.hpp"
#include "svn/database_status.hpp"
#include "svn/svn_command.hpp"

namespace quibel {

namespace {

// svn's codes for a folder it finds no node for: a folder inside a working
// copy that is not under version control, and a folder in none.
constexpr std::string_view kUnversionedNode = "W155010";
constexpr std::string_view kNotAWorkingCopy = "E155007";

}  // namespace

std::string DatabaseOfWorkingCopy(const std::string& root) {
    return platform::JoinPath(platform::JoinPath(root, kAdministrativeFolder), "wc.db");
}

bool IsInsideWorkingCopy(const std::string& folder) { return !folder.empty() && FindWorkingCopyRoot(folder); }

std::optional<Place> PlaceOfFolder(const std::string& folder) {
    if (!IsInsideWorkingCopy(folder)) return Place::Outside;
    // svn looks for the working copy above the folder itself, and its error
    // code tells an unversioned folder inside one from a folder outside any.
    // Its output is not read.
    SvnCommand probe("info", folder);
    probe.AddOption("--non-interactive");
    auto capture = Capture::Create();
    if (!capture) return std::nullopt;
    const RunResult result = probe.Run(*capture);
    if (result.ShownByRun()) return std::nullopt;
    if (result.Succeeded()) return Place::WorkingCopy;
    const std::string errors = capture->ErrorText();
    if (errors.find(kUnversionedNode) != std::string::npos && errors.find(kNotAWorkingCopy) == std::string::npos)
        return Place::UnversionedFolder;
    return Place::Outside;
}

}  // namespace quibel
