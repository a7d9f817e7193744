// How much the runner costs over svn (or the helper) working by itself.
//   (a) the helper writing 20 MB to standard output through Run, against the
//       same helper writing 20 MB into a file itself, in the same folder;
//   (b) 50 runs of svn --version through Run, against 50 direct starts whose
//       output goes to a file.
// Each output file is removed after each run, as Run's captures are.
// Prints the figures and the ratios; the goal is a ratio of at most 1.05.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_timing.hpp"
#include "bench/direct_start.hpp"
#include "platform/files.hpp"
#include "services/host_context.hpp"
#include "svn/capture.hpp"
#include "svn/svn_command.hpp"
#include "svn/svn_setup.hpp"
#include "tests/support/svn_fixture.hpp"
#include "tests/support/test_host.hpp"

namespace {

using quibel::bench::BestSeconds;
constexpr int kRounds = 7;

double TimeThroughRun(const std::string& program, const std::vector<std::string>& arguments, int repeats) {
    // The plugin keeps the first svn it finds; the benchmark runs two programs.
    quibel::Setup().SvnExecutablePath = program;
    return BestSeconds(kRounds, [&] {
        for (int i = 0; i < repeats; ++i) {
            quibel::SvnCommand command;
            for (const auto& argument : arguments) command.AppendArgument(argument);
            auto capture = quibel::TemporaryFile::Create();
            if (!capture || !command.Run(capture->Path()).Succeeded()) std::fprintf(stderr, "run failed\n");
        }
    });
}

double TimeDirect(const std::vector<std::string>& argv, const std::string& outputFile, int repeats) {
    return BestSeconds(kRounds, [&] {
        for (int i = 0; i < repeats; ++i) {
            quibel::bench::RunWithOutputInFile(argv, outputFile);
            (void)platform::RemoveFile(outputFile);
        }
    });
}

void Report(const char* what, double direct, double throughRun) {
    quibel::bench::PrintRatio(what, "direct", direct, "through Run", throughRun);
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
    const double throughRun = TimeThroughRun(helper, {}, 5);
    unsetenv("QBHELPER_SCRIPT");
    const double direct = TimeDirect({helper, "--", "tofile", outputFile, "out", size}, outputFile, 5);
    Report("(a) 5 x 20 MB to standard output", direct, throughRun);

    const double versionRun = TimeThroughRun("/usr/bin/svn", {"--version"}, 50);
    const double versionDirect = TimeDirect({"/usr/bin/svn", "--version"}, outputFile, 50);
    Report("(b) 50 x svn --version", versionDirect, versionRun);
    return 0;
}
