// What marking costs over svn status by itself: a working copy whose files
// are all modified, marked with MarkByStatus through the test host, against
// svn status --xml of the same folder writing into a file (the goal is a
// ratio of at most 1.10), and against plain svn status, which shows what the
// XML form itself costs.
//   marking_bench [FILES]   (20000 by default)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_timing.hpp"
#include "bench/direct_start.hpp"
#include "marking/marking.hpp"
#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "services/host_context.hpp"
#include "services/host_services.hpp"
#include "tests/support/svn_fixture.hpp"
#include "tests/support/test_host.hpp"

namespace {

using quibel::bench::Clock;
using quibel::bench::Seconds;
constexpr int kRounds = 7;

std::string FileName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "file%05d.c", i);
    return name;
}

// svn status in the working copy, its output in a file, as a user would run it.
void RunStatusDirectly(const std::string& svn, bool xml, const std::string& outputFile) {
    if (xml) quibel::bench::RunWithOutputInFile({svn, "status", "--xml", "."}, outputFile);
    else quibel::bench::RunWithOutputInFile({svn, "status", "."}, outputFile);
}

}  // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    quibel::test::SvnSandbox sandbox;
    quibel::test::TestHost& host = quibel::test::TestHost::Get();
    host.LoadLanguageFile(std::string(QUIBEL_TEST_BINARY_DIR) + "/lib/quibel/plugins/quibel/quibel_en.lng");
    quibel::FillHostContext(host.StartupInfo());
    unsetenv("SVN");
    // Both runs of svn get the locale the plugin gives its children.
    if (!platform::InheritedLocaleIsUtf8()) setenv("LC_CTYPE", "C.UTF-8", 1);

    std::printf("making a working copy of %d files...\n", files);
    std::vector<std::pair<std::string, std::string>> content;
    for (int i = 0; i < files; ++i) content.emplace_back(FileName(i), "original\n");
    const std::string url = sandbox.CreateRepository("repo", content);
    const std::string wc = sandbox.Checkout(url, "wc");
    for (int i = 0; i < files; ++i) quibel::test::WriteFile(wc + "/" + FileName(i), "modified\n");
    const quibel::test::PanelState panel = quibel::test::PanelState::OfFolder(wc);
    host.SetActivePanel(panel);

    const std::string outputFile = sandbox.Root() + "/direct-status";
    double direct = 1e9;
    double plain = 1e9;
    double marking = 1e9;
    double ownWork = 1e9;  // reading svn's output and setting the selection
    std::size_t selected = 0;
    // Alternate the two so that both see the same state of the file cache.
    for (int round = 0; round < kRounds; ++round) {
        auto start = Clock::now();
        RunStatusDirectly("/usr/bin/svn", false, outputFile);
        plain = std::min(plain, Seconds(Clock::now() - start));
        start = Clock::now();
        RunStatusDirectly("/usr/bin/svn", true, outputFile);
        direct = std::min(direct, Seconds(Clock::now() - start));

        host.SetActivePanel(panel);
        host.controls.clear();
        start = Clock::now();
        quibel::MarkByStatus(quibel::MarkKind::Modified);
        marking = std::min(marking, Seconds(Clock::now() - start));
        selected = 0;
        for (const auto& item : host.ActivePanel().items) selected += item.selected ? 1 : 0;

        start = Clock::now();
        std::vector<std::string> names;
        far::PanelInfo info{};
        const auto read = quibel::ReadStatusFile(outputFile, [&names](const quibel::StatusRecord& record) {
            if (quibel::Matches(quibel::MarkKind::Modified, record)) names.push_back(record.path);
        });
        if (read && quibel::ControlPanel(far::INVALID_HANDLE_VALUE, far::FCTL_GETPANELINFO, &info))
            quibel::ApplyMarks(names, info);
        ownWork = std::min(ownWork, Seconds(Clock::now() - start));
    }
    (void)platform::RemoveFile(outputFile);

    std::printf("selected %zu of %d items\n", selected, files);
    std::printf("of which reading the output and selecting: %.3f s\n", ownWork);
    std::printf("svn status --xml alone %8.3f s   MarkByStatus %8.3f s   ratio %.3f (goal <= 1.10)\n", direct, marking,
                marking / direct);
    std::printf("svn status (text) alone %7.3f s   MarkByStatus against it: ratio %.3f\n", plain, marking / plain);
    return 0;
}
