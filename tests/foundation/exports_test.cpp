// The library as a host sees it: its exports, registration and dispatch.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "platform/dynamic_library.hpp"
#include "services/host_services.hpp"
#include "tests/support/test_host.hpp"

namespace quibel::test {
namespace {

TEST(Exports, AllTenResolveByTheirUndecoratedNames) {
    auto library = platform::OwnedLibrary::Open(TestHost::DefaultPluginPath());
    ASSERT_TRUE(library.ok()) << library.error().Describe();
    for (const char* name : far::kExportNames) EXPECT_NE(library->Symbol(name), nullptr) << name;
    // C++ code is not exported under mangled names either.
    EXPECT_EQ(library->Symbol("_ZN6quibel4HostEv"), nullptr);
}

TEST(Exports, NeedsVersion170) {
    TestHost& host = TestHost::Get();
    host.Load();
    EXPECT_EQ(host.Plugin().GetMinFarVersion(), 326);
}

TEST(Exports, RegistersOneMenuStringAndTheSvnPrefix) {
    TestHost& host = TestHost::Get();
    host.Load();
    far::PluginInfo info;
    std::memset(&info, 0xAB, sizeof info);
    const far::PluginInfo untouched = info;
    host.Plugin().GetPluginInfo(&info);

    EXPECT_EQ(info.StructSize, 80);
    EXPECT_EQ(info.Flags, 0u);
    ASSERT_EQ(info.PluginMenuStringsNumber, 1);
    EXPECT_STREQ(info.PluginMenuStrings[0], "Quibel: Subversion");
    EXPECT_STREQ(info.CommandPrefix, "svn");
    // Disk-menu and configuration strings stay as the host passed them.
    EXPECT_EQ(info.DiskMenuStrings, untouched.DiskMenuStrings);
    EXPECT_EQ(info.DiskMenuStringsNumber, untouched.DiskMenuStringsNumber);
    EXPECT_EQ(info.PluginConfigStrings, untouched.PluginConfigStrings);
    EXPECT_EQ(info.PluginConfigStringsNumber, untouched.PluginConfigStringsNumber);
    EXPECT_EQ(info.Reserved, untouched.Reserved);

    // A second call gives the same prefix, and the first array stays valid.
    const char* const* firstStrings = info.PluginMenuStrings;
    far::PluginInfo again{};
    host.Plugin().GetPluginInfo(&again);
    EXPECT_STREQ(again.CommandPrefix, info.CommandPrefix);
    EXPECT_STREQ(firstStrings[0], "Quibel: Subversion");
}

TEST(Exports, ShortStartupRecordIsCopiedOnlyAsFarAsItReaches) {
    TestHost& host = TestHost::Get();
    host.Load();
    // A record that ends before GetMsg: the plugin must not read past it.
    far::PluginStartupInfo info = host.StartupInfo();
    info.StructSize = static_cast<int>(offsetof(far::PluginStartupInfo, GetMsg));
    host.Plugin().SetStartupInfo(&info);
    far::PluginInfo registration{};
    host.Plugin().GetPluginInfo(&registration);
    ASSERT_EQ(registration.PluginMenuStringsNumber, 1);
    EXPECT_STREQ(registration.PluginMenuStrings[0], "");
    EXPECT_STREQ(registration.CommandPrefix, "svn");
}

// A record that ends inside a pointer leaves that pointer out: a part of one
// would be called as if it were whole.
TEST(Exports, StartupRecordEndingInsideAPointerLeavesItOut) {
    TestHost& host = TestHost::Get();
    host.Load();
    struct Case {
        std::size_t size;
        const char* menuString;  // there when GetMsg came whole
    };
    const std::size_t getMsg = offsetof(far::PluginStartupInfo, GetMsg);
    const std::size_t control = offsetof(far::PluginStartupInfo, Control);
    for (const Case& c : {Case{getMsg + 7, ""}, Case{control, "Quibel: Subversion"},
                          Case{control + 1, "Quibel: Subversion"}, Case{control + 7, "Quibel: Subversion"}}) {
        SCOPED_TRACE(c.size);
        far::PluginStartupInfo info = host.StartupInfo();
        info.StructSize = static_cast<int>(c.size);
        host.Plugin().SetStartupInfo(&info);
        far::PluginInfo registration{};
        host.Plugin().GetPluginInfo(&registration);
        ASSERT_EQ(registration.PluginMenuStringsNumber, 1);
        EXPECT_STREQ(registration.PluginMenuStrings[0], c.menuString);
        // The plugins menu asks the host's Control first; without it nothing opens.
        EXPECT_EQ(host.Plugin().OpenPlugin(far::OPEN_PLUGINSMENU, 0), far::INVALID_HANDLE_VALUE);
    }
}

TEST(Exports, OtherOpenSourcesOpenNothing) {
    TestHost& host = TestHost::Get();
    host.Load();
    for (int from : {far::OPEN_DISKMENU, far::OPEN_FINDLIST, far::OPEN_SHORTCUT, far::OPEN_EDITOR, far::OPEN_VIEWER})
        EXPECT_EQ(host.Plugin().OpenPlugin(from, 0), far::INVALID_HANDLE_VALUE) << from;
    EXPECT_TRUE(host.callLog.empty());
    host.Plugin().ClosePlugin(nullptr);
}

TEST(LanguageFile, HoldsMessagesZeroToFiveInTheHostFormat) {
    const std::string path = std::string(QUIBEL_TEST_BINARY_DIR) + "/lib/quibel/plugins/quibel/quibel_en.lng";
    const auto messages = ReadLanguageFile(path);
    // One line for every message the plugin names, in their order: a line
    // missing or added would shift every later message.
    ASSERT_EQ(messages.size(), static_cast<std::size_t>(MessageId::Count));
    // Message 0 formats the operation's title and the count, and its first
    // line is the title of the confirmation box.
    char header[300];
    std::snprintf(header, sizeof header, messages[0].c_str(), "Show log for", 2);
    EXPECT_STREQ(header, "Subversion\nShow log for 2 item(s)?\n");
    char line[120];
    std::snprintf(line, sizeof line, messages[1].c_str(), 1);
    EXPECT_STREQ(line, "svn ended with exit code 1");
}

}  // namespace
}  // namespace quibel::test
