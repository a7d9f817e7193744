// A panel: the files of a folder, or the items of a plugin's panel, with the
// cursor, the selection and the view mode; drawn into the grid and described
// to plugins as a PanelInfo.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/host_api.hpp"
#include "host/columns.hpp"
#include "host/grid.hpp"
#include "host/plugins.hpp"
#include "platform/files.hpp"
#include "platform/result.hpp"

namespace quibel::console {

enum class SortMode;

struct PanelEntry {
    std::string name;  // as listed; a plugin may give full paths
    far::DWORD attributes = 0;
    std::uint64_t size = 0;
    platform::FileTime writeTime = 0, creationTime = 0, accessTime = 0;
    bool folder = false;
    bool dots = false;  // ".."
    bool selected = false;
    int pluginIndex = -1;  // the plugin's record for this entry
    int order = 0;         // position as read, for the unsorted order
};

struct PanelModeView {
    std::vector<ColumnSpec> columns;
    std::vector<ColumnSpec> statusColumns;
    bool fullScreen = false;
};

// The view modes of file panels, 0..9 (Ctrl+0..Ctrl+9).
PanelModeView FilePanelMode(int mode);

// A plugin panel's description, copied out of its OpenPluginInfo.
struct PluginPanelInfo {
    far::DWORD flags = 0;
    std::string title;
    std::string curDir;
    std::vector<PanelModeView> modes;
    std::vector<std::string> modeTypes, modeWidths;  // as given, for PanelInfo
    int startMode = -1;
    // The order the plugin asks for (StartSortMode), nullopt for the host's own.
    std::optional<SortMode> startSort;
    bool startSortReversed = false;
};

PluginPanelInfo CopyOpenPluginInfo(const far::OpenPluginInfo& info);

struct Rect {
    int top = 0, left = 0, height = 0, width = 0;
};

class Panel {
public:
    explicit Panel(std::string folder);
    ~Panel();
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    // --- File panel -------------------------------------------------------------------
    // Shows another folder; on failure the panel stays where it was.
    platform::Result<void> ChangeFolder(const std::string& folder);
    // Shows the folder another file panel shows, from its listing: one read for both.
    void ShowListingOf(const Panel& other);
    // Reads the items again, keeping the cursor and the selection by name; a
    // plugin gets opMode (OPM_SILENT where no one asked for the reading).
    platform::Result<void> Reread(int opMode = 0);
    const std::string& FileFolder() const { return folder_; }
    // The folder it showed before the last change ("" for none): where `cd -` goes.
    const std::string& PreviousFolder() const { return previousFolder_; }

    // --- Plugin panel -----------------------------------------------------------------
    void AttachPlugin(LoadedPlugin& plugin, far::HANDLE handle);
    // Frees the items and calls ClosePlugin; the panel shows folder (or the folder it showed before).
    void DetachPlugin(const std::optional<std::string>& folder);
    bool IsPlugin() const { return plugin_ != nullptr; }
    LoadedPlugin* Plugin() const { return plugin_; }
    far::HANDLE PluginHandle() const { return handle_; }
    const PluginPanelInfo& PluginInfo() const { return pluginInfo_; }
    // SetDirectory on the plugin, then a new reading. False when the plugin refused.
    bool PluginSetDirectory(const std::string& directory);

    // The folder this panel stands for: the file panel's, or the plugin's CurDir.
    std::string Folder() const;
    // A plugin panel whose items are the real files of its folder.
    bool HasRealNames() const { return IsPlugin() && (pluginInfo_.flags & far::OPIF_REALNAMES) != 0; }
    std::string Title() const;

    // --- Items, cursor, selection -------------------------------------------------------
    const std::vector<PanelEntry>& Entries() const { return entries_; }
    int Cursor() const { return cursor_; }
    const PanelEntry* CursorEntry() const;
    void SetCursor(int index);
    void SetCursorByName(const std::string& name);
    void MoveCursor(int delta);
    void PageCursor(int direction);
    void MoveStripe(int direction);
    void ToggleSelection(int index);
    void SetSelected(int index, bool selected);
    // Wildcards * and ?; folders are matched too, ".." never.
    void SelectMatching(const std::string& pattern, bool select);
    void InvertSelection();
    int SelectedCount() const;

    // A new order; the one in use again reverses it. The cursor stays on its entry.
    void ChooseSort(SortMode mode);
    SortMode Sort() const { return sortMode_; }
    bool SortReversed() const { return sortReversed_; }

    // The entry drawn at a screen cell, -1 for none.
    int EntryAt(int row, int column) const;

    int ViewMode() const { return viewMode_; }
    void SetViewMode(int mode) { viewMode_ = mode; }
    PanelModeView CurrentMode() const;
    bool FullScreen() const { return CurrentMode().fullScreen; }

    // The name to put on the command line for an entry (without its folder).
    std::string ShownName(const PanelEntry& entry, bool stripPath) const;

    // --- Drawing and the interface ------------------------------------------------------
    void Draw(Grid& grid, const Rect& rect, bool active);
    const Rect& LastRect() const { return rect_; }
    // Valid until the next call or the end of the plugin call.
    void FillPanelInfo(far::PanelInfo& info, bool active);
    void ApplySelection(const far::PanelInfo& info);

    const std::string& LastError() const { return lastError_; }

private:
    platform::Result<void> ReadFolder(const std::string& folder, std::vector<PanelEntry>& entries);
    void ReadPlugin(int opMode = 0);
    void ApplyPluginSort(std::optional<SortMode> askedBefore);
    void FreePluginItems();
    void KeepCursorAndSelection(std::vector<PanelEntry> fresh);
    void ClampCursor();
    void CountSelected();
    std::string CellText(const PanelEntry& entry, const ColumnSpec& column, int width) const;
    Color EntryColor(const PanelEntry& entry, bool atCursor) const;
    void FillFindData(const PanelEntry& entry, far::PluginPanelItem& item) const;

    std::string folder_;
    std::string previousFolder_;
    std::vector<PanelEntry> entries_;
    int cursor_ = 0;
    int top_ = 0;
    int viewMode_ = 2;
    SortMode sortMode_;
    bool sortReversed_ = false;
    int selectedCount_ = 0;  // kept, so a redraw need not walk every entry
    int rowsPerStripe_ = 1;
    int stripes_ = 1;
    Rect rect_;
    std::string lastError_;

    LoadedPlugin* plugin_ = nullptr;
    far::HANDLE handle_ = nullptr;
    far::PluginPanelItem* pluginItems_ = nullptr;
    int pluginItemCount_ = 0;
    PluginPanelInfo pluginInfo_;
    int fileViewMode_ = 2;
    // The order in force before the plugin asked for its own, given back
    // when it no longer does.
    std::optional<std::pair<SortMode, bool>> sortBeforePlugin_;

    std::vector<far::PluginPanelItem> infoItems_;
    std::vector<far::PluginPanelItem> infoSelected_;
};

// Matches a name against a pattern of * and ? (letter case ignored).
bool WildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace quibel::console
