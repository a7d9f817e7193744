// A minimal plugin for the host's loading tests; the build makes variants
// that lack an export or ask for a newer host, and one (FAKE_PANEL) that
// opens a panel from its prefix whose one item is no file of the disk.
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
#ifdef FAKE_PANEL
namespace {
int panelObject;
PluginPanelItem panelItem{};
}  // namespace
QUIBEL_EXPORT HANDLE OpenPlugin(int, intptr) { return &panelObject; }
QUIBEL_EXPORT int GetFindData(HANDLE, PluginPanelItem** items, int* count, int) {
    const char name[] = "virtual.txt";
    for (unsigned i = 0; i < sizeof name; ++i) panelItem.FindData.cFileName[i] = name[i];
    *items = &panelItem;
    *count = 1;
    return 1;
}
// Without OPIF_REALNAMES: the host's file operations are not for its items.
QUIBEL_EXPORT void GetOpenPluginInfo(HANDLE, OpenPluginInfo* info) {
    info->StructSize = sizeof(OpenPluginInfo);
    info->Flags = OPIF_ADDDOTS;
    info->CurDir = "";
    info->PanelTitle = "Fake panel";
}
#else
QUIBEL_EXPORT HANDLE OpenPlugin(int, intptr) { return INVALID_HANDLE_VALUE; }
QUIBEL_EXPORT int GetFindData(HANDLE, PluginPanelItem**, int*, int) { return 0; }
QUIBEL_EXPORT void GetOpenPluginInfo(HANDLE, OpenPluginInfo*) {}
#endif
QUIBEL_EXPORT void ClosePlugin(HANDLE) {}
QUIBEL_EXPORT void FreeFindData(HANDLE, PluginPanelItem*, int) {}
QUIBEL_EXPORT int SetDirectory(HANDLE, const char*, int) { return 0; }
#ifndef FAKE_MISSING_EXPORT
QUIBEL_EXPORT int ProcessKey(HANDLE, int, unsigned) { return 0; }
#endif
