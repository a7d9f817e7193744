// The console host's F5 copy and F8 delete, with their progress window drawn
// to a null screen, against cp -a and rm -rf on the same files:
// - F5 of 10,000 and of 30,000 selected files, as a user does it: every file
//   of the panel selected, F5, the destination confirmed in the dialog, into a
//   folder the other panel shows and watches;
// - a folder of 10,000 files and 1 GB in 100 folders copied and deleted.
// Prints the figures and the ratios (limits 1.10); needs about 3 GB free
// beside the temporary folder.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "bench/bench_timing.hpp"
#include "host/app.hpp"
#include "host/console.hpp"
#include "host/file_commands.hpp"
#include "host/file_operations.hpp"
#include "platform/file_tree.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"

namespace {

using namespace quibel::console;
using quibel::bench::BestSeconds;
using quibel::bench::PrintRatio;

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;
constexpr std::size_t kTotalBytes = std::size_t{1} << 30;

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

void Run(const std::string& command) {
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
}

// Files of varied sizes around the mean, their sum the total.
void MakeTree(const std::string& root) {
    std::mt19937 random(13);
    const std::size_t files = static_cast<std::size_t>(kFolders) * kFilesPerFolder;
    const std::size_t mean = kTotalBytes / files;
    std::string content(2 * mean, '\0');
    for (char& c : content) c = static_cast<char>('a' + random() % 26);
    std::size_t written = 0;
    for (int folder = 0; folder < kFolders; ++folder) {
        const std::string path = platform::JoinPath(root, "folder-" + std::to_string(folder));
        (void)platform::MakeFolders(path);
        for (int file = 0; file < kFilesPerFolder; ++file) {
            // Pairs of files: one smaller than the mean, the next larger by as much.
            const std::size_t offset = random() % mean;
            const std::size_t size = file % 2 == 0 ? mean - offset : mean + offset;
            const std::string name = platform::JoinPath(path, "file-" + std::to_string(file) + ".bin");
            (void)platform::WriteFileAtomically(name, std::string_view(content).substr(file % 7, size));
            written += size;
        }
    }
    std::printf("tree: %zu files, %.1f MB\n", files, static_cast<double>(written) / (1 << 20));
}

// The host's own questions and progress window, on a screen nobody sees;
// the folder's own question answered as a user would.
class BenchQuestions : public ConsoleQuestions {
public:
    using ConsoleQuestions::ConsoleQuestions;
    FolderAnswer DeleteFolderWithContents(const std::string&) override { return FolderAnswer::All; }
};

struct HostSide {
    NullOutput output{40, 160};
    Console console{output, -1};
};

double TimeHostCopy(const std::string& from, const std::string& to) {
    HostSide host;
    return BestSeconds(1, [&] {
        BenchQuestions questions(host.console, "Copying");
        const OperationOutcome outcome = CopyItems({{from, to}}, questions);
        if (outcome.CompletedCount() != 1) std::fprintf(stderr, "the copy was not complete\n");
    });
}

double TimeHostDelete(const std::string& path) {
    HostSide host;
    return BestSeconds(1, [&] {
        BenchQuestions questions(host.console, "Deleting");
        const OperationOutcome outcome = DeleteItems({path}, questions);
        if (outcome.CompletedCount() != 1) std::fprintf(stderr, "the delete was not complete\n");
    });
}

double TimeCommand(const std::string& command) {
    return BestSeconds(1, [&] { Run(command); });
}

// Small files of varied sizes (up to 8 KB), as a source tree holds them.
void MakeFlatFolder(const std::string& folder, int count) {
    (void)platform::MakeFolders(folder);
    std::mt19937 random(17);
    std::string content(8192, '\0');
    for (char& c : content) c = static_cast<char>('a' + random() % 26);
    for (int i = 0; i < count; ++i) {
        const std::string name = platform::JoinPath(folder, "file-" + std::to_string(i) + ".txt");
        (void)platform::WriteFileAtomically(name, std::string_view(content).substr(0, 64 + random() % 8128));
    }
}

// F5 in the host on every file of from, into to, which the other panel shows.
double TimeHostSelectionCopy(const std::string& from, const std::string& to, int count) {
    HostSide host;
    HistoryStore history;
    (void)platform::MakeFolders(to);
    App app(host.console, history, AppOptions{to, "/nonexistent"});
    LayerScope scope(host.console, app);
    app.HandleKey(Key{far::VK_TAB, 0, 0});
    app.Command().Insert("cd " + from);
    app.HandleKey(Key{far::VK_RETURN, 0, 0});
    app.WatchFilePanels();
    app.ActivePanel().InvertSelection();
    if (app.ActivePanel().SelectedCount() != count) std::fprintf(stderr, "not every file is selected\n");
    // The copy dialog proposes the other panel's folder: Enter confirms it.
    host.console.PostKeys({Key{far::VK_RETURN, 0, 0}});
    const auto start = quibel::bench::Clock::now();
    app.HandleKey(Key{far::VK_F5, 0, 0});
    const double seconds = quibel::bench::Seconds(quibel::bench::Clock::now() - start);
    // The host went into the folders it showed: out again, before they go.
    (void)platform::ChangeFolder(std::string(platform::FolderPart(from)));
    if (app.ActivePanel().SelectedCount() != 0) std::fprintf(stderr, "the copied files are still selected\n");
    if (static_cast<int>(app.PassivePanel().Entries().size()) != count + 1)
        std::fprintf(stderr, "the other panel does not show every copy\n");
    return seconds;
}

void CompareSelectionCopy(const std::string& root, int count) {
    const std::string source = platform::JoinPath(root, "flat-" + std::to_string(count));
    const std::string copy = platform::JoinPath(root, "flat-copy");
    MakeFlatFolder(source, count);
    Run("sync");
    constexpr int kRounds = 5;  // best of five: the machine may be busy
    double cpBest = 1e300, hostBest = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool host = (round + turn) % 2 == 0;
            const double seconds = host ? TimeHostSelectionCopy(source, copy, count)
                                        : TimeCommand("cp -a " + Quoted(source) + " " + Quoted(copy));
            (host ? hostBest : cpBest) = std::min(host ? hostBest : cpBest, seconds);
            Run("rm -rf " + Quoted(copy));
            Run("sync");
        }
    }
    const std::string what = "F5 of " + std::to_string(count) + " selected files (limit 1.10)";
    PrintRatio(what.c_str(), "cp -a", cpBest, "F5", hostBest);
    std::fflush(stdout);
    Run("rm -rf " + Quoted(source));
}

}  // namespace

int main(int argc, char** argv) {
    // "copy FROM TO", "select FROM TO COUNT" or "delete PATH": one run of the
    // host's code alone, for a profiler.
    if (argc == 5 && std::string(argv[1]) == "select") {
        std::printf("F5 %.3f s\n", TimeHostSelectionCopy(argv[2], argv[3], std::atoi(argv[4])));
        return 0;
    }
    if (argc == 4 && std::string(argv[1]) == "copy") {
        std::printf("F5 %.3f s\n", TimeHostCopy(argv[2], argv[3]));
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "delete") {
        std::printf("F8 %.3f s\n", TimeHostDelete(argv[2]));
        return 0;
    }
    std::random_device random;
    const std::string base = platform::TemporaryFolder().empty() ? "." : platform::TemporaryFolder();
    const std::string root = platform::JoinPath(base, "quibel-fileops-bench-" + std::to_string(random()));
    const std::string source = platform::JoinPath(root, "source");
    const std::string copy = platform::JoinPath(root, "copy");
    (void)platform::MakeFolders(root);
    for (const int count : {10000, 30000}) CompareSelectionCopy(root, count);
    if (argc == 2 && std::string(argv[1]) == "selection") {
        Run("rm -rf " + Quoted(root));
        return 0;
    }
    (void)platform::MakeFolders(source);
    MakeTree(source);
    std::fflush(stdout);
    Run("sync");

    // Each round: one of each, alternating which goes first; the best round counts.
    constexpr int kRounds = 3;
    double cpBest = 1e300, hostCopyBest = 1e300, rmBest = 1e300, hostDeleteBest = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool host = (round + turn) % 2 == 0;
            const double copied =
                host ? TimeHostCopy(source, copy) : TimeCommand("cp -a " + Quoted(source) + " " + Quoted(copy));
            Run("sync");
            const double deleted = host ? TimeHostDelete(copy) : TimeCommand("rm -rf " + Quoted(copy));
            Run("sync");
            if (platform::PathExists(copy)) std::fprintf(stderr, "the copy was not deleted\n");
            double& copyBest = host ? hostCopyBest : cpBest;
            double& deleteBest = host ? hostDeleteBest : rmBest;
            copyBest = std::min(copyBest, copied);
            deleteBest = std::min(deleteBest, deleted);
        }
    }
    PrintRatio("copy 10,000 files, 1 GB (limit 1.10)", "cp -a", cpBest, "F5", hostCopyBest);
    PrintRatio("delete 10,000 files (limit 1.10)", "rm -rf", rmBest, "F8", hostDeleteBest);
    std::fflush(stdout);
    Run("rm -rf " + Quoted(root));
    return 0;
}
