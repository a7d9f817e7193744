// The child runner's behaviour that both backends share, with the suite's
// helper child: this file runs natively and, in the Windows build, under wine.
// Every byte of both streams arrives, the input holds what it was given, exit
// codes come back, and the stop policy and the final drain end the run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/command_line.hpp"
#include "platform/process.hpp"
#include "tests/support/byte_pattern.hpp"
#if defined(_WIN32)
#include "tests/win32/win32_test_support.hpp"
#endif

namespace quibel::test {
namespace {

using platform::ChildCommand;
using platform::ChildOutcome;
using platform::RunningChild;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::string HelperProgram() {
#if defined(_WIN32)
    return win32test::HelperPath();
#else
    return QUIBEL_TEST_HELPER;
#endif
}

// The helper with its steps as arguments.
ChildCommand Helper(const std::vector<std::string>& steps) {
    ChildCommand command;
    command.program = HelperProgram();
    command.arguments.push_back("--");
    command.arguments.insert(command.arguments.end(), steps.begin(), steps.end());
    command.commandLine = "qbhelper";
    for (const std::string& argument : command.arguments) {
        command.commandLine += ' ';
        command.commandLine += platform::QuoteCommandLineArgument(argument);
    }
    return command;
}

class CollectingSink : public platform::OutputSink {
public:
    void StandardOutput(std::string_view bytes) override {
        output += bytes;
        if (received) *received = true;
    }
    void StandardError(std::string_view bytes) override { error += bytes; }

    std::string output;
    std::string error;
    std::atomic<bool>* received = nullptr;  // set once standard output has begun
};

// Stops are timed from the child's first output, so that a slow start (wine)
// cannot move them before it.
struct Stops {
    std::optional<milliseconds> breakAfter;
    std::optional<milliseconds> terminateAfter;
    milliseconds grace{15000};
    milliseconds finalDrain{2000};
};

struct Finished {
    ChildOutcome outcome;
    CollectingSink sink;
    milliseconds took{0};
};

Finished RunToEnd(const ChildCommand& command, const Stops& stops = {}) {
    Finished finished;
    auto child = RunningChild::Start(command);
    EXPECT_TRUE(child.ok()) << (child.ok() ? "" : child.error().Describe());
    auto breakRequest = platform::Event::Create();
    auto terminateRequest = platform::Event::Create();
    if (!child || !breakRequest || !terminateRequest) return finished;
    const auto started = Clock::now();
    std::atomic<bool> received{false};
    finished.sink.received = &received;
    std::thread stopper([&] {
        if (!stops.breakAfter && !stops.terminateAfter) return;
        while (!received) std::this_thread::sleep_for(milliseconds(5));
        const auto output = Clock::now();
        auto setAt = [&](const std::optional<milliseconds>& after, platform::Event& event) {
            if (!after) return;
            std::this_thread::sleep_until(output + *after);
            event.Set();
        };
        setAt(stops.breakAfter, breakRequest.value());
        setAt(stops.terminateAfter, terminateRequest.value());
    });
    platform::PumpTimings timings;
    timings.breakGrace = stops.grace;
    timings.finalDrain = stops.finalDrain;
    finished.outcome = child->Pump(finished.sink, {&breakRequest.value(), &terminateRequest.value()}, timings);
    finished.took = std::chrono::duration_cast<milliseconds>(Clock::now() - started);
    stopper.join();
    finished.sink.received = nullptr;
    return finished;
}

TEST(ChildProcess, BothStreamsArriveByteExactAndExitCodesComeBack) {
    constexpr std::size_t kSize = 10u << 20;
    Finished big = RunToEnd(Helper({"mixed", std::to_string(kSize), "exit", "3"}));
    EXPECT_EQ(big.outcome.exitCode, 3u);
    ASSERT_EQ(big.sink.output.size(), kSize);
    ASSERT_EQ(big.sink.error.size(), kSize);
    EXPECT_TRUE(big.sink.output == Pattern(kSize));
    EXPECT_TRUE(big.sink.error == Pattern(kSize));

    for (unsigned code : {0u, 1u, 255u}) {
        Finished run = RunToEnd(Helper({"say", "x", "exit", std::to_string(code)}));
        EXPECT_EQ(run.outcome.exitCode, code);
        EXPECT_FALSE(run.outcome.terminated);
        EXPECT_FALSE(run.outcome.breakRequested);
        EXPECT_EQ(run.sink.output, "x");
        EXPECT_EQ(run.sink.error, "");
    }
}

TEST(ChildProcess, StandardInputHoldsWhatTheCommandGivesThenEnds) {
    ChildCommand command = Helper({"echo-stdin"});
    EXPECT_EQ(RunToEnd(command).sink.output, "");
    const std::string secret = "pass word\n\xC3\xA9";
    command.standardInput = secret;
    EXPECT_EQ(RunToEnd(command).sink.output, secret);
    // More than the pipe is sure to hold could make the start wait for a
    // child that never reads.
    const std::string tooLong(platform::kMaxStandardInput + 1, 'x');
    command.standardInput = tooLong;
    EXPECT_FALSE(RunningChild::Start(command).ok());
}

// The break; then, for a child that ignores it, the end of the grace or the
// terminate request. Where the break cannot reach the child (wine gives it no
// console of ours), the terminate path ends it at once.
TEST(ChildProcess, StopPolicyEndsTheChildAndKeepsItsOutput) {
    struct Case {
        const char* name;
        std::vector<std::string> steps;
        Stops stops;
        bool mustBeTerminated;
        milliseconds endsBefore;
    };
    const std::vector<std::string> ignoring = {"ignore-int", "say", "before\\n", "warn", "warned\\n", "sleep", "60000"};
    const std::optional<milliseconds> none;
    const milliseconds drain(2000);
    const std::vector<Case> cases = {
        {"honours the break",
         {"say", "before\\n", "warn", "warned\\n", "sleep", "60000"},
         {milliseconds(300), none, milliseconds(15000), drain},
         false,
         milliseconds(10000)},
        {"ignores the break: terminated after the grace",
         ignoring,
         {milliseconds(300), none, milliseconds(800), drain},
         true,
         milliseconds(10000)},
        {"ignores the break: the terminate request ends it at once",
         ignoring,
         {milliseconds(300), milliseconds(600), milliseconds(60000), drain},
         true,
         milliseconds(10000)},
        {"terminate request alone",
         ignoring,
         {none, milliseconds(300), milliseconds(60000), drain},
         true,
         milliseconds(10000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Finished run = RunToEnd(Helper(c.steps), c.stops);
        EXPECT_TRUE(run.outcome.breakRequested);
        if (c.mustBeTerminated) { EXPECT_TRUE(run.outcome.terminated); }
        EXPECT_LT(run.took, c.endsBefore);
        EXPECT_EQ(run.sink.output, "before\n");
        EXPECT_EQ(run.sink.error, "warned\n");
    }
}

// A grandchild that holds the pipes open, silent or writing on, holds the
// run only for the final drain after the child's end.
TEST(ChildProcess, GrandchildDoesNotHoldTheRunPastTheFinalDrain) {
    Stops stops;
    stops.finalDrain = milliseconds(300);
    Finished silent =
        RunToEnd(Helper({"say", "first\\n", "grandchild", "4000", "-", "say", "last\\n", "exit", "4"}), stops);
    EXPECT_EQ(silent.outcome.exitCode, 4u);
    EXPECT_EQ(silent.sink.output, "first\nlast\n");
    EXPECT_LT(silent.took, milliseconds(3000));

    Finished chatty = RunToEnd(Helper({"say", "x", "chatter", "4000", "sleep", "500", "exit", "0"}), stops);
    EXPECT_EQ(chatty.outcome.exitCode, 0u);
    EXPECT_FALSE(chatty.outcome.terminated);
    EXPECT_EQ(chatty.sink.output, "x");
    // Returned long before the grandchild stopped writing.
    EXPECT_LT(chatty.took, milliseconds(3000));
    EXPECT_EQ(chatty.sink.error.rfind("chatter\n", 0), 0u);
}

}  // namespace
}  // namespace quibel::test
