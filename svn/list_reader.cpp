/*
 * Turns svn's XML list into ListEntry records. ListDocument takes the parser's events, fills one
 * entry at a time and hands it on when its element ends; Checked then tells whether the document
 * as a whole can be believed. ReadListFile passes entries straight to its visitor, while RunList
 * has ListFollower gather them during the run and delivers them only after both the run and the
 * reading have succeeded.
 */
#include "svn/list_reader.hpp"

#include <charconv>
#include <optional>
#include <vector>

#include "platform/xml_reader.hpp"
#include "services/host_services.hpp"
#include "svn/capture.hpp"
#include "svn/show_result.hpp"
#include "svn/svn_command.hpp"
#include "svn/xml_fields.hpp"

namespace quibel {

namespace {

// The elements of svn's list document; where one sits decides what it is.
enum class Place { Outside, Lists, List, Entry, Name, Size, Commit, Author, Date, Lock, LockOwner, LockOther };

// The parent is part of the key, so a name is accepted only where it belongs: "author" under a
// commit has a place, directly under an entry it has none.
struct ElementRow {
    std::string_view name;
    Place parent;
    Place place;
};

constexpr ElementRow kElements[] = {
    // The document, one list per target, one entry per item.
    {"lists", Place::Outside, Place::Lists},
    {"list", Place::Lists, Place::List},
    {"entry", Place::List, Place::Entry},
    // An entry's own fields.
    {"name", Place::Entry, Place::Name},
    {"size", Place::Entry, Place::Size},
    {"commit", Place::Entry, Place::Commit},
    {"lock", Place::Entry, Place::Lock},
    // The last change.
    {"author", Place::Commit, Place::Author},
    {"date", Place::Commit, Place::Date},
    // A lock: only its owner is shown.
    {"owner", Place::Lock, Place::LockOwner},
    {"token", Place::Lock, Place::LockOther},
    {"comment", Place::Lock, Place::LockOther},
    {"created", Place::Lock, Place::LockOther},
    {"expires", Place::Lock, Place::LockOther},
};

std::optional<Place> PlaceOf(Place parent, std::string_view name) {
    for (const ElementRow& row : kElements)
        if (row.parent == parent && row.name == name) return row.place;
    return std::nullopt;
}

// places_ mirrors the open elements, and text_ points to the string that takes the current
// element's text, or is null where text is dropped. Once fault_ is set, no further entry is
// visited.
class ListDocument final : public platform::XmlEvents {
public:
    explicit ListDocument(const ListVisitor& visit) : visit_(visit) {}

    void OnStartElement(std::string_view name, std::span<const platform::XmlAttribute> attributes) override {
        const Place parent = places_.empty() ? Place::Outside : places_.back();
        const std::optional<Place> place = PlaceOf(parent, name);
        text_ = nullptr;
        if (!place) {
            Fail("an element <" + std::string(name) + "> where svn writes none");
            // The push is needed even for an unknown element, since its end tag pops one place;
            // without it the elements around it would be taken for others.
            places_.push_back(Place::LockOther);  // its text goes nowhere
            return;
        }
        places_.push_back(*place);
        switch (*place) {
            case Place::Lists: sawLists_ = true; break;
            case Place::Entry: StartEntry(attributes); break;
            case Place::Name: text_ = &entry_.name; break;
            // Size and date share numberText_, which is cleared first because OnText appends: text
            // may arrive in several pieces.
            case Place::Size: numberText_.clear(), text_ = &numberText_; break;
            case Place::Commit: StartCommit(attributes); break;
            case Place::Author: text_ = &entry_.author; break;
            case Place::Date: numberText_.clear(), text_ = &numberText_; break;
            case Place::LockOwner: text_ = &entry_.lockOwner; break;
            case Place::Outside:
            case Place::List:
            case Place::Lock:
            case Place::LockOther: break;
        }
    }

    void OnEndElement(std::string_view /*name*/) override {
        // Text that follows a child element, such as the line breaks between fields, must not be
        // added to the field just closed.
        text_ = nullptr;
        if (places_.empty()) return;
        const Place place = places_.back();
        places_.pop_back();
        if (!fault_.empty()) return;
        if (place == Place::Size) {
            if (auto size = WholeNumberFrom(numberText_)) entry_.size = static_cast<std::uint64_t>(*size);
            else Fail("a size \"" + numberText_ + "\"");
        }
        if (place == Place::Date) {
            if (auto time = TimeFromSvnDate(numberText_)) entry_.date = *time;
            else Fail("a date \"" + numberText_ + "\"");
        }
        // An entry is complete only at its end tag, once its name, size, commit and lock have been
        // read. The visitor may move it away, since StartEntry begins the next with a new one.
        if (place == Place::Entry) {
            if (entry_.name.empty()) Fail("an entry without a name");
            else visit_(std::move(entry_));
        }
    }

    void OnText(std::string_view text) override {
        if (text_) text_->append(text);
    }

    // A failure of the reading itself comes before a fault in the content. A well-formed document
    // without a lists element is an error, but one whose list has no entries is a valid empty
    // folder.
    platform::Result<void> Checked(const platform::Result<void>& read) const {
        if (!read) return read.error();
        if (!fault_.empty()) return platform::Error{0, fault_};
        if (!sawLists_) return platform::Error{0, "svn list wrote no list"};
        return {};
    }

private:
    void StartEntry(std::span<const platform::XmlAttribute> attributes) {
        // Starting from defaults keeps the size, author or lock owner of the entry before from
        // showing in one that has none.
        entry_ = ListEntry{};
        const std::string_view kind = AttributeValue(attributes, "kind");
        // Rows without an XML name are passed over, so an empty kind cannot match them and is
        // reported as a fault.
        for (const NodeKindName& row : kNodeKindNames)
            if (!row.xmlName.empty() && row.xmlName == kind) entry_.kind = row.kind;
        if (entry_.kind == NodeKind::Unknown) Fail("a kind \"" + std::string(kind) + "\"");
    }

    void StartCommit(std::span<const platform::XmlAttribute> attributes) {
        const std::string_view revision = AttributeValue(attributes, "revision");
        if (auto number = WholeNumberFrom(revision)) entry_.revision = *number;
        else Fail("a revision \"" + std::string(revision) + "\"");
    }

    void Fail(std::string what) {
        // The first fault is kept, as those after it may only follow from it.
        if (fault_.empty()) fault_ = "svn list holds " + std::move(what);
    }

    // Held by reference: the visitor must outlive the document, which is why Follow gives its
    // lambda a name.
    const ListVisitor& visit_;
    std::vector<Place> places_;
    ListEntry entry_;
    std::string numberText_;
    std::string* text_ = nullptr;
    std::string fault_;
    bool sawLists_ = false;
};

// Each attempt of the run (a log-in repeats it) is read afresh; what the
// last one read is kept.
struct ListFollower final : OutputFollower {
    void Follow(const std::string& outputPath, const std::atomic<bool>& written,
                const std::atomic<bool>& stop) override {
        // Entries of an earlier attempt would otherwise be delivered along with those of the
        // repeated one.
        entries.clear();
        const ListVisitor keep = [this](ListEntry&& entry) { entries.push_back(std::move(entry)); };
        ListDocument document(keep);
        read = document.Checked(platform::ReadXmlFileAsWritten(outputPath, document, written, &stop));
    }

    std::vector<ListEntry> entries;
    // Starts as an error, so a run whose output was never followed does not pass for an empty
    // list.
    platform::Result<void> read = platform::Error{0, "svn list wrote no list"};
};

}  // namespace

// Entries before a fault have already been visited when the error is returned; the caller must
// discard them.
platform::Result<void> ReadListFile(const std::string& path, const ListVisitor& visit) {
    ListDocument document(visit);
    return document.Checked(platform::ReadXmlFile(path, document));
}

ListOutcome RunList(const ListQuery& query, const ListVisitor& visit) {
    auto capture = Capture::Create();
    if (!capture) {
        const RunResult none = RunResult::CaptureFailed("no temporary file");
        return {ListOutcome::Kind::SvnFailed, none, none.reason};
    }
    SvnCommand command("list", query.folder);
    command.AddOption("--xml");
    command.AddOperand(query.target);
    ListFollower follower;
    const RunResult run = command.Run(*capture, &follower);
    // Checked before what was read: a failed run may leave a document cut short, and svn's own
    // failure is the one to report.
    if (!run.Succeeded()) {
        if (query.showFailure && !run.ShownByRun()) ShowResult(run, *capture, true);
        return {ListOutcome::Kind::SvnFailed, run, run.reason};
    }
    if (!follower.read) {
        const std::string detail = follower.read.error().Describe();
        if (query.showFailure)
            ShowResultLine(far::FMSG_WARNING, FormatMessage(512, MessageId::RepositoryUnreadable, detail.c_str()));
        return {ListOutcome::Kind::Unreadable, run, detail};
    }
    for (ListEntry& entry : follower.entries) visit(std::move(entry));
    return {ListOutcome::Kind::Complete, run, {}};
}

}  // namespace quibel
