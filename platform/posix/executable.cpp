/*
 * Finds the running program through the /proc/self/exe link and tests whether a path names a
 * regular file this process may execute.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/executable.hpp"

namespace platform {

Result<std::string> ExecutablePath() {
    std::vector<char> buffer(4096);
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0) return Error{errno, "readlink /proc/self/exe"};
    // readlink cuts silently, so a result filling all 4096 bytes is taken as cut.
    if (static_cast<std::size_t>(length) >= buffer.size()) return Error{ENAMETOOLONG, "readlink /proc/self/exe"};
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

bool IsExecutableFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace platform
