// The log-in on Windows: the helper stands in for svn at a server that wants
// one, and checks the password it reads from its standard input.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/files.hpp"
#include "platform/path.hpp"
#include "services/host_context.hpp"
#include "svn/capture.hpp"
#include "svn/login_dialog.hpp"
#include "svn/svn_command.hpp"
#include "tests/support/run_result_print.hpp"
#include "tests/support/test_host.hpp"
#include "tests/win32/win32_test_support.hpp"

namespace quibel::win32test {
namespace {

// The log-in dialog's items by their names.
using namespace quibel::login_dialog;

// The password reaches svn in the run's own configuration folder, filed
// under the realm svn named when asked: never in its command line.
TEST(Win32Login, PasswordReachesSvnUnderItsRealmOnly) {
    TemporaryFolder tmp;
    ScopedVariable tmpVariable("TMP", tmp.Path());
    ScopedVariable svn("SVN", HelperPath());
    ScopedVariable script("QBHELPER_SCRIPT", std::string("login alice pa55word"));
    test::TestHost& host = test::TestHost::Get();
    host.LoadLanguageFile(std::string(platform::FolderPart(PluginPath())) + "quibel_en.lng");
    FillHostContext(host.StartupInfo());
    for (const char* password : {"wrong", "pa55word"}) {
        host.AnswerDialog(kOk, [password](std::span<far::FarDialogItem> items) {
            std::snprintf(items[kUserName].Data, sizeof items[kUserName].Data, "alice");
            std::snprintf(items[kPassword].Data, sizeof items[kPassword].Data, "%s", password);
        });
    }
    SvnCommand command("log");
    auto capture = Capture::Create();
    ASSERT_TRUE(capture);
    EXPECT_EQ(command.Run(*capture), RunResult::ExitedWith(0));
    EXPECT_EQ(platform::ReadWholeFile(capture->OutputPath()).value(), "logged in\n");
    ASSERT_EQ(host.dialogs.size(), 2u);
    EXPECT_STREQ(host.dialogs[0].before[kRealmLine].Data, "Realm: <svn://server:3690> Helper");
    EXPECT_STREQ(host.dialogs[1].before[kReasonLine].Data, "Authentication error from server: Password incorrect");
    // Nothing of the runs' configuration folders is left in TMP.
    auto left = platform::ListFolder(tmp.Path());
    ASSERT_TRUE(left);
    const std::vector<platform::FolderEntry> entries = std::move(left).value();
    for (const platform::FolderEntry& entry : entries) EXPECT_NE(entry.name.rfind("quibel-svn-", 0), 0u) << entry.name;
}

}  // namespace
}  // namespace quibel::win32test
