// Files and folders on Windows: exclusive owner-only creation in TMP, the
// listing's attributes and times, replacing a file that is still open, and
// the path rules (backslashes, drive roots, letter case).
#include <windows.h>

#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "panel/folder_path.hpp"
#include "platform/files.hpp"
#include "platform/folder_removal.hpp"
#include "platform/folder_scan.hpp"
#include "platform/path.hpp"
#include "tests/win32/win32_test_support.hpp"

namespace quibel::win32test {
namespace {

// Runs the platform's file, folder and path functions against real files, each test that needs
// some working in a TemporaryFolder of its own. The helpers ahead of the tests turn SIDs into
// text, so that the accounts a new file grants access to can be compared with the current user as
// strings. Where the reason for a failure matters, the tests compare the Windows error code
// carried by the result. A SID that cannot be converted becomes "?".
std::string SidText(PSID sid) {
    char* text = nullptr;
    if (!::ConvertSidToStringSidA(sid, &text)) return "?";
    // Copied first, because the converted text is a system allocation that has to be released with
    // LocalFree.
    std::string result(text);
    ::LocalFree(text);
    return result;
}

// Asks for the token's user twice: the call without a buffer only reports the size needed, the
// second fills a buffer of that size.
std::string CurrentUserSid() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return "?";
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<char> user(size);
    const bool ok = ::GetTokenInformation(token, TokenUser, user.data(), size, &size);
    ::CloseHandle(token);
    // The SID lies inside the user buffer, so it is turned into text before that buffer goes away.
    return ok ? SidText(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid) : "?";
}

// The SIDs that the file's DACL allows anything to.
std::vector<std::string> AllowedSids(const std::string& path) {
    // The first call only learns the descriptor's size. The access list found later points into
    // buffer, which must therefore outlive the loop.
    DWORD needed = 0;
    ::GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    std::vector<char> buffer(needed);
    std::vector<std::string> sids;
    // An empty list means the descriptor could not be read; the caller checks for that.
    if (!::GetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, buffer.data(), needed, &needed)) return sids;
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    // A missing or null DACL lets everybody in. Each is reported as a marker that matches no SID,
    // so the check for the current user counts 0 and fails instead of passing unnoticed.
    if (!::GetSecurityDescriptorDacl(buffer.data(), &present, &acl, &defaulted) || !present) return {"(no DACL)"};
    if (!acl) return {"(null DACL: everybody)"};
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        void* ace = nullptr;
        if (!::GetAce(acl, i, &ace)) continue;
        auto* header = static_cast<ACE_HEADER*>(ace);
        // Entries of other types, such as denials, grant nothing and may be laid out differently,
        // so the cast below holds only for this type.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        // The SID is stored inside the entry itself, and SidStart is its first part, so its
        // address serves as the SID pointer.
        sids.push_back(SidText(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart));
    }
    return sids;
}

TEST(Win32Files, TemporaryFolderIsTmpOnlyWhenItIsAFolder) {
    TemporaryFolder folder;
    WriteBytes(folder.File("plain"), "x");
    // Only an existing folder is accepted. A missing path, a plain file, an empty value and an
    // unset variable all give an empty string, not some other folder.
    const struct {
        std::optional<std::string> tmp;
        std::string expected;
    } cases[] = {
        {folder.Path(), folder.Path()},
        {folder.File("missing"), ""},
        {folder.File("plain"), ""},
        {std::string(), ""},
        {std::nullopt, ""},
    };
    for (const auto& c : cases) {
        ScopedVariable tmp("TMP", c.tmp);
        EXPECT_EQ(platform::TemporaryFolder(), c.expected) << c.tmp.value_or("(unset)");
    }
}

// Where neither TMP nor TEMP is a folder, temporary files go to the user's
// private folder in LOCALAPPDATA, never to the current folder.
TEST(Win32Files, WithoutATemporaryFolderTheLastIsThePrivateOne) {
    TemporaryFolder local;
    TemporaryFolder work;
    ScopedVariable localVariable("LOCALAPPDATA", local.Path());
    ScopedVariable tmp("TMP", work.File("missing"));
    ScopedVariable temp("TEMP", work.File("missing"));
    const std::vector<std::string> candidates = platform::TemporaryFolderCandidates();
    ASSERT_FALSE(candidates.empty());
    EXPECT_EQ(candidates.back(), local.File("quibel"));
    EXPECT_EQ(std::count(candidates.begin(), candidates.end(), std::string()), 0);
    auto created = platform::CreateUniqueOpenFile(candidates.back(), "quibel");
    ASSERT_TRUE(created.ok()) << created.error().Describe();
    EXPECT_EQ(platform::FolderPart(created->path), local.File("quibel") + "\\");
}

TEST(Win32Files, UniqueFilesAreNewEmptyAndExclusive) {
    TemporaryFolder folder;
    auto first = platform::CreateUniqueFile(folder.Path(), "quibel");
    // The same folder and prefix again, so the names can differ only by what the function adds.
    auto second = platform::CreateUniqueFile(folder.Path(), "quibel");
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_NE(first.value(), second.value());
    EXPECT_EQ(platform::FolderPart(first.value()), folder.Path() + "\\");
    EXPECT_EQ(platform::ReadWholeFile(first.value()).value(), "");

    // The name is already taken by the first file, so exclusive creation must fail rather than
    // open or empty it.
    auto again = platform::File::CreateExclusive(first.value());
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().code, ERROR_FILE_EXISTS);

    // Access is granted to the owner, never to everybody or to all users.
    const std::vector<std::string> granted = AllowedSids(first.value());
    EXPECT_FALSE(granted.empty());
    for (const char* everybody : {"S-1-1-0", "S-1-5-11", "S-1-5-32-545"})
        EXPECT_EQ(std::count(granted.begin(), granted.end(), everybody), 0) << everybody;
    // Exactly one entry: a count of 0 would lock the owner out of the list, and 2 would mean a
    // repeated grant.
    EXPECT_EQ(std::count(granted.begin(), granted.end(), CurrentUserSid()), 1);
}

TEST(Win32Files, TruncatedReopenWriteAndAppend) {
    TemporaryFolder folder;
    const std::string target = folder.File("capture");
    const std::string extra = folder.File("extra");
    WriteBytes(target, "old content");
    WriteBytes(extra, "tail");
    {
        // Truncation matters here because the new text is shorter: 9 bytes written over the 11 of
        // "old content" would otherwise leave "head tailnt".
        auto file = platform::File::OpenTruncated(target);
        ASSERT_TRUE(file.ok());
        ASSERT_TRUE(file->WriteAll("head ").ok());
        auto source = platform::File::OpenForReading(extra);
        ASSERT_TRUE(source.ok());
        ASSERT_TRUE(file->AppendContentsOf(source.value()).ok());
        // Closed explicitly so that a failure is seen, and before the file is read back.
        ASSERT_TRUE(file->Close().ok());
    }
    EXPECT_EQ(platform::ReadWholeFile(target).value(), "head tail");
    // Opening for truncation does not create a file that is absent.
    EXPECT_FALSE(platform::File::OpenTruncated(folder.File("absent")).ok());
}

TEST(Win32Files, AtomicWriteReplacesOrKeepsTheOldFileWhole) {
    TemporaryFolder folder;
    const std::string target = folder.File("message");
    WriteBytes(target, "first");
    ASSERT_TRUE(platform::WriteFileAtomically(target, "second\r\n").ok());
    EXPECT_EQ(platform::ReadWholeFile(target).value(), "second\r\n");
    // The listing holds one name per line, so a leftover temporary file would show up here as a
    // second line.
    EXPECT_EQ(folder.Listing(), "message\n");

    // A file held open without delete sharing cannot be replaced: the call
    // says so, the old content stays and no temporary is left beside it.
    HANDLE holder = ::CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(platform::WriteFileAtomically(target, "third").ok());
    ::CloseHandle(holder);
    EXPECT_EQ(platform::ReadWholeFile(target).value(), "second\r\n");
    EXPECT_EQ(folder.Listing(), "message\n");
}

TEST(Win32Files, ListingMapsAttributesAndTimes) {
    TemporaryFolder folder;
    WriteBytes(folder.File("plain.txt"), "12345");
    WriteBytes(folder.File("hidden"), "");
    WriteBytes(folder.File("locked"), "");
    ASSERT_TRUE(platform::MakeFolder(folder.File("sub")).ok());
    ::SetFileAttributesA(folder.File("hidden").c_str(), FILE_ATTRIBUTE_HIDDEN);
    ::SetFileAttributesA(folder.File("locked").c_str(), FILE_ATTRIBUTE_READONLY);

    auto entries = platform::ListFolder(folder.Path());
    ASSERT_TRUE(entries.ok());
    ASSERT_EQ(entries->size(), 4u);
    for (const auto& entry : entries.value()) {
        const auto status = platform::GetFileStatus(folder.File(entry.name));
        ASSERT_TRUE(status.ok());
        EXPECT_EQ(entry.status.writeTime, status->writeTime) << entry.name;
        EXPECT_NE(entry.status.writeTime, 0u) << entry.name;
        EXPECT_EQ(entry.status.isDirectory, entry.name == "sub");
        EXPECT_EQ(entry.status.isRegular, entry.name != "sub");
        EXPECT_EQ(entry.status.isHidden, entry.name == "hidden");
        EXPECT_EQ(entry.status.isReadOnly, entry.name == "locked");
        if (entry.name == "plain.txt") { EXPECT_EQ(entry.status.size, 5u); }
    }
    // A folder that is no link is listed as well by a scan that refuses links.
    auto scanned = platform::ScanFolderNames(folder.Path(), platform::FolderLink::Refuse);
    ASSERT_TRUE(scanned.ok()) << scanned.error().Describe();
    EXPECT_EQ(scanned->entries.size(), 4u);
    auto missing = platform::ListFolder(folder.File("absent"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, ERROR_PATH_NOT_FOUND);
}

TEST(Win32Files, SystemErrorTextIsOneLine) {
    const std::string text = platform::SystemErrorText(ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(text.empty());
    // Windows ends its system messages with CR LF, which would break a message shown on one line.
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
}

TEST(Win32Paths, BackslashesDrivesAndLetterCase) {
    EXPECT_EQ(platform::JoinPath("C:\\work", "proj"), "C:\\work\\proj");
    // A drive root already ends in a backslash, so none is added.
    EXPECT_EQ(platform::JoinPath("C:\\", "proj"), "C:\\proj");
    EXPECT_EQ(platform::FileNamePart("C:\\work\\a.c"), "a.c");
    EXPECT_EQ(platform::FolderPart("C:\\work\\a.c"), "C:\\work\\");
    // A forward slash also separates folders, and it is kept as written.
    EXPECT_EQ(platform::FolderPart("C:/src/a.c"), "C:/src/");
    EXPECT_TRUE(platform::PathTextEqual("C:\\Work\\Proj", "c:\\work\\PROJ"));
    // One text being the start of the other is not enough for equality.
    EXPECT_FALSE(platform::PathTextEqual("C:\\Work", "C:\\Works"));
}

// The folder above stops at the drive's root, written with its separator so
// that it names the root and not the drive's current folder.
TEST(Win32Paths, ParentFolderStopsAtTheDrivesRoot) {
    const std::pair<const char*, std::optional<std::string>> parents[] = {
        {"C:\\work\\proj", "C:\\work"}, {"C:\\work\\", "C:\\"}, {"C:\\work", "C:\\"}, {"C:/work", "C:/"},
        {"C:\\", std::nullopt},         {"C:", std::nullopt}};
    for (const auto& [path, parent] : parents) EXPECT_EQ(platform::ParentFolder(path), parent) << path;
    EXPECT_EQ(platform::JoinResolved("C:\\work", ".."), "C:\\");
    EXPECT_EQ(platform::JoinResolved("C:\\work", "..\\..\\x"), "C:\\x");
    EXPECT_EQ(RootFolder("C:\\work\\proj"), "C:\\");
}

}  // namespace
}  // namespace quibel::win32test

namespace quibel::win32test {
namespace {

TEST(Win32Files, FoldersAreRemovedOnlyWhenEmpty) {
    TemporaryFolder folder;
    const std::string inner = folder.File("inner");
    ASSERT_TRUE(platform::MakeFolder(inner).ok());
    WriteBytes(platform::JoinPath(inner, "file"), "x");
    auto refused = platform::RemoveEmptyFolder(inner);
    ASSERT_FALSE(refused.ok());
    // The code shows that the folder was refused for its content and not for some other reason;
    // once the file is gone, the same call succeeds.
    EXPECT_EQ(refused.error().code, ERROR_DIR_NOT_EMPTY);
    ASSERT_TRUE(platform::RemoveFile(platform::JoinPath(inner, "file")).ok());
    EXPECT_TRUE(platform::RemoveEmptyFolder(inner).ok());
    EXPECT_FALSE(platform::PathExists(inner));
}

}  // namespace
}  // namespace quibel::win32test
