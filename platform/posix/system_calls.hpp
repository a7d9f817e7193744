// The system calls whose failures matter most, behind one table, so that tests
// can make them fail on demand. Production code never changes the table.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

namespace platform::posix {

struct SystemCalls {
    int (*pipe2)(int fds[2], int flags) = ::pipe2;
    int (*open)(const char* path, int flags, ...) = ::open;
    ssize_t (*write)(int fd, const void* buffer, size_t count) = ::write;
    ssize_t (*pread)(int fd, void* buffer, size_t count, off_t offset) = ::pread;
    ssize_t (*copy_file_range)(int from, loff_t* fromOffset, int to, loff_t* toOffset, size_t count,
                               unsigned flags) = ::copy_file_range;
    int (*fchown)(int fd, uid_t owner, gid_t group) = ::fchown;
    int (*posix_spawn)(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                       const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) = ::posix_spawn;
};

SystemCalls& Sys();

}  // namespace platform::posix
