// A 1 GB file in the viewer and the editor. Prints:
// - opening it in the locked editor: the time to the first screen (goal
//   < 1 s) and the peak memory (goal < 64 MB beside the screen), then the
//   jump to its last line;
// - End in the viewer, against what a pager reads for it (the last 64 KB);
// - the search for a string in its last line in the viewer, against
//   `grep -c` of the same file (goal: ratio <= 1.5).
// The file is written under TMP (or /tmp) and removed afterwards.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/bench_timing.hpp"
#include "host/editor.hpp"
#include "host/line_source.hpp"
#include "host/text_view.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"

namespace {

using namespace quibel::console;
using quibel::bench::BestSeconds;
using quibel::bench::Clock;
using quibel::bench::Seconds;

constexpr const char* kNeedle = "the string the user looks for";

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// A file of about size bytes of varied log-like lines, with the needle only
// in its last line; written a megabyte at a time.
bool WriteBigFileAs(const std::string& path, std::size_t size) {
    auto file = platform::File::CreateExclusive(path);
    if (!file) return false;
    std::string block;
    unsigned seed = 12345;
    for (std::size_t line = 0; block.size() < (1 << 20); ++line) {
        seed = seed * 1103515245u + 12345u;
        block += "r" + std::to_string(line) + " | M trunk/src/module_" + std::to_string(seed % 977) +
                 ".cpp | changed the handling of item " + std::to_string(seed % 100003) + "\n";
    }
    for (std::size_t written = 0; written < size; written += block.size())
        if (!file->WriteAll(block)) return false;
    if (!file->WriteAll(std::string("last line: ") + kNeedle + "\n")) return false;
    return file->Close().ok();
}

// The same, saying so and leaving nothing behind when it cannot.
bool WriteBigFile(const std::string& path, std::size_t size) {
    if (WriteBigFileAs(path, size)) return true;
    std::printf("cannot write %s (is there room for it?)\n", path.c_str());
    (void)platform::RemoveFile(path);
    return false;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// What a pager reads to show the end of a file: its last 64 KB, and the
// line starts in them.
std::size_t ReadTheEndAsAPager(const std::string& path) {
    auto status = platform::GetFileStatus(path);
    auto file = platform::File::OpenForReading(path);
    if (!status || !file) return 0;
    constexpr std::size_t kTail = 64 << 10;
    std::string tail(kTail, '\0');
    const std::uint64_t from = status->size > kTail ? status->size - kTail : 0;
    auto got = file->ReadAt(tail.data(), tail.size(), from);
    if (!got) return 0;
    return static_cast<std::size_t>(std::count(tail.begin(), tail.begin() + static_cast<long>(got.value()), '\n'));
}

void EndInTheViewer(const std::string& path) {
    Grid grid(50, 200);
    std::string lastLine;
    double endSeconds = 1e300;
    const double openSeconds = BestSeconds(5, [&] {
        auto source = LineSource::OpenFile(path);
        if (!source) return;
        ViewerWindow window(*source.value(), path);
        window.Draw(grid);
        const auto start = Clock::now();
        window.HandleKey(Key{far::VK_END, 0, 0});
        window.Draw(grid);
        endSeconds = std::min(endSeconds, Seconds(Clock::now() - start));
        lastLine = grid.RowText(grid.Rows() - 2);
    });
    const double pagerSeconds = BestSeconds(5, [&] { (void)ReadTheEndAsAPager(path); });
    std::printf("%-40s %8.3f ms, of which End %.3f ms; a pager's read of the last 64 KB %.3f ms\n",
                "1 GB in the viewer: open and End", openSeconds * 1e3, endSeconds * 1e3, pagerSeconds * 1e3);
    std::printf("  the screen's last line: %.60s\n", lastLine.c_str());
}

void SearchTheLastLine(const std::string& path) {
    Grid grid(50, 200);
    for (const bool matchCase : {true, false}) {
        const std::string grep =
            std::string(matchCase ? "grep -c " : "grep -ci ") + Quoted(kNeedle) + " " + Quoted(path) + " > /dev/null";
        (void)std::system(grep.c_str());  // the page cache holds the file for both
        const double grepSeconds = BestSeconds(5, [&] { (void)std::system(grep.c_str()); });
        std::string foundLine;
        const double viewerSeconds = BestSeconds(5, [&] {
            auto source = LineSource::OpenFile(path);
            if (!source) return;
            ViewerWindow window(*source.value(), path);
            window.Draw(grid);
            if (window.Find(SearchRequest{kNeedle, matchCase, false, false}))
                foundLine = source.value()->LineAt(source.value()->StartOfLineAt(*window.FoundAt()));
            window.Draw(grid);
        });
        quibel::bench::PrintRatio(matchCase ? "search 1 GB, case sensitive" : "search 1 GB, any case",
                                  matchCase ? "grep -c " : "grep -ci", grepSeconds, "viewer", viewerSeconds);
        std::printf("  found: \"%s\" (goal: ratio <= 1.5)\n", foundLine.c_str());
    }
}

void OpenInTheLockedEditor(const std::string& path) {
    Grid grid(50, 200);
    const double before = PeakMegabytes();
    const auto start = Clock::now();
    auto source = LineSource::OpenFile(path);
    if (!source) return;
    EditorWindow window(std::move(source.value()), "SVN log");
    window.HandleKey(Key{'L', far::PKF_CONTROL, 0});  // the plugin's posted Ctrl+L
    window.Draw(grid);
    const double firstScreen = Seconds(Clock::now() - start);
    const double afterOpen = PeakMegabytes();
    const auto endStart = Clock::now();
    window.HandleKey(Key{far::VK_END, far::PKF_CONTROL, 0});
    window.Draw(grid);
    const double lastScreen = Seconds(Clock::now() - endStart);
    std::printf("%-40s %8.3f s (goal < 1 s)\n", "1 GB in the locked editor: first screen", firstScreen);
    std::printf("%-40s %8.1f MB before, %.1f MB after the first screen (goal < 64 MB + screen)\n",
                "  peak resident memory", before, afterOpen);
    std::printf("%-40s %8.3f s to line %d, peak %.1f MB\n", "  Ctrl+End (every line indexed)", lastScreen,
                window.CursorLine() + 1, PeakMegabytes());
}

}  // namespace

int main() {
    const std::string folder = platform::TemporaryFolder().empty() ? "." : platform::TemporaryFolder();
    const std::string path = platform::JoinPath(folder, "quibel-text-bench.txt");
    if (!WriteBigFile(path, 1024u << 20)) return 1;
    // The editor first, while the process is still small.
    OpenInTheLockedEditor(path);
    EndInTheViewer(path);
    SearchTheLastLine(path);
    (void)platform::RemoveFile(path);
    return 0;
}
