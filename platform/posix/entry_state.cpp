/*
 * Reads what a path is in itself, without following a link at its end, and separately the text a
 * link holds. Failures carry errno and the path, except that a missing entry is an ordinary
 * answer.
 */
#include "platform/entry_state.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/posix/file_status.hpp"

namespace platform {

Result<EntryState> ReadEntryState(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        // ENOTDIR means a step above the name is not a folder, so the entry cannot exist either.
        if (errno == ENOENT || errno == ENOTDIR) return EntryState{};
        return Error{errno, "lstat " + path};
    }
    EntryState state;
    state.kind = posix::KindOfMode(info.st_mode);
    state.size = static_cast<std::uint64_t>(info.st_size);
    // 2 s and 1500 ns give 2000001.
    state.modifiedMicroseconds = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000 + info.st_mtim.tv_nsec / 1000;
    return state;
}

Result<std::string> ReadLinkTarget(const std::string& path) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0) return Error{errno, "readlink " + path};
        // readlink cuts a long target without an error, so a full buffer may be incomplete and is
        // doubled for another try.
        if (static_cast<std::size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace platform
