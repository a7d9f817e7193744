// The plugin-wide copy of the host's service table.
#pragma once

#include "api/host_api.hpp"

namespace quibel {

struct HostContext {
    far::PluginStartupInfo Info{};
    far::FarStandardFunctions StandardFunctions{};
    bool HasStandardFunctions = false;
    far::intptr ModuleNumber = 0;
    // The plugins-menu string handed to the host must outlive GetPluginInfo.
    const char* MenuStringSlot[1] = {nullptr};
};

// The one instance: the host's entry points carry no context of their own.
HostContext& Host();

// Copies the host's record and its standard functions, each as far as its
// own StructSize reaches in whole fields; what a record leaves out stays empty.
void FillHostContext(const far::PluginStartupInfo& info);

}  // namespace quibel
