#include "panel/folder_listing.hpp"

#include <array>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "panel/command_output.hpp"
#include "panel/working_copy_panel.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "services/host_services.hpp"
#include "svn/capture.hpp"
#include "svn/svn_command.hpp"

namespace quibel {

namespace {

constexpr far::DWORD kHighlightBits = far::FILE_ATTRIBUTE_COMPRESSED | far::FILE_ATTRIBUTE_ENCRYPTED;
constexpr std::size_t kTokenLength = 6;
// svn status writes seven status columns and a blank before the path.
constexpr std::size_t kNameColumn = 8;
constexpr char kUnknownLetter = '?';

// Every file svn said nothing about shows these; a large folder holds mostly
// such files, so they are shared rather than copied, and never freed.
constexpr char kUnknownDescription[] = "Unknown";
constexpr char kUnknownColumn[] = "?";
char* const kUnknownColumns[] = {const_cast<char*>(kUnknownColumn)};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

far::DWORD AttributesOf(const platform::FileStatus& status) {
    far::DWORD attributes =
        status.isDirectory ? far::DWORD{far::FILE_ATTRIBUTE_DIRECTORY} : far::DWORD{far::FILE_ATTRIBUTE_ARCHIVE};
    if (status.isReadOnly) attributes |= far::FILE_ATTRIBUTE_READONLY;
    if (status.isHidden) attributes |= far::FILE_ATTRIBUTE_HIDDEN;
    return attributes;
}

far::FILETIME SplitTime(platform::FileTime time) {
    return far::FILETIME{static_cast<far::DWORD>(time & 0xFFFFFFFFu), static_cast<far::DWORD>(time >> 32)};
}

// The full path when it fits the record, else the bare name, which the host
// resolves against the panel's CurDir. False when not even the name fits.
bool WriteFileName(const std::string& folder, const std::string& name, far::FindDataA& data) {
    const std::string full = platform::JoinPath(folder, name);
    const std::string& written = full.size() < sizeof data.cFileName ? full : name;
    if (written.size() >= sizeof data.cFileName) return false;
    std::memcpy(data.cFileName, written.data(), written.size());
    data.cFileName[written.size()] = '\0';
    return true;
}

bool FillFindData(const std::string& folder, const platform::FolderEntry& entry, far::FindDataA& data) {
    data = far::FindDataA{};
    data.dwFileAttributes = AttributesOf(entry.status);
    data.ftCreationTime = SplitTime(entry.status.creationTime);
    data.ftLastAccessTime = SplitTime(entry.status.accessTime);
    data.ftLastWriteTime = SplitTime(entry.status.writeTime);
    data.nFileSizeHigh = static_cast<far::DWORD>(entry.status.size >> 32);
    data.nFileSizeLow = static_cast<far::DWORD>(entry.status.size & 0xFFFFFFFFu);
    return WriteFileName(folder, entry.name, data);
}

using DecodeTable = std::array<unsigned char, 256>;

// The host's character table 1, when it has one (Linux hosts have none: names
// are then used as svn wrote them).
std::optional<DecodeTable> NameDecodeTable() {
    far::CharTableSet table{};
    if (CharTable(1, reinterpret_cast<char*>(&table), static_cast<int>(sizeof table)) < 0) return std::nullopt;
    DecodeTable decode{};
    std::memcpy(decode.data(), table.DecodeTable, decode.size());
    return decode;
}

void Decode(std::string& name, const DecodeTable& table) {
    for (char& c : name) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
}

// An exact match first; a name svn padded with blanks matches without them.
ListedEntry* FindNamed(EntryMap& entries, const std::string& name) {
    if (auto found = entries.find(name); found != entries.end()) return &found->second;
    const std::size_t end = name.find_last_not_of(' ');
    if (end == std::string::npos || end + 1 == name.size()) return nullptr;
    auto found = entries.find(name.substr(0, end + 1));
    return found == entries.end() ? nullptr : &found->second;
}

void ApplyStatusText(EntryMap& entries, std::string_view text, const std::optional<DecodeTable>& table) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = end + 1;
        auto parsed = ParseStatusLine(line);
        if (!parsed) continue;
        if (table) Decode(parsed->Name, *table);
        if (ListedEntry* entry = FindNamed(entries, parsed->Name))
            ApplyStatus(*entry, parsed->Token, parsed->Token.front());
    }
}

char* CopyText(std::string_view text) {
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

far::uintptr UserDataOf(char letter) {
    return static_cast<far::uintptr>(static_cast<far::intptr>(static_cast<signed char>(letter)));
}

// Attaches the texts the host shows: the status, or "Unknown" for a file svn
// said nothing about. A folder without a status line shows none.
void FillItem(const ListedEntry& entry, far::PluginPanelItem& item) {
    item.FindData = entry.FindData;
    const bool isFolder = (entry.FindData.dwFileAttributes & far::FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (entry.HasStatus) {
        item.Description = CopyText(entry.StatusToken);
        item.CustomColumnData = new char* [4] {};
        item.CustomColumnNumber = 4;
        item.CustomColumnData[0] = CopyText(std::string_view(&entry.StatusLetter, 1));
        item.UserData = UserDataOf(entry.StatusLetter);
    } else if (!isFolder) {
        // The host only reads these texts.
        item.Description = const_cast<char*>(kUnknownDescription);
        item.CustomColumnData = const_cast<char**>(kUnknownColumns);
        item.CustomColumnNumber = 1;
        item.UserData = UserDataOf(kUnknownLetter);
    }
}

// Frees what it holds unless handed out.
struct ItemArray {
    far::PluginPanelItem* items = nullptr;
    int count = 0;
    ~ItemArray() { ReleasePanelItems(items, count); }
};

}  // namespace

std::optional<StatusLine> ParseStatusLine(std::string_view line) {
    std::size_t start = 0;
    while (start < line.size() && IsBlank(line[start])) ++start;
    if (start == line.size() || line.size() <= kNameColumn) return std::nullopt;
    std::size_t end = start;
    while (end < line.size() && end - start < kTokenLength && !IsBlank(line[end])) ++end;
    return StatusLine{std::string(line.substr(start, end - start)), std::string(line.substr(kNameColumn))};
}

void ApplyStatus(ListedEntry& entry, const std::string& token, char letter) {
    entry.HasStatus = true;
    entry.StatusToken = token;
    entry.StatusLetter = letter;
    far::DWORD& attributes = entry.FindData.dwFileAttributes;
    attributes &= ~kHighlightBits;
    if (letter == 'U') attributes |= far::FILE_ATTRIBUTE_ENCRYPTED;
    if (letter == 'A' || letter == 'M' || letter == 'R') attributes |= far::FILE_ATTRIBUTE_COMPRESSED;
}

namespace {

// What a run of svn status -N left behind.
struct StatusRun {
    std::optional<TemporaryFile> capture = TemporaryFile::Create();  // none: no name, nothing runs
    RunResult result;
};

// svn status -N in the current folder.
StatusRun RunFolderStatus() {
    StatusRun run;
    if (!run.capture) return run;
    SvnCommand command;
    command.AppendText(" ");
    command.AppendText("status");
    command.AppendText(" -");
    command.AppendText("N");
    run.result = command.Run(run.capture->Path());
    return run;
}

EntryMap EntriesOf(const std::string& folder, const std::vector<platform::FolderEntry>& found) {
    EntryMap entries;
    for (const platform::FolderEntry& entry : found) {
        if (entry.name == ".svn") continue;
        ListedEntry listed;
        if (!FillFindData(folder, entry, listed.FindData)) continue;
        entries.insert_or_assign(entry.name, std::move(listed));
    }
    return entries;
}

// The entries found at path, or nullopt when it cannot be listed; folder is
// the text the items' full names begin with.
std::optional<EntryMap> ListEntries(const std::string& path, const std::string& folder) {
    auto found = platform::ListFolder(path);
    if (!found) return std::nullopt;
    return EntriesOf(folder, found.value());
}

// Lists a folder on a thread of its own. On a large folder the listing takes
// a good part of what svn status takes, and neither needs the other.
class ListingThread {
public:
    ListingThread(std::string path, std::string folder) : path_(std::move(path)), folder_(std::move(folder)) {
        try {
            thread_ = std::thread([this] { result_ = ListEntries(path_, folder_); });
        } catch (const std::system_error&) { result_ = ListEntries(path_, folder_); }
    }
    ~ListingThread() {
        if (thread_.joinable()) thread_.join();
    }
    ListingThread(const ListingThread&) = delete;
    ListingThread& operator=(const ListingThread&) = delete;

    std::optional<EntryMap> Take() {
        if (thread_.joinable()) thread_.join();
        return std::move(result_);
    }

private:
    std::string path_, folder_;
    std::optional<EntryMap> result_;
    std::thread thread_;
};

// svn names the entries relative to the folder it runs in, so it runs in
// Folder itself; in any other folder its lines would land on the wrong entries.
// The listing is of "." then, the very folder svn reads.
std::optional<EntryMap> ListWithStatus(const std::string& folder) {
    if (!platform::ChangeFolder(folder)) return ListEntries(folder, folder);
    ListingThread listing(".", folder);
    const StatusRun status = RunFolderStatus();
    std::optional<EntryMap> entries = listing.Take();
    // An unreadable folder shows nothing, not even what svn said of it.
    if (!entries || !status.capture) return entries;
    if (!status.result.Succeeded()) {
        ShowCommandOutput(status.result, 0, status.capture->Path());
        return entries;
    }
    if (auto text = platform::ReadWholeFile(status.capture->Path()))
        ApplyStatusText(*entries, text.value(), NameDecodeTable());
    return entries;
}

}  // namespace

void ListPanelFolder(const WorkingCopyPanel& panel, far::PluginPanelItem** items, int* itemsNumber) {
    if (items) *items = nullptr;
    if (itemsNumber) *itemsNumber = 0;
    if (!items || !itemsNumber) return;
    const std::optional<EntryMap> entries =
        panel.IsWorkingCopy ? ListWithStatus(panel.Folder) : ListEntries(panel.Folder, panel.Folder);
    if (!entries || entries->empty()) return;

    ItemArray array;
    array.items = new far::PluginPanelItem[entries->size()]{};
    for (const auto& [name, entry] : *entries) FillItem(entry, array.items[array.count++]);
    *items = std::exchange(array.items, nullptr);
    *itemsNumber = std::exchange(array.count, 0);
}

void ReleasePanelItems(far::PluginPanelItem* items, int itemsNumber) {
    if (!items) return;
    for (int i = 0; i < itemsNumber; ++i) {
        far::PluginPanelItem& item = items[i];
        if (item.Description != kUnknownDescription) delete[] item.Description;
        if (item.CustomColumnData && item.CustomColumnData != kUnknownColumns) {
            for (int k = 0; k < item.CustomColumnNumber; ++k) delete[] item.CustomColumnData[k];
            delete[] item.CustomColumnData;
        }
    }
    delete[] items;
}

}  // namespace quibel
