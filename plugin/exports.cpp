// The ten entry points of the host's plugin interface.
#include "api/host_api.hpp"
#include "operations/operations_menu.hpp"
#include "panel/history_panel.hpp"
#include "panel/panel_entry.hpp"
#include "services/host_context.hpp"
#include "services/host_services.hpp"

using namespace far;

QUIBEL_EXPORT void SetStartupInfo(const PluginStartupInfo* info) {
    if (info) quibel::FillHostContext(*info);
}

QUIBEL_EXPORT int GetMinFarVersion() { return MakeFarVersion(1, 70, 0); }

QUIBEL_EXPORT void GetPluginInfo(PluginInfo* info) {
    static const char* const kCommandPrefix = "svn";
    quibel::HostContext& host = quibel::Host();
    host.MenuStringSlot[0] = quibel::MessageText(quibel::MessageId::PluginMenuString);
    info->StructSize = sizeof(PluginInfo);
    info->Flags = 0;
    info->PluginMenuStrings = host.MenuStringSlot;
    info->PluginMenuStringsNumber = 1;
    info->CommandPrefix = kCommandPrefix;
}

QUIBEL_EXPORT HANDLE OpenPlugin(int openFrom, intptr item) {
    switch (openFrom) {
        case OPEN_COMMANDLINE: {
            // "svn:log TARGET" opens a history; any other text the working copy.
            const char* text = reinterpret_cast<const char*>(item);
            return quibel::IsHistoryCommand(text) ? quibel::OpenHistoryFromCommandLine(text)
                                                  : quibel::OpenWorkingCopyPanel();
        }
        case OPEN_PLUGINSMENU: return quibel::RunOperationsMenu();
        default: return INVALID_HANDLE_VALUE;
    }
}

QUIBEL_EXPORT void ClosePlugin(HANDLE plugin) {
    if (plugin && plugin != INVALID_HANDLE_VALUE) quibel::ClosePanel(plugin);
}

namespace {

// Each panel call goes to the kind of panel the handle is.
bool IsHistory(HANDLE plugin) { return quibel::IsPanelOfKind(plugin, quibel::PanelKind::History); }

}  // namespace

QUIBEL_EXPORT int GetFindData(HANDLE plugin, PluginPanelItem** items, int* itemsNumber, int opMode) {
    if (IsHistory(plugin)) return quibel::HistoryGetFindData(plugin, items, itemsNumber, opMode);
    return quibel::PanelGetFindData(plugin, items, itemsNumber, opMode);
}

QUIBEL_EXPORT void FreeFindData(HANDLE plugin, PluginPanelItem* items, int itemsNumber) {
    if (quibel::HistoryFreeFindData(plugin, items, itemsNumber)) return;
    quibel::PanelFreeFindData(plugin, items, itemsNumber);
}

QUIBEL_EXPORT void GetOpenPluginInfo(HANDLE plugin, OpenPluginInfo* info) {
    if (IsHistory(plugin)) return quibel::HistoryGetOpenPluginInfo(plugin, info);
    quibel::PanelGetOpenPluginInfo(plugin, info);
}

QUIBEL_EXPORT int SetDirectory(HANDLE plugin, const char* dir, int opMode) {
    if (IsHistory(plugin)) return quibel::HistorySetDirectory(plugin, dir, opMode);
    return quibel::PanelSetDirectory(plugin, dir, opMode);
}

QUIBEL_EXPORT int ProcessKey(HANDLE plugin, int key, unsigned controlState) {
    if (IsHistory(plugin)) return quibel::HistoryProcessKey(plugin, key, controlState);
    return quibel::PanelProcessKey(plugin, key, controlState);
}
