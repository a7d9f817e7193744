#include "svn/status_reader.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>

#include "platform/child_environment.hpp"
#include "platform/folder_scan.hpp"
#include "platform/path.hpp"
#include "platform/xml_reader.hpp"
#include "services/host_services.hpp"
#include "svn/capture.hpp"
#include "svn/show_result.hpp"
#include "svn/svn_command.hpp"
#include "svn/working_copy_place.hpp"

namespace quibel {

// A name the table lacks gives nullopt, which StatusDocument reports as a fault rather than taking
// it for some default state.
std::optional<ItemStatus> ItemStatusFromXml(std::string_view name) {
    for (const ItemStatusName& row : kItemStatusNames)
        if (row.xmlName == name) return row.status;
    return std::nullopt;
}

char StatusLetter(ItemStatus status) {
    for (const ItemStatusName& row : kItemStatusNames)
        if (row.status == status) return row.letter;
    return ' ';
}

char LockLetter(LockState state) {
    for (const LockStateName& row : kLockStateNames)
        if (row.state == state) return row.letter;
    return ' ';
}

LockState LockStateOf(const StatusRecord& record) {
    if (record.lockToken.empty()) return record.repositoryLockToken.empty() ? LockState::None : LockState::Other;
    if (!record.repositoryChecked || record.repositoryLockToken == record.lockToken) return LockState::Here;
    return record.repositoryLockToken.empty() ? LockState::Broken : LockState::Stolen;
}

namespace {

// The number must fill the whole text: "12" gives 12, while "12M", an empty text and a negative
// number give nullopt.
std::optional<std::int64_t> RevisionFrom(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

// A ".." step anywhere in path.
bool StepsUp(std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !platform::IsPathSeparator(path[end])) ++end;
        if (path.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

// A path that does not start in the current folder: absolute, or (on
// Windows) from the root or a drive's own current folder.
bool Rooted(std::string_view path) {
    if (path.empty()) return false;
    if (platform::IsAbsolutePath(path) || platform::IsPathSeparator(path.front())) return true;
    return platform::kPathSeparator == '\\' && path.size() >= 2 && path[1] == ':';
}

bool SamePathCharacter(char a, char b) {
    if (platform::IsPathSeparator(a) && platform::IsPathSeparator(b)) return true;
    if (!platform::kCaseInsensitivePaths) return a == b;
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// Whether svn's path for an entry is the target or below it: svn names what
// it reports from the target as it was given. An entry elsewhere (a "..", an
// absolute path under "."), whatever svn meant by it, must never reach the
// panel, where it could name the panel's "..".
bool Within(std::string_view path, std::string_view target) {
    while (target.size() > 1 && platform::IsPathSeparator(target.back())) target.remove_suffix(1);
    if (target == ".") return !Rooted(path) && !StepsUp(path);
    if (path.size() < target.size() || !std::equal(target.begin(), target.end(), path.begin(), SamePathCharacter))
        return false;
    const std::string_view rest = path.substr(target.size());
    if (!rest.empty() && !platform::IsPathSeparator(rest.front()) && !platform::IsPathSeparator(target.back()))
        return false;
    return !StepsUp(rest);
}

// The elements of svn's status document the reader takes values from. Where
// an element sits decides what it means: <lock> and <commit> inside
// <wc-status> describe the working copy, <lock> inside <repos-status> the
// repository.
enum class Place {
    Outside,
    Status,
    Target,
    Changelist,
    Entry,
    WorkingStatus,
    Commit,
    Lock,
    RepositoryStatus,
    RepositoryLock,
    Other
};

class StatusDocument final : public platform::XmlEvents {
public:
    // repositoryAsked: svn was run with --show-updates, which leaves out the
    // repository's part of an entry it has nothing to say of.
    StatusDocument(const StatusVisitor& visit, std::vector<std::string> targets, bool repositoryAsked = false)
        : visit_(visit), targets_(std::move(targets)), repositoryAsked_(repositoryAsked) {}

    void OnStartElement(std::string_view name, std::span<const platform::XmlAttribute> attributes) override {
        text_ = nullptr;
        const Place parent = places_.empty() ? Place::Outside : places_.back();
        places_.push_back(PlaceOf(parent, name));
        switch (places_.back()) {
            case Place::Changelist: changelist_ = std::string(Attribute(attributes, "name")); break;
            case Place::Entry: StartEntry(attributes); break;
            case Place::WorkingStatus: ReadWorkingStatus(attributes); break;
            case Place::Commit: record_.lastChangedRevision = Revision(attributes, "revision"); break;
            case Place::RepositoryStatus: ReadRepositoryStatus(attributes); break;
            case Place::Lock:
            case Place::RepositoryLock:
            case Place::Status:
            case Place::Target:
            case Place::Outside:
            case Place::Other: break;
        }
        if (places_.back() == Place::Other) text_ = TextTarget(parent, name);
    }

    void OnEndElement(std::string_view /*name*/) override {
        text_ = nullptr;
        if (places_.empty()) return;
        const Place place = places_.back();
        places_.pop_back();
        // Without this, entries after the list would be taken for members of it.
        if (place == Place::Changelist) changelist_.clear();
        // An entry is complete only at its end tag, when its children have filled the record.
        // After a fault no further record goes out, but those before it have already reached the
        // visitor.
        if (place == Place::Entry && fault_.empty()) visit_(record_);
    }

    void OnText(std::string_view text) override {
        // Appended, not assigned, since a parser may deliver one text in several pieces.
        if (text_) text_->append(text);
    }

    // Empty when the document held nothing but what svn's form allows.
    const std::string& Fault() const { return fault_; }
    // Tells a status without entries, which is a good result, from a document that had no status
    // element at all.
    bool SawStatus() const { return sawStatus_; }

private:
    Place PlaceOf(Place parent, std::string_view name) {
        switch (parent) {
            case Place::Outside:
                if (name == "status") {
                    sawStatus_ = true;
                    return Place::Status;
                }
                Fail("the document is not a status");
                return Place::Other;
            // Entries in a changelist follow the target's, each list in an
            // element of its own.
            case Place::Status:
                if (name == "target") return Place::Target;
                return name == "changelist" ? Place::Changelist : Place::Other;
            case Place::Target:
            case Place::Changelist: return name == "entry" ? Place::Entry : Place::Other;
            case Place::Entry:
                if (name == "wc-status") return Place::WorkingStatus;
                return name == "repos-status" ? Place::RepositoryStatus : Place::Other;
            case Place::WorkingStatus:
                if (name == "commit") return Place::Commit;
                return name == "lock" ? Place::Lock : Place::Other;
            case Place::RepositoryStatus: return name == "lock" ? Place::RepositoryLock : Place::Other;
            case Place::Commit:
            case Place::Lock:
            case Place::RepositoryLock:
            case Place::Other: return Place::Other;
        }
        return Place::Other;
    }

    // Where the text of an element goes, nullptr for text the record does not keep.
    std::string* TextTarget(Place parent, std::string_view name) {
        if (parent == Place::Commit && name == "author") return &record_.lastChangedAuthor;
        if (parent == Place::Lock && name == "token") return &record_.lockToken;
        if (parent == Place::Lock && name == "owner") return &record_.lockOwner;
        if (parent == Place::Lock && name == "comment") return &record_.lockComment;
        if (parent == Place::RepositoryLock && name == "token") return &record_.repositoryLockToken;
        if (parent == Place::RepositoryLock && name == "owner") return &record_.repositoryLockOwner;
        if (parent == Place::RepositoryLock && name == "comment") return &record_.repositoryLockComment;
        return nullptr;
    }

    void StartEntry(std::span<const platform::XmlAttribute> attributes) {
        record_ = StatusRecord{};
        record_.changelist = changelist_;
        record_.repositoryChecked = repositoryAsked_;
        bool hasPath = false;
        for (const auto& attribute : attributes)
            if (attribute.name == "path") {
                record_.path = std::string(attribute.value);
                record_.pathUnusable = record_.path.find(platform::kForbiddenCharacterRead) != std::string::npos;
                hasPath = true;
            }
        if (!hasPath) Fail("an entry without a path");
        else if (std::none_of(targets_.begin(), targets_.end(),
                              [this](const std::string& target) { return Within(record_.path, target); }))
            Fail("an entry outside the folder, \"" + record_.path + "\"");
    }

    void ReadWorkingStatus(std::span<const platform::XmlAttribute> attributes) {
        record_.item = Status(attributes, "item");
        record_.properties = PropertyStatus(attributes);
        record_.workingRevision = Revision(attributes, "revision");
        // A flag counts only when it is written as "true"; a missing attribute means false.
        record_.workingCopyLocked = Attribute(attributes, "wc-locked") == "true";
        record_.copied = Attribute(attributes, "copied") == "true";
        record_.switched = Attribute(attributes, "switched") == "true";
        record_.treeConflict = Attribute(attributes, "tree-conflicted") == "true";
    }

    // svn marks an item out of date when the repository changed the item or
    // its properties.
    void ReadRepositoryStatus(std::span<const platform::XmlAttribute> attributes) {
        const ItemStatus item = Status(attributes, "item");
        const ItemStatus properties = PropertyStatus(attributes);
        // Any item state but None counts, yet of the properties only Modified. Item "none" with
        // props "none" is up to date; item "none" with props "modified" is out of date.
        record_.outOfDate = item != ItemStatus::None || properties == ItemStatus::Modified;
    }

    // A missing attribute and an empty one look the same to the caller.
    static std::string_view Attribute(std::span<const platform::XmlAttribute> attributes, std::string_view name) {
        for (const auto& attribute : attributes)
            if (attribute.name == name) return attribute.value;
        return {};
    }

    // svn always writes the properties' state; where it is left out there is
    // nothing to say about them.
    ItemStatus PropertyStatus(std::span<const platform::XmlAttribute> attributes) {
        // Without this test the empty text would be looked up as a state name in Status and end as
        // a fault.
        if (Attribute(attributes, "props").empty()) return ItemStatus::None;
        return Status(attributes, "props");
    }

    ItemStatus Status(std::span<const platform::XmlAttribute> attributes, std::string_view name) {
        const std::string_view value = Attribute(attributes, name);
        if (auto status = ItemStatusFromXml(value)) return *status;
        // For item="foo" the fault reads: svn status holds an unknown item state "foo".
        Fail("an unknown " + std::string(name) + " state \"" + std::string(value) + "\"");
        return ItemStatus::None;
    }

    // An absent revision, or svn's -1, is no revision (an unversioned or
    // added item).
    std::int64_t Revision(std::span<const platform::XmlAttribute> attributes, std::string_view name) {
        const std::string_view value = Attribute(attributes, name);
        // Must come before RevisionFrom, which refuses negative numbers and so would turn svn's -1
        // into a fault.
        if (value.empty() || value == "-1") return kNoRevision;
        if (auto revision = RevisionFrom(value)) return *revision;
        Fail("a revision \"" + std::string(value) + "\"");
        return kNoRevision;
    }

    void Fail(std::string what) {
        // The first fault is kept, and later ones do not replace it.
        if (fault_.empty()) fault_ = "svn status holds " + std::move(what);
    }

    const StatusVisitor& visit_;
    std::vector<std::string> targets_;
    bool repositoryAsked_;
    std::vector<Place> places_;
    StatusRecord record_;
    std::string changelist_;
    // Set only between the start tag of a kept element and the next tag; null means that text is
    // dropped.
    std::string* text_ = nullptr;
    std::string fault_;
    bool sawStatus_ = false;
};

// Default gives an empty name. BuildStatusCommand leaves out --depth in that case, so svn's own
// default applies.
std::string_view DepthName(StatusDepth depth) {
    switch (depth) {
        case StatusDepth::Empty: return "empty";
        case StatusDepth::Files: return "files";
        case StatusDepth::Immediates: return "immediates";
        case StatusDepth::Infinity: return "infinity";
        case StatusDepth::Default: break;
    }
    return {};
}

SvnCommand StatusCommand(const StatusQuery& query) {
    SvnCommand command("status", query.folder);
    command.AddOption("--xml");
    if (query.askRepository) command.AddOption("--show-updates");
    if (query.verbose) command.AddOption("--verbose");
    if (query.noIgnore) command.AddOption("--no-ignore");
    if (query.depth != StatusDepth::Default) command.AddOption("--depth", DepthName(query.depth));
    if (query.holdDatabase) command.AddOption(kConfigOption, kHoldDatabaseValue);
    for (const std::string& target : query.targets) command.AddPath(target);
    return command;
}

void ShowUnreadable(const std::string& detail) {
    ShowResultLine(far::FMSG_WARNING, FormatMessage(512, MessageId::StatusUnreadable, detail.c_str()));
}

platform::Result<void> CheckedDocument(const platform::Result<void>& read, const StatusDocument& document) {
    // A failure of the reader comes before a fault in the content, and a missing status is looked
    // for last, when the document was otherwise in order.
    if (!read) return read.error();
    if (!document.Fault().empty()) return platform::Error{0, document.Fault()};
    if (!document.SawStatus()) return platform::Error{0, "svn status wrote no status"};
    return {};
}

RunResult NoCapture() { return RunResult::CaptureFailed("no temporary file"); }

// svn writes its XML in UTF-8 whatever its locale; everything the records
// go to (a panel, the editor, svn's operands) takes the user's character
// set. This is the one place that turns svn's names into the user's.
StatusVisitor InUserForm(StatusVisitor visit) {
    auto names = std::make_shared<platform::ChildNameReader>();
    if (names->ReadsUtf8()) return visit;
    return [names, visit = std::move(visit)](const StatusRecord& record) {
        if (record.pathUnusable || platform::IsAscii(record.path)) return visit(record);
        StatusRecord converted = record;
        if (auto path = names->FromUtf8(record.path)) converted.path = std::move(*path);
        else converted.pathUnusable = true;
        visit(converted);
    };
}

}  // namespace

platform::Result<void> ReadStatusFile(const std::string& path, const StatusVisitor& visit,
                                      const std::vector<std::string>& targets) {
    StatusDocument document(visit, targets);
    return CheckedDocument(platform::ReadXmlFile(path, document), document);
}

// All or nothing: when the reading fails partway, the records collected so far are dropped and
// only the error is returned.
platform::Result<std::vector<StatusRecord>> ReadStatusList(const std::string& path) {
    std::vector<StatusRecord> records;
    auto read = ReadStatusFile(path, [&records](const StatusRecord& record) { records.push_back(record); });
    if (!read) return read.error();
    return records;
}

// The capture is read as svn writes it, under the running dialog, so that
// reading a long status costs next to nothing after svn's end and Break
// stops a huge or slow one. Each attempt of the run (a log-in repeats it) is
// read afresh. The records reach visit before svn's result is known: the
// caller keeps them only when the outcome is good; a refused attempt
// delivers none, as svn writes its entries only after the server answered.
struct StatusRun::State final : OutputFollower {
    State(const StatusQuery& query, StatusVisitor visit)
        : command(StatusCommand(query)),
          capture(Capture::Create()),
          showFailure(query.showFailure),
          visitor(query.svnPaths ? std::move(visit) : InUserForm(std::move(visit))),
          targets(query.targets),
          repositoryAsked(query.askRepository) {}

    void Follow(const std::string& outputPath, const std::atomic<bool>& written,
                const std::atomic<bool>& stop) override {
        StatusDocument document(visitor, targets, repositoryAsked);
        read = CheckedDocument(platform::ReadXmlFileAsWritten(outputPath, document, written, &stop), document);
    }

    SvnCommand command;
    std::optional<quibel::Capture> capture;
    bool showFailure;
    StatusVisitor visitor;
    std::vector<std::string> targets;
    bool repositoryAsked;
    platform::Result<void> read = platform::Error{0, "svn status wrote no status"};
};

StatusRun::StatusRun(const StatusQuery& query, StatusVisitor visit)
    : state_(std::make_unique<State>(query, std::move(visit))) {}

StatusRun::~StatusRun() = default;

bool StatusRun::Ready() const { return state_->capture.has_value(); }

const SvnCommand& StatusRun::Command() const { return state_->command; }

Capture& StatusRun::Capture() { return *state_->capture; }

OutputFollower& StatusRun::Reader() { return *state_; }

RunResult StatusRun::Run() { return Ready() ? Command().Run(Capture(), state_.get()) : NoCapture(); }

StatusOutcome StatusRun::Finish(const RunResult& run, bool mayShow) {
    if (!Ready()) {
        const RunResult none = NoCapture();
        return {StatusOutcome::Kind::SvnFailed, none, none.reason};
    }
    if (!run.Succeeded()) {
        if (state_->showFailure && mayShow) ShowResult(run, Capture(), true);
        return {StatusOutcome::Kind::SvnFailed, run, run.reason};
    }
    if (state_->read) return {};
    const std::string detail = state_->read.error().Describe();
    if (state_->showFailure && mayShow) ShowUnreadable(detail);
    return {StatusOutcome::Kind::Unreadable, run, detail};
}

namespace {

// A name svn cannot take into its answer: one its locale cannot convert, or
// one holding a control character that XML cannot carry.
bool SvnCannotRead(platform::ChildNameReader& reader, std::string_view name) {
    // XML carries a tab, a line feed and a carriage return, no other control character.
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') return true;
    }
    return reader.ReadsUtf8() ? !platform::IsValidUtf8(name) : !reader.AsUtf8(name).has_value();
}

}  // namespace

std::optional<std::vector<std::string>> ReadableEntriesBesideUnreadable(const std::string& folder) {
    auto scan = platform::ScanFolderNames(folder);
    if (!scan) return std::nullopt;
    platform::ChildNameReader reader;
    std::vector<std::string> readable;
    bool anyUnreadable = false;
    for (const platform::ScannedEntry& entry : scan->entries) {
        const std::string_view name = scan->Name(entry);
        if (name == kAdministrativeFolder) continue;
        if (SvnCannotRead(reader, name)) anyUnreadable = true;
        else readable.emplace_back(name);
    }
    if (!anyUnreadable) return std::nullopt;
    std::sort(readable.begin(), readable.end());
    return readable;
}

namespace {

// The readable entries by name, in runs that each fit a command line; the
// first failure ends it. The folder's own state is not among them: svn reads
// the folder's entries even for --depth empty of it.
StatusOutcome RunStatusAround(const StatusQuery& query, const std::vector<std::string>& names,
                              const StatusVisitor& visit) {
    StatusOutcome outcome;
    // Room for the options and the program; each name costs its bytes, its
    // separator and a possible peg suffix.
    const std::size_t space = platform::ArgumentSpace() / 2;
    for (std::size_t next = 0; next < names.size();) {
        StatusQuery batch = query;
        batch.targets.clear();
        std::size_t used = 0;
        while (next < names.size() && (batch.targets.empty() || used + names[next].size() + 3 < space)) {
            used += names[next].size() + 3;
            batch.targets.push_back(names[next++]);
        }
        StatusRun run(batch, visit);
        outcome = run.Finish(run.Run());
        if (!outcome.ok()) return outcome;
    }
    return outcome;
}

}  // namespace

StatusOutcome RunStatus(const StatusQuery& query, const StatusVisitor& visit) {
    // svn cannot list a folder holding a name it cannot read: such a name is
    // shown in the host's panel, never sent; the others are asked for by name.
    if (query.targets == std::vector<std::string>{"."}) {
        if (auto readable = ReadableEntriesBesideUnreadable(query.folder))
            return RunStatusAround(query, *readable, visit);
    }
    StatusRun status(query, visit);
    return status.Finish(status.Run());
}

}  // namespace quibel
