#include "svn/capture.hpp"

#include "platform/files.hpp"
#include "services/host_services.hpp"

namespace quibel {

std::optional<std::string> NewCapturePath() {
    // The file is created here, exclusively and for its owner only, so nobody
    // can plant a file or link under the name before it is written; in the
    // first folder that takes it.
    for (const std::string& folder : platform::TemporaryFolderCandidates()) {
        if (auto created = platform::CreateUniqueFile(folder, "quibel")) return std::move(created).value();
    }
    const char* items[] = {MessageText(MessageId::ResultTitle), MessageText(MessageId::NoTemporaryFolder),
                           MessageText(MessageId::SuccessLine)};
    ShowMessage(far::FMSG_WARNING, items, 3, 1);
    return std::nullopt;
}

TemporaryFile::~TemporaryFile() {
    if (!path_.empty()) (void)platform::RemoveFile(path_);
}

std::optional<TemporaryFile> TemporaryFile::Create() {
    auto path = NewCapturePath();
    if (!path) return std::nullopt;
    return TemporaryFile(std::move(*path));
}

}  // namespace quibel
