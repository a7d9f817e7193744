#include "services/host_context.hpp"

#include <algorithm>
#include <cstring>

namespace quibel {

HostContext& Host() {
    static HostContext context;
    return context;
}

void FillHostContext(const far::PluginStartupInfo& info) {
    HostContext& host = Host();
    host.Info = far::PluginStartupInfo{};
    const std::size_t size =
        std::min(sizeof(far::PluginStartupInfo), static_cast<std::size_t>(std::max(info.StructSize, 0)));
    std::memcpy(&host.Info, &info, size);
    host.ModuleNumber = size >= offsetof(far::PluginStartupInfo, RootKey) ? host.Info.ModuleNumber : 0;
    host.HasStandardFunctions = false;
    if (size >= sizeof(far::PluginStartupInfo) && info.FSF) {
        host.StandardFunctions = *info.FSF;
        host.Info.FSF = &host.StandardFunctions;
        host.HasStandardFunctions = true;
    } else {
        host.Info.FSF = nullptr;
    }
}

}  // namespace quibel
