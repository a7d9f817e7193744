#include "svn/capture.hpp"

#include <vector>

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

TemporaryFile::~TemporaryFile() {
    // Windows removes no file that is still open.
    (void)file_.Close();
    if (!path_.empty()) (void)platform::RemoveFile(path_);
}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
    if (this == &other) return *this;
    (void)file_.Close();
    if (!path_.empty()) (void)platform::RemoveFile(path_);
    path_ = std::exchange(other.path_, {});
    file_ = std::move(other.file_);
    return *this;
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

std::optional<Capture> Capture::Create() {
    auto output = TemporaryFile::Create();
    if (!output) return std::nullopt;
    auto error = TemporaryFile::Create();
    if (!error) return std::nullopt;
    return Capture(std::move(*output), std::move(*error));
}

std::string Capture::ErrorText(std::size_t limit) const {
    auto file = platform::File::OpenForReading(error_.Path());
    if (!file) return {};
    std::string text;
    std::vector<char> buffer(std::min<std::size_t>(limit, std::size_t{64} * 1024));
    while (text.size() < limit) {
        auto got = file->Read(buffer.data(), std::min(buffer.size(), limit - text.size()));
        if (!got || got.value() == 0) break;
        text.append(buffer.data(), got.value());
    }
    return text;
}

std::uint64_t Capture::ErrorSize() const {
    const auto status = platform::GetFileStatus(error_.Path());
    return status ? status->size : 0;
}

platform::Result<std::string> Capture::ViewPath() {
    if (viewMade_ || ErrorSize() == 0) return output_.Path();
    auto view = platform::File::OpenForAppending(output_.Path());
    if (!view) return view.error();
    auto error = platform::File::OpenForReading(error_.Path());
    if (!error) return error.error();
    std::string header;
    if (auto output = platform::File::OpenForReading(output_.Path())) {
        auto last = output->ReadTail(1);
        if (last && !last.value().empty() && last.value().back() != '\n') header += '\n';
    }
    header += std::string(kCommandLineMarker) + "\n" + commandLine_ + "\n" + kStandardErrorMarker + "\n";
    if (auto put = view->WriteAll(header); !put) return put.error();
    if (auto put = view->AppendContentsOf(error.value()); !put) return put.error();
    if (auto closed = view->Close(); !closed) return closed.error();
    viewMade_ = true;
    return output_.Path();
}

}  // namespace quibel
