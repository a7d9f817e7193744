// What the marking, commit and checkout tests share: the plugin's code bound
// to the test host, a sandbox for repositories, and readings of the panel.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/operations_fixture.hpp"

namespace quibel::test {

class PluginCoreTest : public PluginOperationsTest {
protected:
    // The svn log message of the repository's newest revision.
    std::string NewestLogMessage(const std::string& url) {
        return sandbox.Svn({"propget", "--no-newline", "--revprop", "-r", "HEAD", "svn:log", url}).out;
    }

    int Count(const std::string& service) const {
        int count = 0;
        for (const auto& name : host.callLog) count += name == service ? 1 : 0;
        return count;
    }

    std::vector<int> ControlCommands() const {
        std::vector<int> commands;
        for (const auto& call : host.controls) commands.push_back(call.command);
        return commands;
    }
};

}  // namespace quibel::test
