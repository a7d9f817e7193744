// What every panel of the plugin is to the host: its handle, and which kind
// of panel it is, so that the exports hand each call to its own kind.
#pragma once

#include "api/host_api.hpp"

namespace quibel {

enum class PanelKind { WorkingCopy, History };

class PluginPanel {
public:
    explicit PluginPanel(PanelKind kind) : Kind(kind) {}
    virtual ~PluginPanel() = default;
    PluginPanel(const PluginPanel&) = delete;
    PluginPanel& operator=(const PluginPanel&) = delete;

    const PanelKind Kind;
};

// The handle the host is given for a panel, and the panel behind a handle
// (nullptr for INVALID_HANDLE_VALUE and null).
inline far::HANDLE HandleOf(PluginPanel* panel) { return panel; }
inline PluginPanel* PanelOfHandle(far::HANDLE handle) {
    if (!handle || handle == far::INVALID_HANDLE_VALUE) return nullptr;
    return static_cast<PluginPanel*>(handle);
}
inline bool IsPanelOfKind(far::HANDLE handle, PanelKind kind) {
    const PluginPanel* panel = PanelOfHandle(handle);
    return panel && panel->Kind == kind;
}

}  // namespace quibel
