// Temporary files when no temporary folder takes one: the user's private
// cache folder, never the current folder (the panel's working copy).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>

#include "platform/files.hpp"
#include "platform/path.hpp"
#include "platform/posix/system_calls.hpp"
#include "services/host_context.hpp"
#include "svn/capture.hpp"
#include "svn/status_reader.hpp"
#include "tests/support/svn_fixture.hpp"
#include "tests/support/test_host.hpp"

namespace quibel::test {
namespace {

// The folders in which no file may be created.
std::vector<std::string> refusedFolders;

// Takes the place of open in the system call table: creating a file directly in a refused folder
// fails with EACCES, and every other open goes through to the system.
int RefuseCreationIn(const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    // The caller passes a mode only with O_CREAT; reading it without one would be undefined. It is
    // read as int because a narrower mode_t is promoted when passed through "...".
    const mode_t mode = (flags & O_CREAT) ? static_cast<mode_t>(va_arg(rest, int)) : 0;
    va_end(rest);
    // The folder part ends in a slash, which the refused names lack: "/tmp/x" gives "/tmp/", then
    // "/tmp". The root keeps its only slash.
    std::string folder(platform::FolderPart(path));
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if ((flags & O_CREAT) && std::find(refusedFolders.begin(), refusedFolders.end(), folder) != refusedFolders.end()) {
        errno = EACCES;
        return -1;
    }
    return ::open(path, flags, mode);
}

TEST(PrivateFolders, WithoutAWritableTemporaryFolderCapturesGoToTheCacheFolder) {
    SvnSandbox sandbox;
    const std::string wc = sandbox.Checkout(sandbox.CreateRepository("repo", {{"a.c", "a\n"}}), "wc");
    WriteFile(wc + "/a.c", "changed\n");
    // With the working copy as current folder, a capture wrongly created there would show up in
    // the svn status below.
    ASSERT_EQ(::chdir(wc.c_str()), 0);
    unsetenv("SVN");
    TestHost& host = TestHost::Get();
    host.LoadLanguageFile(std::string(QUIBEL_TEST_BINARY_DIR) + "/lib/quibel/plugins/quibel/quibel_en.lng");
    FillHostContext(host.StartupInfo());
    host.SetActivePanel(PanelState::OfFolder(wc));

    refusedFolders = {sandbox.Tmp(), "/tmp"};
    platform::posix::Sys().open = RefuseCreationIn;
    std::optional<TemporaryFile> capture = TemporaryFile::Create();
    StatusQuery query;
    query.folder = wc;
    std::vector<std::string> seen;
    const StatusOutcome outcome = RunStatus(query, [&](const StatusRecord& record) {
        seen.push_back(std::string(1, StatusLetter(record.item)) + " " + record.path);
    });
    // Put back before the first assertion: a failing ASSERT leaves the test at once, and later
    // tests would inherit the refusal.
    platform::posix::Sys() = platform::posix::SystemCalls{};

    const std::string cache = sandbox.Home() + "/.cache/quibel";
    ASSERT_TRUE(capture);
    EXPECT_EQ(platform::FolderPart(capture->Path()), cache + "/");
    // Letting go of the capture deletes its file, so the cache folder can be found empty at the
    // end.
    capture.reset();
    struct stat info {};
    ASSERT_EQ(::stat(cache.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The status read through a capture of its own sees the working copy as it is.
    EXPECT_TRUE(outcome.ok()) << outcome.detail;
    EXPECT_EQ(seen, std::vector<std::string>{"M a.c"});
    // An unversioned leftover would add a "?" line here.
    EXPECT_EQ(sandbox.Svn({"status"}, wc).out, "M       a.c\n");
    EXPECT_EQ(FolderNames(cache), std::vector<std::string>{});
    EXPECT_TRUE(host.messages.empty());
}

}  // namespace
}  // namespace quibel::test
