// What every panel of the plugin is to the host: its handle, and which kind
// of panel it is, so that the exports hand each call to its own kind.
//
// A panel can open another over itself under the same handle (the history of
// an item of the working-copy panel): the host's calls then go to the one on
// top until it steps back out with "..".
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "api/host_api.hpp"
#include "services/host_services.hpp"

namespace quibel {

enum class PanelKind { WorkingCopy, History, Properties, Repository };

class PluginPanel {
public:
    explicit PluginPanel(PanelKind kind) : Kind(kind) {}
    virtual ~PluginPanel() = default;
    PluginPanel(const PluginPanel&) = delete;
    PluginPanel& operator=(const PluginPanel&) = delete;

    const PanelKind Kind;
    // The panel shown over this one, and the one this one is shown over.
    std::unique_ptr<PluginPanel> Over;
    PluginPanel* Under = nullptr;
    // Panels stepped out of whose items the host may still hold: kept until
    // the next panel is opened over this one, or this one goes.
    std::vector<std::unique_ptr<PluginPanel>> SteppedOut;

    // Shows panel over this one.
    void OpenOver(std::unique_ptr<PluginPanel> panel) {
        SteppedOut.clear();
        panel->Under = this;
        Over = std::move(panel);
    }
    // The panel on top goes back to this one.
    void CloseOver() {
        if (Over) SteppedOut.push_back(std::move(Over));
    }
};

// The handle the host is given for a panel: the panel at the bottom.
inline far::HANDLE HandleOf(PluginPanel* panel) { return panel; }
// The panel a handle stands for (nullptr for INVALID_HANDLE_VALUE and null),
// and the one on top of it that the host's calls are for.
inline PluginPanel* RootOfHandle(far::HANDLE handle) {
    if (!handle || handle == far::INVALID_HANDLE_VALUE) return nullptr;
    return static_cast<PluginPanel*>(handle);
}
inline PluginPanel* PanelOfHandle(far::HANDLE handle) {
    PluginPanel* panel = RootOfHandle(handle);
    while (panel && panel->Over) panel = panel->Over.get();
    return panel;
}
// Hands items back to whichever panel of the handle made them: the one on
// top, one under it, or one stepped out of. free(panel, items) says whether
// they were that panel's.
template <class Free>
bool FreeItemsOfHandle(far::HANDLE handle, far::PluginPanelItem* items, Free free) {
    for (PluginPanel* panel = RootOfHandle(handle); panel; panel = panel->Over.get()) {
        if (free(panel, items)) return true;
        for (auto& gone : panel->SteppedOut)
            if (free(gone.get(), items)) return true;
    }
    return false;
}

// A view mode of a plugin panel; the texts must live as long as the panel.
inline far::PanelMode MakePanelMode(const char* types, const char* widths, const char* const* titles,
                                    const char* statusTypes, const char* statusWidths, int fullScreen) {
    return far::PanelMode{types, widths, titles, fullScreen, 0, 0, 0, statusTypes, statusWidths, {0, 0}};
}

// One label of a panel's key bar: the F-key (1 to 12), alone or with Shift
// or Alt, and its text. The host keeps its own labels for the other keys.
struct KeyBarLabel {
    enum class Row { Plain, Shift, Alt };
    Row row;
    int key;
    MessageId text;
};

inline far::KeyBarTitles KeyBarOf(std::initializer_list<KeyBarLabel> labels) {
    far::KeyBarTitles titles{};
    for (const KeyBarLabel& label : labels) {
        char** row = label.row == KeyBarLabel::Row::Shift ? titles.ShiftTitles
                     : label.row == KeyBarLabel::Row::Alt ? titles.AltTitles
                                                          : titles.Titles;
        row[label.key - 1] = const_cast<char*>(MessageText(label.text));
    }
    return titles;
}

inline bool IsPanelOfKind(far::HANDLE handle, PanelKind kind) {
    const PluginPanel* panel = PanelOfHandle(handle);
    return panel && panel->Kind == kind;
}

}  // namespace quibel
