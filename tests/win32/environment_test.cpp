// Finding svn on Windows: PATHEXT order, the default list, and never the
// current folder; variables defined empty versus not defined.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "tests/win32/win32_test_support.hpp"

namespace quibel::win32test {
namespace {

// Puts three one-byte files named svn, differing only in extension, into one folder and checks
// which of them a search for plain svn picks. The files are never run, so only their names matter.
// The search tests set PATH and PATHEXT through ScopedVariable objects, which undo the change at
// the end of their scope; the last test, on single variables, relies on that too.
class ProgramSearch : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"svn.com", "svn.exe", "svn.cmd"}) WriteBytes(bin_.File(name), "x");
    }
    // The search runs while both variables are still set; "(none)" stands for no match, so tests
    // can compare plain strings.
    std::string Found(const std::optional<std::string>& pathext) {
        ScopedVariable path("PATH", bin_.Path());
        ScopedVariable extensions("PATHEXT", pathext);
        return platform::FindProgramOnSearchPath("svn").value_or("(none)");
    }
    TemporaryFolder bin_;
};

TEST_F(ProgramSearch, DefaultExtensionsPreferCom) {
    EXPECT_TRUE(platform::PathTextEqual(Found(std::nullopt), bin_.File("svn.com")));
}

TEST_F(ProgramSearch, PathextOrderDecides) {
    EXPECT_TRUE(platform::PathTextEqual(Found(".EXE;.COM"), bin_.File("svn.exe")));
    // Empty entries are passed over, and .CMD alone leaves svn.com and svn.exe out.
    EXPECT_TRUE(platform::PathTextEqual(Found(";;.CMD;"), bin_.File("svn.cmd")));
    EXPECT_EQ(Found(".BAT"), "(none)");
}

TEST_F(ProgramSearch, QuotedPathFoldersAreSearched) {
    ScopedVariable path("PATH", "C:\\nowhere;\"" + bin_.Path() + "\"");
    ScopedVariable extensions("PATHEXT", std::string(".EXE"));
    EXPECT_TRUE(platform::PathTextEqual(platform::FindProgramOnSearchPath("svn").value_or(""), bin_.File("svn.exe")));
}

TEST_F(ProgramSearch, CurrentFolderIsNotSearched) {
    TemporaryFolder workingCopy;
    WriteBytes(workingCopy.File("svn.bat"), "@echo planted\r\n");
    auto previous = platform::CurrentFolder();
    ASSERT_TRUE(previous.ok());
    ASSERT_TRUE(platform::ChangeFolder(workingCopy.Path()).ok());
    // PATH names only bin_, so a search of the current folder would show itself by returning
    // svn.bat, whose extension comes first.
    const std::string found = Found(".BAT;.EXE");
    (void)platform::ChangeFolder(previous.value());
    EXPECT_TRUE(platform::PathTextEqual(found, bin_.File("svn.exe"))) << found;
}

TEST(Win32Environment, DefinedEmptyIsNotUndefined) {
    {
        ScopedVariable empty("QUIBEL_TEST_VARIABLE", std::string());
        const auto value = platform::GetEnvironment("QUIBEL_TEST_VARIABLE");
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(*value, "");
    }
    EXPECT_FALSE(platform::GetEnvironment("QUIBEL_TEST_VARIABLE").has_value());
    // Long enough that a reader with a small fixed buffer would cut it short.
    const std::string longValue(5000, 'v');
    ScopedVariable big("QUIBEL_TEST_VARIABLE", longValue);
    EXPECT_EQ(platform::GetEnvironment("QUIBEL_TEST_VARIABLE").value_or(""), longValue);
}

}  // namespace
}  // namespace quibel::win32test
