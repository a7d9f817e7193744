// How much the runner costs over svn (or the helper) working by itself.
//   (a) the helper writing 20 MB to standard output through Run, against the
//       same helper started as a shell redirection does (`> out.txt`: a new
//       file in the same folder);
//   (b) the same with one line of standard error besides, against the helper
//       writing each stream into a new file of its own (`> out 2> err`);
//   (b') making the view of that capture for the editor (standard error and
//       the command line appended after standard output);
//   (c) 1 GB to standard output;
//   (d) 50 runs of svn --version through Run, against 50 direct starts whose
//       output goes to a file;
//   (e) 1 GB of standard error and (f) 1 GB of each stream through Run, the
//       capture checked byte for byte, with the peak resident memory of this
//       process (VmHWM in /proc/self/status), and the time its view takes.
// Each output file is removed after each run, as Run's captures are.
// Prints the figures and the ratios; the goal is a ratio of at most 1.05
// (1.10 for (b)) and memory that stays flat (at most 64 MB).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_timing.hpp"
#include "bench/capture_view.hpp"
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
            for (const auto& argument : arguments) command.AddOption(argument);
            auto capture = quibel::Capture::Create();
            if (!capture || !command.Run(*capture).Succeeded()) std::fprintf(stderr, "run failed\n");
        }
    });
}

// errorFile: "" leaves standard error where it is.
double TimeDirect(const std::vector<std::string>& argv, const std::string& outputFile, int repeats,
                  const std::string& errorFile = "") {
    return BestSeconds(kRounds, [&] {
        for (int i = 0; i < repeats; ++i) {
            quibel::bench::RunWithOutputInFile(argv, outputFile, "", errorFile);
            (void)platform::RemoveFile(outputFile);
            if (!errorFile.empty()) (void)platform::RemoveFile(errorFile);
        }
    });
}

// The best of the rounds for making the view of one fresh capture each.
double TimeView(const std::string& steps) {
    setenv("QBHELPER_SCRIPT", steps.c_str(), 1);
    const double best = quibel::bench::BestViewSeconds(kRounds);
    unsetenv("QBHELPER_SCRIPT");
    return best;
}

void Report(const char* what, double direct, double throughRun) {
    quibel::bench::PrintRatio(what, "direct", direct, "through Run", throughRun);
}

long PeakResidentKilobytes() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long peak = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %ld kB", &peak) == 1) break;
    std::fclose(status);
    return peak;
}

// Whether file holds exactly `count` pattern bytes, as the helper writes
// them; read in pieces.
bool FileIsPattern(const std::string& path, std::size_t count) {
    static const std::string kPattern = "0123456789abcdefghijklmnopqrstuvwxyz\n";
    auto file = platform::File::OpenForReading(path);
    if (!file) return false;
    std::vector<char> buffer(1 << 20);
    std::size_t offset = 0;
    while (true) {
        auto got = file->Read(buffer.data(), buffer.size());
        if (!got) return false;
        if (got.value() == 0) return offset == count;
        for (std::size_t i = 0; i < got.value(); ++i, ++offset)
            if (offset >= count || buffer[i] != kPattern[offset % kPattern.size()]) return false;
    }
}

void CheckLargeCapture(const char* what, const std::string& script, std::size_t error, std::size_t output) {
    setenv("QBHELPER_SCRIPT", script.c_str(), 1);
    quibel::SvnCommand command;
    auto capture = quibel::Capture::Create();
    const auto start = quibel::bench::Clock::now();
    const bool ran = capture && command.Run(*capture).Succeeded();
    const double seconds = quibel::bench::Seconds(quibel::bench::Clock::now() - start);
    const bool exact =
        ran && FileIsPattern(capture->OutputPath(), output) && FileIsPattern(capture->ErrorPath(), error);
    // The view copies standard error (only) after standard output.
    const auto viewStart = quibel::bench::Clock::now();
    const bool viewed = capture && capture->ViewPath().ok();
    const double viewSeconds = quibel::bench::Seconds(quibel::bench::Clock::now() - viewStart);
    std::printf("%-40s %8.3f s   byte-exact %s   peak RSS %ld kB   view %.3f s%s\n", what, seconds,
                exact ? "yes" : "NO", PeakResidentKilobytes(), viewSeconds, viewed ? "" : " (failed)");
    unsetenv("QBHELPER_SCRIPT");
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

    const std::string errorFile = sandbox.Tmp() + "/direct-error";
    const auto compare = [&](const char* what, const std::string& steps, int repeats, const std::string& error) {
        setenv("QBHELPER_SCRIPT", steps.c_str(), 1);
        const double throughRun = TimeThroughRun(helper, {}, repeats);
        const double direct = TimeDirect({helper}, outputFile, repeats, error);
        unsetenv("QBHELPER_SCRIPT");
        Report(what, direct, throughRun);
    };
    compare("(a) 5 x 20 MB to standard output", "out " + size, 5, "");
    const std::string warned = "out " + size + " warn 'svn: warning: W1\\n'";
    compare("(b) 5 x 20 MB and a line of stderr", warned, 5, errorFile);
    std::printf("%-40s %8.3f ms\n", "(b') the view of one such capture", 1000 * TimeView(warned));
    const std::string gigabyte = std::to_string(std::size_t{1} << 30);
    compare("(c) 1 GB to standard output", "out " + gigabyte, 1, "");

    const double versionRun = TimeThroughRun("/usr/bin/svn", {"--version"}, 50);
    const double versionDirect = TimeDirect({"/usr/bin/svn", "--version"}, outputFile, 50);
    Report("(d) 50 x svn --version", versionDirect, versionRun);

    quibel::Setup().SvnExecutablePath = helper;
    const std::size_t each = std::size_t{1} << 30;
    CheckLargeCapture("(e) 1 GB of standard error", "err " + gigabyte, each, 0);
    CheckLargeCapture("(f) 1 GB on each stream", "mixed " + gigabyte, each, each);
    return 0;
}
