// What the Windows tests share: the built plugin and helper under their
// Windows names, environment changes undone at the end of a test, a private
// temporary folder, and a sink that keeps a child's output.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.hpp"

namespace quibel::win32test {

// A build-tree path as the Windows side names it (wine shows "/" as Z:).
std::string WindowsPath(std::string_view buildPath);
std::string PluginPath();
std::string HelperPath();

// Sets (or, with nullopt, removes) a variable for the process and for the C
// runtime's copy of the environment; the old value comes back at the end.
class ScopedVariable {
public:
    ScopedVariable(std::string name, std::optional<std::string> value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

void SetVariable(const std::string& name, const std::optional<std::string>& value);

// A new folder under the system's temporary folder, removed with all it holds.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(std::string_view name) const;
    // Names of the entries, sorted.
    std::string Listing() const;

private:
    std::string path_;
};

// However long the path.
void WriteBytes(const std::string& path, std::string_view bytes);

// A new folder, however long its path (beyond MAX_PATH only the extended form
// takes it).
bool MakeFolderOfAnyLength(const std::string& path);

// A folder below root of at least length characters, made a step at a time;
// "" when a step could not be made.
std::string MakeDeepFolder(const std::string& root, std::size_t length, const std::string& step);

// A new empty file in folder (however long its path) under a name of any
// characters, whether the ANSI code page can spell them or not.
bool MakeFileNamed(const std::string& folder, std::wstring_view name);

// Whether both paths name one file or folder, however each names it (a short
// name, say).
bool SameFile(const std::string& a, const std::string& b);

// The system's text for a program or file that is not there.
std::string NoSuchFileText();

// A new folder whose access list lets everybody do anything in it.
bool MakeFolderEverybodyMayWrite(const std::string& path);

// The parts of bytes that each end with a NUL (what the helper's "args" writes).
std::vector<std::string> SplitAtNul(const std::string& bytes);

class CollectingSink : public platform::OutputSink {
public:
    void StandardOutput(std::string_view bytes) override { output += bytes; }
    void StandardError(std::string_view bytes) override { error += bytes; }

    std::string output;
    std::string error;
};

// The helper started with the given steps (through QBHELPER_SCRIPT) and extra
// command-line text after "qbhelper".
platform::ChildCommand HelperCommand(std::string_view extraCommandLine = {});

}  // namespace quibel::win32test
