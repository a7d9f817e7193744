// The console host on a folder of 100,000 files: start-up to the first drawn
// screen, a re-read (Ctrl+R), and a cursor key with its redraw, each against
// reading the same folder by itself (readdir and lstat of every entry).
// Prints the figures and the ratios; the goal for both ratios is 1.5 or less.
// Then a plugin panel of 100,000 items read again: its time, and how much the
// peak memory grows over what one set of items takes.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_timing.hpp"
#include "bench/host/bench_panel.hpp"
#include "host/app.hpp"

namespace {

using namespace quibel::console;
using quibel::bench::BestSeconds;
using quibel::bench::PrintRatio;

constexpr int kFiles = 100000;
constexpr int kRounds = 5;

// The limit: the folder read by itself, nothing kept.
std::size_t ReadDirectly(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return 0;
    std::size_t count = 0;
    while (dirent* entry = ::readdir(dir)) {
        struct stat info {};
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) ++count;
    }
    ::closedir(dir);
    return count;
}

double PeakMegabytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void MeasurePluginPanel() {
    ::setenv("QUIBEL_BENCH_ITEMS", std::to_string(kFiles).c_str(), 1);
    HistoryStore history;
    NullOutput output(50, 200);
    Console console(output, -1);
    App app(console, history, AppOptions{"/", QUIBEL_BENCH_PLUGINS});
    app.LoadAllPlugins();
    LayerScope scope(console, app);
    const double before = PeakMegabytes();
    if (!quibel::bench::OpenBenchPluginPanel(app, console)) return;
    const double opened = PeakMegabytes();
    const double reread = BestSeconds(kRounds, [&] {
        app.HandleKey(Key{'R', far::PKF_CONTROL, 0});
        console.Redraw();
    });
    const double after = PeakMegabytes();
    std::printf(
        "plugin panel, %d items: re-read %.3f s; peak memory %.1f MB before the panel, %.1f MB with it, %.1f MB "
        "after %d re-reads (growth over one set: %.2f x)\n",
        kFiles, reread, before, opened, after, kRounds, (after - before) / (opened - before));
}

}  // namespace

int main() {
    const quibel::bench::FolderOfFiles files("quibel-read-bench-", kFiles, [](int i) {
        char name[64];
        std::snprintf(name, sizeof name, "File-%06d.%s", (i * 7919) % kFiles, i % 3 == 0 ? "txt" : "c");
        return std::string(name);
    });
    const std::string& folder = files.Path();
    std::size_t listed = 0;
    const double direct = BestSeconds(kRounds, [&] { listed = ReadDirectly(folder); });
    std::printf("%zu entries in %s\n", listed, folder.c_str());

    HistoryStore history;
    // Up to the first screen; the teardown afterwards is not start-up.
    double startup = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        NullOutput output(50, 200);
        Console console(output, -1);
        const auto start = quibel::bench::Clock::now();
        App app(console, history, AppOptions{folder, "/nonexistent"});
        app.LoadAllPlugins();
        LayerScope scope(console, app);
        console.Redraw();
        startup = std::min(startup, quibel::bench::Seconds(quibel::bench::Clock::now() - start));
    }
    PrintRatio("start-up to the first drawn screen", "readdir+lstat", direct, "host", startup);

    NullOutput output(50, 200);
    Console console(output, -1);
    App app(console, history, AppOptions{folder, "/nonexistent"});
    LayerScope scope(console, app);
    console.Redraw();
    const double reread = BestSeconds(kRounds, [&] {
        app.HandleKey(Key{'R', far::PKF_CONTROL, 0});
        console.Redraw();
    });
    PrintRatio("re-read (Ctrl+R) and redraw", "readdir+lstat", direct, "host", reread);
    std::printf("goal for both ratios: 1.5 or less\n");

    constexpr int kPresses = 2000;
    const auto start = quibel::bench::Clock::now();
    for (int i = 0; i < kPresses; ++i) {
        app.HandleKey(Key{far::VK_DOWN, 0, 0});
        console.Redraw();
    }
    const double perKey = quibel::bench::Seconds(quibel::bench::Clock::now() - start) / kPresses;
    std::printf("%-44s %8.3f ms   (%d files; a redraw is of what is on screen)\n", "cursor key and redraw",
                perKey * 1000, kFiles);
    MeasurePluginPanel();
    return 0;
}
