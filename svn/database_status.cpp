#include "svn/database_status.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <system_error>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/child_environment.hpp"
#include "platform/entry_state.hpp"
#include "platform/files.hpp"
#include "platform/folder_scan.hpp"
#include "platform/path.hpp"
#include "platform/sqlite_database.hpp"
#include "svn/ignore_rules.hpp"
#include "svn/normal_form.hpp"
#include "svn/skel.hpp"

namespace quibel {

namespace {

// Long enough for an svn that reads to let go, short enough that the user
// never waits on an svn that writes: then svn answers.
constexpr std::chrono::milliseconds kBusyTimeout{200};
constexpr std::int64_t kNone = -1;

// Why svn must answer, as an exception inside the reader only: every read
// below may find what it cannot decide, and one catch turns it into the
// outcome.
struct Inexact {
    std::string reason;
};
struct Busy {
    std::string reason;
};

[[noreturn]] void Refuse(std::string reason) { throw Inexact{std::move(reason)}; }

enum class Presence { Normal, Incomplete, NotPresent, BaseDeleted, Excluded, ServerExcluded };
enum class NodeKind { File, Folder };

Presence PresenceOf(std::string_view text) {
    if (text == "normal") return Presence::Normal;
    if (text == "incomplete") return Presence::Incomplete;
    if (text == "not-present") return Presence::NotPresent;
    if (text == "base-deleted") return Presence::BaseDeleted;
    if (text == "excluded") return Presence::Excluded;
    if (text == "server-excluded") return Presence::ServerExcluded;
    Refuse("a node of an unknown presence \"" + std::string(text) + "\"");
}

NodeKind KindOf(std::string_view text) {
    if (text == "file") return NodeKind::File;
    if (text == "dir") return NodeKind::Folder;
    Refuse("a node of an unknown kind \"" + std::string(text) + "\"");
}

std::optional<std::string> OptionalText(const platform::Statement& row, int column) {
    if (row.IsNull(column)) return std::nullopt;
    return std::string(row.Text(column));
}

std::int64_t OptionalInteger(const platform::Statement& row, int column) {
    return row.IsNull(column) ? kNone : row.Integer(column);
}

// One row of NODES: one layer of one path.
struct Layer {
    std::int64_t opDepth = 0;
    Presence presence = Presence::Normal;
    NodeKind kind = NodeKind::File;
    std::int64_t revision = kNone;
    std::int64_t reposId = kNone;
    std::optional<std::string> reposPath;
    std::optional<std::string> properties;
    std::optional<std::string> checksum;
    std::int64_t changedRevision = kNone;
    std::string changedAuthor;
    std::int64_t translatedSize = kNone;
    std::int64_t lastModified = kNone;
    bool fileExternal = false;
    std::int64_t pristineSize = kNone;
    bool compressed = false;
};

// What ACTUAL_NODE holds of a path.
struct Actual {
    std::optional<std::string> properties;
    std::string changelist;
    std::optional<std::string> conflict;
};

struct Node {
    std::string name;
    std::vector<Layer> layers;  // by op_depth, the visible one last
    const Actual* actual = nullptr;

    const Layer& Visible() const { return layers.back(); }
    const Layer* Base() const { return layers.front().opDepth == 0 ? &layers.front() : nullptr; }
    const Layer* Below() const { return layers.size() > 1 ? &layers[layers.size() - 2] : nullptr; }
};

struct Lock {
    std::int64_t reposId;
    std::string path;
    std::string token;
    std::string owner;
};

// Everything read in the one read transaction.
struct Snapshot {
    std::vector<Layer> folder;  // the folder's own layers
    std::vector<Node> nodes;    // by name
    std::vector<std::pair<std::string, Actual>> actuals;
    std::vector<std::pair<std::string, std::string>> externals;  // name, kind
    std::vector<Lock> locks;
    std::vector<std::string> ignores;
};

constexpr const char* kLayerColumns =
    "n.local_relpath, n.op_depth, n.presence, n.kind, n.revision, n.repos_id, n.repos_path, n.properties, "
    "n.checksum, n.changed_revision, n.changed_author, n.translated_size, n.last_mod_time, n.file_external, "
    "p.size, p.compression FROM nodes AS n LEFT JOIN pristine AS p ON p.checksum = n.checksum ";

Layer LayerFrom(const platform::Statement& row) {
    Layer layer;
    layer.opDepth = row.Integer(1);
    layer.presence = PresenceOf(row.Text(2));
    layer.kind = KindOf(row.Text(3));
    layer.revision = OptionalInteger(row, 4);
    layer.reposId = OptionalInteger(row, 5);
    layer.reposPath = OptionalText(row, 6);
    layer.properties = OptionalText(row, 7);
    layer.checksum = OptionalText(row, 8);
    layer.changedRevision = OptionalInteger(row, 9);
    layer.changedAuthor = std::string(row.Text(10));
    layer.translatedSize = OptionalInteger(row, 11);
    layer.lastModified = OptionalInteger(row, 12);
    layer.fileExternal = !row.IsNull(13) && row.Integer(13) != 0;
    layer.pristineSize = OptionalInteger(row, 14);
    layer.compressed = !row.IsNull(15);
    if (layer.checksum && layer.pristineSize == kNone) Refuse("a pristine text the database does not list");
    return layer;
}

class DatabaseReader {
public:
    DatabaseReader(platform::Database& database, std::string relpath)
        : database_(database), relpath_(std::move(relpath)) {}

    Snapshot Read() {
        Snapshot snapshot;
        Begin();
        CheckFormat();
        CheckNothingPending();
        wcId_ = SingleInteger("SELECT id FROM wcroot WHERE local_abspath IS NULL");
        ReadFolder(snapshot);
        ReadChildren(snapshot);
        ReadActuals(snapshot);
        ReadExternals(snapshot);
        ReadLocks(snapshot);
        ReadInheritedIgnores(snapshot);
        (void)database_.Execute("COMMIT");
        return snapshot;
    }

private:
    [[noreturn]] void Fail(const platform::Error& error) {
        if (database_.WasBusy()) throw Busy{error.Describe()};
        Refuse(error.Describe());
    }

    platform::Statement Prepare(std::string_view sql) {
        auto statement = database_.Prepare(sql);
        if (!statement) Fail(statement.error());
        return std::move(statement.value());
    }

    bool Step(platform::Statement& statement) {
        auto row = statement.Step();
        if (!row) Fail(row.error());
        return row.value();
    }

    void Begin() {
        if (auto begun = database_.Execute("BEGIN"); !begun) Fail(begun.error());
    }

    std::int64_t SingleInteger(std::string_view sql) {
        platform::Statement statement = Prepare(sql);
        if (!Step(statement)) Refuse("the database holds no working copy");
        return statement.Integer(0);
    }

    void CheckFormat() {
        const std::int64_t format = SingleInteger("PRAGMA user_version");
        if (format != kWorkingCopyFormat) Refuse("working-copy format " + std::to_string(format));
    }

    // An interrupted operation's work, or an svn that holds the working
    // copy: what svn status would say depends on them.
    void CheckNothingPending() {
        platform::Statement work = Prepare("SELECT 1 FROM work_queue LIMIT 1");
        if (Step(work)) Refuse("the working copy has unfinished work (svn cleanup)");
        platform::Statement lock = Prepare("SELECT 1 FROM wc_lock LIMIT 1");
        if (Step(lock)) Refuse("the working copy is locked");
    }

    void ReadFolder(Snapshot& snapshot) {
        platform::Statement rows =
            Prepare(std::string("SELECT ") + kLayerColumns + "WHERE n.wc_id = ?1 AND n.local_relpath = ?2 ORDER BY n.op_depth");
        rows.Bind(1, wcId_);
        rows.Bind(2, relpath_);
        while (Step(rows)) snapshot.folder.push_back(LayerFrom(rows));
        if (snapshot.folder.empty()) Refuse("the folder is not versioned");
        const Layer& visible = snapshot.folder.back();
        if (visible.presence != Presence::Normal || visible.kind != NodeKind::Folder)
            Refuse("the folder is not a versioned folder here");
    }

    std::string NameOf(std::string_view relpath) const {
        return std::string(relpath_.empty() ? relpath : relpath.substr(relpath_.size() + 1));
    }

    void ReadChildren(Snapshot& snapshot) {
        platform::Statement rows = Prepare(std::string("SELECT ") + kLayerColumns +
                                           "WHERE n.wc_id = ?1 AND n.parent_relpath = ?2 "
                                           "ORDER BY n.local_relpath, n.op_depth");
        rows.Bind(1, wcId_);
        rows.Bind(2, relpath_);
        while (Step(rows)) {
            const std::string_view relpath = rows.Text(0);
            if (snapshot.nodes.empty() || relpath.size() != relpath_.size() + (relpath_.empty() ? 0 : 1) +
                                                                  snapshot.nodes.back().name.size() ||
                NameOf(relpath) != snapshot.nodes.back().name)
                snapshot.nodes.push_back(Node{NameOf(relpath), {}, nullptr});
            snapshot.nodes.back().layers.push_back(LayerFrom(rows));
        }
    }

    void ReadActuals(Snapshot& snapshot) {
        platform::Statement rows = Prepare(
            "SELECT local_relpath, properties, changelist, conflict_data, conflict_old, conflict_new, "
            "conflict_working, prop_reject, tree_conflict_data FROM actual_node "
            "WHERE wc_id = ?1 AND parent_relpath = ?2 ORDER BY local_relpath");
        rows.Bind(1, wcId_);
        rows.Bind(2, relpath_);
        while (Step(rows)) {
            for (int column = 4; column <= 8; ++column)
                if (!rows.IsNull(column)) Refuse("a conflict in an older form");
            Actual actual{OptionalText(rows, 1), std::string(rows.Text(2)), OptionalText(rows, 3)};
            snapshot.actuals.emplace_back(NameOf(rows.Text(0)), std::move(actual));
        }
    }

    void ReadExternals(Snapshot& snapshot) {
        platform::Statement rows =
            Prepare("SELECT local_relpath, kind FROM externals WHERE wc_id = ?1 AND parent_relpath = ?2");
        rows.Bind(1, wcId_);
        rows.Bind(2, relpath_);
        while (Step(rows)) snapshot.externals.emplace_back(NameOf(rows.Text(0)), std::string(rows.Text(1)));
        std::sort(snapshot.externals.begin(), snapshot.externals.end());
    }

    // A working copy holds few locks: all are read.
    void ReadLocks(Snapshot& snapshot) {
        platform::Statement rows = Prepare("SELECT repos_id, repos_relpath, lock_token, lock_owner FROM lock");
        while (Step(rows))
            snapshot.locks.push_back(
                Lock{rows.Integer(0), std::string(rows.Text(1)), std::string(rows.Text(2)), std::string(rows.Text(3))});
    }

    // The properties of a path as they are now: its local changes, else its
    // visible layer's.
    std::optional<PropertyList> CurrentProperties(const std::string& relpath, std::optional<std::string>& cache) {
        platform::Statement actual = Prepare("SELECT properties FROM actual_node WHERE wc_id = ?1 AND local_relpath = ?2");
        actual.Bind(1, wcId_);
        actual.Bind(2, relpath);
        std::optional<std::string> text;
        if (Step(actual) && !actual.IsNull(0)) text = std::string(actual.Text(0));
        platform::Statement visible = Prepare(
            "SELECT properties, op_depth, inherited_props FROM nodes WHERE wc_id = ?1 AND local_relpath = ?2 "
            "ORDER BY op_depth DESC");
        visible.Bind(1, wcId_);
        visible.Bind(2, relpath);
        bool first = true;
        while (Step(visible)) {
            if (first && !text && !visible.IsNull(0)) text = std::string(visible.Text(0));
            first = false;
            if (visible.Integer(1) == 0 && !visible.IsNull(2)) cache = std::string(visible.Text(2));
        }
        if (!text) return PropertyList{};
        auto properties = ParsePropertyList(*text);
        if (!properties) Refuse("properties in an unknown form");
        return properties;
    }

    // The configuration's global ignores, the folder's svn:ignore, and the
    // svn:global-ignores of the folder and of every folder above it up to
    // where the repository's are cached (the root, or a switched folder).
    void ReadInheritedIgnores(Snapshot& snapshot) {
        auto configured = ConfiguredGlobalIgnores();
        if (!configured) Refuse("global-ignores built from other values");
        snapshot.ignores = std::move(*configured);
        std::string relpath = relpath_;
        for (bool folder = true;; folder = false) {
            std::optional<std::string> cache;
            const auto properties = CurrentProperties(relpath, cache);
            if (folder)
                if (const std::string* ignore = FindProperty(*properties, "svn:ignore"))
                    AddPropertyPatterns(*ignore, snapshot.ignores);
            if (const std::string* global = FindProperty(*properties, "svn:global-ignores"))
                AddPropertyPatterns(*global, snapshot.ignores);
            if (cache) {
                AddCachedIgnores(*cache, snapshot.ignores);
                return;
            }
            if (relpath.empty()) return;
            const std::size_t slash = relpath.rfind('/');
            relpath = slash == std::string::npos ? std::string() : relpath.substr(0, slash);
        }
    }

    // The cache: "(path (properties) path (properties) ...)".
    static void AddCachedIgnores(std::string_view cache, std::vector<std::string>& ignores) {
        const auto skel = ParseSkel(cache);
        if (!skel || !skel->isList || skel->items.size() % 2 != 0) Refuse("inherited properties in an unknown form");
        for (std::size_t i = 1; i < skel->items.size(); i += 2) {
            const auto properties = PropertyListOf(skel->items[i]);
            if (!properties) Refuse("inherited properties in an unknown form");
            if (const std::string* global = FindProperty(*properties, "svn:global-ignores"))
                AddPropertyPatterns(*global, ignores);
        }
    }

    platform::Database& database_;
    std::string relpath_;
    std::int64_t wcId_ = 0;
};

// The root of the working copy folder lies in (the nearest folder above
// holding .svn), and folder's path relative to it with '/' between names.
struct WorkingCopyPlace {
    std::string root;
    std::string relpath;
};

// The folder above path, nullopt at the root.
std::optional<std::string> ParentOf(const std::string& path) {
    std::string up(platform::FolderPart(path));
    if (up.empty()) return std::nullopt;
    const bool drive = up.size() == 3 && up[1] == ':';
    if (up.size() > 1 && !drive && platform::IsPathSeparator(up.back())) up.pop_back();
    if (up == path) return std::nullopt;
    return up;
}

std::optional<WorkingCopyPlace> FindWorkingCopy(const std::string& folder) {
    std::string candidate = folder;
    while (candidate.size() > 1 && platform::IsPathSeparator(candidate.back())) candidate.pop_back();
    std::vector<std::string> names;
    while (!platform::IsDirectory(platform::JoinPath(candidate, ".svn"))) {
        names.emplace_back(platform::FileNamePart(candidate));
        auto parent = ParentOf(candidate);
        if (!parent) return std::nullopt;
        candidate = std::move(*parent);
    }
    WorkingCopyPlace place{candidate, {}};
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (!place.relpath.empty()) place.relpath += '/';
        place.relpath += *name;
    }
    return place;
}

// What the reader finds of one entry.
struct EntryAnswer {
    ItemStatus item = ItemStatus::None;
    ItemStatus properties = ItemStatus::None;
    bool copied = false;
    bool switched = false;
    bool treeConflict = false;
    bool touchedUnchanged = false;
    std::int64_t revision = kNone;
    std::int64_t changedRevision = kNone;
    const std::string* author = nullptr;
    const Lock* lock = nullptr;
    const std::string* changelist = nullptr;
};

// One line of the listing: a node, an entry of the disk, or both.
struct Entry {
    std::string_view name;
    const Node* node = nullptr;
    bool onDisk = false;
    const std::string* externalKind = nullptr;
    EntryAnswer answer;
};

std::string PristinePath(const std::string& root, const std::string& checksum) {
    constexpr std::string_view kSha1 = "$sha1$";
    if (checksum.compare(0, kSha1.size(), kSha1) != 0 || checksum.size() < kSha1.size() + 2)
        Refuse("a pristine text named in an unknown form");
    const std::string hex = checksum.substr(kSha1.size());
    return platform::JoinPath(platform::JoinPath(platform::JoinPath(platform::JoinPath(root, ".svn"), "pristine"),
                                                 hex.substr(0, 2)),
                              hex + ".svn-base");
}

std::string ReadWhole(const std::string& path) {
    auto text = platform::ReadWholeFile(path);
    if (!text) Refuse(text.error().Describe());
    return std::move(text.value());
}

// Compares two files of the same size piece by piece, stopping at the first
// difference.
bool SameContent(const std::string& a, const std::string& b) {
    auto first = platform::File::OpenForReading(a);
    if (!first) Refuse(first.error().Describe());
    auto second = platform::File::OpenForReading(b);
    if (!second) Refuse(second.error().Describe());
    constexpr std::size_t kPiece = 64 * 1024;
    std::vector<char> left(kPiece);
    std::vector<char> right(kPiece);
    for (;;) {
        auto l = first->Read(left.data(), kPiece);
        auto r = second->Read(right.data(), kPiece);
        if (!l) Refuse(l.error().Describe());
        if (!r) Refuse(r.error().Describe());
        // Regular files give whole pieces until their ends.
        if (l.value() != r.value()) return false;
        if (l.value() == 0) return true;
        if (!std::equal(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(l.value()), right.begin()))
            return false;
    }
}

const std::string* Property(const std::optional<PropertyList>& properties, std::string_view name) {
    return properties ? FindProperty(*properties, name) : nullptr;
}

std::optional<std::string> Copy(const std::string* text) {
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

class EntryJudge {
public:
    EntryJudge(const std::string& root, const std::string& folder, std::int64_t childDepth, const Snapshot& snapshot)
        : root_(root), folder_(folder), childDepth_(childDepth), snapshot_(snapshot) {}

    void Judge(Entry& entry) const {
        EntryAnswer& answer = entry.answer;
        const std::string path = platform::JoinPath(folder_, entry.name);
        const Layer* visible = entry.node ? &entry.node->Visible() : nullptr;
        const bool versioned = visible && !(visible->opDepth == 0 && (visible->presence == Presence::NotPresent ||
                                                                      visible->presence == Presence::Excluded));
        if (visible && visible->presence == Presence::ServerExcluded) Refuse("a node the server keeps from view");
        if (!versioned) {
            if (visible && visible->presence == Presence::Excluded && entry.onDisk) Refuse("an excluded node on disk");
            if (!entry.onDisk) return;
            JudgeUnversioned(entry, path);
            return;
        }
        const platform::EntryState disk = State(path);
        JudgeVersioned(*entry.node, disk, path, answer);
    }

private:
    static platform::EntryState State(const std::string& path) {
        auto state = platform::ReadEntryState(path);
        if (!state) Refuse(state.error().Describe());
        return state.value();
    }

    void JudgeUnversioned(Entry& entry, const std::string& path) const {
        EntryAnswer& answer = entry.answer;
        if (entry.externalKind && *entry.externalKind == "dir") {
            if (State(path).kind != platform::EntryKind::Folder) Refuse("an external that is not a folder here");
            answer.item = ItemStatus::External;
            return;
        }
        answer.item = IsIgnored(snapshot_.ignores, entry.name) ? ItemStatus::Ignored : ItemStatus::Unversioned;
    }

    void JudgeVersioned(const Node& node, const platform::EntryState& disk, const std::string& path,
                        EntryAnswer& answer) const {
        const Layer& visible = node.Visible();
        const Layer* base = node.Base();
        const Actual* actual = node.actual;
        const bool deleted =
            visible.opDepth > 0 && (visible.presence == Presence::BaseDeleted || visible.presence == Presence::NotPresent);
        const std::optional<PropertyList> pristine =
            visible.properties ? ParsePropertyList(*visible.properties) : std::optional<PropertyList>(PropertyList{});
        if (!pristine) Refuse("properties in an unknown form");
        std::optional<PropertyList> current = pristine;
        if (actual && actual->properties) {
            current = ParsePropertyList(*actual->properties);
            if (!current) Refuse("properties in an unknown form");
        }
        const bool special = Property(current, "svn:special") != nullptr;

        if (deleted) {
            answer.item = ItemStatus::Deleted;
        } else if (disk.kind == platform::EntryKind::Absent) {
            answer.item = ItemStatus::Missing;
        } else if (!SameKind(visible.kind, special, disk.kind)) {
            answer.item = ItemStatus::Obstructed;
        } else if (visible.presence == Presence::Incomplete) {
            answer.item = ItemStatus::Incomplete;
        } else if (visible.opDepth == 0) {
            answer.item = ItemStatus::Normal;
        } else {
            answer.item = AddedState(node);
        }
        // A deletion inside a copy deletes what the copy brought.
        const Layer* below = node.Below();
        const bool deletedFromCopy = deleted && below && below->opDepth > 0;
        answer.copied = deleted ? deletedFromCopy : visible.opDepth > 0 && visible.reposPath.has_value();

        if (answer.item == ItemStatus::Normal || answer.item == ItemStatus::Added || answer.item == ItemStatus::Replaced) {
            if (visible.kind == NodeKind::File && visible.checksum && Modified(visible, current, special, disk, path, answer))
                if (answer.item == ItemStatus::Normal) answer.item = ItemStatus::Modified;
        }

        if (!deleted) {
            if (actual && actual->properties) answer.properties = ItemStatus::Modified;
            else if (!pristine->empty()) answer.properties = ItemStatus::Normal;
        }
        if (actual && actual->conflict) ReadConflict(*actual->conflict, answer);

        const Layer* changed = &visible;
        if (deleted) changed = deletedFromCopy || !below ? nullptr : below;
        if (visible.opDepth == 0) answer.revision = visible.revision;
        else if (!answer.copied && base && (base->presence == Presence::Normal || base->presence == Presence::Incomplete))
            answer.revision = base->revision;
        if (changed && changed->changedRevision != kNone) {
            answer.changedRevision = changed->changedRevision;
            answer.author = &changed->changedAuthor;
        }
        if (base && base->presence == Presence::Normal && base->reposPath) {
            answer.lock = FindLock(base->reposId, *base->reposPath);
            if (visible.opDepth == 0 && !base->fileExternal) answer.switched = Switched(node.name, *base);
        }
        if (actual && !actual->changelist.empty()) answer.changelist = &actual->changelist;
    }

    static bool SameKind(NodeKind kind, bool special, platform::EntryKind disk) {
        if (kind == NodeKind::Folder) return disk == platform::EntryKind::Folder;
        if (disk == platform::EntryKind::Link) return special;
        return disk == platform::EntryKind::File && !special;
    }

    // An added layer: a replacement where what lies below it is there.
    ItemStatus AddedState(const Node& node) const {
        const Layer& visible = node.Visible();
        if (visible.opDepth < childDepth_) return ItemStatus::Normal;  // inside a copied folder
        const Layer* below = node.Below();
        if (!below) return ItemStatus::Added;
        const bool there = below->presence == Presence::Normal || below->presence == Presence::Incomplete;
        return there ? ItemStatus::Replaced : ItemStatus::Added;
    }

    bool Switched(const std::string& name, const Layer& base) const {
        const Layer* folderBase = snapshot_.folder.front().opDepth == 0 ? &snapshot_.folder.front() : nullptr;
        if (!folderBase || !folderBase->reposPath || folderBase->reposId != base.reposId) return false;
        const std::string& parent = *folderBase->reposPath;
        const std::string expected = parent.empty() ? name : parent + "/" + name;
        return *base.reposPath != expected;
    }

    const Lock* FindLock(std::int64_t reposId, const std::string& path) const {
        for (const Lock& lock : snapshot_.locks)
            if (lock.reposId == reposId && lock.path == path) return &lock;
        return nullptr;
    }

    // Whether a file whose node records a pristine text differs from it, as
    // svn decides: a size and time that match the record mean no.
    bool Modified(const Layer& visible, const std::optional<PropertyList>& current, bool special,
                  const platform::EntryState& disk, const std::string& path, EntryAnswer& answer) const {
        if (visible.translatedSize != kNone && visible.lastModified != kNone &&
            static_cast<std::int64_t>(disk.size) == visible.translatedSize &&
            disk.modifiedMicroseconds == visible.lastModified)
            return false;
        if (visible.compressed) Refuse("a compressed pristine text");
        const std::string pristine = PristinePath(root_, *visible.checksum);
        const bool modified = Differs(visible, current, special, disk, path, pristine);
        answer.touchedUnchanged = !modified;
        return modified;
    }

    static bool Differs(const Layer& visible, const std::optional<PropertyList>& current, bool special,
                        const platform::EntryState& disk, const std::string& path, const std::string& pristine) {
        if (special) {
#if defined(_WIN32)
            Refuse("a special file");
#else
            auto target = platform::ReadLinkTarget(path);
            if (!target) Refuse(target.error().Describe());
            return ReadWhole(pristine) != "link " + target.value();
#endif
        }
        const auto translation = TranslationOf(Copy(Property(current, "svn:keywords")),
                                               Copy(Property(current, "svn:eol-style")));
        if (!translation) Refuse("an unknown svn:eol-style");
        if (!translation->Needed()) {
            if (static_cast<std::int64_t>(disk.size) != visible.pristineSize) return true;
            return !SameContent(path, pristine);
        }
        const std::string normal = ToNormalForm(ReadWhole(path), *translation);
        if (static_cast<std::int64_t>(normal.size()) != visible.pristineSize) return true;
        return normal != ReadWhole(pristine);
    }

    // The conflict data: "(operation (conflict...))", each conflict "(text
    // (markers))", "(prop (marker) ...)" or "(tree ...)". A text or property
    // conflict stands while one of its marker files is there.
    void ReadConflict(const std::string& data, EntryAnswer& answer) const {
        const auto skel = ParseSkel(data);
        if (!skel || !skel->isList || skel->items.size() < 2 || !skel->items[1].isList)
            Refuse("conflict data in an unknown form");
        for (const Skel& conflict : skel->items[1].items) {
            if (!conflict.isList || conflict.items.empty() || conflict.items[0].isList)
                Refuse("conflict data in an unknown form");
            const std::string_view kind = conflict.items[0].atom;
            if (kind == "tree") {
                answer.treeConflict = true;
            } else if (kind == "text" || kind == "prop") {
                if (conflict.items.size() < 2 || !conflict.items[1].isList) Refuse("conflict data in an unknown form");
                if (!AnyMarkerThere(conflict.items[1])) continue;
                if (kind == "prop") answer.properties = ItemStatus::Conflicted;
                else if (answer.item == ItemStatus::Normal || answer.item == ItemStatus::Modified)
                    answer.item = ItemStatus::Conflicted;
            } else {
                Refuse("a conflict of an unknown kind");
            }
        }
    }

    bool AnyMarkerThere(const Skel& markers) const {
        for (const Skel& marker : markers.items) {
            if (marker.isList) Refuse("conflict data in an unknown form");
            std::string path = root_;
            std::size_t start = 0;
            const std::string_view relpath = marker.atom;
            while (start <= relpath.size()) {
                std::size_t slash = relpath.find('/', start);
                if (slash == std::string_view::npos) slash = relpath.size();
                path = platform::JoinPath(path, relpath.substr(start, slash - start));
                start = slash + 1;
            }
            if (State(path).kind == platform::EntryKind::File) return true;
        }
        return false;
    }

    const std::string& root_;
    const std::string& folder_;
    std::int64_t childDepth_;
    const Snapshot& snapshot_;
};

}  // namespace

namespace {

Snapshot ReadSnapshot(const WorkingCopyPlace& place) {
    const std::string path = platform::JoinPath(platform::JoinPath(place.root, ".svn"), "wc.db");
    if (!platform::PathExists(path)) Refuse("a working copy of an older format");
    if (!platform::Database::Available()) Refuse("this system has no SQLite");
    auto database = platform::Database::OpenReadOnly(path, kBusyTimeout);
    if (!database) Refuse(database.error().Describe());
    return DatabaseReader(database.value(), place.relpath).Read();
}

bool IsAscii(std::string_view name) {
    return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string Folded(std::string_view name) {
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

// The folder's entries in name order: its nodes, what its disk holds, and
// the externals defined in it.
std::vector<Entry> EntriesOf(Snapshot& snapshot, const platform::FolderScan& scan, const NameCheck& svnReads) {
    std::vector<std::string_view> disk;
    disk.reserve(scan.entries.size());
    for (const platform::ScannedEntry& entry : scan.entries) {
        const std::string_view name = scan.Name(entry);
        if (name != ".svn") disk.push_back(name);
    }
    std::sort(disk.begin(), disk.end());
    // Where svn takes names in another encoding than the database's, or
    // compares them regardless of case, only plain ones are compared here.
    const bool sameNames = platform::ChildNameReader().ReadsUtf8();
    std::size_t actual = 0;
    for (Node& node : snapshot.nodes) {
        while (actual < snapshot.actuals.size() && snapshot.actuals[actual].first < node.name) ++actual;
        if (actual < snapshot.actuals.size() && snapshot.actuals[actual].first == node.name)
            node.actual = &snapshot.actuals[actual].second;
        if (!sameNames && !IsAscii(node.name)) Refuse("a name outside ASCII");
    }
    std::vector<Entry> entries;
    entries.reserve(std::max(disk.size(), snapshot.nodes.size()));
    std::size_t n = 0;
    std::size_t d = 0;
    while (n < snapshot.nodes.size() || d < disk.size()) {
        const bool takeNode = n < snapshot.nodes.size() && (d == disk.size() || snapshot.nodes[n].name <= disk[d]);
        const bool takeDisk = d < disk.size() && (n == snapshot.nodes.size() || disk[d] <= snapshot.nodes[n].name);
        Entry entry;
        entry.name = takeNode ? std::string_view(snapshot.nodes[n].name) : disk[d];
        if (takeNode) entry.node = &snapshot.nodes[n++];
        if (takeDisk) {
            entry.onDisk = true;
            ++d;
            if (!sameNames && !IsAscii(entry.name)) Refuse("a name outside ASCII");
            if (!entry.node && !svnReads(entry.name)) continue;
        }
        entries.push_back(entry);
    }
    if constexpr (platform::kCaseInsensitivePaths) {
        std::vector<std::string> folded;
        for (const Entry& entry : entries) folded.push_back(Folded(entry.name));
        std::sort(folded.begin(), folded.end());
        if (std::adjacent_find(folded.begin(), folded.end()) != folded.end()) Refuse("names that differ in case only");
    }
    for (const auto& [name, kind] : snapshot.externals) {
        auto at = std::lower_bound(entries.begin(), entries.end(), name,
                                   [](const Entry& entry, const std::string& key) { return entry.name < key; });
        if (at != entries.end() && at->name == name) at->externalKind = &kind;
        else if (kind == "dir") Refuse("an external that is not here");
    }
    return entries;
}

// Judges every entry on threads side by side: most of the time goes to the
// file system.
void JudgeAll(const EntryJudge& judge, std::vector<Entry>& entries) {
    constexpr std::size_t kPerTurn = 256;
    const std::size_t threads = std::clamp<std::size_t>(entries.size() / kPerTurn, 1,
                                                        std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::optional<Inexact> failure;
    std::mutex failureLock;
    const auto work = [&] {
        try {
            for (;;) {
                const std::size_t start = next.fetch_add(kPerTurn);
                if (start >= entries.size() || failed.load()) return;
                const std::size_t end = std::min(entries.size(), start + kPerTurn);
                for (std::size_t i = start; i < end; ++i) judge.Judge(entries[i]);
            }
        } catch (Inexact& inexact) {
            const std::lock_guard<std::mutex> hold(failureLock);
            if (!failure) failure = std::move(inexact);
            failed.store(true);
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
    for (std::thread& helper : helpers) helper.join();
    if (failure) throw *failure;
}

StatusRecord RecordOf(const Entry& entry) {
    const EntryAnswer& answer = entry.answer;
    StatusRecord record;
    record.path = std::string(entry.name);
    record.item = answer.item;
    record.properties = answer.properties;
    record.treeConflict = answer.treeConflict;
    record.copied = answer.copied;
    record.switched = answer.switched;
    record.workingRevision = answer.revision;
    record.lastChangedRevision = answer.changedRevision;
    if (answer.author) record.lastChangedAuthor = *answer.author;
    if (answer.lock) {
        record.lockToken = answer.lock->token;
        record.lockOwner = answer.lock->owner;
    }
    if (answer.changelist) record.changelist = *answer.changelist;
    return record;
}

}  // namespace

DatabaseStatusOutcome ReadDatabaseStatus(const std::string& folder, const NameCheck& svnReads,
                                         const StatusVisitor& visit) {
    try {
        const auto place = FindWorkingCopy(folder);
        if (!place) Refuse("not inside a working copy");
        Snapshot snapshot = ReadSnapshot(*place);
        auto scan = platform::ScanFolderNames(folder);
        if (!scan) Refuse(scan.error().Describe());
        std::vector<Entry> entries = EntriesOf(snapshot, scan.value(), svnReads);
        const auto childDepth = place->relpath.empty()
                                    ? std::int64_t{1}
                                    : static_cast<std::int64_t>(
                                          2 + std::count(place->relpath.begin(), place->relpath.end(), '/'));
        JudgeAll(EntryJudge(place->root, folder, childDepth, snapshot), entries);
        DatabaseStatusOutcome outcome;
        outcome.kind = DatabaseStatusOutcome::Kind::Complete;
        for (const Entry& entry : entries) {
            if (entry.answer.item == ItemStatus::None) continue;
            outcome.touchedUnchanged += entry.answer.touchedUnchanged ? 1 : 0;
            visit(RecordOf(entry));
        }
        return outcome;
    } catch (const Busy& busy) {
        return {DatabaseStatusOutcome::Kind::Busy, busy.reason, 0};
    } catch (const Inexact& inexact) {
        return {DatabaseStatusOutcome::Kind::Inexact, inexact.reason, 0};
    }
}

}  // namespace quibel
