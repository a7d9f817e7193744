// Commands run side by side under one running dialog. The helper child
// stands in for svn; the caller has given it its script (QBHELPER_SCRIPT).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "svn/capture.hpp"
#include "svn/svn_command.hpp"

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

}  // namespace quibel::test
