#include "panel/folder_listing.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "panel/entry_names.hpp"
#include "panel/folder_status.hpp"
#include "panel/status_kinds.hpp"
#include "panel/working_copy_panel.hpp"
#include "platform/child_environment.hpp"
#include "platform/folder_scan.hpp"
#include "platform/path.hpp"

namespace quibel {

namespace {

constexpr int kColumnCount = 4;

// The host's item array lives in one block: the items, every item's column
// array, then the column texts. One allocation, one release.
// One line of the listing: an entry of the disk, of svn, or of both.
struct Row {
    std::string_view name;  // as the disk names it (svn's name for an entry only svn knows)
    const platform::ScannedEntry* disk = nullptr;
    const EntryStatus* status = nullptr;
    const FolderStatus* source = nullptr;  // the status holds its texts
    StatusKind kind = StatusKind::Unknown;
    bool outOfDate = false;
};

far::FILETIME SplitTime(platform::FileTime time) {
    return far::FILETIME{static_cast<far::DWORD>(time & 0xFFFFFFFFu), static_cast<far::DWORD>(time >> 32)};
}

far::uintptr UserDataOf(char letter) {
    return static_cast<far::uintptr>(static_cast<far::intptr>(static_cast<signed char>(letter)));
}

// The name as the item shows it: a name svn cannot read with its odd bytes
// escaped, so that the host's texts stay readable.
std::string ShownName(const Row& row) {
    return row.kind == StatusKind::NameNotUtf8 ? EscapedName(row.name) : std::string(row.name);
}

constexpr std::size_t kNameField = sizeof(far::FindDataA{}.cFileName);

// The full path when it fits the record, else the bare name, which the host
// resolves against the panel's folder. prefix is the folder with its
// separator; the caller has made sure the bare name fits.
void WriteFileName(std::string_view prefix, std::string_view name, far::FindDataA& data) {
    char* out = data.cFileName;
    if (prefix.size() + name.size() < kNameField) {
        std::memcpy(out, prefix.data(), prefix.size());
        out += prefix.size();
    }
    std::memcpy(out, name.data(), name.size());
    out[name.size()] = '\0';
}

void FillFindData(const platform::ScannedEntry& entry, far::FindDataA& data) {
    data.dwFileAttributes =
        entry.isDirectory ? far::DWORD{far::FILE_ATTRIBUTE_DIRECTORY} : far::DWORD{far::FILE_ATTRIBUTE_ARCHIVE};
    if (entry.isReadOnly) data.dwFileAttributes |= far::FILE_ATTRIBUTE_READONLY;
    if (entry.isHidden) data.dwFileAttributes |= far::FILE_ATTRIBUTE_HIDDEN;
    data.ftCreationTime = SplitTime(entry.creationTime);
    data.ftLastAccessTime = SplitTime(entry.accessTime);
    data.ftLastWriteTime = SplitTime(entry.writeTime);
    data.nFileSizeHigh = static_cast<far::DWORD>(entry.size >> 32);
    data.nFileSizeLow = static_cast<far::DWORD>(entry.size & 0xFFFFFFFFu);
}

// Writes texts one after the other into the block's text area.
class TextArea {
public:
    explicit TextArea(char* start) : next_(start) {}
    char* Put(std::string_view text) {
        char* put = next_;
        std::memcpy(put, text.data(), text.size());
        put[text.size()] = '\0';
        next_ += text.size() + 1;
        return put;
    }

private:
    char* next_;
};

// A revision as the columns show it; none for an item without one.
struct RevisionText {
    char digits[24];
    std::size_t length = 0;

    explicit RevisionText(std::int64_t revision) {
        if (revision < 0) return;
        length = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, revision).ptr - digits);
    }
    std::string_view View() const { return {digits, length}; }
};

std::size_t TextBytesOf(const Row& row) {
    if (!row.status) return 0;
    return RevisionText(row.status->revision).length + RevisionText(row.status->changedRevision).length +
           row.status->authorLength + 3;
}

// Every file svn said nothing about shows these; texts the host only reads.
char* Shared(const char* text) { return const_cast<char*>(text); }

void FillTexts(const Row& row, far::PluginPanelItem& item, char** columns, TextArea& texts) {
    const StatusKindInfo& info = InfoOf(row.kind);
    const bool isFolder = (item.FindData.dwFileAttributes & far::FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A folder svn said nothing about (outside a working copy) shows nothing.
    if (row.kind == StatusKind::Unknown && isFolder) return;
    item.Description = Shared(row.outOfDate ? kOutOfDateDescription : info.description);
    item.CustomColumnData = columns;
    item.CustomColumnNumber = kColumnCount;
    columns[0] = Shared(row.outOfDate ? kOutOfDateColumn : info.column);
    if (row.status) {
        const RevisionText revision(row.status->revision);
        const RevisionText changed(row.status->changedRevision);
        columns[1] = revision.length == 0 ? nullptr : texts.Put(revision.View());
        columns[2] = changed.length == 0 ? nullptr : texts.Put(changed.View());
        columns[3] = row.status->authorLength == 0 ? nullptr : texts.Put(row.source->Author(*row.status));
    }
    item.UserData = UserDataOf(info.letter);
    far::DWORD& attributes = item.FindData.dwFileAttributes;
    attributes &= ~kHighlightBits;
    attributes |= row.outOfDate ? kOutOfDateHighlight : info.highlight;
}

// Builds the host's array in one block, from rows whose names fit.
far::PluginPanelItem* BuildItems(const std::string& folder, const std::vector<Row>& rows) {
    std::size_t textBytes = 0;
    for (const Row& row : rows) textBytes += TextBytesOf(row);
    const std::size_t itemBytes = rows.size() * sizeof(far::PluginPanelItem);
    const std::size_t columnBytes = rows.size() * kColumnCount * sizeof(char*);
    auto* block = static_cast<char*>(::operator new(itemBytes + columnBytes + textBytes));
    std::memset(block, 0, itemBytes + columnBytes);
    auto* items = reinterpret_cast<far::PluginPanelItem*>(block);
    auto* columns = reinterpret_cast<char**>(block + itemBytes);
    TextArea texts(block + itemBytes + columnBytes);
    const std::string prefix = platform::JoinPath(folder, "");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        far::PluginPanelItem& item = items[i];
        if (row.disk) FillFindData(*row.disk, item.FindData);
        else item.FindData.dwFileAttributes = far::FILE_ATTRIBUTE_ARCHIVE;  // svn knows it, the disk does not
        WriteFileName(prefix, ShownName(row), item.FindData);
        FillTexts(row, item, columns + i * kColumnCount, texts);
    }
    return items;
}

// Not even the bare name fits the record: the entry cannot be shown.
bool Fits(const Row& row) { return ShownName(row).size() < kNameField; }

bool ByName(const Row& a, const Row& b) { return a.name < b.name; }

// Describes the scanned entries on a thread of its own until it goes.
class EntryDescriber {
public:
    EntryDescriber(const std::string& folder, platform::FolderScan& scan) : folder_(folder), scan_(scan) {
        try {
            thread_ = std::thread([this] { platform::DescribeEntries(folder_, scan_); });
        } catch (const std::system_error&) { platform::DescribeEntries(folder_, scan_); }
    }
    ~EntryDescriber() {
        if (thread_.joinable()) thread_.join();
    }
    EntryDescriber(const EntryDescriber&) = delete;
    EntryDescriber& operator=(const EntryDescriber&) = delete;

private:
    const std::string& folder_;
    platform::FolderScan& scan_;
    std::thread thread_;
};

// svn's state of each disk entry; unreadable names are kept out of svn's
// run and asked for by name.
class StatusOfEntries {
public:
    StatusOfEntries(WorkingCopyPanel& panel, std::vector<Row>& rows) : panel_(panel), rows_(rows) {}

    void Read() {
        platform::ChildNameReader reader;
        // Where svn reads names as UTF-8 they are its own as they are; only
        // names of another encoding need a copy in svn's form.
        sameNames_ = reader.ReadsUtf8();
        if (!sameNames_) svnNames_.resize(rows_.size());
        bool anyUnreadable = false;
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const bool readable = sameNames_ ? platform::IsValidUtf8(rows_[i].name) : ConvertName(reader, i);
            if (readable) continue;
            rows_[i].kind = StatusKind::NameNotUtf8;
            anyUnreadable = true;
        }
        // svn names the entries relative to the folder it runs in.
        if (!platform::EnterFolder(panel_.Folder)) return;
        const RepositoryCheck check = panel_.CheckRepository ? RepositoryCheck::Yes : RepositoryCheck::No;
        panel_.CheckRepository = false;
        if (anyUnreadable) {
            std::vector<std::string> readable;
            for (const Row& row : rows_)
                if (row.kind != StatusKind::NameNotUtf8) readable.emplace_back(row.name);
            status_ = ReadNamedStatus(check, readable, sameNames_);
        } else {
            status_ = ReadFolderStatus(check, rows_.size());
        }
        if (status_.answered && check == RepositoryCheck::Yes) KeepMarks();
        Apply();
    }

private:
    bool ConvertName(platform::ChildNameReader& reader, std::size_t i) {
        auto name = reader.AsUtf8(rows_[i].name);
        if (!name) return false;
        svnNames_[i] = std::move(*name);
        return true;
    }

    std::string_view SvnName(std::size_t i) const { return sameNames_ ? rows_[i].name : svnNames_[i]; }

    void KeepMarks() {
        panel_.Marks.newer = FolderStatus{};
        for (const EntryStatus& entry : status_.entries)
            if (entry.outOfDate) panel_.Marks.newer.Add(status_, entry);
        panel_.Marks.checkedAt = LocalTimeOfDay();
    }

    static std::string LocalTimeOfDay() {
        const std::time_t now = std::time(nullptr);
        char text[8] = "";
        if (const std::tm* local = std::localtime(&now)) std::strftime(text, sizeof text, "%H:%M", local);
        return text;
    }

    bool MarkedNewer(std::string_view name) const { return FindStatus(panel_.Marks.newer, name) != nullptr; }

    void Apply() {
        std::vector<bool> onDisk(status_.entries.size(), false);
        const std::size_t diskRows = rows_.size();
        for (std::size_t i = 0; i < diskRows; ++i) {
            Row& row = rows_[i];
            if (row.kind == StatusKind::NameNotUtf8) continue;
            const EntryStatus* entry = FindStatus(status_, SvnName(i));
            if (!entry) continue;
            onDisk[static_cast<std::size_t>(entry - status_.entries.data())] = true;
            row.status = entry;
            row.source = &status_;
            row.kind = entry->kind;
            row.outOfDate = MarkedNewer(SvnName(i));
        }
        // What svn knows and the disk does not hold: deleted, missing, or
        // only in the repository yet.
        for (std::size_t k = 0; k < status_.entries.size(); ++k) {
            if (onDisk[k]) continue;
            const EntryStatus& entry = status_.entries[k];
            const std::string_view name = status_.Name(entry);
            rows_.push_back(Row{name, nullptr, &entry, &status_, entry.kind, MarkedNewer(name)});
        }
        // A plain re-read keeps what the last check found only in the
        // repository.
        const FolderStatus& newer = panel_.Marks.newer;
        for (const EntryStatus& entry : newer.entries)
            if (entry.kind == StatusKind::InRepositoryOnly && !FindStatus(status_, newer.Name(entry)))
                rows_.push_back(Row{newer.Name(entry), nullptr, &entry, &newer, entry.kind, true});
    }

    WorkingCopyPanel& panel_;
    std::vector<Row>& rows_;
    bool sameNames_ = true;
    std::vector<std::string> svnNames_;  // svn's form of each row's name, where it differs
    FolderStatus status_;
};

}  // namespace

void ListPanelFolder(WorkingCopyPanel& panel, far::PluginPanelItem** items, int* itemsNumber) {
    if (items) *items = nullptr;
    if (itemsNumber) *itemsNumber = 0;
    if (!items || !itemsNumber) return;
    auto scan = platform::ScanFolderNames(panel.Folder);
    if (!scan) {
        panel.ListingProblem = "cannot list: " + platform::SystemErrorText(scan.error().code);
        return;
    }
    panel.ListingProblem.clear();
    std::vector<Row> rows;
    rows.reserve(scan->entries.size());
    for (const platform::ScannedEntry& entry : scan->entries) {
        const std::string_view name = scan->Name(entry);
        if (name != ".svn") rows.push_back(Row{name, &entry});
    }
    StatusOfEntries status(panel, rows);
    {
        // The entries' sizes and times are read while svn runs: on a large
        // folder that takes a good part of what svn takes, and neither needs
        // the other.
        EntryDescriber describer(panel.Folder, scan.value());
        if (panel.IsWorkingCopy) status.Read();
    }
    std::sort(rows.begin(), rows.end(), ByName);
    std::erase_if(rows, [](const Row& row) { return !Fits(row); });
    if (rows.empty()) return;
    *items = BuildItems(panel.Folder, rows);
    *itemsNumber = static_cast<int>(rows.size());
}

void ReleasePanelItems(far::PluginPanelItem* items, int) {
    if (!items) return;
    ::operator delete(items);
}

}  // namespace quibel
