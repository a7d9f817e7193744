/*
 * Builds the four-revision repository the panel tests check against, opens a panel through the
 * plugin's command-line entry and reads the newest log entry. MakeFixture has to run first,
 * because it fills in the url and the working copy that the other steps use.
 */
#include "tests/repository/repository_fixture.hpp"

namespace quibel::test {

void RepositoryTest::MakeFixture() {
    url = sandbox.CreateRepository("repo", {{"trunk/a b.txt", "one\n"},
                                            {"trunk/at@sign.txt", "at\n"},
                                            {"trunk/hash#.txt", "hash\n"},
                                            {"trunk/pct%.txt", "percent\n"},
                                            {"trunk/\xc3\xbcn\xc3\xaf.txt", "unicode\n"},
                                            {"branches/.keep", ""},
                                            {"tags/.keep", ""}});
    repository = url.substr(7);
    work = sandbox.Checkout(url + "/trunk", "work");
    WriteFile(work + "/a b.txt", "one\ntwo\n");
    sandbox.Svn({"mkdir", work + "/docs"});
    WriteFile(work + "/docs/readme.txt", "read me\n");
    sandbox.Svn({"add", work + "/docs/readme.txt"});
    sandbox.Svn({"commit", "-m", "second", work});
    // A copy from URL to URL commits at once as r3 and leaves work untouched, so the next commit
    // from there becomes r4.
    sandbox.Svn({"copy", "-m", "branch", url + "/trunk", url + "/branches/b1"});
    WriteFile(work + "/later.txt", "later\n");
    sandbox.Svn({"add", work + "/later.txt"});
    sandbox.Svn({"commit", "-m", "fourth", work});
    sandbox.Svn({"update", work});
}

far::HANDLE RepositoryTest::Open(const std::string& text, const std::string& folder) {
    host.SetActivePanel(PanelState::OfFolder(folder));
    // The handle is kept even when opening fails; panel then holds INVALID_HANDLE_VALUE.
    panel = host.Plugin().OpenPlugin(far::OPEN_COMMANDLINE, reinterpret_cast<far::intptr>(text.c_str()));
    return panel;
}

std::string RepositoryTest::NewestLog() { return sandbox.Svn({"log", "-v", "-r", "HEAD", url}).out; }

}  // namespace quibel::test
