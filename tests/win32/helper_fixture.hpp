// The plugin's code on Windows with the helper in place of svn: a working
// folder, a folder for what the helper records, TMP of the test's own (left
// empty), and the test host as the plugin's host.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "platform/path.hpp"
#include "services/host_context.hpp"
#include "tests/support/test_host.hpp"
#include "tests/win32/win32_test_support.hpp"

namespace quibel::win32test {

class HelperAsSvnTest : public ::testing::Test {
protected:
    void SetUp() override {
        host.LoadLanguageFile(std::string(platform::FolderPart(PluginPath())) + "quibel_en.lng");
        FillHostContext(host.StartupInfo());
    }
    // The operations run svn in work, whatever the process's current folder.
    void TearDown() override { EXPECT_EQ(tmp.Listing(), "") << "temporary files left behind"; }

    void HelperScript(const std::string& text) { script.emplace("QBHELPER_SCRIPT", text); }
    // The arguments of the last command that recorded them in argsFile.
    std::vector<std::string> Arguments() const {
        auto args = platform::ReadWholeFile(argsFile);
        return args.ok() ? SplitAtNul(args.value()) : std::vector<std::string>{};
    }

    TemporaryFolder tmp;
    TemporaryFolder work;
    TemporaryFolder records;
    ScopedVariable tmpVariable{"TMP", tmp.Path()};
    ScopedVariable svn{"SVN", HelperPath()};
    std::string argsFile = records.File("args");
    std::optional<ScopedVariable> script;
    test::TestHost& host = test::TestHost::Get();
};

}  // namespace quibel::win32test
