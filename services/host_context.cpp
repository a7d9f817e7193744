#include "services/host_context.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace quibel {

HostContext& Host() {
    static HostContext context;
    return context;
}

namespace {

using far::PluginStartupInfo;

// From RootKey on, every field is one pointer wide.
static_assert((sizeof(PluginStartupInfo) - offsetof(PluginStartupInfo, RootKey)) % sizeof(void*) == 0);

// How much of a record of `size` bytes holds whole fields: a record that ends
// inside a field (a pointer above all) leaves that field out.
std::size_t WholeFieldsIn(std::size_t size) {
    size = std::min(size, sizeof(PluginStartupInfo));
    if (size < offsetof(PluginStartupInfo, ModuleName)) return 0;
    if (size < offsetof(PluginStartupInfo, ModuleNumber)) return offsetof(PluginStartupInfo, ModuleName);
    if (size < offsetof(PluginStartupInfo, RootKey)) return offsetof(PluginStartupInfo, ModuleNumber);
    const std::size_t pointers = (size - offsetof(PluginStartupInfo, RootKey)) / sizeof(void*);
    return offsetof(PluginStartupInfo, RootKey) + pointers * sizeof(void*);
}

using far::FarStandardFunctions;

// From atoi on, every field of the standard functions is one pointer wide.
static_assert((sizeof(FarStandardFunctions) - offsetof(FarStandardFunctions, atoi)) % sizeof(void*) == 0);

std::size_t WholeStandardFunctionsIn(std::size_t size) {
    size = std::min(size, sizeof(FarStandardFunctions));
    if (size < offsetof(FarStandardFunctions, atoi)) return 0;
    const std::size_t pointers = (size - offsetof(FarStandardFunctions, atoi)) / sizeof(void*);
    return offsetof(FarStandardFunctions, atoi) + pointers * sizeof(void*);
}

}  // namespace

void FillHostContext(const far::PluginStartupInfo& info) {
    HostContext& host = Host();
    host.Info = far::PluginStartupInfo{};
    const std::size_t size = WholeFieldsIn(static_cast<std::size_t>(std::max(info.StructSize, 0)));
    std::memcpy(&host.Info, &info, size);
    host.ModuleNumber = size >= offsetof(far::PluginStartupInfo, RootKey) ? host.Info.ModuleNumber : 0;
    host.HasStandardFunctions = false;
    host.StandardFunctions = FarStandardFunctions{};
    // The standard functions have a size field of their own: a host may give
    // fewer of them than this plugin knows, and the rest stay empty.
    const bool hasTable = size >= offsetof(PluginStartupInfo, FSF) + sizeof(void*) && info.FSF;
    if (hasTable) {
        const std::size_t tableSize =
            WholeStandardFunctionsIn(static_cast<std::size_t>(std::max(info.FSF->StructSize, 0)));
        std::memcpy(&host.StandardFunctions, info.FSF, tableSize);
        host.Info.FSF = &host.StandardFunctions;
        host.HasStandardFunctions = true;
    } else {
        host.Info.FSF = nullptr;
    }
}

}  // namespace quibel
