// Big files in the viewer and the editor. Prints:
// - the search for a string in the last line of a 200 MB file in the viewer,
//   against `grep -c` of the same file (goal: ratio <= 1.5);
// - opening a 1 GB file in the locked editor: the time to the first screen
//   (goal < 1 s) and the peak memory (goal < 64 MB beside the screen), then
//   the jump to its last line.
// The files are written under TMP (or /tmp) and removed afterwards.
#include <sys/resource.h>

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

void SearchTheLastLine(const std::string& folder) {
    const std::string path = platform::JoinPath(folder, "quibel-search-bench.txt");
    if (!WriteBigFile(path, 200u << 20)) return;
    Grid grid(50, 200);
    for (const bool matchCase : {true, false}) {
        const std::string grep =
            std::string(matchCase ? "grep -c " : "grep -ci ") + Quoted(kNeedle) + " " + Quoted(path) + " > /dev/null";
        (void)std::system(grep.c_str());  // the page cache holds the file for both
        const double grepSeconds = BestSeconds(5, [&] { (void)std::system(grep.c_str()); });
        std::int64_t foundLine = -1;
        const double viewerSeconds = BestSeconds(5, [&] {
            auto source = LineSource::OpenFile(path);
            if (!source) return;
            ViewerWindow window(*source.value(), path);
            window.Draw(grid);
            if (window.Find(SearchRequest{kNeedle, matchCase, false, false})) foundLine = window.LastFound()->line;
            window.Draw(grid);
        });
        quibel::bench::PrintRatio(matchCase ? "search 200 MB, case sensitive" : "search 200 MB, any case",
                                  matchCase ? "grep -c " : "grep -ci", grepSeconds, "viewer", viewerSeconds);
        std::printf("  found on line %lld (goal: ratio <= 1.5)\n", static_cast<long long>(foundLine) + 1);
    }
    (void)platform::RemoveFile(path);
}

void OpenInTheLockedEditor(const std::string& folder) {
    const std::string path = platform::JoinPath(folder, "quibel-open-bench.txt");
    if (!WriteBigFile(path, 1024u << 20)) return;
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
    (void)platform::RemoveFile(path);
}

}  // namespace

int main() {
    const std::string folder = platform::TemporaryFolder().empty() ? "." : platform::TemporaryFolder();
    // The 1 GB case first, while the process is still small.
    OpenInTheLockedEditor(folder);
    SearchTheLastLine(folder);
    return 0;
}
