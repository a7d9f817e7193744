// How much the runner costs over svn (or the helper) working by itself.
//   (a) the helper writing 20 MB to standard output through Run, against the
//       same helper writing 20 MB into a file itself, in the same folder;
//   (b) 50 runs of svn --version through Run, against 50 direct starts whose
//       output goes to a file.
// Prints the figures and the ratios; the goal is a ratio of at most 1.05.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "plugin/host_context.hpp"
#include "svn/capture.hpp"
#include "svn/svn_command.hpp"
#include "svn/svn_setup.hpp"
#include "tests/support/svn_fixture.hpp"
#include "tests/support/test_host.hpp"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration elapsed) { return std::chrono::duration<double>(elapsed).count(); }

// Starts a program with its standard output in a file and waits for it.
void RunDirectly(const std::vector<std::string>& argv, const std::string& outputFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
}

double TimeThroughRun(const std::string& program, const std::vector<std::string>& arguments, int repeats) {
    // The plugin keeps the first svn it finds; the benchmark runs two programs.
    quibel::Setup().SvnExecutablePath = program;
    double best = 1e9;
    for (int round = 0; round < 7; ++round) {
        const auto start = Clock::now();
        for (int i = 0; i < repeats; ++i) {
            quibel::SvnCommand command;
            for (const auto& argument : arguments) command.AppendArgument(argument);
            auto capture = quibel::TemporaryFile::Create();
            if (!capture || command.Run(capture->Path()) != 0) std::fprintf(stderr, "run failed\n");
        }
        best = std::min(best, Seconds(Clock::now() - start));
    }
    return best;
}

// Each start writes a new file that is removed afterwards, as Run's captures are.
double TimeDirect(const std::vector<std::string>& argv, const std::string& outputFile, int repeats) {
    double best = 1e9;
    for (int round = 0; round < 7; ++round) {
        const auto start = Clock::now();
        for (int i = 0; i < repeats; ++i) {
            RunDirectly(argv, outputFile);
            (void)platform::RemoveFile(outputFile);
        }
        best = std::min(best, Seconds(Clock::now() - start));
    }
    return best;
}

void Report(const char* what, double direct, double throughRun) {
    std::printf("%-44s direct %8.3f s   through Run %8.3f s   ratio %.3f\n", what, direct, throughRun,
                throughRun / direct);
}

}  // namespace

int main() {
    quibel::test::SvnSandbox sandbox;  // its TMP holds the capture files
    quibel::test::TestHost& host = quibel::test::TestHost::Get();
    host.LoadLanguageFile(std::string(QUIBEL_TEST_BINARY_DIR) + "/lib/quibel/plugins/quibel/quibel_en.lng");
    quibel::FillHostContext(host.StartupInfo());

    const std::string helper = QUIBEL_TEST_HELPER;
    setenv("SVN", helper.c_str(), 1);
    const std::string size = std::to_string(20 * 1024 * 1024);
    const std::string outputFile = sandbox.Tmp() + "/direct-output";

    setenv("QBHELPER_SCRIPT", ("out " + size).c_str(), 1);
    const double pipeRun = TimeThroughRun(helper, {}, 5);
    unsetenv("QBHELPER_SCRIPT");
    const double fileDirect = TimeDirect({helper, "--", "tofile", outputFile, "out", size}, outputFile, 5);
    Report("(a) 5 x 20 MB to standard output", fileDirect, pipeRun);

    const double versionRun = TimeThroughRun("/usr/bin/svn", {"--version"}, 50);
    const double versionDirect = TimeDirect({"/usr/bin/svn", "--version"}, outputFile, 50);
    Report("(b) 50 x svn --version", versionDirect, versionRun);
    return 0;
}
