/*
 * Works out what svn status would say about one folder by reading the working copy's SQLite
 * database and comparing it with the disk, without running svn. ReadAndVisit finds the root, has
 * DatabaseReader copy the rows into a Snapshot, merges them with the folder's disk entries by
 * name, lets EntryJudge decide each merged entry on several threads, and then hands the records to
 * the visitor. The merge and the searches depend on both sides being sorted by the bytes of their
 * names. Whatever cannot be decided exactly is thrown as Inexact or Busy and becomes the outcome's
 * kind, and since visiting starts after the last entry is judged, such a refusal never follows a
 * partial listing.
 */
#include "svn/database_status.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/child_environment.hpp"
#include "platform/entry_state.hpp"
#include "platform/files.hpp"
#include "platform/memory.hpp"
#include "platform/path.hpp"
#include "platform/sqlite_database.hpp"
#include "svn/ignore_rules.hpp"
#include "svn/normal_form.hpp"
#include "svn/skel.hpp"
#include "svn/working_copy_place.hpp"

namespace quibel {

namespace {

// Long enough for an svn that reads to let go, short enough that the user
// never waits on an svn that writes: then svn answers.
constexpr std::chrono::milliseconds kBusyTimeout{200};
// Stands for a NULL number or a number that is not known. Zero cannot serve, because a size of 0
// and a revision of 0 are real values.
constexpr std::int64_t kNone = -1;

// Why svn must answer, as an exception inside the reader only: every read
// below may find what it cannot decide, and one catch turns it into the
// outcome.
struct Inexact {
    std::string reason;
};
// Kept apart from Inexact so that the caller can tell a database held by another process, where a
// later try may succeed, from a state this reader cannot judge. Fail throws it.
struct Busy {
    std::string reason;
};

// Being noreturn, it may stand as the last statement of a function that must return a value, as in
// PresenceOf and KindOf.
[[noreturn]] void Refuse(std::string reason) { throw Inexact{std::move(reason)}; }

// The same word means different things by layer: not-present in the base layer is a path that is
// simply not here, while in a layer above it the path is deleted out of a copy. EntryJudge
// therefore looks at presence and op_depth together.
enum class Presence : std::uint8_t { Normal, Incomplete, NotPresent, BaseDeleted, Excluded, ServerExcluded };
enum class NodeKind : std::uint8_t { File, Folder };

// An unknown word refuses the whole folder instead of falling back to a default, since a wrong
// guess here would show a wrong state.
Presence PresenceOf(std::string_view text) {
    if (text == "normal") return Presence::Normal;
    if (text == "incomplete") return Presence::Incomplete;
    if (text == "not-present") return Presence::NotPresent;
    if (text == "base-deleted") return Presence::BaseDeleted;
    if (text == "excluded") return Presence::Excluded;
    if (text == "server-excluded") return Presence::ServerExcluded;
    Refuse("a node of an unknown presence \"" + std::string(text) + "\"");
}

// A versioned link is recorded as a file that has svn:special, so there is no kind for it here;
// SameKind matches it with the disk.
NodeKind KindOf(std::string_view text) {
    if (text == "file") return NodeKind::File;
    if (text == "dir") return NodeKind::Folder;
    Refuse("a node of an unknown kind \"" + std::string(text) + "\"");
}

std::int64_t OptionalInteger(const platform::Statement& row, int column) {
    return row.IsNull(column) ? kNone : row.Integer(column);
}

// A text of the snapshot, kept in its one block of texts.
struct Text {
    // An offset and not a pointer, because the block moves when it grows. For the same reason a
    // view got from Snapshot::View must not be held across a later Keep.
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    bool present = false;  // the column was not NULL
};

// Properties as far as the reader needs them: whether there are any, and
// those of svn that change how a file compares with its pristine text.
struct PropertyFacts {
    // True for a non-empty list, whatever its names are; it decides between a properties state of
    // Normal and None.
    bool any = false;
    bool special = false;
    Text translating;  // the list, where it holds svn:keywords or svn:eol-style
};

// One row of NODES: one layer of one path.
struct Layer {
    std::int64_t revision = kNone;
    std::int64_t changedRevision = kNone;
    // The size and the time the file had on disk when svn last recorded it, the time in
    // microseconds since 1970. Modified takes a file that still matches both as unchanged without
    // opening it; if either is kNone, the content is compared.
    std::int64_t translatedSize = kNone;
    std::int64_t lastModified = kNone;
    // Comes from the joined pristine row and is the size in normal form, so it can be compared
    // with the file's size on disk only where no translation applies.
    std::int64_t pristineSize = kNone;
    Text checksum;
    Text author;
    PropertyFacts properties;
    // 0 is the base layer, what was checked out. A greater value is the number of names in the
    // path where the local operation started: a copy made at "a/b" gives 2 to its whole tree.
    std::int32_t opDepth = 0;
    std::int32_t lock = -1;  // into the snapshot's locks
    Presence presence = Presence::Normal;
    NodeKind kind = NodeKind::File;
    // In a layer above the base this is what tells a copy, which has a source in the repository,
    // from a plain addition.
    bool hasReposPath = false;
    bool fileExternal = false;
    bool compressed = false;
    bool switched = false;  // its repository path is not its parent's and its name
};

// What ACTUAL_NODE holds of a path.
struct Actual {
    Text name;
    // Set when the column is not NULL, even if its list is empty: removing the last property is a
    // local change too, and then properties.any is false while this is true.
    bool changedProperties = false;
    PropertyFacts properties;
    Text changelist;
    Text conflict;
};

// One child of the folder. Its layers lie side by side in Snapshot::layers, so a start and a count
// are enough to find them.
struct Node {
    Text name;
    std::uint32_t firstLayer = 0;
    std::uint32_t layerCount = 0;  // by op_depth, the visible one last
    // Index into the snapshot's actuals, or -1 where the path has no such row; AttachActuals fills
    // it in after the reading.
    std::int32_t actual = -1;
};

struct Lock {
    std::int64_t reposId;
    std::string path;
    std::string token;
    std::string owner;
    std::string comment;
};

// Everything read in the one read transaction.
struct Snapshot {
    // Holds the names, authors, checksums and lists of the snapshot. Entries keep views into it,
    // so nothing may be added once EntriesOf has run.
    std::string texts;
    std::vector<Layer> layers;
    std::vector<Node> nodes;  // by name
    std::vector<Actual> actuals;
    std::vector<std::pair<std::string, std::string>> externals;  // name, kind; by name
    std::vector<Lock> locks;                                     // by repository and path
    std::vector<std::string> ignores;
    // Whether the folder itself has a base layer with a repository path. Without one, as in a
    // folder that was just added, there is nothing to measure switched children against.
    bool folderHasBase = false;
    std::int64_t folderReposId = kNone;
    std::string folderReposPath;

    std::string_view View(Text text) const { return {texts.data() + text.offset, text.length}; }
    // Appends a copy and answers with its place. A kept empty text still counts as present, which
    // sets it apart from a default Text, the form a NULL column leaves.
    Text Keep(std::string_view text, bool present = true) {
        Text kept{static_cast<std::uint32_t>(texts.size()), static_cast<std::uint32_t>(text.size()), present};
        texts.append(text);
        return kept;
    }
    // Needs at least one layer, which ReadChildren ensures by adding one right after it creates a
    // node. With firstLayer 5 and layerCount 2 the visible layer is layers[6].
    const Layer& Visible(const Node& node) const { return layers[node.firstLayer + node.layerCount - 1]; }
    // Layers are sorted by op_depth, so the base layer can only be the first. A path that exists
    // just as a local addition has none.
    const Layer* Base(const Node& node) const {
        const Layer& first = layers[node.firstLayer];
        return first.opDepth == 0 ? &first : nullptr;
    }
    // The next layer down, which need not be the base: where a copied file was deleted again, it
    // is the copy's layer.
    const Layer* Below(const Node& node) const {
        return node.layerCount > 1 ? &layers[node.firstLayer + node.layerCount - 2] : nullptr;
    }
};

bool Mentions(std::string_view text, std::string_view name) { return text.find(name) != std::string_view::npos; }

// Most lists are settled without parsing: "()" holds nothing, and a list that never mentions
// "svn:" is non-empty but cannot change how a file is compared. The substring test may hit a value
// instead of a name, which costs a parse and no more, as the parsed names then decide.
PropertyFacts FactsOf(Snapshot& snapshot, std::string_view text) {
    PropertyFacts facts;
    std::size_t start = text.find_first_not_of(" \t\r\n");
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    const std::string_view trimmed =
        start == std::string_view::npos ? std::string_view() : text.substr(start, end - start + 1);
    if (trimmed == "()") return facts;
    facts.any = true;
    if (!Mentions(text, "svn:")) return facts;
    const auto properties = ParsePropertyList(text);
    if (!properties) Refuse("properties in an unknown form");
    facts.any = !properties->empty();
    facts.special = FindProperty(*properties, "svn:special") != nullptr;
    // The list is copied into the snapshot because Differs parses it again later, on another
    // thread and after the row is gone.
    if (FindProperty(*properties, "svn:keywords") || FindProperty(*properties, "svn:eol-style"))
        facts.translating = snapshot.Keep(text);
    return facts;
}

// LayerFrom, ReadFolder and PlaceInRepository read these columns by number, from 0 for
// local_relpath to 15 for compression, so a new column belongs at the end of the list. The LEFT
// JOIN keeps rows without a checksum; their size and compression are NULL. Callers append their
// WHERE directly, hence the space at the end.
constexpr const char* kLayerColumns =
    "n.local_relpath, n.op_depth, n.presence, n.kind, n.revision, n.repos_id, n.repos_path, n.properties, "
    "n.checksum, n.changed_revision, n.changed_author, n.translated_size, n.last_mod_time, n.file_external, "
    "p.size, p.compression FROM nodes AS n LEFT JOIN pristine AS p ON p.checksum = n.checksum ";

// Fills one Snapshot from one connection. It remembers the last author as a place in that
// snapshot's texts, so a reader must not be used for a second snapshot.
class DatabaseReader {
public:
    DatabaseReader(platform::Database& database, std::string relpath)
        : database_(database), relpath_(std::move(relpath)) {}

    // The order matters. The format is checked before the tables are queried, because another
    // format may lay them out differently, and wcId_ must be set before the queries that bind it.
    // The folder and the locks come before the children, since PlaceInRepository compares each
    // child with the folder's repository path and searches the locks.
    Snapshot Read() {
        Snapshot snapshot;
        Begin();
        CheckFormat();
        CheckNothingPending();
        wcId_ = SingleInteger("SELECT id FROM wcroot WHERE local_abspath IS NULL");
        ReadFolder(snapshot);
        ReadLocks(snapshot);
        ReadChildren(snapshot);
        ReadActuals(snapshot);
        ReadExternals(snapshot);
        ReadInheritedIgnores(snapshot);
        (void)database_.Execute("COMMIT");
        return snapshot;
    }

private:
    // Sorts a database error into one of the two ways out. It has to be called before another call
    // on the database, as WasBusy tells of the database and not of the error passed in.
    [[noreturn]] void Fail(const platform::Error& error) {
        if (database_.WasBusy()) throw Busy{error.Describe()};
        Refuse(error.Describe());
    }

    platform::Statement Prepare(std::string_view sql) {
        auto statement = database_.Prepare(sql);
        if (!statement) Fail(statement.error());
        return std::move(statement.value());
    }

    // True while there is a row to read, false after the last one; a failure leaves by exception,
    // so the loops below need no check of their own.
    bool Step(platform::Statement& statement) {
        auto row = statement.Step();
        if (!row) Fail(row.error());
        return row.value();
    }

    // SQLite's plain BEGIN takes its read lock at the first query, and from then on all reads see
    // the same state. Without it svn could commit a change between two queries, and nodes and
    // locks would not fit together.
    void Begin() {
        if (auto begun = database_.Execute("BEGIN"); !begun) Fail(begun.error());
    }

    std::int64_t SingleInteger(std::string_view sql) {
        platform::Statement statement = Prepare(sql);
        if (!Step(statement)) Refuse("the database holds no working copy");
        return statement.Integer(0);
    }

    // Demands exactly the one format the queries were written for; a newer one is refused just as
    // an older one is.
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

    // Leaves lock at -1 and switched at false: they depend on the folder and the lock table, and
    // PlaceInRepository sets them for children.
    Layer LayerFrom(const platform::Statement& row, Snapshot& snapshot) {
        Layer layer;
        layer.opDepth = static_cast<std::int32_t>(row.Integer(1));
        layer.presence = PresenceOf(row.Text(2));
        layer.kind = KindOf(row.Text(3));
        layer.revision = OptionalInteger(row, 4);
        layer.hasReposPath = !row.IsNull(6);
        if (!row.IsNull(7)) layer.properties = FactsOf(snapshot, row.Text(7));
        if (!row.IsNull(8)) layer.checksum = snapshot.Keep(row.Text(8));
        layer.changedRevision = OptionalInteger(row, 9);
        layer.author = KeepAuthor(snapshot, row.Text(10));
        layer.translatedSize = OptionalInteger(row, 11);
        layer.lastModified = OptionalInteger(row, 12);
        layer.fileExternal = !row.IsNull(13) && row.Integer(13) != 0;
        layer.pristineSize = OptionalInteger(row, 14);
        layer.compressed = !row.IsNull(15);
        // A checksum with no size means the join found no pristine row, so there would be nothing
        // to compare the file with.
        if (layer.checksum.present && layer.pristineSize == kNone) Refuse("a pristine text the database does not list");
        return layer;
    }

    // Authors repeat from row to row: a run of one author keeps one text.
    Text KeepAuthor(Snapshot& snapshot, std::string_view author) {
        // Authors a, a, b, a in successive rows store three texts and not four: just the previous
        // one is compared, which needs no table. The present flag keeps the first row from
        // matching the default Text.
        if (lastAuthor_.present && snapshot.View(lastAuthor_) == author) return lastAuthor_;
        lastAuthor_ = snapshot.Keep(author);
        return lastAuthor_;
    }

    // Rows come by rising op_depth, so after the loop visible holds the topmost layer. The folder
    // must be a normal folder in that layer, because a deleted or incomplete one would give its
    // children states this reader does not work out.
    void ReadFolder(Snapshot& snapshot) {
        platform::Statement rows = Prepare(std::string("SELECT ") + kLayerColumns +
                                           "WHERE n.wc_id = ?1 AND n.local_relpath = ?2 ORDER BY n.op_depth");
        rows.Bind(1, wcId_);
        rows.Bind(2, relpath_);
        bool any = false;
        Layer visible;
        while (Step(rows)) {
            visible = LayerFrom(rows, snapshot);
            any = true;
            // Repository id and path are taken from the base layer alone, since switched is a
            // question about what was checked out and not about a local copy laid over it.
            if (visible.opDepth == 0 && visible.hasReposPath) {
                snapshot.folderHasBase = true;
                snapshot.folderReposId = OptionalInteger(rows, 5);
                snapshot.folderReposPath = std::string(rows.Text(6));
            }
        }
        if (!any) Refuse("the folder is not versioned");
        if (visible.presence != Presence::Normal || visible.kind != NodeKind::Folder)
            Refuse("the folder is not a versioned folder here");
    }

    // Needs the path of a direct child of the folder. With relpath_ "src/lib", "src/lib/a.c" is
    // cut after 7 + 1 characters and gives "a.c"; at the root the path already is the name.
    std::string_view NameOf(std::string_view relpath) const {
        return relpath_.empty() ? relpath : relpath.substr(relpath_.size() + 1);
    }

    // The base layer's lock, and whether its repository path is not the
    // one its folder's gives it.
    void PlaceInRepository(const platform::Statement& row, std::string_view name, const Snapshot& snapshot,
                           Layer& layer) {
        if (layer.opDepth != 0 || !layer.hasReposPath) return;
        const std::int64_t reposId = OptionalInteger(row, 5);
        const std::string_view path = row.Text(6);
        // The binary search needs the locks in the order ReadLocks asked for, repository id first
        // and then path by bytes. Most working copies hold none, and then it is skipped for the
        // whole folder.
        if (!snapshot.locks.empty()) {
            const auto at = std::lower_bound(
                snapshot.locks.begin(), snapshot.locks.end(), std::pair(reposId, path),
                [](const Lock& lock, const std::pair<std::int64_t, std::string_view>& key) {
                    return lock.reposId != key.first ? lock.reposId < key.first : lock.path < key.second;
                });
            if (at != snapshot.locks.end() && at->reposId == reposId && at->path == path)
                layer.lock = static_cast<std::int32_t>(at - snapshot.locks.begin());
        }
        // A file external has a repository path of its own by design, and a path in another
        // repository cannot be compared with this folder's, so neither is marked as switched here.
        if (!snapshot.folderHasBase || layer.fileExternal || reposId != snapshot.folderReposId) return;
        const std::string& parent = snapshot.folderReposPath;
        // Compares with parent + "/" + name without building that string for each row. For the
        // parent "trunk/src" and the name "a.c" the path must have 9 + 1 + 3 = 13 characters and
        // be "trunk/src/a.c"; "branches/b/a.c" makes the child switched. An empty parent is the
        // repository's root, where the path is the name alone.
        const bool expected = parent.empty() ? path == name
                                             : path.size() == parent.size() + 1 + name.size() &&
                                                   path.substr(0, parent.size()) == parent &&
                                                   path[parent.size()] == '/' && path.substr(parent.size() + 1) == name;
        layer.switched = !expected;
    }

    // The order by path and then op_depth brings the layers of one child together, lowest first.
    // Rows (a.c, 0), (a.c, 1), (b.c, 0) give a.c firstLayer 0 and layerCount 2, and b.c firstLayer
    // 2 and layerCount 1.
    void ReadChildren(Snapshot& snapshot) {
        platform::Statement rows = Prepare(std::string("SELECT ") + kLayerColumns +
                                           "WHERE n.wc_id = ?1 AND n.parent_relpath = ?2 "
                                           "ORDER BY n.local_relpath, n.op_depth");
        rows.Bind(1, wcId_);
        rows.Bind(2, relpath_);
        while (Step(rows)) {
            const std::string_view name = NameOf(rows.Text(0));
            if (snapshot.nodes.empty() || snapshot.View(snapshot.nodes.back().name) != name) {
                Node node;
                node.name = snapshot.Keep(name);
                node.firstLayer = static_cast<std::uint32_t>(snapshot.layers.size());
                snapshot.nodes.push_back(node);
            }
            Layer layer = LayerFrom(rows, snapshot);
            // Must follow LayerFrom, because it decides by the layer's opDepth, hasReposPath and
            // fileExternal.
            PlaceInRepository(rows, name, snapshot, layer);
            snapshot.layers.push_back(layer);
            ++snapshot.nodes.back().layerCount;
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
            // Columns 4 to 8 are the conflict columns from conflict_old to tree_conflict_data. The
            // conflicts read here are those in column 3, conflict_data, so a value in one of the
            // others cannot be judged.
            for (int column = 4; column <= 8; ++column)
                if (!rows.IsNull(column)) Refuse("a conflict in an older form");
            Actual actual;
            actual.name = snapshot.Keep(NameOf(rows.Text(0)));
            actual.changedProperties = !rows.IsNull(1);
            if (actual.changedProperties) actual.properties = FactsOf(snapshot, rows.Text(1));
            if (!rows.IsNull(2)) actual.changelist = snapshot.Keep(rows.Text(2));
            if (!rows.IsNull(3)) actual.conflict = snapshot.Keep(rows.Text(3));
            snapshot.actuals.push_back(actual);
        }
    }

    // svn status takes an external for one only in the folder that defines
    // it: one defined further up is an unversioned folder here.
    void ReadExternals(Snapshot& snapshot) {
        platform::Statement rows = Prepare(
            "SELECT local_relpath, kind FROM externals "
            "WHERE wc_id = ?1 AND parent_relpath = ?2 AND def_local_relpath = ?2");
        rows.Bind(1, wcId_);
        rows.Bind(2, relpath_);
        while (Step(rows)) snapshot.externals.emplace_back(NameOf(rows.Text(0)), std::string(rows.Text(1)));
        std::sort(snapshot.externals.begin(), snapshot.externals.end());
    }

    // A working copy holds few locks: all are read.
    void ReadLocks(Snapshot& snapshot) {
        // The ORDER BY is what makes the binary search in PlaceInRepository valid; its comparison
        // has to change together with this order.
        platform::Statement rows = Prepare(
            "SELECT repos_id, repos_relpath, lock_token, lock_owner, lock_comment FROM lock "
            "ORDER BY repos_id, repos_relpath");
        while (Step(rows))
            snapshot.locks.push_back(Lock{rows.Integer(0), std::string(rows.Text(1)), std::string(rows.Text(2)),
                                          std::string(rows.Text(3)), std::string(rows.Text(4))});
    }

    // The properties of a path as they are now (its local changes, else its
    // visible layer's), and the repository's inherited properties where the
    // path keeps them.
    PropertyList CurrentProperties(const std::string& relpath, std::optional<std::string>& inherited) {
        // A row with a non-NULL list wins over the layers even when the list is empty, for then
        // the user has removed the properties.
        platform::Statement actual =
            Prepare("SELECT properties FROM actual_node WHERE wc_id = ?1 AND local_relpath = ?2");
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
        // Goes through all layers although the properties come from the first, the topmost:
        // inherited_props is read from the base layer, which this order puts last. A topmost layer
        // with NULL properties means no properties, and lower layers are not asked in its place.
        while (Step(visible)) {
            if (first && !text && !visible.IsNull(0)) text = std::string(visible.Text(0));
            first = false;
            if (visible.Integer(1) == 0 && !visible.IsNull(2)) inherited = std::string(visible.Text(2));
        }
        // The caller may still find inherited filled: a folder without properties of its own can
        // hold the repository's inherited ones.
        if (!text) return {};
        auto properties = ParsePropertyList(*text);
        if (!properties) Refuse("properties in an unknown form");
        return std::move(*properties);
    }

    // The configuration's global ignores, the folder's svn:ignore, and the
    // svn:global-ignores of the folder and of every folder above it up to
    // where the repository's are kept (the root, or a switched folder).
    void ReadInheritedIgnores(Snapshot& snapshot) {
        auto configured = ConfiguredGlobalIgnores();
        if (!configured) Refuse("global-ignores built from other values");
        snapshot.ignores = std::move(*configured);
        std::string relpath = relpath_;
        // The flag is true in the first pass alone, since svn:ignore applies to the children of
        // its own folder while svn:global-ignores passes down. For "a/b" the passes are "a/b", "a"
        // and "", the root.
        for (bool folder = true;; folder = false) {
            std::optional<std::string> inherited;
            const PropertyList properties = CurrentProperties(relpath, inherited);
            if (folder)
                if (const std::string* ignore = FindProperty(properties, "svn:ignore"))
                    AddPropertyPatterns(*ignore, snapshot.ignores);
            if (const std::string* global = FindProperty(properties, "svn:global-ignores"))
                AddPropertyPatterns(*global, snapshot.ignores);
            // The kept list already covers the repository folders further up, so the climb ends
            // here. For a switched folder, going on would add patterns of folders that are not its
            // parents in the repository.
            if (inherited) {
                AddInheritedIgnores(*inherited, snapshot.ignores);
                return;
            }
            if (relpath.empty()) return;
            const std::size_t slash = relpath.rfind('/');
            relpath = slash == std::string::npos ? std::string() : relpath.substr(0, slash);
        }
    }

    // "(path (properties) path (properties) ...)".
    static void AddInheritedIgnores(std::string_view inherited, std::vector<std::string>& ignores) {
        const auto skel = ParseSkel(inherited);
        if (!skel || !skel->isList || skel->items.size() % 2 != 0) Refuse("inherited properties in an unknown form");
        // Paths stand at the even places and their property lists at the odd ones, so the steps
        // are 1, 3, 5; the test for an even count above makes sure that no path lacks its list.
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
    // A place in the texts of the snapshot being filled, the last author stored there.
    Text lastAuthor_;
};

// The root of the working copy folder lies in (the nearest folder above
// holding .svn), and folder's path relative to it with '/' between names.
struct WorkingCopyPlace {
    std::string root;
    // Empty when the folder is the root itself, which is also how the database names the root.
    std::string relpath;
};

// Climbs from the folder until one holds the administrative folder; nullopt when there is no
// parent left. Trailing separators are cut first, except a lone "/", so that the last name is not
// empty. From "/w/a/b" with the root at "/w" the names are gathered as b, a and joined in reverse
// to "a/b".
std::optional<WorkingCopyPlace> FindWorkingCopy(const std::string& folder) {
    std::string candidate = folder;
    while (candidate.size() > 1 && platform::IsPathSeparator(candidate.back())) candidate.pop_back();
    std::vector<std::string> names;
    while (!platform::IsDirectory(platform::JoinPath(candidate, kAdministrativeFolder))) {
        names.emplace_back(platform::FileNamePart(candidate));
        auto parent = platform::ParentFolder(candidate);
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
    // The defaults are the answer for an entry that gets no line: an item still at None after
    // judging is passed over by ReadAndVisit.
    std::int64_t revision = kNone;
    std::int64_t changedRevision = kNone;
    Text author;
    Text changelist;
    std::int32_t lock = -1;
    ItemStatus item = ItemStatus::None;
    ItemStatus properties = ItemStatus::None;
    bool copied = false;
    bool switched = false;
    bool treeConflict = false;
    // The recorded size or time no longer fitted, yet the content proved the same; the caller is
    // given the count of such files.
    bool touchedUnchanged = false;
};

// One line of the listing: a node, an entry of the disk, or both.
struct Entry {
    // A view into the snapshot's texts or into the scan's names, so both must outlive the entries
    // and stay unchanged.
    std::string_view name;
    const Node* node = nullptr;
    const platform::ScannedEntry* disk = nullptr;
    const std::string* externalKind = nullptr;
    EntryAnswer answer;
};

// Pristine texts lie in folders named for the first two digits of their checksum: "$sha1$ab12..."
// gives ".svn/pristine/ab/ab12....svn-base" under the root. The length test guarantees that those
// two digits are there.
std::string PristinePath(const std::string& root, std::string_view checksum) {
    constexpr std::string_view kSha1 = "$sha1$";
    if (checksum.substr(0, kSha1.size()) != kSha1 || checksum.size() < kSha1.size() + 2)
        Refuse("a pristine text named in an unknown form");
    const std::string hex(checksum.substr(kSha1.size()));
    const std::string pristine = platform::JoinPath(platform::JoinPath(root, kAdministrativeFolder), "pristine");
    return platform::JoinPath(platform::JoinPath(pristine, hex.substr(0, 2)), hex + ".svn-base");
}

std::string ReadWhole(const std::string& path) {
    auto text = platform::ReadWholeFile(path);
    if (!text) Refuse(text.error().Describe());
    return std::move(text.value());
}

platform::File OpenToRead(const std::string& path) {
    auto file = platform::File::OpenForReading(path);
    if (!file) Refuse(file.error().Describe());
    return std::move(file.value());
}

// One read may bring less than was asked for, so it repeats until the piece is full; a short piece
// then means the end of the file. SameContent relies on this to keep its two files in step.
std::size_t ReadPiece(platform::File& file, std::vector<char>& piece) {
    std::size_t filled = 0;
    while (filled < piece.size()) {
        auto read = file.Read(piece.data() + filled, piece.size() - filled);
        if (!read) Refuse(read.error().Describe());
        if (read.value() == 0) break;
        filled += read.value();
    }
    return filled;
}

// Compares two files of the same size piece by piece, stopping at the first
// difference.
bool SameContent(const std::string& a, const std::string& b) {
    platform::File first = OpenToRead(a);
    platform::File second = OpenToRead(b);
    constexpr std::size_t kPiece = std::size_t{64} * 1024;
    std::vector<char> left(kPiece);
    std::vector<char> right(kPiece);
    for (;;) {
        const std::size_t l = ReadPiece(first, left);
        const std::size_t r = ReadPiece(second, right);
        // Sizes were equal when they were looked up, but a file may change while it is read;
        // unequal pieces count as a difference. Two empty pieces mean both files ended together.
        if (l != r) return false;
        if (l == 0) return true;
        if (!std::equal(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(l), right.begin())) return false;
    }
}

// 100 ns ticks from 1601 to 1970, as platform::FileTime counts.
constexpr std::uint64_t kUnixEpochTicks = 116444736000000000ULL;

// The entry as svn sees it: the entry itself, never a link's target.
platform::EntryState DiskState(const platform::ScannedEntry* disk, const std::string& path) {
    // A link's status describes its target: the link itself is read apart.
    if (disk && disk->isDescribed && disk->kind != platform::EntryKind::Link) {
        const platform::FileTime written = disk->status.writeTime;
        platform::EntryState state;
        state.kind = disk->kind;
        state.size = disk->status.size;
        // Ten ticks of 100 ns make a microsecond: 10,000,000 ticks after the epoch become
        // 1,000,000, one second. A time before 1970 would wrap around in the unsigned subtraction,
        // so it becomes kNone, which Modified never takes for a match.
        state.modifiedMicroseconds =
            written >= kUnixEpochTicks ? static_cast<std::int64_t>((written - kUnixEpochTicks) / 10) : kNone;
        return state;
    }
    if (!disk) return {};
    // Reached by links and by entries the scan did not describe. A failure to read one refuses the
    // folder, since taking it for an absent entry would show it as missing.
    auto state = platform::ReadEntryState(path);
    if (!state) Refuse(state.error().Describe());
    return state.value();
}

// Decides the state of one entry at a time. It changes nothing but the entry it is given, so
// JudgeAll can use one judge from several threads; the root, folder and snapshot are held by
// reference and must outlive it.
class EntryJudge {
public:
    EntryJudge(const std::string& root, const std::string& folder, std::int32_t childDepth, const Snapshot& snapshot)
        : root_(root), folder_(folder), childDepth_(childDepth), snapshot_(snapshot) {}

    void Judge(Entry& entry) const {
        const Layer* visible = entry.node ? &snapshot_.Visible(*entry.node) : nullptr;
        if (visible && visible->presence == Presence::ServerExcluded) Refuse("a node the server keeps from view");
        // A base layer that is not-present or excluded means the path is known but not here. With
        // nothing on disk it gets no line; an entry on disk under a not-present name is judged as
        // unversioned.
        const bool versioned = visible && !(visible->opDepth == 0 && (visible->presence == Presence::NotPresent ||
                                                                      visible->presence == Presence::Excluded));
        if (versioned) return JudgeVersioned(*entry.node, entry.disk, entry.answer, entry.name);
        if (visible && visible->presence == Presence::Excluded && entry.disk) Refuse("an excluded node on disk");
        if (entry.disk) JudgeUnversioned(entry);
    }

private:
    std::string PathOf(std::string_view name) const { return platform::JoinPath(folder_, name); }

    void JudgeUnversioned(Entry& entry) const {
        EntryAnswer& answer = entry.answer;
        // An external folder is a working copy of its own with no node in this one, so it arrives
        // here as unversioned. It is tested before the ignore patterns, which might match its name
        // too.
        if (entry.externalKind && *entry.externalKind == "dir") {
            if (DiskState(entry.disk, PathOf(entry.name)).kind != platform::EntryKind::Folder)
                Refuse("an external that is not a folder here");
            answer.item = ItemStatus::External;
            return;
        }
        answer.item = IsIgnored(snapshot_.ignores, entry.name) ? ItemStatus::Ignored : ItemStatus::Unversioned;
    }

    // The steps build on one another: the item's state from the layers and the disk, then the
    // content where that state calls for it, then the properties, and last the conflict, which may
    // replace what was set before it.
    void JudgeVersioned(const Node& node, const platform::ScannedEntry* diskEntry, EntryAnswer& answer,
                        std::string_view name) const {
        const Layer& visible = snapshot_.Visible(node);
        const Layer* base = snapshot_.Base(node);
        const Layer* below = snapshot_.Below(node);
        const Actual* actual = node.actual >= 0 ? &snapshot_.actuals[static_cast<std::size_t>(node.actual)] : nullptr;
        const bool changedProperties = actual && actual->changedProperties;
        // Local property changes count at once: a file given svn:keywords but not yet committed is
        // already compared by the new list.
        const PropertyFacts& current = changedProperties ? actual->properties : visible.properties;
        const bool deleted = visible.opDepth > 0 &&
                             (visible.presence == Presence::BaseDeleted || visible.presence == Presence::NotPresent);
        const std::string path = PathOf(name);
        const platform::EntryState disk = DiskState(diskEntry, path);

        // The first match wins. A deleted file that is still on disk stays Deleted, and a missing
        // one is not called obstructed. Whatever gets past the first three tests is on disk in the
        // right kind.
        if (deleted) answer.item = ItemStatus::Deleted;
        else if (disk.kind == platform::EntryKind::Absent) answer.item = ItemStatus::Missing;
        else if (!SameKind(visible.kind, current.special, disk.kind)) answer.item = ItemStatus::Obstructed;
        else if (visible.presence == Presence::Incomplete) answer.item = ItemStatus::Incomplete;
        else if (visible.opDepth == 0) answer.item = ItemStatus::Normal;
        else answer.item = AddedState(node);
        // A deletion inside a copy deletes what the copy brought.
        const bool deletedFromCopy = deleted && below && below->opDepth > 0;
        // A live path is copied when a layer above the base has a source in the repository; a
        // deleted one when the layer it deletes belongs to a copy.
        answer.copied = deleted ? deletedFromCopy : visible.opDepth > 0 && visible.hasReposPath;

        const bool compared = answer.item == ItemStatus::Normal || answer.item == ItemStatus::Added ||
                              answer.item == ItemStatus::Replaced;
        // Added and replaced files are compared too, which can set touchedUnchanged, but their
        // state remains: a copied file that was then edited is still Added. Normal alone turns
        // into Modified.
        if (compared && visible.kind == NodeKind::File && visible.checksum.present &&
            Modified(visible, current, disk, path, answer) && answer.item == ItemStatus::Normal)
            answer.item = ItemStatus::Modified;

        if (!deleted) {
            if (changedProperties) answer.properties = ItemStatus::Modified;
            else if (visible.properties.any) answer.properties = ItemStatus::Normal;
        }
        // Has to come after the content and the properties are judged, since it reads answer.item
        // and overwrites answer.properties.
        if (actual && actual->conflict.present) ReadConflict(snapshot_.View(actual->conflict), answer);

        const Layer* changed = &visible;
        // A deletion has no last change of its own, so it shows that of the layer it deletes.
        // Inside a copy it shows none.
        if (deleted) changed = deletedFromCopy ? nullptr : below;
        // A path in the base shows its own revision. A deletion or a plain replacement over a base
        // at revision 5 still shows 5, while a copy keeps kNone.
        if (visible.opDepth == 0) answer.revision = visible.revision;
        else if (!answer.copied && base &&
                 (base->presence == Presence::Normal || base->presence == Presence::Incomplete))
            answer.revision = base->revision;
        if (changed && changed->changedRevision != kNone) {
            answer.changedRevision = changed->changedRevision;
            answer.author = changed->author;
        }
        // The lock belongs to the path in the repository, so it is shown even when the file is
        // deleted or replaced locally. Switched is shown just while the base layer itself is the
        // visible one.
        if (base && base->presence == Presence::Normal) {
            answer.lock = base->lock;
            answer.switched = visible.opDepth == 0 && base->switched;
        }
        if (actual) answer.changelist = actual->changelist;
    }

    // A link fits a versioned file that has svn:special, and a regular file fits one that has not;
    // a folder fits nothing but a folder.
    static bool SameKind(NodeKind kind, bool special, platform::EntryKind disk) {
        if (kind == NodeKind::Folder) return disk == platform::EntryKind::Folder;
        if (disk == platform::EntryKind::Link) return special;
        return disk == platform::EntryKind::File && !special;
    }

    // An added layer: a replacement where what lies below it is there.
    ItemStatus AddedState(const Node& node) const {
        const Layer& visible = snapshot_.Visible(node);
        // With childDepth_ 2, an op_depth of 1 says the operation started at the folder above, so
        // the child came along with it and is Normal; 2 says the child was added itself.
        if (visible.opDepth < childDepth_) return ItemStatus::Normal;  // inside a copied folder
        const Layer* below = snapshot_.Below(node);
        if (!below) return ItemStatus::Added;
        const bool there = below->presence == Presence::Normal || below->presence == Presence::Incomplete;
        return there ? ItemStatus::Replaced : ItemStatus::Added;
    }

    // Whether a file whose node records a pristine text differs from it, as
    // svn decides: a size and time that match the record mean no.
    bool Modified(const Layer& visible, const PropertyFacts& current, const platform::EntryState& disk,
                  const std::string& path, EntryAnswer& answer) const {
        if (visible.translatedSize != kNone && visible.lastModified != kNone &&
            static_cast<std::int64_t>(disk.size) == visible.translatedSize &&
            disk.modifiedMicroseconds == visible.lastModified)
            return false;
        // Asked after the size and time, so an untouched file with a compressed pristine text is
        // still answered here.
        if (visible.compressed) Refuse("a compressed pristine text");
        const std::string pristine = PristinePath(root_, snapshot_.View(visible.checksum));
        const bool modified = Differs(visible, current, disk, path, pristine);
        answer.touchedUnchanged = !modified;
        return modified;
    }

    // Compares in one of three ways: a link by its target, a file without translation byte by
    // byte, and a translated one in its normal form.
    bool Differs(const Layer& visible, const PropertyFacts& current, const platform::EntryState& disk,
                 const std::string& path, const std::string& pristine) const {
        if (current.special) {
#if defined(_WIN32)
            Refuse("a special file");
#else
            auto target = platform::ReadLinkTarget(path);
            if (!target) Refuse(target.error().Describe());
            // The pristine text of a versioned link is the word "link", a space and its target.
            return ReadWhole(pristine) != "link " + target.value();
#endif
        }
        std::optional<Translation> translation = Translation{};
        if (current.translating.present) {
            const auto properties = ParsePropertyList(snapshot_.View(current.translating));
            if (!properties) Refuse("properties in an unknown form");
            const auto copy = [&](std::string_view name) {
                const std::string* value = FindProperty(*properties, name);
                return value ? std::optional<std::string>(*value) : std::nullopt;
            };
            translation = TranslationOf(copy("svn:keywords"), copy("svn:eol-style"));
            if (!translation) Refuse("an unknown svn:eol-style");
        }
        if (!translation->Needed()) {
            // Different sizes settle it without opening a file, and SameContent is meant for files
            // of equal size.
            if (static_cast<std::int64_t>(disk.size) != visible.pristineSize) return true;
            return !SameContent(path, pristine);
        }
        // The size on disk says nothing once keywords or line ends are translated: "$Rev: 12 $"
        // takes 10 bytes on disk and "$Rev$" 5 in normal form. So the file is converted first, and
        // then its size and bytes are compared with the pristine text.
        const std::string normal = ToNormalForm(ReadWhole(path), *translation);
        if (static_cast<std::int64_t>(normal.size()) != visible.pristineSize) return true;
        return normal != ReadWhole(pristine);
    }

    // The conflict data: "(operation (conflict...))", each conflict "(text
    // (markers))", "(prop (marker) ...)" or "(tree ...)". A text or property
    // conflict stands while one of its marker files is there.
    void ReadConflict(std::string_view data, EntryAnswer& answer) const {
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
                // With its marker files gone the conflict counts as settled, although the database
                // still lists it.
                if (!AnyMarkerThere(conflict.items[1])) continue;
                // A property conflict marks the properties. A text conflict replaces just Normal
                // and Modified, so a missing, deleted or added file keeps that state.
                if (kind == "prop") answer.properties = ItemStatus::Conflicted;
                else if (answer.item == ItemStatus::Normal || answer.item == ItemStatus::Modified)
                    answer.item = ItemStatus::Conflicted;
            } else {
                Refuse("a conflict of an unknown kind");
            }
        }
    }

    // A marker is a path from the root with '/' between names, joined name by name so that the
    // platform's separator is used. Any one regular file is enough; an empty list of markers gives
    // false.
    bool AnyMarkerThere(const Skel& markers) const {
        for (const Skel& marker : markers.items) {
            if (marker.isList) Refuse("conflict data in an unknown form");
            std::string path = root_;
            std::size_t start = 0;
            const std::string_view relpath = marker.atom;
            // The last name ends at relpath.size(), which puts start one past the size and ends
            // the loop.
            while (start <= relpath.size()) {
                std::size_t slash = relpath.find('/', start);
                if (slash == std::string_view::npos) slash = relpath.size();
                path = platform::JoinPath(path, relpath.substr(start, slash - start));
                start = slash + 1;
            }
            auto state = platform::ReadEntryState(path);
            if (!state) Refuse(state.error().Describe());
            if (state->kind == platform::EntryKind::File) return true;
        }
        return false;
    }

    const std::string& root_;
    const std::string& folder_;
    std::int32_t childDepth_;
    const Snapshot& snapshot_;
};

// The snapshot holds copies of all it read, so the connection is done with when this returns, and
// the long comparisons that follow do not keep the database from svn.
Snapshot ReadSnapshot(const WorkingCopyPlace& place) {
    const std::string path = DatabaseOfWorkingCopy(place.root);
    if (!platform::PathExists(path)) Refuse("a working copy of an older format");
    if (!platform::Database::Available()) Refuse("this system has no SQLite");
    auto database = platform::Database::OpenReadOnly(path, kBusyTimeout);
    if (!database) Refuse(database.error().Describe());
    return DatabaseReader(database.value(), place.relpath).Read();
}

bool IsAscii(std::string_view name) {
    return std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Folds A to Z and leaves other bytes alone: "README" and "Readme" both become "readme".
std::string Folded(std::string_view name) {
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

// Nodes and actuals are both in name order, so one pass pairs them: the index moves forward and
// never back.
void AttachActuals(Snapshot& snapshot) {
    std::size_t actual = 0;
    for (Node& node : snapshot.nodes) {
        const std::string_view name = snapshot.View(node.name);
        while (actual < snapshot.actuals.size() && snapshot.View(snapshot.actuals[actual].name) < name) ++actual;
        if (actual < snapshot.actuals.size() && snapshot.View(snapshot.actuals[actual].name) == name)
            node.actual = static_cast<std::int32_t>(actual);
    }
}

// The folder's entries in name order: its nodes, what its disk holds, and
// the externals defined in it.
std::vector<Entry> EntriesOf(const Snapshot& snapshot, const platform::FolderScan& scan, FolderEntries& disk) {
    // Where svn takes names in another encoding than the database's, only
    // plain ones are compared here.
    const bool sameNames = platform::ChildNameReader().ReadsUtf8();
    std::vector<Entry> entries;
    entries.reserve(std::max(scan.entries.size(), snapshot.nodes.size()));
    std::size_t n = 0;
    std::size_t d = 0;
    const std::size_t nodes = snapshot.nodes.size();
    const std::size_t names = scan.entries.size();
    // Merges two sorted lists. Nodes a, c and disk names b, c give a with a node alone, b with a
    // disk entry alone, and c with both. A list that has run out lends an empty name, which is why
    // the two tests look at the counts before the names.
    while (n < nodes || d < names) {
        const std::string_view nodeName = n < nodes ? snapshot.View(snapshot.nodes[n].name) : std::string_view();
        const std::string_view diskName = d < names ? scan.Name(scan.entries[d]) : std::string_view();
        const bool takeNode = n < nodes && (d == names || nodeName <= diskName);
        const bool takeDisk = d < names && (n == nodes || diskName <= nodeName);
        Entry entry;
        entry.name = takeNode ? nodeName : diskName;
        if (!sameNames && !IsAscii(entry.name)) Refuse("a name outside ASCII");
        if (takeNode) entry.node = &snapshot.nodes[n++];
        if (takeDisk) {
            const std::size_t index = d++;
            entry.disk = &scan.entries[index];
            // A name that svn cannot read gets no line of its own when it is unversioned; with a
            // node it stays, as svn already knows it.
            if (!entry.node && !disk.SvnReads(index)) continue;
        }
        entries.push_back(entry);
    }
    if constexpr (platform::kCaseInsensitivePaths) {
        std::vector<std::string> folded;
        folded.reserve(entries.size());
        for (const Entry& entry : entries) folded.push_back(Folded(entry.name));
        std::sort(folded.begin(), folded.end());
        // On such a system two of these names can mean one file on disk, and matching by bytes
        // would call one missing and the other unversioned.
        if (std::adjacent_find(folded.begin(), folded.end()) != folded.end()) Refuse("names that differ in case only");
    }
    for (const auto& [name, kind] : snapshot.externals) {
        // The entries are still in name order from the merge, as the binary search needs. An
        // external folder that was not found refuses the folder, while an absent external of
        // another kind is passed over.
        auto at = std::lower_bound(entries.begin(), entries.end(), name,
                                   [](const Entry& entry, const std::string& key) { return entry.name < key; });
        if (at != entries.end() && at->name == name) at->externalKind = &kind;
        else if (kind == "dir") Refuse("an external that is not here");
    }
    return entries;
}

// Judges every entry on threads side by side: the comparisons with pristine
// texts read files.
void JudgeAll(const EntryJudge& judge, std::vector<Entry>& entries) {
    constexpr std::size_t kPerTurn = 1024;
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    // One thread for each full 1024 entries, at least one and at most eight or the number of
    // processors: 800 entries give 1 thread, and 5000 give up to 4. The processor count may be
    // reported as 0, so it is raised to 1 above to keep the bounds in order.
    const std::size_t threads = std::clamp<std::size_t>(entries.size() / kPerTurn, 1, std::min(8u, processors));
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::optional<Inexact> failure;
    std::mutex failureLock;
    const auto work = [&] {
        try {
            for (;;) {
                // Each fetch_add hands out a range no other thread gets, so the entries can be
                // written without a lock.
                const std::size_t start = next.fetch_add(kPerTurn);
                if (start >= entries.size() || failed.load()) return;
                const std::size_t end = std::min(entries.size(), start + kPerTurn);
                for (std::size_t i = start; i < end; ++i) judge.Judge(entries[i]);
            }
        } catch (Inexact& inexact) {
            const std::lock_guard<std::mutex> hold(failureLock);
            // The first reason is kept; the other threads see the flag when they ask for their
            // next range and stop there.
            if (!failure) failure = std::move(inexact);
            failed.store(true);
        }
    };
    std::vector<std::thread> helpers;
    // Starts at 1 because this thread works too. If no helper can be started, it judges all
    // entries itself.
    for (std::size_t i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) { break; }
    }
    work();
    // All helpers must be done before failure is read without its lock, and before the locals they
    // refer to go away.
    for (std::thread& helper : helpers) helper.join();
    if (failure) throw *failure;
}

// One record is used again for each entry, so every field set for one must be set or cleared for
// the next; otherwise a lock would show on the files after it. An author or changelist that is
// absent has length 0 and empties its field.
void FillRecord(const Snapshot& snapshot, const Entry& entry, StatusRecord& record) {
    const EntryAnswer& answer = entry.answer;
    record.path.assign(entry.name);
    record.item = answer.item;
    record.properties = answer.properties;
    record.treeConflict = answer.treeConflict;
    record.copied = answer.copied;
    record.switched = answer.switched;
    record.workingRevision = answer.revision;
    record.lastChangedRevision = answer.changedRevision;
    record.lastChangedAuthor.assign(snapshot.View(answer.author));
    record.lockToken.clear();
    record.lockOwner.clear();
    record.lockComment.clear();
    if (answer.lock >= 0) {
        const Lock& lock = snapshot.locks[static_cast<std::size_t>(answer.lock)];
        record.lockToken = lock.token;
        record.lockOwner = lock.owner;
        record.lockComment = lock.comment;
    }
    record.changelist.assign(snapshot.View(answer.changelist));
}

// The number of names in a child's path, which is the op_depth of an operation on the child
// itself: "" gives 1, "a" gives 2 and "a/b" gives 3.
std::int32_t ChildDepth(const std::string& relpath) {
    if (relpath.empty()) return 1;
    return static_cast<std::int32_t>(2 + std::count(relpath.begin(), relpath.end(), '/'));
}

// The folder read here: for callers that have not read it.
class ScannedFolder final : public FolderEntries {
public:
    ScannedFolder(const std::string& folder, const NameCheck& svnReads) : svnReads_(svnReads) {
        auto scan = platform::ScanFolderNames(folder);
        // Leaves scan_ empty, so Described answers nullptr and ReadAndVisit refuses the folder.
        if (!scan) return;
        scan_ = std::move(scan.value());
        std::erase_if(scan_->entries, [this](const platform::ScannedEntry& entry) {
            return scan_->Name(entry) == kAdministrativeFolder;
        });
        // Sorted by bytes, the order the merge in EntriesOf needs. The indexes given to SvnReads
        // count in this order too.
        std::sort(scan_->entries.begin(), scan_->entries.end(),
                  [this](const platform::ScannedEntry& a, const platform::ScannedEntry& b) {
                      return scan_->Name(a) < scan_->Name(b);
                  });
        platform::DescribeEntries(folder, *scan_);
    }

    const platform::FolderScan* Described() override { return scan_ ? &*scan_ : nullptr; }
    bool SvnReads(std::size_t index) const override { return svnReads_(scan_->Name(scan_->entries[index])); }

private:
    const NameCheck& svnReads_;
    std::optional<platform::FolderScan> scan_;
};

}  // namespace

// Looks at the disk alone, so it also finds roots whose database this reader would refuse.
std::optional<std::string> FindWorkingCopyRoot(const std::string& folder) {
    auto place = FindWorkingCopy(folder);
    if (!place) return std::nullopt;
    return std::move(place->root);
}

namespace {

DatabaseStatusOutcome ReadAndVisit(const std::string& folder, FolderEntries& disk, const StatusVisitor& visit) {
    try {
        const auto place = FindWorkingCopy(folder);
        if (!place) Refuse("not inside a working copy");
        Snapshot snapshot = ReadSnapshot(*place);
        AttachActuals(snapshot);
        const platform::FolderScan* scan = disk.Described();
        if (!scan) Refuse("the folder cannot be read");
        // The entries point into the snapshot and the scan, so neither may change until the last
        // record has been visited.
        std::vector<Entry> entries = EntriesOf(snapshot, *scan, disk);
        JudgeAll(EntryJudge(place->root, folder, ChildDepth(place->relpath), snapshot), entries);
        DatabaseStatusOutcome outcome;
        outcome.kind = DatabaseStatusOutcome::Kind::Complete;
        StatusRecord record;
        for (const Entry& entry : entries) {
            if (entry.answer.item == ItemStatus::None) continue;
            outcome.touchedUnchanged += entry.answer.touchedUnchanged ? 1 : 0;
            FillRecord(snapshot, entry, record);
            // The record is overwritten for the next entry, so a visitor has to copy what it wants
            // to keep.
            visit(record);
        }
        return outcome;
    } catch (const Busy& busy) {
        return {DatabaseStatusOutcome::Kind::Busy, busy.reason, 0};
    } catch (const Inexact& inexact) { return {DatabaseStatusOutcome::Kind::Inexact, inexact.reason, 0}; }
}

}  // namespace

DatabaseStatusOutcome ReadDatabaseStatus(const std::string& folder, FolderEntries& disk, const StatusVisitor& visit) {
    // The reading is a function of its own so that the snapshot and entries are destroyed on its
    // return; memory given back any earlier would not include them.
    DatabaseStatusOutcome outcome = ReadAndVisit(folder, disk, visit);
    // The snapshot's many rows are gone: the caller's item array comes next.
    platform::ReturnFreeMemory();
    return outcome;
}

DatabaseStatusOutcome ReadDatabaseStatus(const std::string& folder, const NameCheck& svnReads,
                                         const StatusVisitor& visit) {
    ScannedFolder scanned(folder, svnReads);
    return ReadDatabaseStatus(folder, scanned, visit);
}

}  // namespace quibel
