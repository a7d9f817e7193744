// The runner through the plugin's own code: the test host's services, the
// helper child standing in for svn (through SVN) and a sandbox whose TMP must
// be empty again after each test. The cases both systems run use it natively
// and under wine, the native cases natively; what differs between the two
// systems is the short block below.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "platform/path.hpp"
#include "services/host_context.hpp"
#include "svn/capture.hpp"
#include "svn/svn_command.hpp"
#include "tests/support/run_result_print.hpp"
#include "tests/support/test_host.hpp"
#if defined(_WIN32)
#include "tests/win32/win32_test_support.hpp"
#else
#include <cstdlib>

#include "platform/posix/system_calls.hpp"
#include "tests/support/svn_fixture.hpp"
#endif

namespace quibel::test {

#if defined(_WIN32)
// A folder of the test's own, holding TMP.
class RunnerSandbox {
public:
    RunnerSandbox() { (void)platform::MakeFolder(tmp_); }
    const std::string& Root() const { return root_.Path(); }
    const std::string& Tmp() const { return tmp_; }

private:
    win32test::TemporaryFolder root_;
    std::string tmp_ = root_.File("tmp");
    win32test::ScopedVariable tmpVariable_{"TMP", tmp_};
};

inline std::string HelperProgram() { return win32test::HelperPath(); }
inline std::string PluginFile() { return win32test::PluginPath(); }
inline void SetVariable(const std::string& name, const std::optional<std::string>& value) {
    win32test::SetVariable(name, value);
}
inline void RestoreSystemCalls() {}
#else
using RunnerSandbox = SvnSandbox;

inline std::string HelperProgram() { return QUIBEL_TEST_HELPER; }
inline std::string PluginFile() { return QUIBEL_TEST_PLUGIN; }
inline void SetVariable(const std::string& name, const std::optional<std::string>& value) {
    if (value) setenv(name.c_str(), value->c_str(), 1);
    else unsetenv(name.c_str());
}
// Undoes what a test made the system calls do.
inline void RestoreSystemCalls() { platform::posix::Sys() = platform::posix::SystemCalls{}; }
#endif

class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetVariable("SVN", HelperProgram());
        SetVariable("QUIBEL_BREAK_GRACE_MS", "300");
        Install();
    }

    void Install() {
        host.LoadLanguageFile(std::string(platform::FolderPart(PluginFile())) + "quibel_en.lng");
        FillHostContext(host.StartupInfo());
    }

    void TearDown() override {
        RestoreSystemCalls();
        capture.reset();
        EXPECT_EQ(TmpLeftovers(), std::vector<std::string>{}) << "temporary files left behind";
    }

    // Runs the helper with the given script into a fresh capture.
    RunResult RunScript(const std::string& script, const SvnCommand& command) {
        SetVariable("QBHELPER_SCRIPT", script);
        capture = Capture::Create();
        EXPECT_TRUE(capture.has_value());
        if (!capture) return RunResult::CaptureFailed("no capture");
        return command.Run(*capture);
    }

    std::string Output() const { return Read(capture->OutputPath()); }
    std::string Error() const { return Read(capture->ErrorPath()); }

    static std::string Read(const std::string& path) {
        auto content = platform::ReadWholeFile(path);
        return content ? content.value() : "(cannot read " + path + ")";
    }

    std::vector<std::string> TmpLeftovers() const {
        std::vector<std::string> names;
        if (auto entries = platform::ListFolder(sandbox.Tmp()))
            for (const auto& entry : entries.value()) names.push_back(entry.name);
        return names;
    }

    RunnerSandbox sandbox;
    TestHost& host = TestHost::Get();
    std::optional<quibel::Capture> capture;
};

}  // namespace quibel::test
