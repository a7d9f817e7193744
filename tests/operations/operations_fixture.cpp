/*
 * Puts a program in the place of svn and reads back, from the arguments file, how the plugin
 * called it. A test first picks the helper child or the script around real svn, then queues the
 * host's answers, opens the plugin, and last reads the record. The helper's file holds one run and
 * is read by RecordedArguments; the script's gains a line a run and is read by RecordedRuns. The
 * command-line text comes from the last editor's content instead.
 */
#include "tests/operations/operations_fixture.hpp"

#include <cstdlib>
#include <cstring>

namespace quibel::test {

namespace {
constexpr char kCommandLineMarker[] = "\n------ command line ------\n";
constexpr char kStandardErrorMarker[] = "\n------ standard error ------\n";
}  // namespace

void OperationsTest::SetUp() {
    WorkingCopyTest::SetUp();
    argumentsFile = sandbox.Root() + "/arguments";
}

void OperationsTest::UseRecordingHelper(bool warns) {
    UseHelper("args '" + argumentsFile + "' say 'ran\\n'" + (warns ? " warn 'warned\\n'" : "") + " exit 0");
}

void OperationsTest::UseRecordingSvn() {
    const std::string script = sandbox.Root() + "/recording-svn";
    WriteFile(script, "#!/bin/sh\nprintf '%s\\0' \"$@\" >> '" + argumentsFile + "'\necho >> '" + argumentsFile +
                          "'\nexec svn \"$@\"\n");
    ASSERT_EQ(RunProgram({"chmod", "+x", script}).exitCode, 0);
    setenv("SVN", script.c_str(), 1);
}

std::vector<std::vector<std::string>> OperationsTest::RecordedRuns() const {
    std::vector<std::vector<std::string>> runs;
    const std::string content = ReadFile(argumentsFile);
    std::size_t start = 0;
    for (std::size_t end = content.find('\n'); end != std::string::npos; end = content.find('\n', start)) {
        std::vector<std::string>& run = runs.emplace_back();
        // Arguments end in NUL and runs in a newline: in "info\0a\0\n" the cuts at 4 and 6 give
        // two arguments. A NUL beyond end belongs to the next run.
        for (std::size_t cut = content.find('\0', start); cut < end; cut = content.find('\0', start)) {
            run.push_back(content.substr(start, cut - start));
            start = cut + 1;
        }
        // Run gives every command a first --non-interactive (the runner's
        // tests check it); the helper child's "args" leaves it out the same way.
        if (!run.empty() && run.front() == "--non-interactive") run.erase(run.begin());
        start = end + 1;
    }
    return runs;
}

far::HANDLE OperationsTest::OpenFromPluginsMenu() { return host.Plugin().OpenPlugin(far::OPEN_PLUGINSMENU, 0); }

std::vector<std::string> OperationsTest::RecordedArguments() const {
    const std::string content = ReadFile(argumentsFile);
    std::vector<std::string> arguments;
    std::size_t start = 0;
    for (std::size_t end = content.find('\0'); end != std::string::npos; end = content.find('\0', start)) {
        arguments.push_back(content.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

std::string OperationsTest::ShownCommandLine() const {
    if (host.editors.empty()) return "(no editor opened)";
    const std::string& content = host.editors.back().content;
    const auto marker = content.find(kCommandLineMarker);
    if (marker == std::string::npos) return "(no command line in the output)";
    const auto start = marker + std::strlen(kCommandLineMarker);
    // Without a standard error part find gives npos, and npos minus start is still more than what
    // remains, so substr takes the text to its end.
    return content.substr(start, content.find(kStandardErrorMarker, start) - start);
}

std::string OperationsTest::SvnStatus(const std::string& folder) {
    return sandbox.Svn({"status", "--depth", "infinity"}, folder).out;
}

}  // namespace quibel::test
