// The ten entry points of the host's plugin interface.
//
// Nothing may unwind into the host's frames: each entry point catches what
// its work throws, says it in a box, and answers with the interface's
// failure value.
#include <exception>
#include <new>

#include "api/host_api.hpp"
#include "operations/operations_menu.hpp"
#include "panel/history_panel.hpp"
#include "panel/panel_entry.hpp"
#include "panel/plugin_panel.hpp"
#include "panel/properties_panel.hpp"
#include "panel/repository_panel.hpp"
#include "services/host_context.hpp"
#include "services/host_services.hpp"
#include "svn/show_result.hpp"

using namespace far;

namespace {

// Saying it may fail too (it needs memory of its own): then the host is told
// by the failure value alone.
void ReportStop(const char* reason) noexcept {
    try {
        quibel::ShowResultLine(FMSG_WARNING, quibel::FormatMessage(1024, quibel::MessageId::ExportFailed, reason));
    } catch (...) {  // NOLINT(bugprone-empty-catch): nothing is left to tell it with
    }
}

void ReportCurrentException() noexcept {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        ReportStop(quibel::MessageText(quibel::MessageId::OutOfMemory));
    } catch (const std::exception& error) { ReportStop(error.what()); } catch (...) {
        ReportStop(quibel::MessageText(quibel::MessageId::UnknownError));
    }
}

template <class Work, class Answer>
Answer Guarded(Answer failure, Work work) noexcept {
    try {
        return work();
    } catch (...) {
        ReportCurrentException();
        return failure;
    }
}

template <class Work>
void Guarded(Work work) noexcept {
    try {
        work();
    } catch (...) { ReportCurrentException(); }
}

}  // namespace

QUIBEL_EXPORT void SetStartupInfo(const PluginStartupInfo* info) {
    Guarded([&] {
        if (info) quibel::FillHostContext(*info);
    });
}

QUIBEL_EXPORT int GetMinFarVersion() { return MakeFarVersion(1, 70, 0); }

QUIBEL_EXPORT void GetPluginInfo(PluginInfo* info) {
    Guarded([&] {
        static const char* const kCommandPrefix = "svn";
        quibel::HostContext& host = quibel::Host();
        host.MenuStringSlot[0] = quibel::MessageText(quibel::MessageId::PluginMenuString);
        info->StructSize = sizeof(PluginInfo);
        info->Flags = 0;
        info->PluginMenuStrings = host.MenuStringSlot;
        info->PluginMenuStringsNumber = 1;
        info->CommandPrefix = kCommandPrefix;
    });
}

QUIBEL_EXPORT HANDLE OpenPlugin(int openFrom, intptr item) {
    return Guarded(INVALID_HANDLE_VALUE, [&] {
        switch (openFrom) {
            case OPEN_COMMANDLINE: {
                // "svn:log TARGET" opens a history; any other text the working copy.
                const char* text = reinterpret_cast<const char*>(item);
                if (quibel::IsHistoryCommand(text)) return quibel::OpenHistoryFromCommandLine(text);
                if (quibel::IsRepositoryCommand(text)) return quibel::OpenRepositoryFromCommandLine(text);
                return quibel::OpenWorkingCopyPanel();
            }
            case OPEN_PLUGINSMENU: return quibel::RunOperationsMenu();
            default: return INVALID_HANDLE_VALUE;
        }
    });
}

QUIBEL_EXPORT void ClosePlugin(HANDLE plugin) {
    Guarded([&] {
        if (plugin && plugin != INVALID_HANDLE_VALUE) quibel::ClosePanel(plugin);
    });
}

namespace {

// Each panel call goes to the kind of panel the handle is.
bool IsHistory(HANDLE plugin) { return quibel::IsPanelOfKind(plugin, quibel::PanelKind::History); }
bool IsProperties(HANDLE plugin) { return quibel::IsPanelOfKind(plugin, quibel::PanelKind::Properties); }
bool IsRepository(HANDLE plugin) { return quibel::IsPanelOfKind(plugin, quibel::PanelKind::Repository); }

}  // namespace

QUIBEL_EXPORT int GetFindData(HANDLE plugin, PluginPanelItem** items, int* itemsNumber, int opMode) {
    const int found = Guarded(0, [&] {
        if (IsHistory(plugin)) return quibel::HistoryGetFindData(plugin, items, itemsNumber, opMode);
        if (IsProperties(plugin)) return quibel::PropertiesGetFindData(plugin, items, itemsNumber);
        if (IsRepository(plugin)) return quibel::RepositoryGetFindData(plugin, items, itemsNumber, opMode);
        return quibel::PanelGetFindData(plugin, items, itemsNumber, opMode);
    });
    if (!found) {
        // The host frees nothing it was not given.
        if (items) *items = nullptr;
        if (itemsNumber) *itemsNumber = 0;
    }
    return found;
}

QUIBEL_EXPORT void FreeFindData(HANDLE plugin, PluginPanelItem* items, int itemsNumber) {
    Guarded([&] {
        if (quibel::HistoryFreeFindData(plugin, items, itemsNumber)) return;
        if (IsProperties(plugin)) return quibel::PropertiesFreeFindData(plugin, items);
        if (quibel::RepositoryFreeFindData(plugin, items, itemsNumber)) return;
        quibel::PanelFreeFindData(plugin, items, itemsNumber);
    });
}

QUIBEL_EXPORT void GetOpenPluginInfo(HANDLE plugin, OpenPluginInfo* info) {
    Guarded([&] {
        if (IsHistory(plugin)) return quibel::HistoryGetOpenPluginInfo(plugin, info);
        if (IsProperties(plugin)) return quibel::PropertiesGetOpenPluginInfo(plugin, info);
        if (IsRepository(plugin)) return quibel::RepositoryGetOpenPluginInfo(plugin, info);
        quibel::PanelGetOpenPluginInfo(plugin, info);
    });
}

QUIBEL_EXPORT int SetDirectory(HANDLE plugin, const char* dir, int opMode) {
    return Guarded(0, [&] {
        if (IsHistory(plugin)) return quibel::HistorySetDirectory(plugin, dir, opMode);
        if (IsProperties(plugin)) return quibel::PropertiesSetDirectory(plugin, dir);
        if (IsRepository(plugin)) return quibel::RepositorySetDirectory(plugin, dir, opMode);
        return quibel::PanelSetDirectory(plugin, dir, opMode);
    });
}

// A key whose work failed was still the plugin's: the host must not act on it
// as well, on items the plugin stopped working on.
QUIBEL_EXPORT int ProcessKey(HANDLE plugin, int key, unsigned controlState) {
    return Guarded(1, [&] {
        if (IsHistory(plugin)) return quibel::HistoryProcessKey(plugin, key, controlState);
        if (IsProperties(plugin)) return quibel::PropertiesProcessKey(plugin, key, controlState);
        if (IsRepository(plugin)) return quibel::RepositoryProcessKey(plugin, key, controlState);
        return quibel::PanelProcessKey(plugin, key, controlState);
    });
}
