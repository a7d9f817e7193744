/*
 * Runs svn and its helper programs as child processes and gives tests a throwaway folder to work
 * in. RunProgram is the base: the sandbox's repositories, checkouts and locales are made by
 * programs started through it, and they inherit the environment that the sandbox has set for the
 * whole process. The constructor saves that environment before changing it, and the destructor
 * puts it back and removes the tree. Failures are mostly reported as test failures without an
 * exception, so a caller goes on with whatever was returned.
 */
#include "tests/support/svn_fixture.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace quibel::test {

namespace fs = std::filesystem;

// Both outputs are collected at the same time, since a child that fills one pipe while the parent
// waits on the other would hang. The exit code stays -1 when the program could not be started.
ProcessResult RunProgram(const std::vector<std::string>& argv, const std::string& folder, int timeLimitSeconds) {
    ProcessResult result;
    int out[2], err[2];
    // Close-on-exec keeps the pipe ends out of the child, except for the copies that adddup2 makes
    // as 1 and 2. With a stray write end open in a child, the read below would not see the end of
    // the output.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe failed";
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With an empty standard input, a program that asks a question gets end of file and does not
    // wait for the terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its own write ends, or read would never return 0 and the loop would
    // run until the time limit.
    close(out[1]);
    close(err[1]);
    if (failed) {
        close(out[0]);
        close(err[0]);
        ADD_FAILURE() << "cannot start " << argv[0];
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeLimitSeconds);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The limit covers the whole run, as the time left is worked out again on each pass. After
        // the kill, what was read so far is kept and the child is still waited for below.
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            ADD_FAILURE() << argv[0] << " exceeded its time limit";
            break;
        }
        if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP counts as well: when the child has closed its end with nothing left to read,
            // only that may be set, and the read that returns 0 is what closes the pipe here.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[65536];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                // poll skips a negative descriptor, so the finished pipe stays in its place and
                // the index still fits texts.
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& entry : fds)
        if (entry.fd >= 0) close(entry.fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // As in a shell, death by a signal gives 128 plus its number: a child killed at the time limit
    // gives 128 + 9 = 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// mkdtemp replaces the six X in the string itself, so pattern holds the final name afterwards.
std::string MakeTemporaryFolder(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
    return pattern;
}

void RemoveTree(const std::string& path) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

// Missing parent folders are made too, which lets CreateRepository take paths such as sub/a.c. The
// assertion leaves only this function, not the test that called it.
void WriteFile(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
    ASSERT_TRUE(file.good()) << "cannot write " << path;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The order matters: the variables are saved first, and the root is made while TMPDIR still has
// its outer value. Sandboxes that overlap must end in reverse order, because each restores what it
// found.
SvnSandbox::SvnSandbox() {
    for (const char* name :
         {"HOME", "TMP", "TMPDIR", "XDG_STATE_HOME", "XDG_CACHE_HOME", "LOCPATH", "LC_ALL", "LC_CTYPE"}) {
        const char* value = std::getenv(name);
        saved_.push_back({name, value != nullptr, value ? value : ""});
    }
    // canonical resolves links in the temporary folder's path, so the paths built from root_ hold
    // none.
    root_ = fs::canonical(MakeTemporaryFolder()).string();
    home_ = root_ + "/home";
    tmp_ = root_ + "/tmp";
    fs::create_directories(home_);
    fs::create_directories(tmp_);
    setenv("HOME", home_.c_str(), 1);
    setenv("TMP", tmp_.c_str(), 1);
    setenv("TMPDIR", tmp_.c_str(), 1);
    // What the plugin keeps for the user goes below the sandbox's HOME.
    unsetenv("XDG_STATE_HOME");
    unsetenv("XDG_CACHE_HOME");
    // svn reads no other configuration than the sandbox's.
    WriteSubversionConfig("[miscellany]\n");
}

// Nothing in the environment changes when localedef fails. LC_ALL has to go because it overrides
// LC_CTYPE.
std::optional<std::string> SvnSandbox::UseLocale(const std::string& language, const std::string& charmap) {
    const std::string locales = root_ + "/locales";
    fs::create_directories(locales);
    const std::string name = language + "." + charmap;
    const ProcessResult made = RunProgram({"localedef", "-i", language, "-f", charmap, locales + "/" + name});
    if (made.exitCode != 0) return "localedef: " + made.err;
    setenv("LOCPATH", locales.c_str(), 1);
    unsetenv("LC_ALL");
    setenv("LC_CTYPE", name.c_str(), 1);
    return std::nullopt;
}

SvnSandbox::~SvnSandbox() {
    for (const SavedVariable& variable : saved_) {
        if (variable.defined) setenv(variable.name.c_str(), variable.value.c_str(), 1);
        else unsetenv(variable.name.c_str());
    }
    RemoveTree(root_);
}

void SvnSandbox::WriteSubversionConfig(const std::string& text) { WriteFile(home_ + "/.subversion/config", text); }

// Without files the repository stays at revision 0; with them the import makes revision 1. The
// files are laid out in a folder beside the repository, which is removed after the import.
std::string SvnSandbox::CreateRepository(const std::string& name,
                                         const std::vector<std::pair<std::string, std::string>>& files) {
    const std::string repository = root_ + "/" + name;
    const ProcessResult created = RunProgram({"svnadmin", "create", repository});
    EXPECT_EQ(created.exitCode, 0) << created.err;
    const std::string url = "file://" + repository;
    if (!files.empty()) {
        const std::string import = root_ + "/" + name + "-import";
        for (const auto& [path, content] : files) WriteFile(import + "/" + path, content);
        Svn({"import", "-q", "-m", "initial import", import, url});
        RemoveTree(import);
    }
    return url;
}

std::string SvnSandbox::Checkout(const std::string& url, const std::string& name) {
    const std::string path = root_ + "/" + name;
    Svn({"checkout", "-q", url, path});
    return path;
}

// The arguments must not be empty, since the first one is named in the failure message. A failed
// run is still returned with its output.
ProcessResult SvnSandbox::Svn(const std::vector<std::string>& arguments, const std::string& folder) {
    std::vector<std::string> argv{"svn", "--non-interactive"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ProcessResult result = RunProgram(argv, folder);
    EXPECT_EQ(result.exitCode, 0) << "svn " << arguments.front() << ": " << result.err;
    return result;
}

}  // namespace quibel::test
