// The service table plugins get: every entry of PluginStartupInfo and of
// FarStandardFunctions, answered by the running App.
#pragma once

#include "api/host_api.hpp"
#include "host/app.hpp"

namespace quibel::console {

// The services are plain functions without a context: they reach the App
// through this one process-wide pointer, which the interface forces.
void SetServiceTarget(App* app);

far::PluginStartupInfo MakeStartupInfo(const LoadedPlugin& plugin);
const far::FarStandardFunctions& StandardFunctions();

}  // namespace quibel::console
