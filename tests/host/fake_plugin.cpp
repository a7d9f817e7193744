// A minimal plugin for the host's loading tests; the build makes variants
// that lack an export or ask for a newer host.
#include "api/host_api.hpp"

using namespace far;

#ifndef FAKE_MIN_VERSION
#define FAKE_MIN_VERSION MakeFarVersion(1, 70, 0)
#endif

QUIBEL_EXPORT void SetStartupInfo(const PluginStartupInfo*) {}
QUIBEL_EXPORT int GetMinFarVersion() { return FAKE_MIN_VERSION; }
QUIBEL_EXPORT void GetPluginInfo(PluginInfo* info) {
    static const char* const kMenu[] = {"Fake plugin"};
    info->StructSize = sizeof(PluginInfo);
    info->PluginMenuStrings = kMenu;
    info->PluginMenuStringsNumber = 1;
    info->CommandPrefix = "fake";
}
QUIBEL_EXPORT HANDLE OpenPlugin(int, intptr) { return INVALID_HANDLE_VALUE; }
QUIBEL_EXPORT void ClosePlugin(HANDLE) {}
QUIBEL_EXPORT int GetFindData(HANDLE, PluginPanelItem**, int*, int) { return 0; }
QUIBEL_EXPORT void FreeFindData(HANDLE, PluginPanelItem*, int) {}
QUIBEL_EXPORT void GetOpenPluginInfo(HANDLE, OpenPluginInfo*) {}
QUIBEL_EXPORT int SetDirectory(HANDLE, const char*, int) { return 0; }
#ifndef FAKE_MISSING_EXPORT
QUIBEL_EXPORT int ProcessKey(HANDLE, int, unsigned) { return 0; }
#endif
