// The panel's listing against the svn it waits for.
//   Working-copy folders of 10,000 and 100,000 files, a tenth of them
//   modified, a hundredth unversioned and a hundredth ignored. GetFindData
//   (and FreeFindData) through the test host and the built plugin, against
//   the same svn status command run directly in the same folder with its
//   output in a file. The ratio must not grow from the small folder to the
//   large one; the goal at 10,000 is at most 1.10.
//   The plugin's peak memory while it lists the large folder, against the
//   item array the host receives (goal: at most 1.5 times).
//   10,000 files with 10 names that are not UTF-8, against plain status of
//   the same folder without them (goal: at most 1.25).
//   The database listing against plain svn status: at most 0.40 at 10,000,
//   0.30 at 100,000, with the file data in and out of the page cache.
// Prints the best of several rounds of each; never fails on the figures.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_timing.hpp"
#include "bench/direct_start.hpp"
#include "services/host_context.hpp"
#include "svn/capture.hpp"
#include "svn/status_reader.hpp"
#include "svn/svn_command.hpp"
#include "tests/support/svn_fixture.hpp"
#include "tests/support/test_host.hpp"

namespace {

using quibel::bench::BestSeconds;
using quibel::bench::PrintRatio;
using namespace quibel::test;

const std::vector<std::string> kStatus = {"/usr/bin/svn", "status",     "--xml",      "-v",
                                          "--depth",      "immediates", "--no-ignore"};

// What the database listing is measured against.
const std::vector<std::string> kPlainStatus = {"/usr/bin/svn", "status"};

std::string FileName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "file%06d.c", i);
    return name;
}

void MustRun(const std::vector<std::string>& argv, const std::string& folder = "") {
    const ProcessResult result = RunProgram(argv, folder, 3600);
    if (result.exitCode != 0) {
        std::fprintf(stderr, "%s failed: %s\n", argv.front().c_str(), result.err.c_str());
        std::exit(1);
    }
}

// files files committed, a tenth modified; a hundredth more unversioned and
// as many ignored (*.o is in svn's default global-ignores).
std::string MakeWorkingCopy(SvnSandbox& sandbox, const std::string& name, int files) {
    const std::string import = sandbox.Root() + "/" + name + "-import";
    MustRun({"mkdir", "-p", import});
    for (int i = 0; i < files; ++i) std::ofstream(import + "/" + FileName(i)) << "line\n";
    const std::string repository = sandbox.Root() + "/" + name + "-repo";
    MustRun({"svnadmin", "create", repository});
    // The repository's cache must hold the whole folder: with svn's small
    // default every file added to or fetched from a folder of 100,000 reads
    // that folder again, and import and checkout take most of an hour.
    const std::string cache = "config:miscellany:memory-cache-size=1024";
    MustRun({"svn", "import", "-q", "--config-option", cache, "-m", "files", import, "file://" + repository});
    MustRun({"rm", "-rf", import});
    const std::string wc = sandbox.Root() + "/" + name;
    MustRun({"svn", "checkout", "-q", "--config-option", cache, "file://" + repository, wc});
    for (int i = 0; i < files; i += 10) std::ofstream(wc + "/" + FileName(i)) << "line\nchanged\n";
    for (int i = 0; i < files / 100; ++i) {
        std::ofstream(wc + "/new" + std::to_string(i) + ".txt") << "unversioned\n";
        std::ofstream(wc + "/built" + std::to_string(i) + ".o") << "ignored\n";
    }
    // The disk writes what the making left behind now, not while the rounds run.
    MustRun({"sync"});
    return wc;
}

// The same command through the plugin's runner alone (its own copy, linked
// in), to tell the runner's share from the listing's.
void RunStatusThroughRun(const std::string& folder) {
    quibel::SvnCommand command("status", folder);
    for (const char* option : {"--xml", "-v", "--no-ignore"}) command.AddOption(option);
    command.AddOption("--depth", "immediates");
    auto capture = quibel::Capture::Create();
    if (!capture || !command.Run(*capture).Succeeded()) std::fprintf(stderr, "run failed\n");
}

class Panel {
public:
    Panel(TestHost& host, const std::string& folder) : host_(host) {
        host.SetActivePanel(PanelState{far::PTYPE_FILEPANEL, false, folder, {}, 0, 2});
        handle_ = host.Plugin().OpenPlugin(far::OPEN_COMMANDLINE, reinterpret_cast<far::intptr>("svn:"));
        if (handle_ == far::INVALID_HANDLE_VALUE) {
            std::fprintf(stderr, "the panel did not open on %s\n", folder.c_str());
            std::exit(1);
        }
    }
    ~Panel() { host_.Plugin().ClosePlugin(handle_); }
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    // One listing; the number of items and how many of them are modified.
    std::pair<int, int> List() {
        far::PluginPanelItem* items = nullptr;
        int count = 0;
        host_.Plugin().GetFindData(handle_, &items, &count, 0);
        int modified = 0;
        for (int i = 0; i < count; ++i) modified += items[i].UserData == 'M';
        host_.Plugin().FreeFindData(handle_, items, count);
        host_.runningDialogs.clear();
        host_.callLog.clear();
        return {count, modified};
    }

private:
    TestHost& host_;
    far::HANDLE handle_;
};

// Drops the working copy's file data (its files, its database, its
// pristine texts) from the page cache, so that a round reads them from the
// disk; the file system's own records of the files stay.
void EvictFileData(const std::string& wc) {
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(wc, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (error || !it->is_regular_file(error)) continue;
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

// The database listing against plain svn status, the file data out of the
// page cache before every run.
void CompareCold(TestHost& host, const std::string& wc, const std::string& output, int rounds) {
    Panel panel(host, wc);
    double plain = 1e9, database = 1e9;
    setenv("QUIBEL_STATUS_FROM_SVN", "0", 1);
    for (int round = 0; round < rounds; ++round) {
        EvictFileData(wc);
        plain = std::min(plain, BestSeconds(1, [&] { quibel::bench::RunWithOutputInFile(kPlainStatus, output, wc); }));
        EvictFileData(wc);
        database = std::min(database, BestSeconds(1, [&] { panel.List(); }));
        host.runningDialogs.clear();
    }
    PrintRatio("  file data out of the page cache: plain status against the database listing", "svn", plain, "database",
               database);
}

// The ratio of the listing to svn status alone, rounds alternating so that
// both see the same state of the caches.
double CompareListing(TestHost& host, const std::string& wc, const std::string& output, int rounds) {
    Panel panel(host, wc);
    double direct = 1e9, runner = 1e9, listing = 1e9, plain = 1e9, database = 1e9;
    std::pair<int, int> counts;
    std::pair<int, int> databaseCounts;
    for (int round = 0; round < rounds; ++round) {
        direct = std::min(direct, BestSeconds(1, [&] { quibel::bench::RunWithOutputInFile(kStatus, output, wc); }));
        runner = std::min(runner, BestSeconds(1, [&] { RunStatusThroughRun(wc); }));
        setenv("QUIBEL_STATUS_FROM_SVN", "1", 1);
        listing = std::min(listing, BestSeconds(1, [&] { counts = panel.List(); }));
        plain = std::min(plain, BestSeconds(1, [&] { quibel::bench::RunWithOutputInFile(kPlainStatus, output, wc); }));
        setenv("QUIBEL_STATUS_FROM_SVN", "0", 1);
        database = std::min(database, BestSeconds(1, [&] { databaseCounts = panel.List(); }));
        host.runningDialogs.clear();
    }
    std::printf("  from the database: %d items listed, %d modified\n", databaseCounts.first, databaseCounts.second);
    PrintRatio("  plain status against the database listing (goal <= 0.30 at 100,000, 0.40 at 10,000)", "svn", plain,
               "database", database);
    quibel::bench::RunWithOutputInFile(kStatus, output, wc);
    // svn's document read by the status reader alone, from the direct run's file.
    std::size_t records = 0;
    const double reading = BestSeconds(rounds, [&] {
        records = 0;
        (void)quibel::ReadStatusFile(output, [&](const quibel::StatusRecord&) { ++records; });
    });
    std::printf("  %d items listed, %d modified; the status reader alone: %zu records in %.3f s\n", counts.first,
                counts.second, records, reading);
    PrintRatio("  status against Run alone", "svn", direct, "Run", runner);
    PrintRatio("  status against GetFindData", "svn", direct, "listing", listing);
    return listing / direct;
}

long KilobytesOf(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::char_traits<char>::length(field));
    return -1;
}

// The resident memory one listing added at its peak, in bytes.
long PeakOfListing(Panel& panel, int* items) {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";  // restarts the peak count
    const long before = KilobytesOf("VmRSS:");
    *items = panel.List().first;
    const long peak = KilobytesOf("VmHWM:");
    return (peak - before) * 1024;
}

// The first listing of a panel also brings in code and caches that every
// later one finds there; the second is the listing's own memory.
void PrintPeak(TestHost& host, const std::string& wc, const char* size) {
    Panel panel(host, wc);
    int items = 0;
    const long first = PeakOfListing(panel, &items);
    const long later = PeakOfListing(panel, &items);
    const double array = static_cast<double>(items) * sizeof(far::PluginPanelItem);
    std::printf(
        "%s files: the plugin's peak memory while listing %.1f MB, the item array %.1f MB: %.2f times "
        "(goal <= 1.5); the panel's first listing %.1f MB, %.2f times\n",
        size, static_cast<double>(later) / 1e6, array / 1e6, static_cast<double>(later) / array,
        static_cast<double>(first) / 1e6, static_cast<double>(first) / array);
}

}  // namespace

// --small: the 10,000-file figures only. --large DIR: the 100,000-file
// figures only, on a working copy made before, to spare the minutes its
// making takes.
int main(int argc, char** argv) {
    const std::string option = argc > 1 ? argv[1] : "";
    const bool smallOnly = option == "--small";
    const std::string givenLarge = option == "--large" && argc > 2 ? argv[2] : "";
    setenv("SVN", "/usr/bin/svn", 1);
    SvnSandbox sandbox;
    TestHost& host = TestHost::Get();
    host.Load();
    quibel::FillHostContext(host.StartupInfo());
    const std::string output = sandbox.Root() + "/status.xml";
    if (!givenLarge.empty()) {
        PrintPeak(host, givenLarge, "100,000");
        const double largeRatio = CompareListing(host, givenLarge, output, 3);
        CompareCold(host, givenLarge, output, 3);
        std::printf("ratio at 100,000 %.3f\n", largeRatio);
        return 0;
    }

    std::printf("making a working copy of 10,000 files...\n");
    const std::string small = MakeWorkingCopy(sandbox, "small", 10000);
    std::printf("10,000 files, 1,000 modified, 100 unversioned, 100 ignored (goal <= 1.10)\n");
    const double smallRatio = CompareListing(host, small, output, 9);
    CompareCold(host, small, output, 5);
    PrintPeak(host, small, "10,000");

    // The same folder with 10 names svn cannot read, against plain status
    // of the folder without them; the rounds alternate, the names made
    // before each listing and removed before each plain status.
    std::printf("10,000 files and 10 names that are not UTF-8 (goal <= 1.25)\n");
    {
        const auto oddName = [&](int i) { return small + "/caf\xE9" + std::to_string(i) + ".txt"; };
        Panel panel(host, small);
        double listing = 1e9, direct = 1e9;
        for (int round = 0; round < 15; ++round) {
            for (int i = 0; i < 10; ++i) std::ofstream(oddName(i)) << "latin-1\n";
            listing = std::min(listing, BestSeconds(1, [&] { panel.List(); }));
            for (int i = 0; i < 10; ++i) std::remove(oddName(i).c_str());
            direct =
                std::min(direct, BestSeconds(1, [&] { quibel::bench::RunWithOutputInFile(kStatus, output, small); }));
        }
        PrintRatio("  plain status against the listing", "svn", direct, "listing", listing);
    }
    if (smallOnly) return 0;

    std::printf("making a working copy of 100,000 files (about four minutes)...\n");
    const std::string large = MakeWorkingCopy(sandbox, "large", 100000);
    PrintPeak(host, large, "100,000");
    std::printf(
        "100,000 files, 10,000 modified, 1,000 unversioned, 1,000 ignored (must not exceed the ratio at "
        "10,000)\n");
    const double largeRatio = CompareListing(host, large, output, 3);
    CompareCold(host, large, output, 3);
    std::printf("ratio at 10,000 %.3f, at 100,000 %.3f\n", smallRatio, largeRatio);
    return 0;
}
