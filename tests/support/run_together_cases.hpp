// Commands run side by side under one running dialog, checked the same way
// natively and under wine. The helper child stands in for svn; the caller
// has given it its script (QBHELPER_SCRIPT).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "svn/capture.hpp"
#include "svn/svn_command.hpp"
#include "tests/support/run_result_print.hpp"
#include "tests/support/test_host.hpp"

namespace quibel::test {

struct CommandsTogether {
    std::vector<std::unique_ptr<SvnCommand>> commands;
    std::vector<std::optional<quibel::Capture>> captures;
    std::vector<RunResult> results;

    std::string Output(std::size_t i) const { return Read(captures[i]->OutputPath()); }
    std::string Error(std::size_t i) const { return Read(captures[i]->ErrorPath()); }

    static std::string Read(const std::string& path) {
        auto content = platform::ReadWholeFile(path);
        return content ? content.value() : "(no capture)";
    }
};

// Three commands, "svn status first", "svn status second", ..., run together.
inline CommandsTogether RunThreeTogether() {
    CommandsTogether run;
    std::vector<const SvnCommand*> commands;
    std::vector<quibel::Capture*> captures;
    run.captures.reserve(3);  // the runner is given pointers to them
    for (const char* name : {"first", "second", "third"}) {
        run.commands.push_back(std::make_unique<SvnCommand>("status"));
        run.commands.back()->AddOperand(name);
        run.captures.push_back(quibel::Capture::Create());
        EXPECT_TRUE(run.captures.back().has_value());
        if (!run.captures.back()) return run;
        commands.push_back(run.commands.back().get());
        captures.push_back(&*run.captures.back());
    }
    run.results = SvnCommand::RunTogether(commands, captures);
    return run;
}

// The script writes "out\n" to standard output and "err\n" to standard
// error, then exits with 0.
inline void ExpectEachCaptureHoldsItsOwnCommand(TestHost& host) {
    const std::size_t dialogs = host.runningDialogs.size(), messages = host.messages.size();
    const CommandsTogether run = RunThreeTogether();
    ASSERT_EQ(run.results.size(), 3u);
    const char* names[] = {"first", "second", "third"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(run.results[i], RunResult::ExitedWith(0)) << names[i];
        EXPECT_EQ(run.Output(i), "out\n");
        EXPECT_EQ(run.Error(i), "err\n");
        EXPECT_EQ(run.captures[i]->CommandLine(), "svn status " + std::string(names[i]));
    }
    EXPECT_EQ(host.runningDialogs.size(), dialogs + 1);
    EXPECT_EQ(host.messages.size(), messages);
}

// The script sleeps on; Esc in the one dialog stops every child, and one box
// says so.
inline void ExpectEscStopsThemAll(TestHost& host) {
    host.EscapeRunningDialogAfter(std::chrono::milliseconds(200));
    host.AnswerMessage(-1);
    const std::size_t dialogs = host.runningDialogs.size(), messages = host.messages.size();
    const CommandsTogether run = RunThreeTogether();
    ASSERT_EQ(run.results.size(), 3u);
    for (const RunResult& result : run.results)
        EXPECT_TRUE(result.ShownByRun() && !result.Exited()) << ::testing::PrintToString(result);
    EXPECT_EQ(host.runningDialogs.size(), dialogs + 1);
    EXPECT_EQ(host.messages.size(), messages + 1);
    for (const auto& capture : run.captures) EXPECT_FALSE(platform::PathExists(capture->OutputPath()));
}

}  // namespace quibel::test
