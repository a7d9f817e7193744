/*
 * Turns svn log entries into the rows, columns, title and view modes of a host panel, and answers
 * the host's calls on it. Each read fills a page of its own and joins the panel only once svn has
 * succeeded, so a failed read leaves the loaded list as it was. Rows refer to their texts and
 * paths by index and offset, while the items handed to the host hold raw pointers into those
 * texts. That is why a text block, once added, is not changed, and why a reload retires the old
 * blocks until the host has returned the items made before it. Opening a revision only sets an
 * index, and the next item request then lists that revision's paths instead of the revisions.
 */
#include "panel/history_panel.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "panel/folder_path.hpp"
#include "panel/history_keys.hpp"
#include "panel/working_copy_panel.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "platform/text.hpp"
#include "services/host_services.hpp"
#include "svn/working_copy_place.hpp"

namespace quibel {

// The items of one GetFindData and the column texts they point to, freed by
// FreeFindData.
struct HistoryItemBlock {
    // Each item's CustomColumnData points into columns, so neither vector may be resized once the
    // items are filled.
    std::vector<far::PluginPanelItem> items;
    std::vector<const char*> columns;
    std::uint32_t generation = 0;  // the panel's Generation when it was made
};

// Constructor and destructor are defined here because the header only declares HistoryItemBlock,
// and deleting the blocks needs the complete type.
HistoryPanel::HistoryPanel() : PluginPanel(PanelKind::History) {}
HistoryPanel::~HistoryPanel() = default;

namespace {

// The kind is checked before the cast, since a handle may belong to another sort of panel; the
// exports below treat nullptr as "not ours".
HistoryPanel* HistoryOf(far::HANDLE handle) {
    if (!IsPanelOfKind(handle, PanelKind::History)) return nullptr;
    return static_cast<HistoryPanel*>(PanelOfHandle(handle));
}

// A message that starts with a line break gives an empty first line; one without any break is
// returned whole.
std::string_view FirstLineOf(std::string_view message) {
    const std::size_t end = message.find_first_of("\r\n");
    return end == std::string_view::npos ? message : message.substr(0, end);
}

// Fields are found again by counting NULs, so a NUL inside text would end the field early and
// shift every field after it.
void AppendField(std::string& bytes, std::string_view text) {
    bytes.append(text);
    bytes.push_back('\0');
}

// An empty result stands for "not copied": the item then gets no description and an empty last
// column.
std::string CopiedFromText(const ChangedPath& path) {
    if (path.copyFromPath.empty()) return {};
    return FormatMessage(1024, MessageId::HistoryCopiedFrom, path.copyFromPath.c_str(),
                         static_cast<long long>(path.copyFromRevision));
}

// One read of svn log, kept apart until it has succeeded.
struct PageRead {
    // Held by pointer so that the bytes keep their place when the block is handed over to the
    // panel.
    std::unique_ptr<HistoryTexts> texts = std::make_unique<HistoryTexts>();
    std::vector<HistoryRevision> revisions;
    std::vector<HistoryPath> paths;
    // Entries at depth 0 only: merged revisions nested below them don't count towards the page
    // size.
    int topLevel = 0;
    // The last depth-0 revision read, which is the lowest because they come newest first; 0 while
    // there is none.
    std::int64_t lowest = 0;
};

// Appends one entry's fields to the page's bytes and records where they start. The order of the
// AppendField calls is the order of RevisionField and PathField, and Text() relies on it: a field
// added here needs its place in the enum too.
void AddEntry(PageRead& page, std::uint32_t textsIndex, std::size_t pathBase, LogEntry&& entry) {
    std::string& bytes = page.texts->bytes;
    HistoryRevision row;
    row.revision = entry.revision;
    row.date = entry.date;
    row.texts = textsIndex;
    // An offset and not a pointer, because bytes may move in memory while it still grows.
    row.text = static_cast<std::uint32_t>(bytes.size());
    // Clamped so that a depth of 65536 can't wrap to 0 and pass for a top-level revision.
    row.depth = static_cast<std::uint16_t>(std::min(entry.depth, 0xFFFF));
    // Counted from the start of the panel's paths, not the page's: with 250 paths loaded and 3
    // already in this page, the entry's first path is 253.
    row.firstPath = static_cast<std::uint32_t>(pathBase + page.paths.size());
    row.pathCount = static_cast<std::uint32_t>(entry.paths.size());
    // The name carries the depth as plus signs: revision 120 at depth 2 is named "++120", at depth
    // 0 just "120".
    AppendField(bytes, std::string(static_cast<std::size_t>(entry.depth), '+') + std::to_string(entry.revision));
    AppendField(bytes, entry.author);
    AppendField(bytes, std::to_string(entry.paths.size()));
    AppendField(bytes, FirstLineOf(entry.message));
    AppendField(bytes, entry.message);
    for (const ChangedPath& changed : entry.paths) {
        HistoryPath path;
        path.texts = textsIndex;
        path.text = static_cast<std::uint32_t>(bytes.size());
        path.letter = ActionLetter(changed.action);
        path.kind = changed.kind;
        AppendField(bytes, changed.path);
        AppendField(bytes, CopiedFromText(changed));
        page.paths.push_back(path);
    }
    if (entry.depth == 0) {
        ++page.topLevel;
        page.lowest = entry.revision;
    }
    page.revisions.push_back(row);
}

// Leaves the start revision to the caller. A limit of 0 reads without a bound, and ReadPage takes
// it to mean that nothing is left to load.
LogQuery QueryOf(const HistoryPanel& panel) {
    LogQuery query;
    query.folder = panel.Folder;
    query.target = panel.Target;
    // svn's limit counts the revisions a search looks at, not the matches:
    // a search reads them all at once.
    query.limit = panel.Choices.search.empty() ? kHistoryPageSize : 0;
    query.stopOnCopy = panel.Choices.stopOnCopy;
    query.mergeHistory = panel.Choices.mergeHistory;
    query.search = panel.Choices.search;
    return query;
}

// Runs the query and, when it succeeded, adds what it read to the panel.
bool ReadInto(HistoryPanel& panel, const LogQuery& query, PageRead& page) {
    // The indexes the new block and paths will have once they are added, so nothing else may add
    // to Texts or Paths while the log runs.
    const auto textsIndex = static_cast<std::uint32_t>(panel.Texts.size());
    const std::size_t pathBase = panel.Paths.size();
    const LogOutcome outcome =
        RunLog(query, [&](LogEntry&& entry) { AddEntry(page, textsIndex, pathBase, std::move(entry)); });
    if (!outcome.ok()) return false;
    page.texts->bytes.shrink_to_fit();
    // Only the block's owner moves here; pointers into texts loaded earlier stay good when the
    // vector grows.
    panel.Texts.push_back(std::move(page.texts));
    panel.Paths.insert(panel.Paths.end(), page.paths.begin(), page.paths.end());
    return true;
}

// Adds one page after the rows already loaded. Existing indexes, the opened revision's among them,
// keep their meaning because rows are only appended.
bool ReadPage(HistoryPanel& panel, std::int64_t start) {
    LogQuery query = QueryOf(panel);
    query.startRevision = start;
    PageRead page;
    if (!ReadInto(panel, query, page)) return false;
    panel.Revisions.insert(panel.Revisions.end(), page.revisions.begin(), page.revisions.end());
    // A short page means svn ran out, and revision 1 has nothing below it. With 100 top-level
    // revisions down to 401, Complete stays false and the next read starts at 400.
    panel.Complete = query.limit == 0 || page.topLevel < kHistoryPageSize || page.lowest <= 1;
    panel.NextStart = page.lowest - 1;
    return true;
}

// Rebuilds the title from the panel's present state. The range runs from the first to the last
// top-level row, since merged rows may carry numbers outside that order.
void WriteTitle(HistoryPanel& panel) {
    std::string range;
    std::int64_t newest = -1, oldest = -1;
    for (const HistoryRevision& row : panel.Revisions) {
        if (row.depth != 0) continue;
        if (newest < 0) newest = row.revision;
        oldest = row.revision;
    }
    if (newest < 0) range = MessageText(MessageId::HistoryNoRevisions);
    else
        range = FormatMessage(200, panel.Complete ? MessageId::HistoryRange : MessageId::HistoryRangeMore,
                              static_cast<long long>(newest), static_cast<long long>(oldest));
    if (panel.Choices.stopOnCopy) range += MessageText(MessageId::HistoryStopOnCopyMark);
    if (panel.Choices.mergeHistory) range += MessageText(MessageId::HistoryMergedMark);
    if (!panel.Choices.search.empty())
        range += FormatMessage(200, MessageId::HistorySearchMark, panel.Choices.search.c_str());
    // An opened revision replaces the whole range text, with the marks for stop-on-copy, merges
    // and search.
    if (panel.Opened) {
        const HistoryRevision& row = panel.Revisions[*panel.Opened];
        range = FormatMessage(200, MessageId::HistoryRevisionRange, static_cast<long long>(row.revision));
    }
    // The target gets what the range leaves of the title and is cut at its front, so that the end
    // of a long path stays visible.
    const std::string target = platform::KeepEnd(panel.ShownTarget, sizeof panel.Title - 1 - range.size() - 16);
    const std::string title =
        FormatMessage(sizeof panel.Title - 1, MessageId::HistoryTitle, target.c_str(), range.c_str());
    std::snprintf(panel.Title, sizeof panel.Title, "%s", title.c_str());
}

// The view modes: every mode of the revisions shows the revision, the author,
// the date in the host's format, the count of changed paths and the first
// line of the message, with the whole message as the description; modes 1
// and 6 put the message first. The paths: the action letter, the path and
// what it was copied from.
struct ModeSet {
    const char* revisionTitles[5];
    const char* messageTitles[3];
    const char* pathTitles[3];
    far::PanelMode revisions[10];
    far::PanelMode paths[10];
};

// Built on the first call and shared by all history panels after that, so the column titles are
// those of the message texts at that moment.
const ModeSet& Modes() {
    static const ModeSet modes = [] {
        ModeSet set{};
        set.revisionTitles[0] = MessageText(MessageId::HistoryColumnRevision);
        set.revisionTitles[1] = MessageText(MessageId::HistoryColumnAuthor);
        set.revisionTitles[2] = MessageText(MessageId::HistoryColumnDate);
        set.revisionTitles[3] = MessageText(MessageId::HistoryColumnPaths);
        set.revisionTitles[4] = MessageText(MessageId::HistoryColumnMessage);
        set.messageTitles[0] = set.revisionTitles[0];
        set.messageTitles[1] = set.revisionTitles[4];
        set.messageTitles[2] = nullptr;
        set.pathTitles[0] = MessageText(MessageId::HistoryColumnAction);
        set.pathTitles[1] = MessageText(MessageId::HistoryColumnPath);
        set.pathTitles[2] = MessageText(MessageId::HistoryColumnCopiedFrom);
        for (int i = 0; i < 10; ++i) {
            const bool brief = i == 1 || i == 6;
            // C0, C1 and C2 are the custom columns in the order FillRevisionItem sets them:
            // author, path count, first line. Z is the item's description, which holds the whole
            // message. Changing the order there means changing these strings.
            set.revisions[i] =
                brief ? MakePanelMode("N,Z", "7,0", set.messageTitles, "N,O,DM,C1", "0,10,14,4", i == 6)
                      : MakePanelMode("N,C0,DM,C1,C2", "7,10,14,5,0", set.revisionTitles, "Z", "0", i == 5);
            // Here C0 is the action letter and C1 the copy source, as FillPathItem sets them.
            set.paths[i] = MakePanelMode("C0,N,C1", "1,0,0", set.pathTitles, "N,C1", "0,0", i == 5);
        }
        return set;
    }();
    return modes;
}

// The keys the panel gives a meaning of its own; the host keeps the others.
const far::KeyBarTitles& KeyBar() {
    using enum KeyBarLabel::Row;
    static const far::KeyBarTitles keys = KeyBarOf({
        {Plain, 2, MessageId::HistoryKeyMenu},
        {Plain, 3, MessageId::HistoryKeyDiff},
        {Plain, 5, MessageId::HistoryKeyCopy},
        {Shift, 3, MessageId::HistoryKeyFile},
        {Alt, 7, MessageId::HistoryKeyFind},
    });
    return keys;
}

// Fills one item with pointers into the panel's texts; only the name is copied. columns must have
// room for three pointers and live as long as the item.
void FillRevisionItem(const HistoryPanel& panel, std::size_t index, far::PluginPanelItem& item, const char** columns) {
    const HistoryRevision& row = panel.Revisions[index];
    std::snprintf(item.FindData.cFileName, sizeof item.FindData.cFileName, "%s", panel.Text(row, kRevisionName));
    // A revision opens like a folder: the host's Enter and ".." walk into
    // its changed paths and back.
    item.FindData.dwFileAttributes = far::FILE_ATTRIBUTE_DIRECTORY;
    // The 64-bit time is split into the low and high 32-bit halves the host's structure wants.
    item.FindData.ftLastWriteTime = {static_cast<far::DWORD>(row.date & 0xFFFFFFFFu),
                                     static_cast<far::DWORD>(row.date >> 32)};
    item.FindData.ftCreationTime = item.FindData.ftLastWriteTime;
    item.Description = const_cast<char*>(panel.Text(row, kRevisionMessage));
    item.Owner = const_cast<char*>(panel.Text(row, kRevisionAuthor));
    columns[0] = panel.Text(row, kRevisionAuthor);
    columns[1] = panel.Text(row, kRevisionCount);
    columns[2] = panel.Text(row, kRevisionFirstLine);
    item.CustomColumnData = const_cast<char**>(columns);
    item.CustomColumnNumber = 3;
    // The index into Revisions, so that a row can be found without parsing its name.
    item.UserData = index;
}

void FillPathItem(const HistoryPanel& panel, const HistoryRevision& revision, std::size_t index,
                  far::PluginPanelItem& item, const char** columns, const char* letters) {
    const HistoryPath& path = panel.Paths[revision.firstPath + index];
    // A path too long for the name field loses its beginning, so the name may not be the full
    // path; the index in UserData still leads to it.
    const std::string name = platform::KeepEnd(panel.Text(path, kPathName), sizeof item.FindData.cFileName - 1);
    std::snprintf(item.FindData.cFileName, sizeof item.FindData.cFileName, "%s", name.c_str());
    if (path.kind == NodeKind::Folder) item.FindData.dwFileAttributes = far::FILE_ATTRIBUTE_DIRECTORY;
    item.FindData.ftLastWriteTime = {static_cast<far::DWORD>(revision.date & 0xFFFFFFFFu),
                                     static_cast<far::DWORD>(revision.date >> 32)};
    const char* copied = panel.Text(path, kPathCopiedFrom);
    if (*copied) item.Description = const_cast<char*>(copied);
    // letters is a row of one-character strings, each a letter and its NUL, hence the step of 2;
    // the literal's own closing NUL ends the loop. The column points at the matching string, and a
    // letter that isn't in the row leaves it as the caller set it, "".
    for (const char* letter = letters; *letter; letter += 2)
        if (*letter == path.letter) columns[0] = letter;
    columns[1] = copied;
    item.CustomColumnData = const_cast<char**>(columns);
    item.CustomColumnNumber = 2;
    // Counted within the revision: add its firstPath to get the index into Paths.
    item.UserData = index;
}

// Compares the full name, plus signs included, so "+118" and "118" are different rows. When two
// rows share a name the first one wins.
std::optional<std::size_t> RevisionNamed(const HistoryPanel& panel, std::string_view name) {
    for (std::size_t i = 0; i < panel.Revisions.size(); ++i)
        if (name == panel.Text(panel.Revisions[i], kRevisionName)) return i;
    return std::nullopt;
}

// "log TARGET": the rest after the command's word, blanks around it gone.
std::optional<std::string> LogTargetOf(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    constexpr std::string_view kWord = "log";
    // "log" alone gives an empty target, which is still a command; nullopt means that the text
    // isn't one.
    if (text.substr(0, kWord.size()) != kWord) return std::nullopt;
    text.remove_prefix(kWord.size());
    // The word must end here: "logs" or "log.txt" is not this command.
    if (!text.empty() && text.front() != ' ') return std::nullopt;
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // One pair of quotes is dropped, so "my file" can be given in quotes. The length check keeps a
    // single quote mark from counting as both ends.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    return std::string(text);
}

// Looks for "://" anywhere, so a drive path such as C:\src stays a local target.
bool IsUrl(std::string_view target) { return target.find("://") != std::string_view::npos; }

}  // namespace

// Skips field NUL-ended strings from the row's offset. field must be one of RevisionField, as
// nothing stops the walk at the end of the row. The pointer holds as long as the text block does.
const char* HistoryPanel::Text(const HistoryRevision& row, int field) const {
    const char* text = Texts[row.texts]->At(row.text);
    for (int i = 0; i < field; ++i) text += std::strlen(text) + 1;
    return text;
}

// The same walk for a path's two fields, the path and its copy source.
const char* HistoryPanel::Text(const HistoryPath& path, int field) const {
    const char* text = Texts[path.texts]->At(path.text);
    for (int i = 0; i < field; ++i) text += std::strlen(text) + 1;
    return text;
}

std::pair<std::string, std::string> SplitPegRevision(const std::string& typed) {
    const std::size_t at = typed.rfind('@');
    if (at == std::string::npos) return {typed, {}};
    const std::string_view peg = std::string_view(typed).substr(at + 1);
    const bool number =
        !peg.empty() && std::all_of(peg.begin(), peg.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (number || peg == "HEAD" || peg == "BASE" || peg == "COMMITTED" || peg == "PREV")
        return {typed.substr(0, at), typed.substr(at)};
    return {typed, {}};
}

std::string TargetOperand(const std::string& typed) {
    const std::pair<std::string, std::string> split = SplitPegRevision(typed);
    const std::string& target = split.first;
    const std::string& peg = split.second;
    // A leading "./" keeps a name that begins with '-' from being an option,
    // a trailing '@' a name with an '@' of its own whole.
    const std::string_view lead = !target.empty() && target.front() == '-' ? "./" : "";
    const std::string operand = std::string(lead) + target;
    if (peg.empty() && target.find('@') != std::string::npos) return operand + "@";
    return operand + peg;
}

// Target, folder and choices must be set before the read, because QueryOf takes the query from the
// panel.
std::unique_ptr<HistoryPanel> OpenHistory(const std::string& target, const std::string& workingCopy,
                                          const std::string& folder, const HistoryChoices& choices) {
    auto panel = std::make_unique<HistoryPanel>();
    panel->Folder = folder;
    panel->Target = TargetOperand(target);
    panel->ShownTarget = target;
    panel->WorkingCopy = workingCopy;
    panel->Choices = choices;
    if (!ReadPage(*panel, kNoRevision)) return nullptr;
    return panel;
}

// False also when everything is loaded already; Complete tells that from a failed read.
bool LoadNextPage(HistoryPanel& panel) {
    if (panel.Complete) return false;
    return ReadPage(panel, panel.NextStart);
}

// Reads into a second panel first, so a failure keeps the present list. Texts, paths and revisions
// are then taken over together, since the new rows' indexes count from the start of the new
// vectors.
bool Reload(HistoryPanel& panel) {
    HistoryPanel fresh;
    fresh.Folder = panel.Folder;
    fresh.Target = panel.Target;
    fresh.Choices = panel.Choices;
    if (!ReadPage(fresh, kNoRevision)) return false;
    // The host may still hold items that point into the old texts: they stay
    // until it has given back every item made before.
    for (auto& texts : panel.Texts) panel.RetiredTexts.push_back(std::move(texts));
    // Marks the item blocks handed out so far as older than the list, which FreeBlockOf checks
    // before it drops the retired texts.
    ++panel.Generation;
    panel.Texts = std::move(fresh.Texts);
    panel.Revisions = std::move(fresh.Revisions);
    panel.Paths = std::move(fresh.Paths);
    panel.Complete = fresh.Complete;
    panel.NextStart = fresh.NextStart;
    // The index belonged to the old list and may mean another revision, or none, in the new one.
    panel.Opened.reset();
    panel.CurDir.clear();
    return true;
}

// index must be a valid row. Search and merges are switched off for this read: a new message may
// no longer match the search, and merged revisions would add rows of their own.
bool RereadRevision(HistoryPanel& panel, std::size_t index) {
    LogQuery query = QueryOf(panel);
    query.onlyRevision = panel.Revisions[index].revision;
    query.limit = 1;
    query.mergeHistory = false;
    query.search.clear();
    PageRead page;
    if (!ReadInto(panel, query, page) || page.revisions.empty()) return false;
    HistoryRevision fresh = page.revisions.front();
    fresh.depth = panel.Revisions[index].depth;
    // Keep the name the host knows the revision by.
    if (fresh.depth != 0) return true;
    // The row now refers to the texts and paths this read appended. The former ones stay in the
    // panel, because the host's items may still point into those texts.
    panel.Revisions[index] = fresh;
    return true;
}

// The pointer is into the panel itself and must not outlive it. A failed lookup isn't remembered,
// so the next call asks svn again.
const RepositoryPlace* PlaceOf(HistoryPanel& panel) {
    if (!panel.Place) panel.Place = FindRepositoryPlace(panel.Target, panel.Folder);
    return panel.Place ? &*panel.Place : nullptr;
}

far::HANDLE OpenHistoryOf(const std::string& target, const std::string& workingCopy, const std::string& folder) {
    std::unique_ptr<HistoryPanel> panel = OpenHistory(target, workingCopy, folder);
    if (!panel) return far::INVALID_HANDLE_VALUE;
    // The panel is given up to its handle here; no smart pointer owns it any more.
    return HandleOf(panel.release());
}

bool IsHistoryCommand(const char* text) { return text && LogTargetOf(text).has_value(); }

far::HANDLE OpenHistoryFromCommandLine(const char* text) {
    const std::optional<std::string> typed = LogTargetOf(text ? text : "");
    if (!typed) return far::INVALID_HANDLE_VALUE;
    far::PanelInfo info{};
    ControlPanel(far::INVALID_HANDLE_VALUE, far::FCTL_GETPANELINFO, &info);
    // The length is bounded by the array in case the host filled it without a closing NUL.
    const std::string folder(info.CurDir, strnlen(info.CurDir, sizeof info.CurDir));
    std::string target = typed->empty() ? std::string(".") : *typed;
    std::string workingCopy;
    if (!IsUrl(target)) {
        // A local target is made absolute: the panel outlives the folder it
        // was opened in.
        auto [path, peg] = SplitPegRevision(target);
        const std::string absolute = IsAbsoluteDir(path) ? path : platform::JoinResolved(folder, path);
        // The peg is left out of this test, as it is no part of the path on disk. For "lib@120"
        // the folder checked is lib, and "@120" goes back on afterwards.
        if (IsInsideWorkingCopy(absolute)) workingCopy = absolute;
        target = absolute + peg;
    } else if (IsInsideWorkingCopy(folder)) {
        // A URL has no local files, so changes go to the working copy the command was typed in, if
        // there is one.
        workingCopy = folder;
    }
    return OpenHistoryOf(target, workingCopy, folder);
}

// Lists the opened revision's paths, or else the revisions. The block made here stays in Blocks
// until HistoryFreeFindData gets the same items pointer back.
int HistoryGetFindData(far::HANDLE handle, far::PluginPanelItem** items, int* itemsNumber, int) {
    *items = nullptr;
    *itemsNumber = 0;
    HistoryPanel* panel = HistoryOf(handle);
    if (!panel) return 1;
    auto block = std::make_unique<HistoryItemBlock>();
    // Static, because the items' action columns point into it after this call has returned.
    static constexpr char kLetters[] = "A\0M\0D\0R\0";
    if (panel->Opened) {
        const HistoryRevision& revision = panel->Revisions[*panel->Opened];
        block->items.resize(revision.pathCount);
        // Sized in full before any item is filled, because the items keep addresses into this
        // array; each path has 2 slots and each revision 3. The "" filler keeps an unset column
        // from being null.
        block->columns.resize(std::size_t{revision.pathCount} * 2, "");
        for (std::size_t i = 0; i < revision.pathCount; ++i)
            FillPathItem(*panel, revision, i, block->items[i], &block->columns[i * 2], kLetters);
    } else {
        block->items.resize(panel->Revisions.size());
        block->columns.resize(panel->Revisions.size() * 3, "");
        for (std::size_t i = 0; i < panel->Revisions.size(); ++i)
            FillRevisionItem(*panel, i, block->items[i], &block->columns[i * 3]);
    }
    // An empty list succeeds with null items and no block kept, since blocks are told apart by the
    // address of their items.
    if (block->items.empty()) return 1;
    *items = block->items.data();
    *itemsNumber = static_cast<int>(block->items.size());
    block->generation = panel->Generation;
    panel->Blocks.push_back(std::move(block));
    return 1;
}

namespace {

// Finds the block by its items' address and frees it. False for a panel of another kind or for
// items that aren't this panel's, so the caller can try elsewhere.
bool FreeBlockOf(PluginPanel* panel, far::PluginPanelItem* items) {
    if (!panel || panel->Kind != PanelKind::History) return false;
    auto& blocks = static_cast<HistoryPanel*>(panel)->Blocks;
    const auto found =
        std::find_if(blocks.begin(), blocks.end(), [items](const auto& block) { return block->items.data() == items; });
    if (found == blocks.end()) return false;
    blocks.erase(found);
    auto& history = *static_cast<HistoryPanel*>(panel);
    // Retired texts may go only when no block from before the last reload is left. With generation
    // 1 current, one block of generation 0 still out keeps them; blocks of generation 1 don't, as
    // they point into Texts.
    const bool oldItemsOut = std::any_of(blocks.begin(), blocks.end(), [&history](const auto& block) {
        return block->generation != history.Generation;
    });
    if (!oldItemsOut) history.RetiredTexts.clear();
    return true;
}

}  // namespace

bool HistoryFreeFindData(far::HANDLE handle, far::PluginPanelItem* items, int) {
    // The items may be of a history the host has just stepped out of.
    return FreeItemsOfHandle(handle, items, FreeBlockOf);
}

// Hands out pointers into the panel and the shared tables, not copies, so CurDir and Title must
// stay in place after the return. The title is rewritten on each call to follow paging, opening
// and changed choices.
void HistoryGetOpenPluginInfo(far::HANDLE handle, far::OpenPluginInfo* info) {
    HistoryPanel* panel = HistoryOf(handle);
    if (!panel || !info) return;
    WriteTitle(*panel);
    info->StructSize = sizeof(far::OpenPluginInfo);
    // ".." leads out of a revision, and out of a history shown over another panel.
    const bool dots = panel->Opened || panel->Under;
    info->Flags = far::OPIF_USEHIGHLIGHTING | (dots ? far::DWORD{far::OPIF_ADDDOTS} : far::DWORD{0});
    info->CurDir = panel->CurDir.c_str();
    info->PanelTitle = panel->Title;
    info->PanelModesArray = panel->Opened ? Modes().paths : Modes().revisions;
    info->PanelModesNumber = 10;
    // The revisions come newest first, as svn gives them.
    info->StartSortMode = far::SM_UNSORTED;
    info->KeyBar = &KeyBar();
}

// Returns 1 when the panel has moved and 0 to refuse. Inside a revision "..", an empty name and a
// lone separator all lead back to the list; at the list only ".." does anything, and only when
// there is a panel underneath.
int HistorySetDirectory(far::HANDLE handle, const char* dir, int) {
    HistoryPanel* panel = HistoryOf(handle);
    if (!panel || !dir) return 0;
    const std::string_view request(dir);
    const bool up =
        request == ".." || request.empty() || (request.size() == 1 && platform::IsPathSeparator(request[0]));
    if (up) {
        if (!panel->Opened) {
            if (request != ".." || !panel->Under) return 0;
            // Nothing of this panel is used after the call, and it should stay so: closing what
            // lies over the lower panel concerns this very one.
            panel->Under->CloseOver();
            return 1;
        }
        panel->Opened.reset();
        panel->CurDir.clear();
        return 1;
    }
    // The paths of a revision are its items; a changed folder is no place to go.
    if (panel->Opened) return 0;
    const std::optional<std::size_t> index = RevisionNamed(*panel, request);
    if (!index) return 0;
    panel->Opened = index;
    // Set together with Opened and cleared with it, so the host's idea of the folder matches the
    // items it gets.
    panel->CurDir = panel->Text(panel->Revisions[*index], kRevisionName);
    return 1;
}

// A handle that isn't a history's gives 0, which leaves the key to the host.
int HistoryProcessKey(far::HANDLE handle, int key, unsigned controlState) {
    HistoryPanel* panel = HistoryOf(handle);
    return panel ? ProcessHistoryKey(*panel, handle, key, controlState) : 0;
}

}  // namespace quibel
