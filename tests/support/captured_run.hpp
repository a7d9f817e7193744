// A command run into a capture of its own, its two streams read back as one
// text for the tests to look into.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "svn/capture.hpp"
#include "svn/run_result.hpp"
#include "svn/svn_command.hpp"
#include "tests/support/svn_fixture.hpp"

namespace quibel::test {

// captured gets standard output, then standard error.
inline RunResult RunCaptured(const SvnCommand& command, std::string& captured) {
    auto capture = Capture::Create();
    EXPECT_TRUE(capture.has_value());
    if (!capture) return {};
    RunResult result = command.Run(*capture);
    captured = ReadFile(capture->OutputPath()) + ReadFile(capture->ErrorPath());
    return result;
}

}  // namespace quibel::test
