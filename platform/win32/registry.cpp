/*
 * Reads one string value from the current user's or the local machine's registry hive, asking
 * first for its size and then for its text; if either call fails, the answer is nullopt.
 */
#include "platform/registry.hpp"

#include "platform/win32/windows_api.hpp"

namespace platform {

std::optional<std::string> ReadRegistryText(RegistryRoot root, const std::string& key, const std::string& value) {
    HKEY top = root == RegistryRoot::User ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    DWORD bytes = 0;
    constexpr DWORD kText = RRF_RT_REG_SZ;
    if (::RegGetValueA(top, key.c_str(), value.c_str(), kText, nullptr, nullptr, &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    // For "abc" bytes is 4, so the closing zero fits too.
    std::string text(bytes, '\0');
    if (::RegGetValueA(top, key.c_str(), value.c_str(), kText, nullptr, text.data(), &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    // The value's size counts its terminating zero.
    text.resize(bytes > 0 ? bytes - 1 : 0);
    return text;
}

}  // namespace platform
