// How much Run costs on Windows over the helper child working by itself:
//   (a) the helper writing 20 MB to standard output through Run, against the
//       same helper started with its standard output on a new file in the
//       same folder (the fair baseline: the same writes to a handle);
//   (b) 50 runs of a helper that prints one line, through Run, against 50
//       direct starts with the output in a file (the cost of starting, of
//       the pipes and of the watcher, since there is no svn.exe here);
//   (c) 20 MB and one line of standard error through Run, against the
//       helper started with each stream on a new file of its own, and the cost
//       of making the view of that capture for the editor.
// Prints the figures and the ratios; the goal is a ratio of at most 1.05
// (1.10 for (c)).
#include <cstdio>
#include <string>

#include "bench/bench_timing.hpp"
#include "bench/capture_view.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "services/host_context.hpp"
#include "svn/capture.hpp"
#include "svn/svn_command.hpp"
#include "tests/support/test_host.hpp"
#include "tests/win32/win32_test_support.hpp"

// Last: its macros (INVALID_HANDLE_VALUE among them) would clash with the
// host interface's own names.
#include <windows.h>

namespace {

using quibel::bench::BestSeconds;
using quibel::win32test::HelperPath;
using quibel::win32test::ScopedVariable;
constexpr int kRounds = 3;

// A new file, truncated, as a handle the child inherits.
HANDLE NewInheritableFile(const std::string& path) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
}

// Starts the helper with its own steps on the command line, its standard
// output (and standard error, when errorPath is given) on new files, as Run
// gives svn a handle to write to, and waits for it.
void RunDirectly(const std::string& steps, const std::string& outputPath, const std::string& errorPath = {}) {
    std::string line = "qbhelper -- " + steps;
    const HANDLE output = NewInheritableFile(outputPath);
    const HANDLE error = errorPath.empty() ? ::GetStdHandle(STD_ERROR_HANDLE) : NewInheritableFile(errorPath);
    if (output == INVALID_HANDLE_VALUE || error == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "output file failed: %lu\n", ::GetLastError());
    } else {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = output;
        startup.hStdError = error;
        PROCESS_INFORMATION started{};
        if (::CreateProcessA(HelperPath().c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                             &started)) {
            ::WaitForSingleObject(started.hProcess, INFINITE);
            ::CloseHandle(started.hThread);
            ::CloseHandle(started.hProcess);
        } else {
            std::fprintf(stderr, "start failed: %lu\n", ::GetLastError());
        }
    }
    if (output != INVALID_HANDLE_VALUE) ::CloseHandle(output);
    if (!errorPath.empty() && error != INVALID_HANDLE_VALUE) ::CloseHandle(error);
}

double TimeThroughRun(const std::string& script, int repeats) {
    ScopedVariable steps("QBHELPER_SCRIPT", script);
    return BestSeconds(kRounds, [&] {
        for (int i = 0; i < repeats; ++i) {
            quibel::SvnCommand command;
            auto capture = quibel::Capture::Create();
            if (!capture || !command.Run(*capture).Succeeded()) std::fprintf(stderr, "run failed\n");
        }
    });
}

// The best of the rounds for making the view of one fresh capture each.
double TimeView(const std::string& script) {
    ScopedVariable steps("QBHELPER_SCRIPT", script);
    return quibel::bench::BestViewSeconds(kRounds);
}

double TimeDirect(const std::string& steps, int repeats, const std::string& outputPath,
                  const std::string& errorPath = {}) {
    return BestSeconds(kRounds, [&] {
        for (int i = 0; i < repeats; ++i) RunDirectly(steps, outputPath, errorPath);
    });
}

void Report(const char* what, double direct, double throughRun) {
    quibel::bench::PrintRatio(what, "direct", direct, "through Run", throughRun);
}

}  // namespace

int main() {
    quibel::win32test::TemporaryFolder tmp;  // holds the capture files and the direct output
    ScopedVariable tmpVariable("TMP", tmp.Path());
    ScopedVariable svn("SVN", HelperPath());
    quibel::test::TestHost& host = quibel::test::TestHost::Get();
    host.LoadLanguageFile(std::string(platform::FolderPart(quibel::win32test::PluginPath())) + "quibel_en.lng");
    quibel::FillHostContext(host.StartupInfo());

    const std::string size = std::to_string(20 * 1024 * 1024);
    const std::string outputFile = tmp.File("direct-output");

    const double pipeRun = TimeThroughRun("out " + size, 1);
    const double fileDirect = TimeDirect("out " + size, 1, outputFile);
    Report("(a) 20 MB to standard output", fileDirect, pipeRun);

    const double startsRun = TimeThroughRun("say 'svn, version 1.14'", 50);
    const double startsDirect = TimeDirect("say version", 50, outputFile);
    Report("(b) 50 short runs of the helper", startsDirect, startsRun);

    const std::string errorFile = tmp.File("direct-error");
    const std::string warned = "out " + size + " warn 'svn: warning: W1\\n'";
    const double warnedRun = TimeThroughRun(warned, 1);
    const double warnedDirect = TimeDirect(warned, 1, outputFile, errorFile);
    Report("(c) 20 MB and a line of stderr", warnedDirect, warnedRun);
    std::printf("%-40s %8.3f ms\n", "(c') the view of one such capture", 1000 * TimeView(warned));
    (void)platform::RemoveFile(outputFile);
    (void)platform::RemoveFile(errorFile);
    return 0;
}
