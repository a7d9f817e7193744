#include "panel/folder_listing.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <functional>
#include <future>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "panel/entry_names.hpp"
#include "panel/folder_changes.hpp"
#include "panel/folder_status.hpp"
#include "panel/status_kinds.hpp"
#include "panel/working_copy_panel.hpp"
#include "platform/child_environment.hpp"
#include "platform/folder_scan.hpp"
#include "platform/path.hpp"
#include "services/host_services.hpp"
#include "svn/working_copy_place.hpp"

namespace quibel {

namespace {

constexpr int kColumnCount = 6;
constexpr int kChangelistColumn = 5;
// From this many files whose time alone changed, the panel's title offers
// Cleanup, which records their times: each costs a comparison on every
// listing until then.
constexpr std::size_t kTouchedWorthCleanup = 100;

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
    // The lock as the last repository check found it, where that still holds.
    const EntryStatus* lockMark = nullptr;
    const FolderStatus* lockSource = nullptr;
};

far::FILETIME SplitTime(platform::FileTime time) {
    return far::FILETIME{static_cast<far::DWORD>(time & 0xFFFFFFFFu), static_cast<far::DWORD>(time >> 32)};
}

far::uintptr UserDataOf(char letter) {
    return static_cast<far::uintptr>(static_cast<far::intptr>(static_cast<signed char>(letter)));
}

// The name as the item shows it: a name svn cannot read with its odd bytes
// escaped (into escaped), so that the host's texts stay readable; any other
// as it is.
std::string_view ShownName(const Row& row, std::string& escaped) {
    if (row.kind != StatusKind::NameNotUtf8 && row.kind != StatusKind::NameWithControl) return row.name;
    escaped = EscapedName(row.name);
    return escaped;
}

// Why svn cannot read a name.
StatusKind UnreadableKind(std::string_view name) {
    const bool control = std::any_of(name.begin(), name.end(), platform::IsForbiddenInXml);
    return control ? StatusKind::NameWithControl : StatusKind::NameNotUtf8;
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

void FillFindData(const platform::FileStatus& status, far::FindDataA& data) {
    data.dwFileAttributes =
        status.isDirectory ? far::DWORD{far::FILE_ATTRIBUTE_DIRECTORY} : far::DWORD{far::FILE_ATTRIBUTE_ARCHIVE};
    if (status.isReadOnly) data.dwFileAttributes |= far::FILE_ATTRIBUTE_READONLY;
    if (status.isHidden) data.dwFileAttributes |= far::FILE_ATTRIBUTE_HIDDEN;
    data.ftCreationTime = SplitTime(status.creationTime);
    data.ftLastAccessTime = SplitTime(status.accessTime);
    data.ftLastWriteTime = SplitTime(status.writeTime);
    // A folder's record carries no size.
    const std::uint64_t size = status.isDirectory ? 0 : status.size;
    data.nFileSizeHigh = static_cast<far::DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<far::DWORD>(size & 0xFFFFFFFFu);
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

// A changed item newer in the repository shows both: "M*", "Modified, out of date".
bool ChangedAndOutOfDate(const Row& row) {
    return row.outOfDate && row.kind != StatusKind::Normal && row.kind != StatusKind::InRepositoryOnly &&
           row.kind != StatusKind::Unknown;
}

// The lock as the row shows it: the repository check's where there is one.
struct RowLock {
    LockState state = LockState::None;
    std::string_view note;
};

RowLock LockOf(const Row& row) {
    if (row.lockMark) return {row.lockMark->lock, row.lockSource->LockNote(*row.lockMark)};
    if (!row.status) return {};
    return {row.status->lock, row.source->LockNote(*row.status)};
}

std::size_t TextBytesOf(const Row& row) {
    std::size_t bytes = 0;
    if (ChangedAndOutOfDate(row)) {
        const StatusKindInfo& info = InfoOf(row.kind);
        bytes += std::strlen(info.column) + std::strlen(kOutOfDateMark) + 1;
        bytes += std::strlen(MessageText(info.description)) + std::strlen(MessageText(kAlsoOutOfDate)) + 1;
    }
    if (!row.status) return bytes;
    return bytes + RevisionText(row.status->revision).length + RevisionText(row.status->changedRevision).length +
           row.status->authorLength + row.status->changelistLength + LockOf(row).note.size() + 5;
}

// A file svn:needs-lock keeps read-only: svn makes it writable while this
// working copy holds its lock.

// The lock's words, or the read-only note, in place of an unchanged entry's.
const char* LockDescription(const Row& row, const RowLock& lock, TextArea& texts) {
    const bool unchanged = row.kind == StatusKind::Normal || row.kind == StatusKind::Locked;
    if (!unchanged || row.outOfDate) return nullptr;
    if (lock.state != LockState::None) return texts.Put(lock.note);
    if (row.disk && row.disk->status.isReadOnly && !row.disk->status.isDirectory)
        return MessageText(MessageId::ReadOnlyUntilLocked);
    return nullptr;
}

// Every file svn said nothing about shows these; texts the host only reads.
char* Shared(const char* text) { return const_cast<char*>(text); }

void FillTexts(const Row& row, far::PluginPanelItem& item, char** columns, TextArea& texts) {
    const StatusKindInfo& info = InfoOf(row.kind);
    const bool isFolder = (item.FindData.dwFileAttributes & far::FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A folder svn said nothing about (outside a working copy) shows nothing.
    if (row.kind == StatusKind::Unknown && isFolder) return;
    item.Description = Shared(MessageText(row.outOfDate ? kOutOfDateDescription : info.description));
    item.CustomColumnData = columns;
    item.CustomColumnNumber = kColumnCount;
    columns[0] = Shared(row.outOfDate ? kOutOfDateColumn : info.column);
    if (ChangedAndOutOfDate(row)) {
        columns[0] = texts.Put(std::string(info.column) + kOutOfDateMark);
        item.Description = texts.Put(std::string(MessageText(info.description)) + MessageText(kAlsoOutOfDate));
    }
    if (row.status) {
        const RevisionText revision(row.status->revision);
        const RevisionText changed(row.status->changedRevision);
        columns[1] = revision.length == 0 ? nullptr : texts.Put(revision.View());
        columns[2] = changed.length == 0 ? nullptr : texts.Put(changed.View());
        columns[3] = row.status->authorLength == 0 ? nullptr : texts.Put(row.source->Author(*row.status));
        const RowLock lock = LockOf(row);
        columns[4] = Shared(InfoOf(lock.state).column);
        const std::string_view changelist = row.source->Changelist(*row.status);
        columns[kChangelistColumn] = changelist.empty() ? nullptr : texts.Put(changelist);
        if (const char* description = LockDescription(row, lock, texts)) item.Description = Shared(description);
    }
    item.UserData = UserDataOf(info.letter);
    far::DWORD& attributes = item.FindData.dwFileAttributes;
    attributes &= ~kHighlightBits;
    attributes |= row.outOfDate ? kOutOfDateHighlight : info.highlight;
}

// Not even the bare name fits the record: the entry cannot be shown.
bool Fits(const Row& row) {
    std::string escaped;
    return ShownName(row, escaped).size() < kNameField;
}

constexpr std::uint32_t kNoStatus = UINT32_MAX;

// The folder's entries, sorted by name, with svn's state of each, and the
// entries svn knows that the disk does not hold. Nothing is kept per item
// but an index into svn's answer: the item array is built from these in two
// walks (one to size it, one to fill it), so that a folder of 100,000
// entries holds no second copy of its items.
//
// svn status of the whole folder starts at once, while another thread reads
// the folder, checks which names svn can read, and then reads the entries'
// sizes and times: on a large folder each takes a good part of what svn
// takes, and svn needs none of it. Only where a name svn cannot read made
// that run fail are the other entries asked for by name.
class FolderListing {
public:
    explicit FolderListing(WorkingCopyPanel& panel) : panel_(panel) {}

    // false when the folder cannot be read (ListingProblem says why).
    bool Read() {
        panel_.ListingNote.clear();
        {
            FolderReader reader(*this);
            if (panel_.IsWorkingCopy) ReadStatus(reader);
        }
        if (!scan_) {
            panel_.ListingProblem =
                FormatMessage(200, MessageId::CannotList, platform::SystemErrorText(scan_.error().code).c_str());
            return false;
        }
        panel_.ListingProblem.clear();
        Match();
        return true;
    }

    // svn's answer stays with the panel for a listing that does not finish.
    void KeepStatus() {
        if (status_.answered) panel_.LastStatus = std::move(status_);
    }

    // Calls visit with every item in name order.
    template <typename Visit>
    void ForEachRow(Visit visit) const {
        std::size_t extra = 0;
        for (std::size_t i = 0; i < scan_->entries.size(); ++i) {
            const Row row = DiskRow(i);
            for (; extra < extras_.size() && extras_[extra].name < row.name; ++extra) visit(extras_[extra]);
            visit(row);
        }
        for (; extra < extras_.size(); ++extra) visit(extras_[extra]);
    }

private:
    // Reads the folder on a thread of its own: the names first, which the
    // status waits for, then the entries' sizes and times.
    class FolderReader {
    public:
        explicit FolderReader(FolderListing& listing) : listing_(listing) {
            try {
                thread_ = std::thread([this] { ReadAll(); });
            } catch (const std::system_error&) { ReadAll(); }
        }
        ~FolderReader() {
            if (thread_.joinable()) thread_.join();
        }
        FolderReader(const FolderReader&) = delete;
        FolderReader& operator=(const FolderReader&) = delete;

        void WaitForNames() { namesRead_.wait(); }
        void WaitForDescriptions() { described_.wait(); }

    private:
        void ReadAll() {
            listing_.ReadNames();
            names_.set_value();
            if (listing_.scan_) platform::DescribeEntries(listing_.panel_.Folder, listing_.scan_.value());
            descriptions_.set_value();
        }

        FolderListing& listing_;
        std::promise<void> names_;
        std::future<void> namesRead_ = names_.get_future();
        std::promise<void> descriptions_;
        std::future<void> described_ = descriptions_.get_future();
        std::thread thread_;
    };

    // The folder's names, sorted, and which of them svn can read.
    void ReadNames() {
        scan_ = platform::ScanFolderNames(panel_.Folder);
        if (!scan_) return;
        platform::FolderScan& scan = scan_.value();
        std::erase_if(scan.entries,
                      [&](const platform::ScannedEntry& entry) { return scan.Name(entry) == kAdministrativeFolder; });
        std::sort(scan.entries.begin(), scan.entries.end(),
                  [&](const platform::ScannedEntry& a, const platform::ScannedEntry& b) {
                      return scan.Name(a) < scan.Name(b);
                  });
        const std::size_t count = scan.entries.size();
        statusOf_.assign(count, kNoStatus);
        platform::ChildNameReader reader;
        // Where svn reads names as UTF-8 they are its own as they are; only
        // names of another encoding need a copy in svn's form.
        sameNames_ = reader.ReadsUtf8();
        if (!sameNames_) svnNames_.resize(count);
        unreadable_.assign(count, false);
        for (std::size_t i = 0; i < count; ++i) {
            const bool readable = sameNames_ ? platform::IsNameSvnCanWrite(DiskName(i)) : ConvertName(reader, i);
            unreadable_[i] = !readable;
            anyUnreadable_ = anyUnreadable_ || !readable;
        }
    }

    // svn's state of each entry: of the whole folder, or where a name svn
    // cannot read makes that fail, of the other entries by name.
    void ReadStatus(FolderReader& reader) {
        // svn runs in the panel's folder and names the entries relative to it.
        if (!platform::IsOpenableFolder(panel_.Folder)) return;
        const RepositoryCheck check = panel_.CheckRepository ? RepositoryCheck::Yes : RepositoryCheck::No;
        panel_.CheckRepository = false;
        // What changed the working copy since the check changed what it found.
        if (!panel_.Marks.checkedAt.empty() && StampOfWorkingCopy(panel_.Folder) != panel_.Marks.stamp)
            panel_.Marks = {};
        if (ChooseSource(check) == StatusSource::Database && ReadFromDatabase(reader)) {
            panel_.LastHadUnreadableNames = anyUnreadable_;
            panel_.LastStatusSize = SizeOf(status_);
            panel_.StatesNotCurrent = false;
            if (status_.answered) panel_.FolderKind = status_.folderKind;
            return;
        }
        // Where the last listing of this folder met such names, the whole
        // folder's run would most likely fail again: the names come first.
        if (panel_.LastHadUnreadableNames) ReadNamesFirst(reader, check);
        else ReadWholeFolderFirst(reader, check);
        panel_.LastHadUnreadableNames = scan_ && anyUnreadable_;
        panel_.LastStatusSize = SizeOf(status_);
        if (status_.answered && check == RepositoryCheck::Yes) KeepMarks();
        panel_.StatesNotCurrent = !status_.answered && panel_.LastStatus.answered;
        if (panel_.StatesNotCurrent) status_ = panel_.LastStatus;
        if (status_.answered) panel_.FolderKind = status_.folderKind;
    }

    enum class StatusSource { Database, Svn };

    // The working copy's database answers a plain listing wherever it is
    // exact; the repository is svn's to ask.
    static StatusSource ChooseSource(RepositoryCheck check) {
        return check == RepositoryCheck::No && DatabaseStatusEnabled() ? StatusSource::Database : StatusSource::Svn;
    }

    // The folder's entries as the reader thread reads them, for the
    // database's reader, which reads the database meanwhile.
    class ListedEntries final : public FolderEntries {
    public:
        ListedEntries(FolderListing& listing, FolderReader& reader) : listing_(listing), reader_(reader) {}

        const platform::FolderScan* Described() override {
            reader_.WaitForDescriptions();
            return listing_.scan_ ? &listing_.scan_.value() : nullptr;
        }
        bool SvnReads(std::size_t index) const override { return !listing_.unreadable_[index]; }

    private:
        FolderListing& listing_;
        FolderReader& reader_;
    };

    // false where svn must answer.
    bool ReadFromDatabase(FolderReader& reader) {
        ListedEntries entries(*this, reader);
        DatabaseAnswer answer = ReadDatabaseFolderStatus(panel_.Folder, panel_.LastStatusSize, entries);
        if (answer.busy) panel_.ListingNote = MessageText(MessageId::WorkingCopyBusy);
        if (!answer.status) return false;
        status_ = std::move(*answer.status);
        if (answer.touchedUnchanged >= kTouchedWorthCleanup)
            panel_.ListingNote =
                FormatMessage(128, MessageId::TouchedUnchanged, static_cast<unsigned>(answer.touchedUnchanged));
        return true;
    }

    void ReadWholeFolderFirst(FolderReader& reader, RepositoryCheck check) {
        WholeFolderStatus whole(panel_.Folder, check, panel_.LastStatusSize);
        whole.Run();
        reader.WaitForNames();
        const bool explained = !scan_ || anyUnreadable_;
        status_ = whole.Finish(!explained);
        if (!status_.answered && scan_ && anyUnreadable_ && whole.RanToItsEnd()) ReadByName(check);
    }

    void ReadNamesFirst(FolderReader& reader, RepositoryCheck check) {
        reader.WaitForNames();
        if (!scan_) return;
        if (anyUnreadable_) return ReadByName(check);
        WholeFolderStatus whole(panel_.Folder, check, panel_.LastStatusSize);
        whole.Run();
        status_ = whole.Finish(true);
    }

    void ReadByName(RepositoryCheck check) {
        std::vector<std::string> readable;
        for (std::size_t i = 0; i < scan_->entries.size(); ++i)
            if (!unreadable_[i]) readable.emplace_back(DiskName(i));
        status_ = ReadNamedStatus(panel_.Folder, check, readable, sameNames_);
    }

    std::string_view DiskName(std::size_t i) const { return scan_->Name(scan_->entries[i]); }

    bool ConvertName(platform::ChildNameReader& reader, std::size_t i) {
        auto name = reader.AsUtf8(DiskName(i));
        if (!name) return false;
        svnNames_[i] = std::move(*name);
        return true;
    }

    std::string_view SvnName(std::size_t i) const { return sameNames_ ? DiskName(i) : svnNames_[i]; }

    Row DiskRow(std::size_t i) const {
        Row row{DiskName(i), &scan_->entries[i]};
        if (unreadable_[i]) row.kind = UnreadableKind(DiskName(i));
        if (statusOf_[i] == kNoStatus) return row;
        row.status = &status_.entries[statusOf_[i]];
        row.source = &status_;
        row.kind = row.status->kind;
        row.outOfDate = MarkedNewer(SvnName(i));
        MarkLock(row, SvnName(i));
        return row;
    }

    // The repository check's lock while this working copy's own still agrees
    // with it: O while none is held here, T and B while one is.
    void MarkLock(Row& row, std::string_view name) const {
        const EntryStatus* mark = FindStatus(panel_.Marks.locks, name);
        if (!mark) return;
        const bool heldHere = row.status->lock != LockState::None;
        if ((mark->lock == LockState::Other) != heldHere) {
            row.lockMark = mark;
            row.lockSource = &panel_.Marks.locks;
        }
    }

    void KeepMarks() {
        panel_.Marks.newer = FolderStatus{};
        for (const EntryStatus& entry : status_.entries)
            if (entry.outOfDate) panel_.Marks.newer.Add(status_, entry);
        panel_.Marks.locks = FolderStatus{};
        for (const EntryStatus& entry : status_.entries)
            if (entry.lock != LockState::None && entry.lock != LockState::Here) panel_.Marks.locks.Add(status_, entry);
        panel_.Marks.checkedAt = LocalTimeOfDay();
        panel_.Marks.stamp = StampOfWorkingCopy(panel_.Folder);
    }

    static std::string LocalTimeOfDay() {
        const std::time_t now = std::time(nullptr);
        char text[8] = "";
        if (const std::tm* local = std::localtime(&now)) std::strftime(text, sizeof text, "%H:%M", local);
        return text;
    }

    bool MarkedNewer(std::string_view name) const { return FindStatus(panel_.Marks.newer, name) != nullptr; }

    // The entry named name at next or after it, moving next past the names
    // before it; nullptr when there is none.
    const EntryStatus* NextWithName(std::string_view name, std::size_t& next) const {
        const auto& entries = status_.entries;
        while (next < entries.size() && status_.Name(entries[next]) < name) ++next;
        return next < entries.size() && status_.Name(entries[next]) == name ? &entries[next] : nullptr;
    }

    // Each disk entry's status, and the rows of what svn knows and the disk
    // does not hold: deleted, missing, or only in the repository yet.
    void Match() {
        std::vector<bool> onDisk(status_.entries.size(), false);
        // Both are sorted by name: where svn's names are the disk's, one walk
        // through both finds every pair.
        std::size_t next = 0;
        for (std::size_t i = 0; i < scan_->entries.size(); ++i) {
            if (unreadable_[i]) continue;
            const EntryStatus* entry = sameNames_ ? NextWithName(SvnName(i), next) : FindStatus(status_, SvnName(i));
            if (!entry) continue;
            const auto index = static_cast<std::uint32_t>(entry - status_.entries.data());
            onDisk[index] = true;
            statusOf_[i] = index;
        }
        for (std::size_t k = 0; k < status_.entries.size(); ++k) {
            if (onDisk[k]) continue;
            const EntryStatus& entry = status_.entries[k];
            const std::string_view name = status_.Name(entry);
            extras_.push_back(Row{name, nullptr, &entry, &status_, entry.kind, MarkedNewer(name)});
        }
        // A plain re-read keeps what the last check found only in the
        // repository.
        const FolderStatus& newer = panel_.Marks.newer;
        for (const EntryStatus& entry : newer.entries)
            if (entry.kind == StatusKind::InRepositoryOnly && !FindStatus(status_, newer.Name(entry)))
                extras_.push_back(Row{newer.Name(entry), nullptr, &entry, &newer, entry.kind, true});
        if (!sameNames_) NameExtrasAsTheUserDoes();
        std::sort(extras_.begin(), extras_.end(), [](const Row& a, const Row& b) { return a.name < b.name; });
    }

    // What only svn knows carries svn's UTF-8 name; the panel shows the
    // folder's names in the user's character set, which then names it too.
    // Where that set has no form of it, svn's bytes read in that set would
    // name another file: the row is left out, as svn's records of such names
    // are everywhere else (the disk's entry, where there is one, is shown as
    // a name svn cannot read).
    void NameExtrasAsTheUserDoes() {
        platform::ChildNameReader reader;
        // Room for every name first: the rows point into it.
        extraNames_.reserve(extras_.size());
        std::erase_if(extras_, [&](Row& row) {
            auto name = reader.FromUtf8(row.name);
            if (!name) return true;
            row.name = extraNames_.emplace_back(std::move(*name));
            return false;
        });
    }

    WorkingCopyPanel& panel_;
    platform::Result<platform::FolderScan> scan_ = platform::Error{0, "not read"};
    std::vector<std::uint32_t> statusOf_;  // per disk entry, into status_.entries
    std::vector<bool> unreadable_;         // per disk entry: svn cannot read the name
    bool anyUnreadable_ = false;
    bool sameNames_ = true;
    std::vector<std::string> svnNames_;  // svn's form of each entry's name, where it differs
    FolderStatus status_;
    std::vector<Row> extras_;              // by name
    std::vector<std::string> extraNames_;  // their names in the user's character set, where they differ
};

struct BuiltItems {
    far::PluginPanelItem* items = nullptr;  // null when there are none
    std::size_t count = 0;
    bool outOfMemory = false;
};

// The host's array in one block, from the rows whose names fit.
BuiltItems BuildItems(const std::string& folder, const FolderListing& listing) {
    std::size_t textBytes = 0;
    std::size_t count = 0;
    listing.ForEachRow([&](const Row& row) {
        if (!Fits(row)) return;
        ++count;
        textBytes += TextBytesOf(row);
    });
    if (count == 0) return {};
    const std::size_t itemBytes = count * sizeof(far::PluginPanelItem);
    const std::size_t columnBytes = count * kColumnCount * sizeof(char*);
    // Held until it is handed over: filling it may still throw.
    struct BlockDelete {
        void operator()(char* bytes) const { ::operator delete(bytes); }
    };
    std::unique_ptr<char, BlockDelete> held(
        static_cast<char*>(::operator new(itemBytes + columnBytes + textBytes, std::nothrow)));
    if (!held) return {nullptr, 0, true};
    char* block = held.get();
    std::memset(block, 0, itemBytes + columnBytes);
    auto* items = reinterpret_cast<far::PluginPanelItem*>(block);
    auto* columns = reinterpret_cast<char**>(block + itemBytes);
    TextArea texts(block + itemBytes + columnBytes);
    const std::string prefix = platform::JoinPath(folder, "");
    std::size_t i = 0;
    listing.ForEachRow([&](const Row& row) {
        if (!Fits(row)) return;
        far::PluginPanelItem& item = items[i];
        if (row.disk) FillFindData(row.disk->status, item.FindData);
        else item.FindData.dwFileAttributes = far::FILE_ATTRIBUTE_ARCHIVE;  // svn knows it, the disk does not
        std::string escaped;
        WriteFileName(prefix, ShownName(row, escaped), item.FindData);
        FillTexts(row, item, columns + i * kColumnCount, texts);
        ++i;
    });
    (void)held.release();
    return {items, count, false};
}

// The entries of this listing as the next one compares them, and what came
// and went since the last listing of the same folder.
FolderChanges TakeChanges(WorkingCopyPanel& panel, const FolderListing& listing) {
    std::vector<WorkingCopyPanel::ListedEntry> listed;
    FolderChanges changes;
    const bool compare = panel.Listed && panel.IsWorkingCopy;
    listing.ForEachRow([&](const Row& row) {
        const WorkingCopyPanel::ListedEntry entry{std::hash<std::string_view>{}(row.name), row.kind};
        listed.push_back(entry);
        if (!compare || (row.kind != StatusKind::Unversioned && row.kind != StatusKind::Missing)) return;
        const auto before = std::lower_bound(panel.LastListing.begin(), panel.LastListing.end(), entry);
        const bool wasListed = before != panel.LastListing.end() && before->nameHash == entry.nameHash;
        // Unversioned and new, or versioned and there before but gone from the disk now.
        if (row.kind == StatusKind::Unversioned && !wasListed) changes.added.emplace_back(row.name);
        if (row.kind == StatusKind::Missing && wasListed && before->kind != StatusKind::Missing)
            changes.gone.emplace_back(row.name);
    });
    std::sort(listed.begin(), listed.end());
    panel.LastListing = std::move(listed);
    panel.Listed = true;
    return changes;
}

enum class Listing { Done, AgainAfterSvn };

// One listing into the host's array; where mayAsk, what came and went since
// the last listing is offered to svn first, and once svn ran the listing is
// to be read again.
// The changelist column's text, nullptr for none.
const char* ChangelistOf(const far::PluginPanelItem& item) {
    return item.CustomColumnNumber > kChangelistColumn ? item.CustomColumnData[kChangelistColumn] : nullptr;
}

// By changelist, those in none last; the name order stays within each.
void GroupByChangelist(far::PluginPanelItem* items, std::size_t count) {
    std::stable_sort(items, items + count, [](const far::PluginPanelItem& a, const far::PluginPanelItem& b) {
        const char* left = ChangelistOf(a);
        const char* right = ChangelistOf(b);
        if (!left || !right) return left && !right;
        return std::strcmp(left, right) < 0;
    });
}

Listing ListInto(WorkingCopyPanel& panel, far::PluginPanelItem** items, int* itemsNumber, bool mayAsk) {
    FolderListing listing(panel);
    if (!listing.Read()) return Listing::Done;
    const FolderChanges changes = TakeChanges(panel, listing);
    if (mayAsk && OfferToRecordChanges(panel.Folder, changes)) return Listing::AgainAfterSvn;
    const BuiltItems built = BuildItems(panel.Folder, listing);
    listing.KeepStatus();
    if (built.outOfMemory)
        panel.ListingProblem = FormatMessage(200, MessageId::CannotList, MessageText(MessageId::OutOfMemory));
    if (panel.OrderByChangelist) GroupByChangelist(built.items, built.count);
    *items = built.items;
    *itemsNumber = static_cast<int>(built.count);
    return Listing::Done;
}

}  // namespace

void ListPanelFolder(WorkingCopyPanel& panel, far::PluginPanelItem** items, int* itemsNumber, bool mayAsk) {
    if (items) *items = nullptr;
    if (itemsNumber) *itemsNumber = 0;
    if (!items || !itemsNumber) return;
    // svn added or removed entries: they are listed again as svn has them now.
    if (ListInto(panel, items, itemsNumber, mayAsk) == Listing::AgainAfterSvn)
        (void)ListInto(panel, items, itemsNumber, false);
}

void ReleasePanelItems(far::PluginPanelItem* items, int) { ::operator delete(items); }

}  // namespace quibel
