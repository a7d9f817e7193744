// Files and folders on Windows: exclusive owner-only creation in TMP, the
// listing's attributes and times, replacing a file that is still open, and
// the path rules (backslashes, drive roots, letter case).
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/files.hpp"
#include "platform/path.hpp"
#include "tests/win32/win32_test_support.hpp"

namespace quibel::win32test {
namespace {

TEST(Win32Files, TemporaryFolderIsTmpOnlyWhenItIsAFolder) {
    TemporaryFolder folder;
    WriteBytes(folder.File("plain"), "x");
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

TEST(Win32Files, UniqueFilesAreNewEmptyAndExclusive) {
    TemporaryFolder folder;
    auto first = platform::CreateUniqueFile(folder.Path(), "quibel");
    auto second = platform::CreateUniqueFile(folder.Path(), "quibel");
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_NE(first.value(), second.value());
    EXPECT_EQ(platform::FolderPart(first.value()), folder.Path() + "\\");
    EXPECT_EQ(platform::ReadWholeFile(first.value()).value(), "");

    auto again = platform::File::CreateExclusive(first.value());
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().code, ERROR_FILE_EXISTS);

    // Nobody but the owner may open it: the DACL names the owner alone.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD needed = 0;
    ::GetFileSecurityA(first.value().c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    std::string buffer(needed, '\0');
    descriptor = buffer.data();
    ASSERT_TRUE(::GetFileSecurityA(first.value().c_str(), DACL_SECURITY_INFORMATION, descriptor, needed, &needed));
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    ASSERT_TRUE(::GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted));
    ASSERT_TRUE(present && acl);
    EXPECT_EQ(acl->AceCount, 1);
}

TEST(Win32Files, TruncatedReopenWriteAndAppend) {
    TemporaryFolder folder;
    const std::string target = folder.File("capture");
    const std::string extra = folder.File("extra");
    WriteBytes(target, "old content");
    WriteBytes(extra, "tail");
    {
        auto file = platform::File::OpenTruncated(target);
        ASSERT_TRUE(file.ok());
        ASSERT_TRUE(file->WriteAll("head ").ok());
        auto source = platform::File::OpenForReading(extra);
        ASSERT_TRUE(source.ok());
        ASSERT_TRUE(file->AppendContentsOf(source.value()).ok());
        ASSERT_TRUE(file->Close().ok());
    }
    EXPECT_EQ(platform::ReadWholeFile(target).value(), "head tail");
    EXPECT_FALSE(platform::File::OpenTruncated(folder.File("absent")).ok());
}

TEST(Win32Files, AtomicWriteReplacesOrKeepsTheOldFileWhole) {
    TemporaryFolder folder;
    const std::string target = folder.File("message");
    WriteBytes(target, "first");
    ASSERT_TRUE(platform::WriteFileAtomically(target, "second\r\n").ok());
    EXPECT_EQ(platform::ReadWholeFile(target).value(), "second\r\n");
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
        if (entry.name == "plain.txt") {
            EXPECT_EQ(entry.status.size, 5u);
        }
    }
    auto missing = platform::ListFolder(folder.File("absent"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code, ERROR_PATH_NOT_FOUND);
}

TEST(Win32Files, SystemErrorTextIsOneLine) {
    const std::string text = platform::SystemErrorText(ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
}

TEST(Win32Paths, BackslashesDrivesAndLetterCase) {
    EXPECT_EQ(platform::JoinPath("C:\\work", "proj"), "C:\\work\\proj");
    EXPECT_EQ(platform::JoinPath("C:\\", "proj"), "C:\\proj");
    EXPECT_EQ(platform::FileNamePart("C:\\work\\a.c"), "a.c");
    EXPECT_EQ(platform::FolderPart("C:\\work\\a.c"), "C:\\work\\");
    EXPECT_EQ(platform::FolderPart("C:/work/a.c"), "C:/work/");
    EXPECT_TRUE(platform::PathTextEqual("C:\\Work\\Proj", "c:\\work\\PROJ"));
    EXPECT_FALSE(platform::PathTextEqual("C:\\Work", "C:\\Works"));
}

}  // namespace
}  // namespace quibel::win32test
