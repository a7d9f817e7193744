#include "svn/capture.hpp"

#include "platform/files.hpp"

namespace quibel {

std::optional<std::string> NewCapturePath() {
    // The file is created here, exclusively and for its owner only, so nobody
    // can plant a file or link under the name before it is written.
    auto created = platform::CreateUniqueFile(platform::TemporaryFolder(), "quibel");
    if (!created) return std::nullopt;
    return std::move(created).value();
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
