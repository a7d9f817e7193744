/*
 * Starts a program directly through posix_spawn, with no shell between, and blocks until it ends.
 * The redirections are prepared first and carried out in the child in the order they were added,
 * so the folder change precedes the opens and relative output names are resolved inside that
 * folder.
 */
#include "bench/direct_start.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>

extern char** environ;

namespace quibel::bench {

void RunWithOutputInFile(const std::vector<std::string>& argv, const std::string& outputFile, const std::string& folder,
                         const std::string& errorFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!errorFile.empty())
        posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> args;
    for (const auto& argument : argv) args.push_back(const_cast<char*>(argument.c_str()));
    // The argument array has no count; posix_spawn reads up to this null.
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
    } else {
        std::fprintf(stderr, "cannot start %s\n", args[0]);
    }
    posix_spawn_file_actions_destroy(&actions);
}

}  // namespace quibel::bench
