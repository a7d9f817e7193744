/*
 * Keeps the listing of one panel, either a folder on disk or the items of an attached plugin, and
 * draws it. Both sources are turned into PanelEntry values, sorted, and put in place of the old
 * list, with cursor and selection carried over by name on a reread. Draw works out the layout and
 * stores it in rect_, stripes_, rowsPerStripe_ and top_, which mouse hits and paging use
 * afterwards, so these follow the last drawing. Plugin items stay the plugin's property: entries
 * point to them by pluginIndex, and list and items must change together. selectedCount_ mirrors
 * the selected flags and is updated or recounted with them.
 */
#include "host/panel.hpp"
#include "host/text_width.hpp"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "host/panel_sort.hpp"
#include "platform/folder_scan.hpp"
#include "platform/path.hpp"

namespace quibel::console {

using namespace far;

namespace {

// Divides by 1024, dropping the remainder, until the text fits or the units run out, so a very
// narrow column can still get a longer text. At width 9, 123456789 stays as it is and 12345678901
// becomes 12056327K.
std::string FormatSize(std::uint64_t size, int width) {
    std::string text = std::to_string(size);
    const char* units[] = {"K", "M", "G", "T"};
    for (int unit = 0; static_cast<int>(text.size()) > width && unit < 4; ++unit) {
        size /= 1024;
        text = std::to_string(size) + units[unit];
    }
    return text;
}

// A time of 0 means none is known and gives an empty cell instead of a date far in the past.
std::string FormatTime(platform::FileTime time, const char* format) {
    if (time == 0) return {};
    const std::time_t seconds = static_cast<std::time_t>(platform::UnixSecondsFromFileTime(time));
    const std::tm* local = std::localtime(&seconds);
    if (!local) return {};
    char text[32];
    std::strftime(text, sizeof text, format, local);
    return text;
}

// Width is counted in screen cells and not in bytes. Text that is already too wide comes back
// uncut, and the grid call that draws it limits it.
std::string AlignRight(const std::string& text, int width) {
    const int length = TextWidth(text);
    if (length >= width) return text;
    return std::string(static_cast<std::size_t>(width - length), ' ') + text;
}

std::string ColumnTitle(const ColumnSpec& column) {
    if (!column.title.empty()) return column.title;
    switch (column.kind) {
        case ColumnKind::Name: return "Name";
        case ColumnKind::Description: return "Description";
        case ColumnKind::Size: return "Size";
        case ColumnKind::PackedSize: return "Packed";
        case ColumnKind::Date: return "Date";
        case ColumnKind::Time: return "Time";
        case ColumnKind::DateTime: return "Modified";
        case ColumnKind::Attributes: return "Attr";
        case ColumnKind::Owner: return "Owner";
        case ColumnKind::Links: return "Lnk";
        default: return {};
    }
}

PanelModeView ModeOf(const char* types, const char* widths, const char* statusTypes, const char* statusWidths,
                     bool fullScreen) {
    return {ParseColumns(types, widths), ParseColumns(statusTypes, statusWidths), fullScreen};
}

// The status line shows each column whole: where the line is too narrow the
// columns after the first are left out from the right, never cut.
std::vector<ColumnSpec> StatusColumnsThatFit(std::vector<ColumnSpec> columns, int width) {
    // The sum counts one blank between columns, as Draw leaves when it writes the line. Widths are
    // worked out again after each removal, because the columns left share the same width. The
    // first column stays even if it does not fit.
    while (columns.size() > 1) {
        const std::vector<int> widths = ColumnWidths(columns, width);
        int total = static_cast<int>(columns.size()) - 1;
        for (int w : widths) total += w;
        if (total <= width) break;
        columns.pop_back();
    }
    return columns;
}

// The dots flag, not the name, is what keeps this entry out of selections.
PanelEntry DotsEntry() {
    PanelEntry dots;
    dots.name = "..";
    dots.folder = true;
    dots.dots = true;
    dots.attributes = FILE_ATTRIBUTE_DIRECTORY;
    return dots;
}

}  // namespace

// Matches greedily and keeps one point to return to: the last star, and where in the name the text
// after it was last tried. For "*.txt" and "a.b.txt" the dot at 1 matches but 'b' does not match
// 't', so the star takes in more until ".txt" fits at 3. Case is ignored for the letters A to Z
// alone.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
    const auto same = [](char a, char b) {
        return a == b || (a >= 'A' && a <= 'Z' && a - 'A' + 'a' == b) || (b >= 'A' && b <= 'Z' && b - 'A' + 'a' == a);
    };
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], name[n]))) {
            ++p, ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string_view::npos) {
            // Lets the star swallow one more character and tries the rest of the pattern again.
            // Earlier stars need no second try, as the last one can take up whatever they would
            // have.
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// Mode 2 has no case of its own and shares the default, two name columns, with numbers that are
// not known. Modes 5 and 7 take the full screen, and the status line is the same throughout.
PanelModeView FilePanelMode(int mode) {
    static const char* kStatus = "N,S,D,T";
    static const char* kStatusWidths = "0,9,8,5";
    switch (mode) {
        case 0: return ModeOf("N,S,D,T", "0,9,8,5", kStatus, kStatusWidths, false);
        case 1: return ModeOf("N,N,N", "0,0,0", kStatus, kStatusWidths, false);
        case 3: return ModeOf("N,S,D,T", "0,9,8,5", kStatus, kStatusWidths, false);
        case 4: return ModeOf("N,S", "0,9", kStatus, kStatusWidths, false);
        case 5: return ModeOf("N,S,DM,A", "0,12,14,4", kStatus, kStatusWidths, true);
        case 6: return ModeOf("N,Z", "0,0", kStatus, kStatusWidths, false);
        case 7: return ModeOf("N,S,Z", "0,9,0", kStatus, kStatusWidths, true);
        case 8: return ModeOf("N,S,O", "0,9,10", kStatus, kStatusWidths, false);
        case 9: return ModeOf("N,S,LN", "0,9,3", kStatus, kStatusWidths, false);
        default: return ModeOf("N,N", "0,0", kStatus, kStatusWidths, false);
    }
}

PluginPanelInfo CopyOpenPluginInfo(const OpenPluginInfo& info) {
    PluginPanelInfo copy;
    copy.flags = info.Flags;
    copy.title = info.PanelTitle ? info.PanelTitle : "";
    copy.curDir = info.CurDir ? info.CurDir : "";
    // The position in the array is the mode's number, so a mode without columns is stored too;
    // skipping it would shift those after it. CurrentMode falls back to the built-in mode for such
    // an entry.
    for (int i = 0; info.PanelModesArray && i < info.PanelModesNumber && i < 10; ++i) {
        const PanelMode& mode = info.PanelModesArray[i];
        PanelModeView view;
        const char* types = mode.ColumnTypes ? mode.ColumnTypes : "";
        const char* widths = mode.ColumnWidths ? mode.ColumnWidths : "";
        view.columns = ParseColumns(types, widths);
        for (std::size_t c = 0; mode.ColumnTitles && c < view.columns.size(); ++c)
            if (mode.ColumnTitles[c]) view.columns[c].title = mode.ColumnTitles[c];
        view.statusColumns = ParseColumns(mode.StatusColumnTypes ? mode.StatusColumnTypes : "",
                                          mode.StatusColumnWidths ? mode.StatusColumnWidths : "");
        view.fullScreen = mode.FullScreen != 0;
        copy.modes.push_back(std::move(view));
        // The strings are kept beside the parsed columns because FillPanelInfo hands them out
        // again in their text form.
        copy.modeTypes.emplace_back(types);
        copy.modeWidths.emplace_back(widths);
    }
    // StartPanelMode is the mode's digit ('0'..'9'); 0 keeps the current mode.
    if (info.StartPanelMode >= '0' && info.StartPanelMode <= '9') copy.startMode = info.StartPanelMode - '0';
    // An unlisted value leaves startSort empty, which ApplyPluginSort reads as no wish for an
    // order.
    switch (info.StartSortMode) {
        case SM_UNSORTED: copy.startSort = SortMode::Unsorted; break;
        case SM_NAME: copy.startSort = SortMode::Name; break;
        case SM_EXT: copy.startSort = SortMode::Extension; break;
        case SM_MTIME: copy.startSort = SortMode::Time; break;
        case SM_SIZE: copy.startSort = SortMode::Size; break;
        default: break;
    }
    copy.startSortReversed = info.StartSortOrder != 0;
    return copy;
}

// Nothing is read here: the panel has a folder but no entries until ChangeFolder or Reread is
// called.
Panel::Panel(std::string folder) : folder_(std::move(folder)), sortMode_(SortMode::Name) {}

Panel::~Panel() { FreePluginItems(); }

// On a failed scan entries is left as it was, so callers read into a fresh vector and swap it in
// on success. The result is already sorted in the panel's current order, which must therefore be
// set before the call.
platform::Result<void> Panel::ReadFolder(const std::string& folder, std::vector<PanelEntry>& entries) {
    // Straight from the scan: no second copy of every name while the panel is filled.
    auto scan = platform::ScanFolderNames(folder);
    if (!scan) return scan.error();
    platform::DescribeEntries(folder, scan.value());
    entries.clear();
    entries.reserve(scan->entries.size() + 1);
    // The root has no parent to go up to.
    if (folder != "/") entries.push_back(DotsEntry());
    for (const platform::ScannedEntry& found : scan->entries) {
        PanelEntry entry;
        entry.name = std::string(scan->Name(found));
        entry.folder = found.status.isDirectory;
        entry.attributes = entry.folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
        if (found.status.isReadOnly) entry.attributes |= FILE_ATTRIBUTE_READONLY;
        if (found.status.isHidden) entry.attributes |= FILE_ATTRIBUTE_HIDDEN;
        entry.size = found.status.size;
        entry.writeTime = found.status.writeTime;
        entry.creationTime = found.status.creationTime;
        entry.accessTime = found.status.accessTime;
        // Records the place before sorting, so the order of the scan can still be told after
        // SortEntries has moved the entries.
        entry.order = static_cast<int>(entries.size());
        entries.push_back(std::move(entry));
    }
    SortEntries(entries, sortMode_, sortReversed_);
    return {};
}

// For changes that set the flags directly; SetSelected keeps the count by itself, one step at a
// time.
void Panel::CountSelected() {
    selectedCount_ = static_cast<int>(
        std::count_if(entries_.begin(), entries_.end(), [](const PanelEntry& e) { return e.selected; }));
}

void Panel::ChooseSort(SortMode mode) {
    // Must run before sortMode_ is overwritten, as it compares with the old mode. Choosing Name
    // while sorted by Name reverses the order, choosing it again turns it back, and a different
    // mode starts unreversed.
    sortReversed_ = mode == sortMode_ && !sortReversed_;
    sortMode_ = mode;
    // The name is copied because sorting puts another entry where CursorEntry points.
    const std::string cursorName = CursorEntry() ? CursorEntry()->name : std::string();
    SortEntries(entries_, sortMode_, sortReversed_);
    if (!cursorName.empty()) SetCursorByName(cursorName);
}

// Undoes the layout of Draw: two rows above the first entry, a border on the left, and one
// separator cell after each stripe. Returns -1 for the frame, the header and the empty places
// below the last entry.
int Panel::EntryAt(int row, int column) const {
    const int innerWidth = rect_.width - 2;
    const int stripeWidth = std::max(1, (innerWidth - (stripes_ - 1)) / stripes_);
    const int line = row - rect_.top - 2;
    const int x = column - rect_.left - 1;
    if (line < 0 || line >= rowsPerStripe_ || x < 0 || x >= innerWidth) return -1;
    // The last stripe also gets the cells left over by the division, so the quotient can be one
    // too high. With an inner width of 79 and 3 stripes each is 25 wide, and x = 78 gives 78 / 26
    // = 3, which is held at 2. A separator counts with the stripe on its left.
    const int stripe = std::min(stripes_ - 1, x / (stripeWidth + 1));
    const int index = top_ + stripe * rowsPerStripe_ + line;
    return index < static_cast<int>(entries_.size()) ? index : -1;
}

// Entries are matched by name because positions and plugin indexes may change between two reads.
// Flags already set in fresh are kept, and names selected before are added to them.
void Panel::KeepCursorAndSelection(std::vector<PanelEntry> fresh) {
    const std::string cursorName = CursorEntry() ? CursorEntry()->name : std::string();
    std::unordered_map<std::string, bool> selected;
    for (const PanelEntry& entry : entries_)
        if (entry.selected) selected[entry.name] = true;
    for (PanelEntry& entry : fresh)
        if (!selected.empty() && selected.count(entry.name)) entry.selected = true;
    const int oldCursor = cursor_;
    entries_ = std::move(fresh);
    CountSelected();
    // The old position is set first as the fallback: SetCursorByName changes nothing when the name
    // is gone, so the cursor then stays at the same height, and clamping covers a list that got
    // shorter.
    cursor_ = oldCursor;
    if (!cursorName.empty()) SetCursorByName(cursorName);
    ClampCursor();
}

// The new listing is read in full before anything shown is touched, so a folder that cannot be
// read leaves the panel where it was, with the reason in lastError_.
platform::Result<void> Panel::ChangeFolder(const std::string& folder) {
    std::vector<PanelEntry> fresh;
    if (auto read = ReadFolder(folder, fresh); !read) {
        lastError_ = read.error().Describe();
        return read;
    }
    // previousFolder_ changes only on a real move. The comparison also matters when folder is
    // folder_ itself, as in DetachPlugin: nothing is then moved out of the string being read.
    if (folder != folder_) previousFolder_ = std::exchange(folder_, folder);
    entries_ = std::move(fresh);
    selectedCount_ = 0;
    cursor_ = 0;
    top_ = 0;
    lastError_.clear();
    return {};
}

// Takes over the entries without touching the disk, selection and order included, which is why the
// count is made anew.
void Panel::ShowListingOf(const Panel& other) {
    folder_ = other.folder_;
    entries_ = other.entries_;
    cursor_ = top_ = 0;
    sortMode_ = other.sortMode_;
    sortReversed_ = other.sortReversed_;
    CountSelected();
    lastError_.clear();
}

// For a plugin this reports success even if the plugin gave no items; the listing is then empty. A
// folder that cannot be read keeps its old entries and selection.
platform::Result<void> Panel::Reread(int opMode) {
    if (IsPlugin()) {
        ReadPlugin(opMode);
        return {};
    }
    std::vector<PanelEntry> fresh;
    if (auto read = ReadFolder(folder_, fresh); !read) {
        lastError_ = read.error().Describe();
        return read;
    }
    KeepCursorAndSelection(std::move(fresh));
    return {};
}

// The array belongs to the plugin and has to go back through its own FreeFindData with the same
// handle and count, so this must run while plugin_ and handle_ are still set. Clearing the pointer
// makes a second call do nothing.
void Panel::FreePluginItems() {
    if (plugin_ && pluginItems_) plugin_->exports.FreeFindData(handle_, pluginItems_, pluginItemCount_);
    pluginItems_ = nullptr;
    pluginItemCount_ = 0;
}

void Panel::ReadPlugin(int opMode) {
    // The old items stay until the new ones are in place: reading may run a
    // child under a dialog whose redraws still show this panel. The copies
    // the last PanelInfo handed out are stale from here on: freed first.
    infoItems_ = {};
    infoSelected_ = {};
    PluginPanelItem* items = nullptr;
    int count = 0;
    // A failed read is treated like one without items, so the panel shows at most the dots entry.
    if (!plugin_->exports.GetFindData(handle_, &items, &count, opMode) || !items || count <= 0) {
        items = nullptr;
        count = 0;
    }
    std::vector<PanelEntry> fresh;
    OpenPluginInfo info{};
    info.StructSize = sizeof info;
    // Asked before the entries are built, because the answer decides whether there is a dots entry
    // and can change the order they are sorted in.
    plugin_->exports.GetOpenPluginInfo(handle_, &info);
    // Taken before pluginInfo_ is overwritten, as ApplyPluginSort needs to see whether the
    // plugin's wish changed.
    const std::optional<SortMode> askedBefore = pluginInfo_.startSort;
    pluginInfo_ = CopyOpenPluginInfo(info);
    ApplyPluginSort(askedBefore);
    if (pluginInfo_.flags & OPIF_ADDDOTS) fresh.push_back(DotsEntry());
    fresh.reserve(static_cast<std::size_t>(count) + 1);
    for (int i = 0; i < count; ++i) {
        const FindDataA& data = items[i].FindData;
        PanelEntry entry;
        // The name may fill the whole array without a terminating zero, so its length is bounded
        // by the array.
        entry.name.assign(data.cFileName, strnlen(data.cFileName, sizeof data.cFileName));
        entry.attributes = data.dwFileAttributes;
        entry.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // The size comes in two 32-bit halves: a high part of 1 and a low part of 5 make
        // 4294967301. The cast comes before the shift, which would otherwise be too wide for a
        // 32-bit value.
        entry.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        const auto time = [](const FILETIME& t) {
            return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
        };
        entry.writeTime = time(data.ftLastWriteTime);
        entry.creationTime = time(data.ftCreationTime);
        entry.accessTime = time(data.ftLastAccessTime);
        entry.selected = (items[i].Flags & PPIF_SELECTED) != 0;
        // Sorting moves the entry, and this index still leads back to its item.
        entry.pluginIndex = i;
        entry.order = i;
        fresh.push_back(std::move(entry));
    }
    SortEntries(fresh, sortMode_, sortReversed_);
    // The new items go in just before the new entries that index them, with no plugin call in
    // between, so a redraw does not pair entries with the wrong array. The old array is freed
    // last.
    PluginPanelItem* oldItems = std::exchange(pluginItems_, items);
    const int oldCount = std::exchange(pluginItemCount_, count);
    KeepCursorAndSelection(std::move(fresh));
    if (oldItems) plugin_->exports.FreeFindData(handle_, oldItems, oldCount);
}

// A plugin's start order takes effect when it first asks for it (a new
// panel, or another panel of the plugin's under the same handle).
void Panel::ApplyPluginSort(std::optional<SortMode> askedBefore) {
    // The same wish on a later read is ignored, so an order the user picked survives. If the
    // plugin keeps asking for Size and the user switches to Name, rereads stay with Name.
    if (pluginInfo_.startSort == askedBefore) return;
    if (pluginInfo_.startSort) {
        // Saved once: a plugin that goes from Size to Time must not replace the file panel's order
        // with its own.
        if (!sortBeforePlugin_) sortBeforePlugin_ = std::pair{sortMode_, sortReversed_};
        sortMode_ = *pluginInfo_.startSort;
        sortReversed_ = pluginInfo_.startSortReversed;
    } else if (sortBeforePlugin_) {
        // The exchange empties the saved order as it restores it, so DetachPlugin will not apply
        // it a second time.
        std::tie(sortMode_, sortReversed_) = *std::exchange(sortBeforePlugin_, std::nullopt);
    }
}

// Needs a panel without a plugin: ReadPlugin would otherwise give the earlier plugin's items to
// this one to free, and the saved view mode would be overwritten.
void Panel::AttachPlugin(LoadedPlugin& plugin, HANDLE handle) {
    fileViewMode_ = viewMode_;
    plugin_ = &plugin;
    handle_ = handle;
    // Cleared so that KeepCursorAndSelection does not carry the folder's selection over to plugin
    // items of the same name.
    entries_.clear();
    cursor_ = top_ = 0;
    ReadPlugin();
    if (pluginInfo_.startMode >= 0) viewMode_ = pluginInfo_.startMode;
    cursor_ = 0;
}

// The panel lets go of the plugin before ClosePlugin is called, so the handle is kept in a local
// for that last call. Order and view mode are back in place before a folder is read, since
// ReadFolder sorts with them.
void Panel::DetachPlugin(const std::optional<std::string>& folder) {
    if (!plugin_) return;
    LoadedPlugin* plugin = plugin_;
    const HANDLE handle = handle_;
    FreePluginItems();
    plugin_ = nullptr;
    handle_ = nullptr;
    pluginInfo_ = {};
    if (sortBeforePlugin_) std::tie(sortMode_, sortReversed_) = *std::exchange(sortBeforePlugin_, std::nullopt);
    viewMode_ = fileViewMode_;
    plugin->exports.ClosePlugin(handle);
    if (!folder || !ChangeFolder(*folder)) {
        // ChangeFolder leaves the old entries on failure, and here those are the plugin's, whose
        // items are gone. They are dropped before folder_ is tried; if that fails too, the panel
        // is empty and its status line shows the error.
        entries_.clear();
        selectedCount_ = 0;
        (void)ChangeFolder(folder_);
    }
}

bool Panel::PluginSetDirectory(const std::string& directory) {
    if (!plugin_) return false;
    // ReadPlugin replaces pluginInfo_, so the folder being left must be copied first.
    const std::string before = pluginInfo_.curDir;
    if (!plugin_->exports.SetDirectory(handle_, directory.c_str(), 0)) return false;
    entries_.clear();
    cursor_ = top_ = 0;
    ReadPlugin();
    if (directory == "..") {
        // Back on the folder we came out of.
        const std::string_view left = platform::FileNamePart(before);
        // Coming up from "docs/img" puts the cursor on "img". Item names may carry a path, so
        // their last part is compared.
        for (int i = 0; i < static_cast<int>(entries_.size()); ++i)
            if (ShownName(entries_[i], true) == left) cursor_ = i;
    }
    return true;
}

std::string Panel::Folder() const {
    if (IsPlugin()) return pluginInfo_.curDir;
    return folder_;
}

std::string Panel::Title() const { return IsPlugin() ? pluginInfo_.title : folder_; }

// Null for an empty list. The pointer leads into entries_ and is stale once the list is replaced.
const PanelEntry* Panel::CursorEntry() const {
    if (cursor_ < 0 || cursor_ >= static_cast<int>(entries_.size())) return nullptr;
    return &entries_[static_cast<std::size_t>(cursor_)];
}

// An empty list gives 0, a position without an entry, so users of cursor_ still have to check it.
void Panel::ClampCursor() { cursor_ = std::clamp(cursor_, 0, std::max(0, static_cast<int>(entries_.size()) - 1)); }

void Panel::SetCursor(int index) {
    cursor_ = index;
    ClampCursor();
}

void Panel::SetCursorByName(const std::string& name) {
    for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
        if (entries_[static_cast<std::size_t>(i)].name == name) {
            cursor_ = i;
            return;
        }
    }
}

void Panel::MoveCursor(int delta) { SetCursor(cursor_ + delta); }

// Moves one entry less than a screenful, so one stays in view: 20 rows in 2 stripes give 39. The
// minimum of 1 keeps the key working in a tiny panel.
void Panel::PageCursor(int direction) { MoveCursor(direction * std::max(1, rowsPerStripe_ * stripes_ - 1)); }

// With several stripes this keeps the row and changes the stripe; with one it jumps to the first
// or last entry.
void Panel::MoveStripe(int direction) {
    if (stripes_ > 1) MoveCursor(direction * rowsPerStripe_);
    else SetCursor(direction < 0 ? 0 : static_cast<int>(entries_.size()) - 1);
}

void Panel::SetSelected(int index, bool selected) {
    if (index < 0 || index >= static_cast<int>(entries_.size())) return;
    PanelEntry& entry = entries_[static_cast<std::size_t>(index)];
    // Leaving early when nothing changes is what keeps selectedCount_ right, since below it moves
    // by one for each call.
    if (entry.dots || entry.selected == selected) return;
    entry.selected = selected;
    selectedCount_ += selected ? 1 : -1;
}

void Panel::ToggleSelection(int index) {
    if (index < 0 || index >= static_cast<int>(entries_.size())) return;
    SetSelected(index, !entries_[static_cast<std::size_t>(index)].selected);
}

// Folders are matched as well, and the pattern is held against the name without its path, even
// where the panel shows the path.
void Panel::SelectMatching(const std::string& pattern, bool select) {
    for (PanelEntry& entry : entries_)
        if (!entry.dots && WildcardMatch(pattern, ShownName(entry, true))) entry.selected = select;
    CountSelected();
}

// Folders keep the state they have, so one selected earlier stays selected.
void Panel::InvertSelection() {
    for (PanelEntry& entry : entries_)
        if (!entry.dots && !entry.folder) entry.selected = !entry.selected;
    CountSelected();
}

int Panel::SelectedCount() const { return selectedCount_; }

PanelModeView Panel::CurrentMode() const {
    if (IsPlugin() && viewMode_ >= 0 && viewMode_ < static_cast<int>(pluginInfo_.modes.size()) &&
        !pluginInfo_.modes[static_cast<std::size_t>(viewMode_)].columns.empty())
        return pluginInfo_.modes[static_cast<std::size_t>(viewMode_)];
    return FilePanelMode(viewMode_);
}

std::string Panel::ShownName(const PanelEntry& entry, bool stripPath) const {
    if (!stripPath || entry.dots) return entry.name;
    return std::string(platform::FileNamePart(entry.name));
}

std::string Panel::CellText(const PanelEntry& entry, const ColumnSpec& column, int width) const {
    // Null for files on disk and for the dots entry, which have no plugin item; the cases that
    // read item fields check for it.
    const PluginPanelItem* item =
        IsPlugin() && pluginItems_ && entry.pluginIndex >= 0 && entry.pluginIndex < pluginItemCount_
            ? &pluginItems_[entry.pluginIndex]
            : nullptr;
    switch (column.kind) {
        case ColumnKind::Name: {
            // File panels show bare names; plugin panels strip a path only where asked (O).
            std::string name = ShownName(entry, !IsPlugin() || column.Has('O'));
            if (column.Has('M')) name = (entry.selected ? "√" : " ") + name;
            return column.Has('R') ? KeepEnd(name, width) : name;
        }
        case ColumnKind::Description: return item && item->Description ? item->Description : "";
        case ColumnKind::Size:
        case ColumnKind::PackedSize:
            if (entry.dots) return AlignRight("<Up>", width);
            if (entry.folder) return AlignRight("<Folder>", width);
            return AlignRight(FormatSize(entry.size, width), width);
        case ColumnKind::Date: return FormatTime(entry.writeTime, "%d.%m.%y");
        case ColumnKind::Time: return FormatTime(entry.writeTime, "%H:%M");
        case ColumnKind::DateTime: return FormatTime(entry.writeTime, "%d.%m.%y %H:%M");
        case ColumnKind::Custom:
            if (item && item->CustomColumnData && column.custom < item->CustomColumnNumber &&
                item->CustomColumnData[column.custom])
                return item->CustomColumnData[column.custom];
            return {};
        // Each letter has a fixed place so that the rows line up: a read-only file with the
        // archive flag reads "R  A".
        case ColumnKind::Attributes: {
            std::string text;
            text += entry.attributes & FILE_ATTRIBUTE_READONLY ? 'R' : ' ';
            text += entry.attributes & FILE_ATTRIBUTE_HIDDEN ? 'H' : ' ';
            text += entry.attributes & FILE_ATTRIBUTE_DIRECTORY ? 'D' : ' ';
            text += entry.attributes & FILE_ATTRIBUTE_ARCHIVE ? 'A' : ' ';
            return text;
        }
        case ColumnKind::Owner: return item && item->Owner ? item->Owner : "";
        case ColumnKind::Links: return "1";
        case ColumnKind::Unknown: break;
    }
    return {};
}

// The first rule that applies wins: cursor, selection, encrypted, compressed, folder. A plugin's
// entries get the last three only when it asks for highlighting, and the two attribute colours are
// not used for files on disk.
Color Panel::EntryColor(const PanelEntry& entry, bool atCursor) const {
    if (atCursor) return entry.selected ? Color::PanelSelectedCursor : Color::PanelCursor;
    if (entry.selected) return Color::PanelSelected;
    const bool highlight = !IsPlugin() || (pluginInfo_.flags & OPIF_USEHIGHLIGHTING);
    if (highlight && IsPlugin()) {
        if (entry.attributes & FILE_ATTRIBUTE_ENCRYPTED) return Color::PanelHighlightEncrypted;
        if (entry.attributes & FILE_ATTRIBUTE_COMPRESSED) return Color::PanelHighlightChanged;
    }
    if (highlight && entry.folder) return Color::PanelFolder;
    return Color::PanelText;
}

void Panel::Draw(Grid& grid, const Rect& rect, bool active) {
    // Stored even if the panel is then too small to draw, as FillPanelInfo reports it to plugins.
    rect_ = rect;
    if (rect.height < 6 || rect.width < 6) return;
    const PanelModeView mode = CurrentMode();
    const std::vector<std::vector<ColumnSpec>> stripes = SplitStripes(mode.columns);
    stripes_ = std::max<int>(1, static_cast<int>(stripes.size()));
    const int innerWidth = rect.width - 2;
    const int bottom = rect.top + rect.height - 1;
    // Five rows are not entries: the top border, the header, the line above the status, the status
    // and the bottom border. A height of 25 leaves 20.
    rowsPerStripe_ = std::max(1, rect.height - 5);
    const int visible = rowsPerStripe_ * stripes_;
    // Scrolls no further than needed. With 40 places and top_ at 0, a cursor at 45 moves top_ to
    // 6, which puts the cursor in the last place.
    if (cursor_ < top_) top_ = cursor_;
    if (cursor_ >= top_ + visible) top_ = cursor_ - visible + 1;
    top_ = std::clamp(top_, 0, std::max(0, static_cast<int>(entries_.size()) - 1));

    grid.Fill(rect.top, rect.left, rect.height, rect.width, U' ', Color::PanelText);
    grid.Box(rect.top, rect.left, rect.height, rect.width, Color::PanelBorder, true);
    grid.HorizontalLine(bottom - 2, rect.left, rect.width, Color::PanelBorder, true, true);
    const char marker = SpecOf(sortMode_).marker;
    // The marker is a lowercase letter, shown in upper case when the order is reversed.
    grid.Put(rect.top, rect.left + 1, static_cast<char32_t>(sortReversed_ ? marker - 'a' + 'A' : marker),
             Color::PanelBorder);

    // EntryAt repeats this formula, and the two must stay the same or clicks land on the wrong
    // entry.
    const int stripeWidth = std::max(1, (innerWidth - (stripes_ - 1)) / stripes_);
    for (int s = 0; s < stripes_; ++s) {
        const std::vector<ColumnSpec>& columns = stripes[static_cast<std::size_t>(s)];
        const int stripeLeft = rect.left + 1 + s * (stripeWidth + 1);
        // The last stripe runs up to the right border and so takes the cells the division left
        // over.
        const int width = s + 1 == stripes_ ? rect.left + rect.width - 1 - stripeLeft : stripeWidth;
        const std::vector<int> widths = ColumnWidths(columns, width);
        int x = stripeLeft;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const int w = std::min(widths[c], rect.left + rect.width - 1 - x);
            if (w <= 0) break;
            const std::string title = ColumnTitle(columns[c]);
            const int titleWidth = std::min(TextWidth(title), w);
            grid.Text(rect.top + 1, x + (w - titleWidth) / 2, title, Color::PanelHeader, titleWidth);
            for (int row = 0; row < rowsPerStripe_; ++row) {
                const int index = top_ + s * rowsPerStripe_ + row;
                if (index >= static_cast<int>(entries_.size())) break;
                const PanelEntry& entry = entries_[static_cast<std::size_t>(index)];
                const Color color = EntryColor(entry, active && index == cursor_);
                grid.TextPadded(rect.top + 2 + row, x, CellText(entry, columns[c], w), color, w);
            }
            x += w;
            const bool lastOfStripe = c + 1 == columns.size();
            if (x < rect.left + rect.width - 1 && !(lastOfStripe && s + 1 == stripes_)) {
                for (int row = rect.top + 1; row < bottom - 2; ++row) {
                    const int index = top_ + s * rowsPerStripe_ + (row - rect.top - 2);
                    // On the header row the index formula gives the entry before the stripe's
                    // first, for stripe 1 the last of stripe 0, so that row is excluded. The
                    // cursor bar runs through separators inside its stripe but not through the one
                    // between stripes.
                    const bool cursorRow = active && index == cursor_ && !lastOfStripe && row > rect.top + 1;
                    const Color color =
                        cursorRow ? EntryColor(entries_[static_cast<std::size_t>(index)], true) : Color::PanelBorder;
                    grid.Put(row, x, U'│', color);
                }
                ++x;
            }
        }
    }

    // The status line describes the cursor item.
    if (const PanelEntry* entry = CursorEntry()) {
        const std::vector<ColumnSpec> status = StatusColumnsThatFit(mode.statusColumns, innerWidth);
        const std::vector<int> widths = ColumnWidths(status, innerWidth);
        int x = rect.left + 1;
        for (std::size_t c = 0; c < status.size() && x < rect.left + rect.width - 1; ++c) {
            const int w = std::min(widths[c], rect.left + rect.width - 1 - x);
            grid.TextPadded(bottom - 1, x, CellText(*entry, status[c], w), Color::PanelText, w);
            x += w + 1;
        }
    } else if (!lastError_.empty()) {
        grid.Text(bottom - 1, rect.left + 1, lastError_, Color::PanelText, innerWidth);
    }

    const std::string title = " " + Title() + " ";
    const int titleWidth = std::min(TextWidth(title), innerWidth);
    // A title that is too long keeps its end, where a path names the current folder.
    const std::string shownTitle = KeepEnd(title, titleWidth);
    grid.Text(rect.top, rect.left + 1 + (innerWidth - titleWidth) / 2, shownTitle,
              active ? Color::PanelTitleActive : Color::PanelTitle, titleWidth);
    const int selected = SelectedCount();
    const std::string info = selected > 0 ? " " + std::to_string(selected) + " selected "
                                          : " " + std::to_string(entries_.size()) + " items ";
    const int infoWidth = std::min(TextWidth(info), innerWidth);
    grid.Text(bottom, rect.left + 1 + (innerWidth - infoWidth) / 2, info,
              selected > 0 ? Color::PanelSelected : Color::PanelBorder, infoWidth);
}

void Panel::FillFindData(const PanelEntry& entry, PluginPanelItem& item) const {
    item = PluginPanelItem{};
    FindDataA& data = item.FindData;
    data.dwFileAttributes = entry.attributes;
    data.nFileSizeHigh = static_cast<DWORD>(entry.size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(entry.size & 0xFFFFFFFFu);
    const auto split = [](platform::FileTime time) {
        return FILETIME{static_cast<DWORD>(time & 0xFFFFFFFFu), static_cast<DWORD>(time >> 32)};
    };
    data.ftLastWriteTime = split(entry.writeTime);
    data.ftCreationTime = split(entry.creationTime);
    data.ftLastAccessTime = split(entry.accessTime);
    // Copies at most one byte less than the array holds; the item was zeroed above, so the name
    // stays terminated even when it is cut.
    std::memcpy(data.cFileName, entry.name.data(), std::min(entry.name.size(), sizeof data.cFileName - 1));
    item.NumberOfLinks = 1;
}

// The arrays in info belong to the panel and hold until the next call or the next ReadPlugin.
// Entries are given in the order shown, so positions in them match cursor_ and top_.
void Panel::FillPanelInfo(PanelInfo& info, bool active) {
    info = PanelInfo{};
    info.PanelType = PTYPE_FILEPANEL;
    info.Plugin = IsPlugin() ? 1 : 0;
    info.PanelRect = RECT{rect_.left, rect_.top, rect_.left + rect_.width - 1, rect_.top + rect_.height - 1};
    infoItems_.resize(entries_.size());
    infoSelected_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const PanelEntry& entry = entries_[i];
        PluginPanelItem& item = infoItems_[i];
        // This copies the struct and not the strings it points to, which remain the plugin's.
        if (IsPlugin() && entry.pluginIndex >= 0) item = pluginItems_[entry.pluginIndex];
        else FillFindData(entry, item);
        // The panel's own flag replaces the one the plugin set when the items were read, and the
        // other flags pass through.
        item.Flags = (item.Flags & ~DWORD{PPIF_SELECTED}) | (entry.selected ? DWORD{PPIF_SELECTED} : 0);
        if (entry.selected) infoSelected_.push_back(item);
    }
    // Nothing selected: the cursor item stands for the selection, unflagged.
    if (infoSelected_.empty() && !infoItems_.empty())
        infoSelected_.push_back(infoItems_[static_cast<std::size_t>(cursor_)]);
    // Taken only now, since filling the vectors can move their storage.
    info.PanelItems = infoItems_.data();
    info.ItemsNumber = static_cast<int>(infoItems_.size());
    info.SelectedItems = infoSelected_.data();
    info.SelectedItemsNumber = static_cast<int>(infoSelected_.size());
    info.CurrentItem = cursor_;
    info.TopPanelItem = top_;
    info.Visible = 1;
    info.Focus = active ? 1 : 0;
    info.ViewMode = viewMode_;
    std::string types = "N,N", widths = "0,0";
    if (IsPlugin() && viewMode_ >= 0 && viewMode_ < static_cast<int>(pluginInfo_.modeTypes.size())) {
        types = pluginInfo_.modeTypes[static_cast<std::size_t>(viewMode_)];
        widths = pluginInfo_.modeWidths[static_cast<std::size_t>(viewMode_)];
    }
    // Copying one byte less than the array leaves its last byte zero from the reset at the top, so
    // a long string is cut but still ends.
    std::strncpy(info.ColumnTypes, types.c_str(), sizeof info.ColumnTypes - 1);
    std::strncpy(info.ColumnWidths, widths.c_str(), sizeof info.ColumnWidths - 1);
    const std::string folder = Folder();
    std::strncpy(info.CurDir, folder.c_str(), sizeof info.CurDir - 1);
}

// Goes by position, so the list must be in the same order as when FillPanelInfo handed it out.
// Using SetSelected keeps the count right and leaves the dots entry alone.
void Panel::ApplySelection(const PanelInfo& info) {
    if (!info.PanelItems) return;
    const int count = std::min(info.ItemsNumber, static_cast<int>(entries_.size()));
    for (int i = 0; i < count; ++i) SetSelected(i, (info.PanelItems[i].Flags & PPIF_SELECTED) != 0);
}

}  // namespace quibel::console
