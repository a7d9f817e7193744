#include "svn/capture.hpp"

#include "platform/files.hpp"
#include "services/host_services.hpp"

namespace quibel {

namespace {

// The file is created here, exclusively and for its owner only, so nobody
// can plant a file or link under the name before it is written; in the first
// folder that takes it.
std::optional<platform::CreatedFile> CreateTemporaryFile() {
    for (const std::string& folder : platform::TemporaryFolderCandidates()) {
        if (auto created = platform::CreateUniqueOpenFile(folder, "quibel")) return std::move(created).value();
    }
    const char* items[] = {MessageText(MessageId::ResultTitle), MessageText(MessageId::NoTemporaryFolder),
                           MessageText(MessageId::SuccessLine)};
    ShowMessage(far::FMSG_WARNING, items, 3, 1);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> NewCapturePath() {
    auto created = CreateTemporaryFile();
    if (!created) return std::nullopt;
    return std::move(created->path);
}

TemporaryFile::~TemporaryFile() {
    // Windows removes no file that is still open.
    (void)file_.Close();
    if (!path_.empty()) (void)platform::RemoveFile(path_);
}

std::optional<TemporaryFile> TemporaryFile::Create() {
    auto created = CreateTemporaryFile();
    if (!created) return std::nullopt;
#if defined(_WIN32)
    // Windows renames nothing over a file that is still open, and a writer
    // given only the name (the host's editor, Run by name) may do just that:
    // the file is opened again by whoever writes it.
    (void)created->file.Close();
#endif
    return TemporaryFile(std::move(created->path), std::move(created->file));
}

}  // namespace quibel
