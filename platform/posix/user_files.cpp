/*
 * Finds the user's state and cache folders, creates private folders and opens regular files for
 * reading. BaseFolder only computes a path; MakePrivateFolder creates what is missing and then
 * checks owner and mode. Failures come back as a PrivateProblem that names the path.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/environment.hpp"
#include "platform/path.hpp"
#include "platform/posix/system_calls.hpp"
#include "platform/posix/unique_fd.hpp"
#include "platform/user_files_backend.hpp"

namespace platform::user_files_backend {

using posix::RetryOnInterrupt;

namespace {

// The base-directory rules: a variable that is unset, empty or relative is
// ignored, and the folder under HOME is used instead.
std::optional<std::string> AbsoluteVariable(const char* name) {
    auto value = GetEnvironment(name);
    if (value && IsAbsolutePath(*value)) return value;
    return std::nullopt;
}

PrivateProblem Problem(PrivateFault fault, const std::string& path) { return PrivateProblem{fault, path, {}}; }

// Call it straight after the failing call, as it reads errno.
PrivateProblem SystemProblem(const char* what, const std::string& path) {
    return PrivateProblem{PrivateFault::System, path, Error{errno, std::string(what) + " " + path}};
}

// Each missing folder on the way is made for its owner only, as the
// base-directory rules ask of the base folder itself.
PrivateProblem MakeMissingFolders(const std::string& path) {
    // Starts past the leading slash. For "/home/u/.cache" the rounds make "/home", "/home/u" and
    // the whole path, then next is 15, beyond the length of 14, and the loop ends.
    std::size_t next = 1;
    while (next <= path.size()) {
        const std::size_t end = std::min(path.find('/', next), path.size());
        const std::string upTo = path.substr(0, end);
        if (::mkdir(upTo.c_str(), 0700) != 0 && errno != EEXIST) return SystemProblem("mkdir", upTo);
        next = end + 1;
    }
    return {};
}

}  // namespace

// With HOME=/home/u and no usable XDG variable, the cache folder is /home/u/.cache.
std::optional<std::string> BaseFolder(UserFolder which) {
    const bool state = which == UserFolder::State;
    if (auto named = AbsoluteVariable(state ? "XDG_STATE_HOME" : "XDG_CACHE_HOME")) return named;
    if (auto home = AbsoluteVariable("HOME")) return JoinPath(*home, state ? ".local/state" : ".cache");
    return std::nullopt;
}

PrivateProblem MakePrivateFolder(const std::string& path) {
    if (PrivateProblem made = MakeMissingFolders(path); !made.ok()) return made;
    struct stat info {};
    // The folder may have existed already, with any owner or mode, so the result is checked; stat
    // follows a link and judges its target.
    if (::stat(path.c_str(), &info) != 0) return SystemProblem("stat", path);
    if (!S_ISDIR(info.st_mode)) return Problem(PrivateFault::NotAFolder, path);
    if (info.st_uid != ::geteuid()) return Problem(PrivateFault::OtherOwner, path);
    // Others may read but not write: 0755 passes, while 0775 has the group's write bit and is
    // refused.
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return Problem(PrivateFault::OthersMayWrite, path);
    return {};
}

Private<File> OpenRegularFile(const std::string& path) {
    // O_NONBLOCK: opening a FIFO would otherwise wait for a writer.
    posix::UniqueFd fd(RetryOnInterrupt(
        [&] { return posix::Sys().open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY); }));
    if (!fd.IsValid()) {
        if (errno == ENOENT) return {{}, Problem(PrivateFault::Missing, path)};
        // O_NOFOLLOW makes open fail with ELOOP when the last part of the path is a symbolic link.
        if (errno == ELOOP) return {{}, Problem(PrivateFault::NotRegular, path)};
        return {{}, SystemProblem("open", path)};
    }
    struct stat info {};
    // Asks the open descriptor, not the path, so the check concerns the very file that is
    // returned.
    if (::fstat(fd.Get(), &info) != 0) return {{}, SystemProblem("stat", path)};
    if (!S_ISREG(info.st_mode)) return {{}, Problem(PrivateFault::NotRegular, path)};
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return {{}, SystemProblem("open", path)};
    // Release hands the descriptor to File, so fd no longer closes it.
    return {File(fd.Release()), {}};
}

}  // namespace platform::user_files_backend
