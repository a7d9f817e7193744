// Real repositories and working copies for tests, in a temporary folder with
// a HOME and a TMP of its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quibel::test {

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program (found on PATH) with the arguments, in folder (the current
// one when empty), with a time limit; the test fails when it is exceeded.
ProcessResult RunProgram(const std::vector<std::string>& argv, const std::string& folder = "",
                         int timeLimitSeconds = 120);

// Folders and files of the suite.
std::string MakeTemporaryFolder(const std::string& prefix = "quibel-test-");
void RemoveTree(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
std::vector<std::string> FolderNames(const std::string& folder);  // sorted, without . and ..

// A sandbox: root/home is HOME (with a .subversion of its own), root/tmp is
// TMP and TMPDIR; XDG_STATE_HOME and XDG_CACHE_HOME are unset, so the user's state and cache are under HOME. The
// environment is set when it is made and the tree removed when it goes.
class SvnSandbox {
public:
    SvnSandbox();
    ~SvnSandbox();
    SvnSandbox(const SvnSandbox&) = delete;
    SvnSandbox& operator=(const SvnSandbox&) = delete;

    const std::string& Root() const { return root_; }
    const std::string& Home() const { return home_; }
    const std::string& Tmp() const { return tmp_; }

    // svnadmin create, then an initial import of files (relative path, content).
    // Returns the file:// URL.
    std::string CreateRepository(const std::string& name,
                                 const std::vector<std::pair<std::string, std::string>>& files = {});
    // svn checkout URL into root/name; returns the working copy's path.
    std::string Checkout(const std::string& url, const std::string& name);
    // Runs svn; the test fails when it does not exit with 0.
    ProcessResult Svn(const std::vector<std::string>& arguments, const std::string& folder = "");
    // Writes the user's Subversion config file with the given text.
    void WriteSubversionConfig(const std::string& text);
    // Makes the locale LANGUAGE.CHARMAP (de_DE.ISO-8859-1) with localedef in
    // the sandbox and gives it to this process's character type and to every
    // child's (LOCPATH, LC_CTYPE; LC_ALL unset) until the sandbox goes. What
    // localedef said when it could not.
    std::optional<std::string> UseLocale(const std::string& language, const std::string& charmap);
    // Names left in TMP (the plugin's temporary files must all be gone).
    std::vector<std::string> TmpLeftovers() const { return FolderNames(tmp_); }

private:
    struct SavedVariable {
        std::string name;
        bool defined = false;
        std::string value;
    };
    std::vector<SavedVariable> saved_;  // restored when the sandbox goes
    std::string root_, home_, tmp_;
};

}  // namespace quibel::test
