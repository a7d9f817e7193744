// The commit message file on Windows is a text file with CR LF line ends, and
// its name reaches svn whole. The helper stands in for both svn status and
// svn commit.
#include <gtest/gtest.h>

#include "operations/commit.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "services/host_context.hpp"
#include "tests/support/test_host.hpp"
#include "tests/win32/win32_test_support.hpp"

namespace quibel::win32test {
namespace {

TEST(Win32Commit, MessageFileHasCrLfLinesAndReachesSvn) {
    TemporaryFolder tmp;
    TemporaryFolder work;
    ScopedVariable tmpVariable("TMP", tmp.Path());
    ScopedVariable svn("SVN", HelperPath());
    const std::string argsFile = work.File("args");
    ScopedVariable script("QBHELPER_SCRIPT", "say 'M       a.c\\nA       b c.txt\\n' args '" + argsFile + "'");

    test::TestHost& host = test::TestHost::Get();
    host.LoadLanguageFile(std::string(platform::FolderPart(PluginPath())) + "quibel_en.lng");
    FillHostContext(host.StartupInfo());
    host.EditorTypeFirstLineAndSave("Fix the build");
    host.AnswerMessage(0);  // OK in the confirmation

    CommitWithMessage({});

    ASSERT_GE(host.editors.size(), 1u);
    EXPECT_EQ(host.editors[0].title.value_or(""), "SVN commit message");
    EXPECT_EQ(host.editors[0].content,
              "\r\n"
              "--This line, and those below, will be ignored--\r\n"
              ": ----------------------------------------------------------------------\r\n"
              ": Modified and Added Files:\r\n"
              ":     a.c\r\n"
              ":     b c.txt\r\n");

    auto args = platform::ReadWholeFile(argsFile);
    ASSERT_TRUE(args.ok());
    const std::vector<std::string> seen = SplitAtNul(args.value());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "commit");
    EXPECT_EQ(seen[1], "--file");
    EXPECT_EQ(seen[2], host.editors[0].path);
    EXPECT_EQ(tmp.Listing(), "") << "temporary files left behind";
}

}  // namespace
}  // namespace quibel::win32test
