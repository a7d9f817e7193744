// Building a command line, and finding svn and its diff configuration.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "platform/command_line.hpp"
#include "platform/dynamic_library.hpp"
#include "platform/path.hpp"
#include "svn/svn_command.hpp"
#include "svn/svn_setup.hpp"
#include "tests/support/svn_fixture.hpp"

namespace quibel::test {
namespace {

// Checks how SvnCommand renders its fields as an argument list and a shown line, how file names
// are prepared for svn and the shell, and how svn and the user's diff-cmd setting are found.
// Constructing a SvnCommand does the lookup and leaves the result in quibel::Setup(), so several
// tests build a command just for that effect. A path once found is kept for the life of the
// process, so a test either assigns SvnSetup{} first or depends on a process where nothing has
// been found yet. The inputs are SVN, PATH and the configuration under the sandbox's home.
class CommandTest : public ::testing::Test {
protected:
    // An absolute SVN is accepted without a look at the file, so these tests need no installed svn
    // and do not depend on PATH.
    void SetUp() override { setenv("SVN", "/bin/true", 1); }
};

// The shown line begins with the plain word "svn" even though the program to start is /bin/true:
// the text is for reading, Program() for running.
TEST_F(CommandTest, NewCommandReadsSvn) {
    SvnCommand command;
    EXPECT_EQ(command.CommandLine(), "svn");
    EXPECT_TRUE(command.Arguments().empty());
    EXPECT_EQ(command.Program(), "/bin/true");
}

// Each field renders in its place, every value one argument whatever it
// holds; the shown text quotes only what needs it.
TEST_F(CommandTest, FieldsRenderInOrderEachValueOneArgument) {
    struct Case {
        std::function<void(SvnCommand&)> build;
        // For display, not for parsing back: a value with a space or with nothing in it gets
        // quotes, a tab alone does not, and quotes inside a value are left unescaped. The exact
        // values are in the arguments.
        std::string text;
        std::vector<std::string> arguments;
    };
    const std::vector<Case> cases = {
        {[](SvnCommand& c) { c.SetSubcommand("info"), c.AddOption("--non-interactive"); },
         "svn info --non-interactive",
         {"info", "--non-interactive"}},
        {[](SvnCommand& c) { c.SetSubcommand("blame"), c.AddPath("my file.txt"); },
         "svn blame \"my file.txt\"",
         {"blame", "my file.txt"}},
        {[](SvnCommand& c) { c.AddOperand("tab\there"); }, "svn tab\there", {"tab\there"}},
        {[](SvnCommand& c) { c.AddOperand(""); }, "svn \"\"", {""}},
        // Options come before operands whatever the order they were added in.
        {[](SvnCommand& c) { c.SetSubcommand("up"), c.AddPath("a"), c.AddOption("-r", "42"), c.AddOption("-N"); },
         "svn up -r 42 -N a",
         {"up", "-r", "42", "-N", "a"}},
        {[](SvnCommand& c) { c.AddOption("--revision", "{2026-01-01 10:00}"); },
         "svn --revision \"{2026-01-01 10:00}\"",
         {"--revision", "{2026-01-01 10:00}"}},
        {[](SvnCommand& c) {
             // Global options land before the subcommand although it was set first, giving
             // --username, "a b", --no-auth-cache, log.
             c.SetSubcommand("log"), c.AddGlobalOption("--username", "a b"), c.AddGlobalOption("--no-auth-cache");
         },
         "svn --username \"a b\" --no-auth-cache log",
         {"--username", "a b", "--no-auth-cache", "log"}},
        {[](SvnCommand& c) { c.AddOperand("say \"hi\"\nnext"); }, "svn \"say \"hi\"\nnext\"", {"say \"hi\"\nnext"}},
    };
    for (const Case& example : cases) {
        // The setters add to what a command already holds, so each case starts from a fresh one.
        SvnCommand command;
        example.build(command);
        EXPECT_EQ(command.CommandLine(), example.text);
        EXPECT_EQ(command.Arguments(), example.arguments) << example.text;
    }
}

// Two things would mislead svn: a leading dash reads as an option, and text after the last @ reads
// as a peg revision. The first gets "./" in front, the second an empty peg "@" at the end, so
// "-x@1" needs both and becomes "./-x@1@". In "sub/-a" the dash is not first, so the name stays as
// it is.
TEST_F(CommandTest, PathOperandsSvnWouldMisread) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a.c", "a.c"},           {"my file.txt", "my file.txt"},
        {"--force", "./--force"}, {"-r", "./-r"},
        {"a@b.txt", "a@b.txt@"},  {"-x@1", "./-x@1@"},
        {"sub/-a", "sub/-a"},     {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
    };
    for (const auto& [name, operand] : cases) {
        EXPECT_EQ(SafePathOperand(name), operand) << name;
        // No subcommand is set, so the path is the sole argument and AddPath can be compared with
        // SafePathOperand directly.
        SvnCommand command;
        command.AddPath(name);
        ASSERT_EQ(command.Arguments().size(), 1u);
        EXPECT_EQ(command.Arguments()[0], operand);
    }
}

TEST_F(CommandTest, DiffTakesWorkingCopyPathsLiterally) {
    SvnCommand diff("diff");
    diff.AddPath("v@2.c");
    diff.AddPath("-x");
    EXPECT_EQ(diff.Arguments(), (std::vector<std::string>{"diff", "v@2.c", "./-x"}));
    SvnCommand commit("commit");
    // The value of --file is a plain file name without a peg revision, so an added @ would name a
    // different file.
    commit.AddOption("--file", SafePathOperand("/tmp/a@b", PegRevisions::Literal));
    commit.AddPath("a@b");
    EXPECT_EQ(commit.Arguments(), (std::vector<std::string>{"commit", "--file", "/tmp/a@b", "a@b@"}));
}

// Each name, put after a command, names that one file; first on the line it
// is a command's name, never an assignment.
TEST(CommandInterpreter, QuotedNamesReachTheShellAsOnePlainWord) {
    const std::vector<std::string> names = {
        "main.c",     "a b.c",     "cost $HOME.txt",    "say \"hi\"", "back`tick`", "it's",    "*.c",
        "semi;colon", "new\nline", "\xC3\xA9t\xC3\xA9", "-dash.c",    "a\\b",       "FOO=bar", "--",
    };
    const std::string folder = MakeTemporaryFolder();
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // The content repeats the name, so reaching the wrong file, or several as a bare *.c
        // would, shows up in the output.
        WriteFile(folder + "/" + name, "content of " + name);
        const std::string quoted = platform::QuoteForCommandInterpreter(name).value_or("(refused)");
        const ProcessResult shown = RunProgram({"sh", "-c", "cd '" + folder + "' && cat " + quoted});
        EXPECT_EQ(shown.out, "content of " + name) << quoted;
        // Left bare, FOO=bar would be an assignment and exit with 0. As a command name it cannot
        // be run, hence the nonzero code.
        const ProcessResult first = RunProgram({"sh", "-c", "cd '" + folder + "' && " + quoted + " 2>/dev/null"});
        EXPECT_NE(first.exitCode, 0) << quoted;
    }
    EXPECT_EQ(platform::QuoteForCommandInterpreter("main.c").value_or(""), "main.c");
    EXPECT_EQ(platform::QuoteForCommandInterpreter("-dash.c").value_or(""), "./-dash.c");
    EXPECT_EQ(platform::QuoteForCommandInterpreter("FOO=bar").value_or(""), "'FOO=bar'");
    RemoveTree(folder);
}

// Setup() is not reset here, so a path found earlier in the same process would be kept and hide
// the variable.
TEST(Discovery, SvnVariableIsTakenWithoutATest) {
    setenv("SVN", "/no/such/svn", 1);
    setenv("PATH", "/usr/bin:/bin", 1);
    SvnCommand command;
    EXPECT_EQ(quibel::Setup().SvnExecutablePath, "/no/such/svn");
}

// PATH stays as inherited. On a machine with svn there, the empty result holds only if an empty
// SVN does not start a search of PATH.
TEST(Discovery, EmptySvnVariableLeavesNoPathAndSearchesAgain) {
    setenv("SVN", "", 1);
    { SvnCommand first; }
    EXPECT_EQ(quibel::Setup().SvnExecutablePath, "");
    // Every construction searches again while no svn is known.
    setenv("SVN", "/bin/true", 1);
    SvnCommand second;
    EXPECT_EQ(quibel::Setup().SvnExecutablePath, "/bin/true");
    // Once found, the path is kept for as long as the plugin is loaded.
    setenv("SVN", "/bin/false", 1);
    SvnCommand third;
    EXPECT_EQ(quibel::Setup().SvnExecutablePath, "/bin/true");
}

TEST(Discovery, FirstExecutableSvnOnPath) {
    unsetenv("SVN");
    const std::string root = MakeTemporaryFolder();
    WriteFile(root + "/plain/svn", "not executable");
    // A folder normally carries execute permission too, so a check of that bit alone would accept
    // this entry.
    WriteFile(root + "/folder/svn/inside", "a folder named svn");
    WriteFile(root + "/first/svn", "#!/bin/sh\n");
    WriteFile(root + "/second/svn", "#!/bin/sh\n");
    chmod((root + "/first/svn").c_str(), 0755);
    // Both candidates are executable, so the order in PATH alone decides between them.
    chmod((root + "/second/svn").c_str(), 0755);
    const std::string path = root + "/plain:" + root + "/folder:" + root + "/first:" + root + "/second";
    setenv("PATH", path.c_str(), 1);
    SvnCommand command;
    EXPECT_EQ(quibel::Setup().SvnExecutablePath, root + "/first/svn");
    RemoveTree(root);
}

// A svn planted in the folder being worked in (a working copy from someone
// else's repository) never runs: relative PATH entries are skipped, and a
// relative SVN path is refused.
TEST(Discovery, SvnIsNeverTakenFromTheCurrentFolder) {
    const std::string root = MakeTemporaryFolder();
    // All three are executable, so permissions cannot be what keeps the two under checkout from
    // being chosen.
    for (const char* planted : {"/checkout/svn", "/checkout/bin/svn", "/trusted/svn"}) {
        WriteFile(root + planted, "#!/bin/sh\n");
        chmod((root + planted).c_str(), 0755);
    }
    // From here "." and "bin" in PATH lead to the planted files.
    ASSERT_EQ(chdir((root + "/checkout").c_str()), 0);
    const std::string trusted = root + "/trusted";
    struct Case {
        std::optional<std::string> svn;
        std::string path;
        std::string found;
    };
    // An empty PATH entry, whether leading, trailing or between two colons, means the current
    // folder and is skipped just like "." and "bin". A bare SVN=svn is a name to look up in PATH
    // under the same rule.
    const std::vector<Case> cases = {
        {std::nullopt, ".:" + trusted, trusted + "/svn"},
        {std::nullopt, ":" + trusted, trusted + "/svn"},
        {std::nullopt, trusted + ":", trusted + "/svn"},
        {std::nullopt, trusted + "::/nowhere", trusted + "/svn"},
        {std::nullopt, "bin:.", ""},
        {std::nullopt, "", ""},
        {std::string("svn"), ".:bin:" + trusted, trusted + "/svn"},
        {std::string("svn"), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.svn) setenv("SVN", c.svn->c_str(), 1);
        else unsetenv("SVN");
        setenv("PATH", c.path.c_str(), 1);
        // Without this the path found by the first case would be kept and answer for the later
        // ones.
        quibel::Setup() = SvnSetup{};
        SvnCommand command;
        EXPECT_EQ(quibel::Setup().SvnExecutablePath, c.found);
        // A bare name that is not found is still not a refusal; that is kept for values with a
        // folder part, as in the loop below.
        EXPECT_EQ(quibel::Setup().RefusedSvnValue, "");
    }
    for (const char* relative : {"./svn", "bin/svn", "../checkout/svn"}) {
        setenv("SVN", relative, 1);
        quibel::Setup() = SvnSetup{};
        SvnCommand command;
        EXPECT_EQ(quibel::Setup().SvnExecutablePath, "");
        // The refused value is kept exactly as given, which tells a refusal apart from svn simply
        // not being found.
        EXPECT_EQ(quibel::Setup().RefusedSvnValue, relative);
    }
    // Leave the folder before it is removed, or the process would be left in a current folder that
    // no longer exists.
    ASSERT_EQ(chdir("/"), 0);
    RemoveTree(root);
}

TEST(Discovery, NoSvnAnywhereLeavesThePathEmpty) {
    unsetenv("SVN");
    const std::string root = MakeTemporaryFolder();
    setenv("PATH", root.c_str(), 1);
    SvnCommand command;
    EXPECT_EQ(quibel::Setup().SvnExecutablePath, "");
    RemoveTree(root);
}

// The diff-cmd lookup reads the user's configuration file as svn reads it.
class DiffProbe : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SVN", "/usr/bin/svn", 1);
        // Dropping earlier results makes the next SvnCommand read the configuration again.
        quibel::Setup() = SvnSetup{};
    }
    SvnSandbox sandbox;
};

TEST_F(DiffProbe, TheUsersConfigurationDecides) {
    struct Case {
        const char* config;
        bool configured;
    };
    // Only diff-cmd within the helpers section counts. Case is ignored, ":" works like "=", CRLF
    // line ends are accepted, and an indented line continues the value before it. An empty value
    // still counts as configured.
    const Case cases[] = {
        {"[helpers]\ndiff-cmd = /usr/bin/diff\n", true},
        {"[helpers]\neditor-cmd = vi\n", false},
        {"### diff-cmd = /usr/bin/diff\n[helpers]\n# diff-cmd = x\n", false},
        {"[miscellany]\ndiff-cmd = x\n[helpers]\n", false},
        {"[Helpers]\r\nDiff-Cmd: /usr/bin/diff\r\n", true},
        {"[helpers]\ndiff-extensions = -u\n  -p\ndiff-cmd=\n", true},
        // svn refuses these files, so it can say why when the choice is taken.
        {" diff-cmd = x\n", true},
        {"[helpers\n", true},
        {"[helpers]\ndiff-cmd\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        sandbox.WriteSubversionConfig(c.config);
        quibel::Setup() = SvnSetup{};
        SvnCommand command;
        EXPECT_EQ(quibel::Setup().ExternalDiffConfigured, c.configured);
    }
}

TEST_F(DiffProbe, UnreadableConfigurationKeepsTheDefault) {
    // A folder where the file should be, which not even root can read as a file.
    RemoveTree(sandbox.Home() + "/.subversion/config");
    WriteFile(sandbox.Home() + "/.subversion/config/inside", "");
    SvnCommand command;
    // A file that is there but cannot be read leaves the question open, and the answer stays true.
    // A missing one, as in the next test, is a clear no.
    EXPECT_TRUE(quibel::Setup().ExternalDiffConfigured);
}

TEST_F(DiffProbe, NoUserConfigurationMeansNoExternalDiff) {
    RemoveTree(sandbox.Home() + "/.subversion");
    SvnCommand command;
    EXPECT_FALSE(quibel::Setup().ExternalDiffConfigured);
}

TEST_F(DiffProbe, NoSubversionLibraryIsLoaded) {
    sandbox.WriteSubversionConfig("[helpers]\ndiff-cmd = /usr/bin/diff\n");
    // The lookup runs here, ahead of the checks, so a library it had loaded and kept would be
    // found below.
    SvnCommand command;
    EXPECT_TRUE(quibel::Setup().ExternalDiffConfigured);
    for (const char* library : {"libsvn_client-1.so.1", "libsvn_subr-1.so.1", "libapr-1.so.0"})
        EXPECT_FALSE(platform::FindLoadedLibrary(library)) << library;
}

}  // namespace
}  // namespace quibel::test
