// Where svn's configuration on Windows sets global-ignores: the user's file
// first, then the user's registry, then the system's.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/files.hpp"
#include "svn/ignore_rules.hpp"
#include "tests/win32/win32_test_support.hpp"

namespace quibel::win32test {
namespace {

constexpr char kKey[] = "Software\\Tigris.org\\Subversion\\Config\\miscellany";

// The user's registry value for as long as the object lives.
class RegistryValue {
public:
    explicit RegistryValue(const std::string& text) {
        HKEY key = nullptr;
        created_ = ::RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) ==
                   ERROR_SUCCESS;
        if (!created_) return;
        ::RegSetValueExA(key, "global-ignores", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>(text.size() + 1));
        ::RegCloseKey(key);
    }
    ~RegistryValue() {
        if (created_) ::RegDeleteKeyValueA(HKEY_CURRENT_USER, kKey, "global-ignores");
    }
    RegistryValue(const RegistryValue&) = delete;
    RegistryValue& operator=(const RegistryValue&) = delete;
    bool Created() const { return created_; }

private:
    bool created_ = false;
};

TEST(Win32IgnoreRules, TheUsersFileComesBeforeTheRegistry) {
    TemporaryFolder appData;
    ScopedVariable user("APPDATA", appData.Path());
    ScopedVariable all("ALLUSERSPROFILE", appData.File("none"));
    const auto defaults = ConfiguredGlobalIgnores();
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->front(), "*.o");

    RegistryValue registry("*.reg build");
    ASSERT_TRUE(registry.Created());
    EXPECT_EQ(ConfiguredGlobalIgnores(), (std::vector<std::string>{"*.reg", "build"}));

    ASSERT_TRUE(platform::MakeFolder(appData.File("Subversion")).ok());
    WriteBytes(appData.File("Subversion\\config"), "[miscellany]\r\nglobal-ignores = *.file\r\n");
    EXPECT_EQ(ConfiguredGlobalIgnores(), (std::vector<std::string>{"*.file"}));
}

}  // namespace
}  // namespace quibel::win32test
