// The private-folder rules that are the same on every system, built on the backend's.
#include <utility>

#include "platform/files.hpp"
#include "platform/path.hpp"
#include "platform/user_files.hpp"
#include "platform/user_files_backend.hpp"

namespace platform {

namespace {

constexpr std::string_view kProgramFolder = "quibel";

PrivateProblem SystemProblem(const std::string& path, Error error) {
    return PrivateProblem{PrivateFault::System, path, std::move(error)};
}

}  // namespace

// The path comes back even when MakePrivateFolder found a problem with it, so a caller must test
// the result before using the value.
Private<std::string> PrivateFolder(UserFolder which) {
    const auto base = user_files_backend::BaseFolder(which);
    if (!base) return {{}, PrivateProblem{PrivateFault::NoBaseFolder, {}, {}}};
    std::string folder = JoinPath(*base, kProgramFolder);
    PrivateProblem problem = user_files_backend::MakePrivateFolder(folder);
    return {std::move(folder), std::move(problem)};
}

// Gives the whole content or a problem, never a cut-off part. The limit counts bytes as they are
// read instead of asking for the size first, so a file that grows meanwhile is still held to it.
Private<std::string> ReadPrivateFile(const std::string& path, std::size_t maxBytes) {
    auto file = user_files_backend::OpenRegularFile(path);
    if (!file) return {{}, std::move(file.problem)};
    std::string content;
    char buffer[1 << 16];
    while (true) {
        auto got = file.value.Read(buffer, sizeof buffer);
        if (!got) return {{}, SystemProblem(path, Error{got.error().code, "read " + path})};
        if (got.value() == 0) return {std::move(content), {}};
        // Tested before the append, and maxBytes itself is allowed: with a limit of 100,000, reads
        // of 65,536 and 34,464 bytes pass, and one byte more is TooLarge.
        if (content.size() + got.value() > maxBytes) return {{}, PrivateProblem{PrivateFault::TooLarge, path, {}}};
        content.append(buffer, got.value());
    }
}

PrivateProblem WritePrivateFile(const std::string& path, std::string_view content) {
    // A name that starts with a dot, so that nobody looking for the file's
    // own kind of name takes a half-written one.
    std::string prefix(1, '.');
    prefix.append(FileNamePart(path));
    prefix += '.';
    auto temporary = CreateUniqueOpenFile(std::string(FolderPart(path)), prefix);
    if (!temporary) return SystemProblem(path, temporary.error());
    Result<void> written = temporary.value().file.WriteAll(content);
    // Each step runs only if the one before succeeded, so the old file stays in place until the
    // new one is completely written and closed, and the first error is the one reported.
    if (written) written = temporary.value().file.Close();
    if (written) written = ReplaceFile(temporary.value().path, path);
    if (written) return {};
    (void)temporary.value().file.Close();
    (void)RemoveFile(temporary.value().path);
    return SystemProblem(path, written.error());
}

}  // namespace platform
