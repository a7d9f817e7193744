// Host records shorter than the plugin knows, given to a loaded plugin of
// every size up to the full one: checked the same way natively and under wine.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "tests/support/test_host.hpp"

namespace quibel::test {

// A copy of the first size bytes of record, in a block of exactly that size
// and with that size in its first field: under AddressSanitizer a read past
// it is an error.
template <class Record>
std::unique_ptr<char[]> ShortCopy(const Record& record, std::size_t size) {
    auto block = std::make_unique<char[]>(size);
    std::memcpy(block.get(), &record, std::min(size, sizeof record));
    const int structSize = static_cast<int>(size);
    std::memcpy(block.get(), &structSize, sizeof structSize);
    return block;
}

inline std::string MenuString(const PluginExports& plugin) {
    far::PluginInfo registration{};
    plugin.GetPluginInfo(&registration);
    return registration.PluginMenuStringsNumber == 1 ? registration.PluginMenuStrings[0] : "(none)";
}

// The menu string comes from the host's GetMsg once the startup record holds
// it whole.
inline void ExpectStartupRecordsReadAsFarAsTheyReach(TestHost& host) {
    const std::size_t getMsgEnd = offsetof(far::PluginStartupInfo, GetMsg) + sizeof(void*);
    for (std::size_t size = sizeof(int); size <= sizeof(far::PluginStartupInfo); ++size) {
        SCOPED_TRACE(size);
        const far::PluginStartupInfo full = host.StartupInfo();
        const auto record = ShortCopy(full, size);
        host.Plugin().SetStartupInfo(reinterpret_cast<const far::PluginStartupInfo*>(record.get()));
        EXPECT_EQ(MenuString(host.Plugin()), size >= getMsgEnd ? "Quibel: Subversion" : "");
    }
}

inline void ExpectStandardFunctionRecordsReadAsFarAsTheyReach(TestHost& host) {
    for (std::size_t size = sizeof(int); size <= sizeof(far::FarStandardFunctions); ++size) {
        SCOPED_TRACE(size);
        far::PluginStartupInfo info = host.StartupInfo();
        const auto table = ShortCopy(*info.FSF, size);
        info.FSF = reinterpret_cast<far::FarStandardFunctions*>(table.get());
        host.Plugin().SetStartupInfo(&info);
        EXPECT_EQ(MenuString(host.Plugin()), "Quibel: Subversion");
    }
}

}  // namespace quibel::test
