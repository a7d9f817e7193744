// The built quibel.dll as the host sees it: it loads, its ten entry points
// resolve by their plain names, and its language file has CR LF line ends.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/files.hpp"
#include "platform/path.hpp"
#include "tests/win32/win32_test_support.hpp"

namespace quibel::win32test {
namespace {

TEST(Win32Dll, LoadsAndResolvesAllTenEntryPoints) {
    HMODULE plugin = ::LoadLibraryA(PluginPath().c_str());
    ASSERT_NE(plugin, nullptr) << "LoadLibrary failed with " << ::GetLastError();
    for (const char* name : {"SetStartupInfo", "GetMinFarVersion", "GetPluginInfo", "OpenPlugin", "ClosePlugin",
                             "GetFindData", "FreeFindData", "GetOpenPluginInfo", "SetDirectory", "ProcessKey"})
        EXPECT_NE(reinterpret_cast<void*>(::GetProcAddress(plugin, name)), nullptr) << name;
    using MinVersion = int (*)();
    auto minVersion =
        reinterpret_cast<MinVersion>(reinterpret_cast<void*>(::GetProcAddress(plugin, "GetMinFarVersion")));
    ASSERT_NE(minVersion, nullptr);
    EXPECT_EQ(minVersion(), 326);
    EXPECT_TRUE(::FreeLibrary(plugin));
}

TEST(Win32Dll, EachLanguageFileHasCrLfLineEnds) {
    for (const char* file : {"quibel_en.lng", "quibel_ru.lng"}) {
        SCOPED_TRACE(file);
        const std::string path = std::string(platform::FolderPart(PluginPath())) + file;
        auto read = platform::ReadWholeFile(path);
        ASSERT_TRUE(read.ok()) << read.error().Describe();
        const std::string& content = read.value();
        ASSERT_EQ(content.rfind(".Language=", 0), 0u);
        std::size_t lines = 0;
        for (std::size_t i = 0; i < content.size(); ++i) {
            if (content[i] != '\n') continue;
            ++lines;
            EXPECT_TRUE(i > 0 && content[i - 1] == '\r') << "bare LF at byte " << i;
        }
        EXPECT_GE(lines, 7u);  // the language line and messages 0 to 5
    }
}

}  // namespace
}  // namespace quibel::win32test
