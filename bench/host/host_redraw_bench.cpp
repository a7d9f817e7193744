// The time from a cursor key to the finished redraw, in a plugin panel of
// 10,000 items and in a file panel of 10,000 files. Prints the figures and
// their ratio to the goals (16 ms, and a tenth of that for file panels).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/host/bench_panel.hpp"
#include "host/app.hpp"
#include "host/curses_output.hpp"

namespace {

using namespace quibel::console;
using Clock = std::chrono::steady_clock;

struct Figures {
    double mean = 0, p99 = 0, worst = 0;
};

// Cursor keys down and up through the panel, each followed by a full redraw.
Figures MeasureCursorKeys(App& app, Console& console, int presses) {
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(presses));
    for (int i = 0; i < presses; ++i) {
        const Key key{(i / 500) % 2 == 0 ? far::VK_DOWN : far::VK_UP, 0, 0};
        const auto start = Clock::now();
        app.HandleKey(key);
        console.Redraw();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    Figures figures;
    for (double t : times) figures.mean += t;
    figures.mean /= static_cast<double>(times.size());
    figures.p99 = times[times.size() * 99 / 100];
    figures.worst = times.back();
    return figures;
}

void Print(const char* what, const char* output, const Figures& figures, double goal) {
    std::printf("%-38s %-16s mean %7.3f ms  p99 %7.3f ms  worst %7.3f ms  goal %5.2f ms  p99/goal %.3f\n", what, output,
                figures.mean, figures.p99, figures.worst, goal, figures.p99 / goal);
}

void Run(ScreenOutput& output, const char* outputName, const std::string& filesFolder) {
    Console console(output, -1);
    HistoryStore history;
    {
        App app(console, history, AppOptions{filesFolder, QUIBEL_BENCH_PLUGINS});
        app.LoadAllPlugins();
        LayerScope scope(console, app);
        console.Redraw();
        Print("file panel, 10000 files", outputName, MeasureCursorKeys(app, console, 3000), 1.6);
        if (!quibel::bench::OpenBenchPluginPanel(app, console)) return;
        Print("plugin panel, 10000 items", outputName, MeasureCursorKeys(app, console, 3000), 16.0);
    }
}

}  // namespace

int main() {
    const quibel::bench::FolderOfFiles files("quibel-redraw-bench-", 10000, [](int i) {
        char name[64];
        std::snprintf(name, sizeof name, "file-%05d.txt", i);
        return std::string(name);
    });
    const std::string& folder = files.Path();
    {
        NullOutput grid(50, 200);
        Run(grid, "grid 200x50", folder);
    }
    if (std::FILE* sink = std::fopen("/dev/null", "w")) {
        // ncurses writing to a terminal that is not there: the whole output path.
        auto output = std::make_unique<CursesOutput>(sink, stdin);
        if (output->IsOpen()) Run(*output, "ncurses (TERM)", folder);
        else std::printf("ncurses output skipped: TERM names no terminal description\n");
        output.reset();
        std::fclose(sink);
    }
    return 0;
}
