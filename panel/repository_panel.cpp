/*
 * Shows a folder of a Subversion repository as a Far panel and lets the host walk through it. A
 * typed URL or ^/PATH goes through OpenRepositoryFromCommandLine and OpenRepository to ListInto,
 * which later folder changes use as well. ListInto takes a kept listing or runs svn through
 * ReadListing, then replaces the panel's listing, URL and revision together. RepositoryGetFindData
 * wraps the current listing in a block of host items, held by the panel until
 * RepositoryFreeFindData gets the same array back. Listings are shared and constant, so a block
 * stays valid when the panel moves to another folder.
 */
#include "panel/repository_panel.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "panel/folder_path.hpp"
#include "panel/repository_keys.hpp"
#include "panel/working_copy_panel.hpp"
#include "platform/text.hpp"
#include "services/host_services.hpp"
#include "svn/list_reader.hpp"
#include "svn/show_result.hpp"
#include "svn/working_copy_place.hpp"

namespace quibel {

// The items of one GetFindData, the column texts they point to, and the
// listing those texts live in, freed by FreeFindData.
struct RepositoryItemBlock {
    std::vector<far::PluginPanelItem> items;
    // kColumnCount pointers for each item in one run: those of item i start at i * kColumnCount.
    std::vector<const char*> columns;
    std::shared_ptr<const RepositoryListing> listing;
};

RepositoryPanel::RepositoryPanel() : PluginPanel(PanelKind::Repository) {}
// Defined here because the header only declares RepositoryItemBlock, and destroying Blocks needs
// the complete type.
RepositoryPanel::~RepositoryPanel() = default;

// Walks over the fields before the wanted one, each ended by a NUL. With "a.c", "bob", "12" and an
// empty owner stored at offset 0, field 2 skips 4 and 4 bytes and finds "12" at offset 8. The
// field must be one of RepositoryField, and the pointer is good only while the listing lives.
const char* RepositoryListing::Text(const RepositoryItem& item, int field) const {
    const char* text = bytes.data() + item.text;
    for (int i = 0; i < field; ++i) text += std::strlen(text) + 1;
    return text;
}

// The revision is appended even when it is HEAD: svn takes the last '@' as the start of the peg
// revision, so an '@' inside the URL is not mistaken for it.
std::string RepositoryPanel::Target() const { return Url + "@" + Revision; }

std::string RepositoryPanel::UrlOf(std::string_view name) const {
    // The name is one path step: UrlOfRepositoryPath encodes it, '/' aside.
    std::string step;
    // The leading slash gives the name the same form as the path OpenRepositoryFromCommandLine
    // passes on, such as "/trunk".
    step.reserve(name.size() + 1);
    step.push_back('/');
    step.append(name);
    return UrlOfRepositoryPath(Url, step);
}

std::string RepositoryPanel::TargetOf(std::string_view name) const { return UrlOf(name) + "@" + Revision; }

namespace {

constexpr int kColumnCount = 3;  // last-changed revision, author, lock owner

// The panel behind a host handle, or nullptr when the handle is not a repository panel's. The kind
// is checked before the cast, so every entry point that takes a handle must test the result.
RepositoryPanel* RepositoryOf(far::HANDLE handle) {
    if (!IsPanelOfKind(handle, PanelKind::Repository)) return nullptr;
    return static_cast<RepositoryPanel*>(PanelOfHandle(handle));
}

void AppendField(std::string& bytes, std::string_view text) {
    bytes.append(text);
    bytes.push_back('\0');
}

// Digits only: the empty string, a sign or "r12" is no number. ListInto relies on this to tell
// which listings it may keep.
bool IsNumber(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Folders first, then by name as svn sorts them (bytewise).
void SortFoldersFirst(RepositoryListing& listing) {
    // The comparison looks at the kind alone; the stable sort is what keeps svn's order of names
    // inside both groups.
    std::stable_sort(listing.items.begin(), listing.items.end(), [](const RepositoryItem& a, const RepositoryItem& b) {
        return (a.kind == NodeKind::Folder) > (b.kind == NodeKind::Folder);
    });
}

// Runs svn in folder on target and gathers the entries as they arrive; nullopt when the run fails,
// and a partly filled listing is dropped with it.
std::optional<std::shared_ptr<const RepositoryListing>> ReadListing(const std::string& folder,
                                                                    const std::string& target) {
    auto listing = std::make_shared<RepositoryListing>();
    ListQuery query;
    query.folder = folder;
    query.target = target;
    const ListOutcome outcome = RunList(query, [&listing](ListEntry&& entry) {
        RepositoryItem item;
        // An offset and not a pointer, since bytes may move as it grows. It must be taken before
        // the name is appended.
        item.text = static_cast<std::uint32_t>(listing->bytes.size());
        item.kind = entry.kind;
        item.size = entry.size;
        item.revision = entry.revision;
        item.date = entry.date;
        // The four fields go in the order of RepositoryField, which Text counts by. An empty one
        // still gets its NUL; without it the later fields would shift by one.
        AppendField(listing->bytes, entry.name);
        AppendField(listing->bytes, entry.author);
        AppendField(listing->bytes, entry.revision == kNoRevision ? std::string() : std::to_string(entry.revision));
        AppendField(listing->bytes, entry.lockOwner);
        listing->items.push_back(item);
    });
    if (!outcome.ok()) return std::nullopt;
    listing->bytes.shrink_to_fit();
    listing->items.shrink_to_fit();
    SortFoldersFirst(*listing);
    return listing;
}

void WriteTitle(RepositoryPanel& panel) {
    // The target is cut to 992 of the title's 1024 bytes, which leaves 32 for the message's own
    // words and the NUL.
    const std::string target = platform::KeepEnd(panel.Target(), sizeof panel.Title - 32);
    const std::string title = FormatMessage(sizeof panel.Title - 1, MessageId::RepositoryTitle, target.c_str());
    std::snprintf(panel.Title, sizeof panel.Title, "%s", title.c_str());
}

// The view modes: names, sizes and dates as in file panels, with the
// last-changed revision, its author and the lock owner as columns.
struct ModeSet {
    const char* titles[6];
    const char* briefTitles[3];
    far::PanelMode modes[10];
};

const ModeSet& Modes() {
    static const ModeSet modes = [] {
        ModeSet set{};
        set.titles[0] = MessageText(MessageId::RepositoryColumnName);
        set.titles[1] = MessageText(MessageId::RepositoryColumnSize);
        set.titles[2] = MessageText(MessageId::RepositoryColumnDate);
        set.titles[3] = MessageText(MessageId::RepositoryColumnRevision);
        set.titles[4] = MessageText(MessageId::RepositoryColumnAuthor);
        set.titles[5] = MessageText(MessageId::RepositoryColumnLock);
        set.briefTitles[0] = set.titles[0];
        set.briefTitles[1] = set.titles[3];
        set.briefTitles[2] = set.titles[4];
        for (int i = 0; i < 10; ++i) {
            // Modes 1, 2 and 6 show name, revision and author; the others add size, date and lock
            // owner. C0, C1 and C2 are the pointers FillItem stores, in that order, and the titles
            // have to follow the same order as the columns.
            const bool brief = i == 1 || i == 2 || i == 6;
            set.modes[i] =
                brief ? MakePanelMode("N,C0,C1", "0,7,10", set.briefTitles, "N,S,DM,C0,C1", "0,10,14,7,10", i == 6)
                      : MakePanelMode("N,S,DM,C0,C1,C2", "0,10,14,7,10,10", set.titles, "N,C1", "0,10", i == 5);
        }
        return set;
    }();
    return modes;
}

// Built on the first call and kept, because the host receives a pointer to it in OpenPluginInfo.
const far::KeyBarTitles& KeyBar() {
    using enum KeyBarLabel::Row;
    static const far::KeyBarTitles keys = KeyBarOf({
        {Plain, 2, MessageId::RepositoryKeyMenu},
        {Plain, 3, MessageId::RepositoryKeyView},
        {Plain, 4, MessageId::RepositoryKeyEdit},
        {Plain, 5, MessageId::RepositoryKeyCopy},
        {Plain, 6, MessageId::RepositoryKeyMove},
        {Plain, 7, MessageId::RepositoryKeyMkdir},
        {Plain, 8, MessageId::RepositoryKeyDelete},
        {Shift, 2, MessageId::RepositoryKeyRevision},
    });
    return keys;
}

// Fills one host item from the entry at index. Only the name is copied; the owner and the column
// texts point into the listing, and CustomColumnData points to the caller's kColumnCount slots, so
// both must outlive the item.
void FillItem(const RepositoryListing& listing, std::size_t index, far::PluginPanelItem& item, const char** columns) {
    const RepositoryItem& entry = listing.items[index];
    std::snprintf(item.FindData.cFileName, sizeof item.FindData.cFileName, "%s", listing.Text(entry, kItemName));
    item.FindData.dwFileAttributes =
        entry.kind == NodeKind::Folder ? far::FILE_ATTRIBUTE_DIRECTORY : far::FILE_ATTRIBUTE_ARCHIVE;
    // The host wants 64-bit values in two halves: a size of 0x140000000 becomes high 1 and low
    // 0x40000000. The date is split the same way.
    item.FindData.nFileSizeLow = static_cast<far::DWORD>(entry.size & 0xFFFFFFFFu);
    item.FindData.nFileSizeHigh = static_cast<far::DWORD>(entry.size >> 32);
    item.FindData.ftLastWriteTime = {static_cast<far::DWORD>(entry.date & 0xFFFFFFFFu),
                                     static_cast<far::DWORD>(entry.date >> 32)};
    item.FindData.ftCreationTime = item.FindData.ftLastWriteTime;
    item.Owner = const_cast<char*>(listing.Text(entry, kItemAuthor));
    columns[0] = listing.Text(entry, kItemRevision);
    columns[1] = listing.Text(entry, kItemAuthor);
    columns[2] = listing.Text(entry, kItemLockOwner);
    item.CustomColumnData = const_cast<char**>(columns);
    item.CustomColumnNumber = kColumnCount;
    // The index counts in the sorted listing, so it fits only the listing this item was made from.
    item.UserData = index;
}

bool IsScheme(std::string_view text) {
    const std::size_t colon = text.find("://");
    if (colon == std::string_view::npos || colon == 0) return false;
    return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+'; });
}

// Outer spaces go first, then one pair of quotes; spaces inside the quotes stay. The result is a
// view into the argument, which must outlive it.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    return text;
}

std::string WithoutTrailingSlash(std::string url) {
    while (url.size() > 1 && url.back() == '/' && url.find("://") + 3 < url.size()) url.pop_back();
    return url;
}

// The invalid handle stands for the active panel in Far's Control call. CurDir need not fill its
// array, hence the bounded length.
std::string ActiveFolder() {
    far::PanelInfo info{};
    ControlPanel(far::INVALID_HANDLE_VALUE, far::FCTL_GETPANELINFO, &info);
    return {info.CurDir, strnlen(info.CurDir, sizeof info.CurDir)};
}

}  // namespace

// Accepts surrounding spaces and turns "head" into "HEAD". What stands between the braces of a
// date is left for svn to judge, but "{}" is turned down.
std::optional<std::string> NormalRevision(std::string_view typed) {
    typed = Trimmed(typed);
    if (IsNumber(typed)) return std::string(typed);
    if (typed == "HEAD" || typed == "head") return std::string("HEAD");
    if (typed.size() > 2 && typed.front() == '{' && typed.back() == '}') return std::string(typed);
    return std::nullopt;
}

std::pair<std::string, std::string> SplitUrlRevision(const std::string& typed) {
    const std::size_t at = typed.rfind('@');
    const std::size_t scheme = typed.find("://");
    // An '@' before the host is a user name, not a revision.
    if (at != std::string::npos && (scheme == std::string::npos || at > scheme)) {
        if (auto revision = NormalRevision(std::string_view(typed).substr(at + 1));
            revision && *revision == typed.substr(at + 1))
            return {typed.substr(0, at), *revision};
    }
    return {typed, "HEAD"};
}

// Judges the form of the text alone, without asking svn; null is no command.
bool IsRepositoryCommand(const char* text) {
    if (!text) return false;
    const std::string_view typed = Trimmed(text);
    return IsScheme(typed) || typed.substr(0, 2) == "^/";
}

bool ListInto(RepositoryPanel& panel, const std::string& url, const std::string& revision, bool reread) {
    const std::string target = url + "@" + revision;
    // A numbered revision cannot get new content, so its listing may be kept. HEAD and dates are
    // read anew each time.
    const bool keep = IsNumber(revision);
    if (keep && !reread) {
        if (const auto kept = panel.Kept.find(target); kept != panel.Kept.end()) {
            panel.Listing = kept->second;
            panel.Url = url;
            panel.Revision = revision;
            panel.CurDir = url;
            return true;
        }
    }
    // Nothing in the panel changes before the read has succeeded. The arguments may refer to the
    // panel's own Root or Revision, so those must stay untouched until here as well.
    auto listing = ReadListing(panel.Folder, target);
    if (!listing) return false;
    if (keep) panel.Kept[target] = *listing;
    panel.Listing = std::move(*listing);
    panel.Url = url;
    panel.Revision = revision;
    panel.CurDir = url;
    return true;
}

// Asks svn for the place first, since the root, the URL and the kind of the node are needed before
// a folder can be listed. On failure the half-made panel is freed and nullptr returned.
std::unique_ptr<RepositoryPanel> OpenRepository(const std::string& url, const std::string& revision,
                                                const std::string& folder) {
    auto panel = std::make_unique<RepositoryPanel>();
    panel->Folder = folder;
    const std::optional<RepositoryPlace> place = FindRepositoryPlace(url + "@" + revision, folder);
    if (!place) return nullptr;
    panel->Root = WithoutTrailingSlash(place->root);
    std::string listed = WithoutTrailingSlash(place->url);
    // A file is shown in its folder.
    if (place->kind == NodeKind::File && listed.size() > panel->Root.size())
        listed = listed.substr(0, listed.rfind('/'));
    if (!ListInto(*panel, listed, revision)) return nullptr;
    return panel;
}

far::HANDLE OpenRepositoryFromCommandLine(const char* text) {
    const std::string typed(Trimmed(text ? text : ""));
    auto [url, revision] = SplitUrlRevision(typed);
    const std::string folder = ActiveFolder();
    if (url.substr(0, 2) == "^/") {
        // Relative to the repository of the working copy in the active panel.
        if (!IsInsideWorkingCopy(folder)) {
            ShowResultLine(far::FMSG_WARNING, MessageText(MessageId::RepositoryNoWorkingCopy));
            return far::INVALID_HANDLE_VALUE;
        }
        // Asking about the folder itself yields the root that "^" stands for; "^/trunk" then adds
        // "/trunk" to it.
        const std::optional<RepositoryPlace> place = FindRepositoryPlace(folder, folder);
        if (!place) return far::INVALID_HANDLE_VALUE;
        url = UrlOfRepositoryPath(place->root, url.substr(1));
    }
    std::unique_ptr<RepositoryPanel> panel = OpenRepository(WithoutTrailingSlash(url), revision, folder);
    if (!panel) return far::INVALID_HANDLE_VALUE;
    // From here the handle owns the panel; the failing paths above have nothing left to free.
    return HandleOf(panel.release());
}

int RepositoryGetFindData(far::HANDLE handle, far::PluginPanelItem** items, int* itemsNumber, int) {
    *items = nullptr;
    *itemsNumber = 0;
    RepositoryPanel* panel = RepositoryOf(handle);
    if (!panel || !panel->Listing) return 1;
    auto block = std::make_unique<RepositoryItemBlock>();
    // Holds the texts for as long as the host has the items, even if ListInto replaces the panel's
    // listing meanwhile.
    block->listing = panel->Listing;
    const std::size_t count = block->listing->items.size();
    block->items.resize(count);
    // Sized once before the loop: growing it later would leave the items with pointers to freed
    // slots.
    block->columns.resize(count * kColumnCount, "");
    for (std::size_t i = 0; i < count; ++i)
        FillItem(*block->listing, i, block->items[i], &block->columns[i * kColumnCount]);
    // An empty folder is a success with null items and a count of zero, and no block is stored for
    // it.
    if (block->items.empty()) return 1;
    *items = block->items.data();
    *itemsNumber = static_cast<int>(count);
    // Moving the block's owner leaves the item array where it is, so the pointer just given to the
    // host stays right.
    panel->Blocks.push_back(std::move(block));
    return 1;
}

namespace {

// Finds the block by the address of its first item and drops it, with its hold on the listing.
// False means the items are not this panel's.
bool FreeBlockOf(PluginPanel* panel, far::PluginPanelItem* items) {
    if (!panel || panel->Kind != PanelKind::Repository) return false;
    auto& blocks = static_cast<RepositoryPanel*>(panel)->Blocks;
    const auto found =
        std::find_if(blocks.begin(), blocks.end(), [items](const auto& block) { return block->items.data() == items; });
    if (found == blocks.end()) return false;
    blocks.erase(found);
    return true;
}

}  // namespace

bool RepositoryFreeFindData(far::HANDLE handle, far::PluginPanelItem* items, int) {
    return FreeItemsOfHandle(handle, items, FreeBlockOf);
}

void RepositoryGetOpenPluginInfo(far::HANDLE handle, far::OpenPluginInfo* info) {
    RepositoryPanel* panel = RepositoryOf(handle);
    if (!panel || !info) return;
    WriteTitle(*panel);
    info->StructSize = sizeof(far::OpenPluginInfo);
    // ".." leads up to the repository's root and no further, and out of a
    // panel shown over another.
    const bool dots = panel->Url != panel->Root || panel->Under;
    info->Flags = far::OPIF_USEHIGHLIGHTING | far::OPIF_USESORTGROUPS | far::OPIF_SHOWPRESERVECASE |
                  (dots ? far::DWORD{far::OPIF_ADDDOTS} : far::DWORD{0});
    // The panel owns this string, and the next successful ListInto rewrites it, so the pointer
    // holds only until then.
    info->CurDir = panel->CurDir.c_str();
    info->PanelTitle = panel->Title;
    info->PanelModesArray = Modes().modes;
    info->PanelModesNumber = 10;
    // Unsorted keeps the order SortFoldersFirst made.
    info->StartSortMode = far::SM_UNSORTED;
    info->KeyBar = &KeyBar();
}

int RepositorySetDirectory(far::HANDLE handle, const char* dir, int) {
    RepositoryPanel* panel = RepositoryOf(handle);
    if (!panel || !dir) return 0;
    const std::string_view request(dir);
    if (request == "..") {
        // At the root ".." is refused unless another panel lies under this one. Then CloseOver is
        // called on that panel and this one is not used again here.
        if (panel->Url == panel->Root) {
            if (!panel->Under) return 0;
            panel->Under->CloseOver();
            return 1;
        }
        const std::string parent = panel->Url.substr(0, panel->Url.rfind('/'));
        // The cut at the last slash is never allowed above the root: a parent shorter than the
        // root is replaced by it.
        return ListInto(*panel, parent.size() < panel->Root.size() ? panel->Root : parent, panel->Revision) ? 1 : 0;
    }
    // Tested before the check for slashes below, which would refuse "/".
    if (request.empty() || request == "/" || request == "\\") return ListInto(*panel, panel->Root, panel->Revision);
    if (IsScheme(request)) {
        // A URL inside the same repository, as the host's folder history gives it.
        const std::string url = WithoutTrailingSlash(std::string(request));
        if (url.substr(0, panel->Root.size()) != panel->Root) return 0;
        return ListInto(*panel, url, panel->Revision) ? 1 : 0;
    }
    // What is left must be a single name in the listed folder, because UrlOf adds one step only.
    if (request.find('/') != std::string_view::npos) return 0;
    return ListInto(*panel, panel->UrlOf(request), panel->Revision) ? 1 : 0;
}

// Returns 0, key not handled, for a handle of another kind.
int RepositoryProcessKey(far::HANDLE handle, int key, unsigned controlState) {
    RepositoryPanel* panel = RepositoryOf(handle);
    return panel ? ProcessRepositoryKey(*panel, handle, key, controlState) : 0;
}

}  // namespace quibel
