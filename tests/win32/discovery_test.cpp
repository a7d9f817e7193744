// Locating svn and the diff probe on Windows, through the plugin's own code:
// SVN wins over the search, PATHEXT decides between extensions, and the external diff is
// configured in the system's or the user's Subversion configuration file.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/files.hpp"
#include "platform/path.hpp"
#include "svn/svn_command.hpp"
#include "svn/svn_setup.hpp"
#include "tests/win32/win32_test_support.hpp"

namespace quibel::win32test {
namespace {

class Win32Discovery : public ::testing::Test {
protected:
    void SetUp() override {
        // One byte is enough: the files only have to exist, as the tests compare the path found.
        for (const char* name : {"svn.com", "svn.exe"}) WriteBytes(bin.File(name), "x");
        // Setup() is shared by the whole process, so a path found by an earlier test would
        // otherwise still be there.
        quibel::Setup() = SvnSetup{};
    }
    // Declared before path, whose initializer needs the folder's name. Destruction runs in
    // reverse, so the variable goes before the folder does.
    TemporaryFolder bin;
    ScopedVariable path{"PATH", bin.Path()};
};

TEST_F(Win32Discovery, SvnIsTakenAsItIsWithoutTheSearch) {
    // Neither this file nor its folder is created, while PATH does lead to an svn.exe. Getting
    // this path back therefore shows that no search took place.
    const std::string named = bin.File("elsewhere\\svn.exe");
    ScopedVariable svn("SVN", named);
    FindSvnExecutable();
    EXPECT_EQ(quibel::Setup().SvnExecutablePath, named);
}

TEST_F(Win32Discovery, PathextOrderDecidesWithoutSvn) {
    // An unset SVN leaves the choice to the search, whatever the machine running the tests has
    // set.
    ScopedVariable svn("SVN", std::nullopt);
    {
        // Both files lie in the same folder, so only the extension order decides. Without PATHEXT
        // .com comes before .exe; the list below reverses that.
        ScopedVariable extensions("PATHEXT", std::nullopt);
        FindSvnExecutable();
        EXPECT_TRUE(platform::PathTextEqual(quibel::Setup().SvnExecutablePath, bin.File("svn.com")));
    }
    ScopedVariable extensions("PATHEXT", std::string(".EXE;.COM"));
    FindSvnExecutable();
    EXPECT_TRUE(platform::PathTextEqual(quibel::Setup().SvnExecutablePath, bin.File("svn.exe")));
}

TEST_F(Win32Discovery, EmptySvnIsSearchedAgainByEveryCommand) {
    ScopedVariable svn("SVN", std::string());
    { SvnCommand first; }
    EXPECT_EQ(quibel::Setup().SvnExecutablePath, "");
    // With SVN now naming a program, the next command finds it.
    ScopedVariable named("SVN", HelperPath());
    { SvnCommand second; }
    // FindSvnExecutable is not called here: creating a SvnCommand is enough to repeat the lookup.
    EXPECT_EQ(quibel::Setup().SvnExecutablePath, HelperPath());
}

// A svn planted in the folder being worked in never runs: relative PATH
// entries are skipped, and a relative SVN path is refused.
TEST_F(Win32Discovery, SvnIsNeverTakenFromTheCurrentFolder) {
    TemporaryFolder work;
    ASSERT_TRUE(platform::MakeFolder(work.File("tools")).ok());
    for (const char* planted : {"svn.bat", "svn.com", "svn.exe", "tools\\svn.exe"}) WriteBytes(work.File(planted), "x");
    // The current folder belongs to the process, so it is put back at the end. The checks in
    // between are EXPECT, not ASSERT, so that a failure does not skip that step.
    const std::string previous = platform::CurrentFolder().value();
    ASSERT_TRUE(platform::ChangeFolder(work.Path()).ok());
    struct Case {
        std::optional<std::string> svn;
        std::string path;
        bool foundInBin;
    };
    // In the first three cases the relative or empty entry is passed over and bin, the next one,
    // supplies svn. ".;tools;" has no absolute entry, so nothing is found. The last case shows
    // that a bare name in SVN is looked up on PATH too.
    const std::vector<Case> cases = {
        {std::nullopt, ".;" + bin.Path(), true},           {std::nullopt, ";;" + bin.Path(), true},
        {std::nullopt, "tools;" + bin.Path(), true},       {std::nullopt, ".;tools;", false},
        {std::string("svn.exe"), ".;" + bin.Path(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ScopedVariable svn("SVN", c.svn);
        ScopedVariable searchPath("PATH", c.path);
        FindSvnExecutable();
        const std::string& found = quibel::Setup().SvnExecutablePath;
        // FolderPart keeps the final backslash, hence the one added to bin's path.
        EXPECT_EQ(platform::PathTextEqual(platform::FolderPart(found), bin.Path() + "\\"), c.foundInBin) << found;
        EXPECT_EQ(found.find(work.Path()), std::string::npos) << found;
    }
    // Unlike a bare name, these carry a folder or a drive. "C:svn.exe" is relative as well: it
    // means the current folder of drive C. PATH leads to bin again here, so the empty result also
    // shows that a refused value does not fall back to the search.
    for (const char* relative : {".\\svn.exe", "tools\\svn.exe", "tools/svn.exe", "C:svn.exe"}) {
        ScopedVariable svn("SVN", std::string(relative));
        FindSvnExecutable();
        EXPECT_EQ(quibel::Setup().SvnExecutablePath, "") << relative;
        EXPECT_EQ(quibel::Setup().RefusedSvnValue, relative);
    }
    ASSERT_TRUE(platform::ChangeFolder(previous).ok());
}

TEST_F(Win32Discovery, DiffCommandIsReadFromTheSystemsAndTheUsersConfiguration) {
    TemporaryFolder common;
    TemporaryFolder roaming;
    ASSERT_TRUE(platform::MakeFolder(common.File("Subversion")).ok());
    ASSERT_TRUE(platform::MakeFolder(roaming.File("Subversion")).ok());
    // Both variables point to empty folders first, which keeps the machine's real Subversion
    // configuration out of the test.
    ScopedVariable allUsers("ALLUSERSPROFILE", common.Path());
    ScopedVariable appData("APPDATA", roaming.Path());
    ProbeDiffConfiguration();
    EXPECT_FALSE(quibel::Setup().ExternalDiffConfigured);
    WriteBytes(common.File("Subversion\\config"), "[helpers]\r\ndiff-cmd = C:\\tools\\diff.exe\r\n");
    ProbeDiffConfiguration();
    EXPECT_TRUE(quibel::Setup().ExternalDiffConfigured);
    // The option is taken out of the system's file, leaving the user's as the only one that sets
    // it.
    WriteBytes(common.File("Subversion\\config"), "[helpers]\r\n");
    // The different capitals are deliberate: section and option names match in either case.
    WriteBytes(roaming.File("Subversion\\config"), "[Helpers]\r\nDiff-Cmd = diff.exe\r\n");
    ProbeDiffConfiguration();
    EXPECT_TRUE(quibel::Setup().ExternalDiffConfigured);
}

}  // namespace
}  // namespace quibel::win32test
