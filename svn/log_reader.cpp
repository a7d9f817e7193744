/*
 * Runs svn log and svn info with --xml into a temporary capture and turns the answers into
 * LogEntry and RepositoryPlace values. A document class follows the parser's events, points text_
 * at the string the next characters belong to, and records a fault instead of stopping the parse.
 * CheckedDocument then weighs the read error, the fault and the missing content, in that order.
 * ReadLogFile hands entries over while it parses, so some may be out before an error; RunLog holds
 * them back until the whole answer has proved readable.
 */
#include "svn/log_reader.hpp"

#include <atomic>
#include <charconv>
#include <thread>

#include "platform/xml_reader.hpp"
#include "services/host_services.hpp"
#include "svn/capture.hpp"
#include "svn/show_result.hpp"
#include "svn/svn_command.hpp"
#include "svn/xml_fields.hpp"

namespace quibel {

char ActionLetter(PathAction action) {
    for (const PathActionName& row : kPathActionNames)
        if (row.action == action) return row.letter;
    return '?';
}

namespace {

bool HasAttribute(std::span<const platform::XmlAttribute> attributes, std::string_view name) {
    for (const auto& attribute : attributes)
        if (attribute.name == name) return true;
    return false;
}

// Days from 1970-01-01 to the date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // The year is counted from March, so that a leap day falls at its very end and needs no case
    // of its own; January and February belong to the year before.
    year -= month <= 2 ? 1 : 0;
    // An era is 400 years, or 146097 days. Division truncates towards zero, so a negative year is
    // moved down by 399 first: the year -1 falls in era -1 and not in era 0.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // With m as the months since March, (153 * m + 2) / 5 gives the days in the months before this
    // one, for example 31 for April (m = 1) and 61 for May (m = 2).
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 is the number of 1970-01-01 in this count. That date has the year 1969, era 4, year
    // 369 of the era and day 306, so 4 * 146097 + 135080 - 719468 gives 0.
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

// The elements of svn's log document; where one sits decides what it is.
enum class Place { Outside, Log, Entry, Author, Date, Paths, Path, Message };

// Builds LogEntry values from the parser's events. places_ mirrors the elements now open, open_
// the log entries among them, as -g nests a merged revision inside the one that merged it. After
// the first fault the parse goes on, but no further entry reaches the visitor. The visitor is held
// by reference and must outlive the document.
class LogDocument final : public platform::XmlEvents {
public:
    explicit LogDocument(const LogVisitor& visit) : visit_(visit) {}

    void OnStartElement(std::string_view name, std::span<const platform::XmlAttribute> attributes) override {
        const Place parent = places_.empty() ? Place::Outside : places_.back();
        const std::optional<Place> place = PlaceOf(parent, name);
        if (!place) {
            Fail("an element <" + std::string(name) + "> where svn writes none");
            // The element still takes a place on the stack, because its end will pop one. Message
            // allows no children, so elements nested in it fail too, but Fail keeps the first
            // fault.
            places_.push_back(Place::Message);  // its text goes nowhere
            text_ = nullptr;
            return;
        }
        places_.push_back(*place);
        text_ = nullptr;
        switch (*place) {
            case Place::Entry: StartEntry(attributes); break;
            case Place::Author: text_ = &open_.back().entry.author; break;
            case Place::Date: dateText_.clear(), text_ = &dateText_; break;
            case Place::Message: text_ = &open_.back().entry.message; break;
            case Place::Path: StartPath(attributes); break;
            case Place::Log: sawLog_ = true; break;
            case Place::Outside:
            case Place::Paths: break;
        }
    }

    void OnEndElement(std::string_view /*name*/) override {
        // Line breaks and indentation between elements would otherwise be appended to the field
        // that has just ended.
        text_ = nullptr;
        if (places_.empty()) return;
        const Place place = places_.back();
        places_.pop_back();
        // After a fault open_ is no longer popped. It then holds at least as many entries as are
        // open, so open_.back() stays valid in the handlers that use it.
        if (!fault_.empty() || open_.empty()) return;
        if (place == Place::Date) {
            if (auto time = TimeFromSvnDate(dateText_)) open_.back().entry.date = *time;
            else Fail("a date \"" + dateText_ + "\"");
        }
        if (place == Place::Entry) {
            // An entry that held merged revisions went out when the first of them began, so here
            // it is just dropped.
            if (!open_.back().delivered) visit_(std::move(open_.back().entry));
            open_.pop_back();
        }
    }

    void OnText(std::string_view text) override {
        if (text_) text_->append(text);
    }

    const std::string& Fault() const { return fault_; }
    bool SawLog() const { return sawLog_; }

private:
    // An entry is delivered at its end, or as soon as a merged revision
    // inside it begins: the merging revision comes before those it merged.
    struct OpenEntry {
        LogEntry entry;
        bool delivered = false;
    };

    static std::optional<Place> PlaceOf(Place parent, std::string_view name) {
        switch (parent) {
            case Place::Outside:
                if (name == "log") return Place::Log;
                return std::nullopt;
            case Place::Log: return name == "logentry" ? std::optional(Place::Entry) : std::nullopt;
            case Place::Entry:
                if (name == "author") return Place::Author;
                if (name == "date") return Place::Date;
                if (name == "paths") return Place::Paths;
                if (name == "msg") return Place::Message;
                if (name == "logentry") return Place::Entry;
                return std::nullopt;
            case Place::Paths: return name == "path" ? std::optional(Place::Path) : std::nullopt;
            case Place::Author:
            case Place::Date:
            case Place::Path:
            case Place::Message: return std::nullopt;
        }
        return std::nullopt;
    }

    // Opens an entry, and first delivers the one around it if that is still waiting. Where
    // revision 10 merged 8 and 7, the start of 8 delivers 10 with depth 0, the end of 8 delivers 8
    // with depth 1, and the start of 7 finds 10 already delivered.
    void StartEntry(std::span<const platform::XmlAttribute> attributes) {
        if (!open_.empty() && !open_.back().delivered && fault_.empty()) {
            // A copy: the merging revision stays open until its end.
            visit_(LogEntry(open_.back().entry));
            open_.back().delivered = true;
        }
        OpenEntry next;
        next.entry.depth = static_cast<int>(open_.size());
        const std::string_view revision = AttributeValue(attributes, "revision");
        if (auto number = WholeNumberFrom(revision)) next.entry.revision = *number;
        else Fail("a revision \"" + std::string(revision) + "\"");
        // Pushed even when the revision was bad, since the elements inside write to open_.back().
        open_.push_back(std::move(next));
    }

    void StartPath(std::span<const platform::XmlAttribute> attributes) {
        ChangedPath path;
        const std::string_view action = AttributeValue(attributes, "action");
        bool knownAction = false;
        for (const PathActionName& row : kPathActionNames) {
            if (action.size() == 1 && action[0] == row.letter) {
                path.action = row.action;
                knownAction = true;
            }
        }
        if (!knownAction) Fail("an action \"" + std::string(action) + "\"");
        const std::string_view kind = AttributeValue(attributes, "kind");
        bool knownKind = false;
        // An empty kind matches the row of NodeKind::Unknown and is no fault; a word missing from
        // the table is.
        for (const NodeKindName& row : kNodeKindNames) {
            if (row.xmlName == kind) {
                path.kind = row.kind;
                knownKind = true;
            }
        }
        if (!knownKind) Fail("a kind \"" + std::string(kind) + "\"");
        if (HasAttribute(attributes, "copyfrom-path")) {
            path.copyFromPath = std::string(AttributeValue(attributes, "copyfrom-path"));
            const std::string_view from = AttributeValue(attributes, "copyfrom-rev");
            if (auto number = WholeNumberFrom(from)) path.copyFromRevision = *number;
            else Fail("a copy source revision \"" + std::string(from) + "\"");
        }
        std::vector<ChangedPath>& paths = open_.back().entry.paths;
        paths.push_back(std::move(path));
        // Points into the vector, whose elements may move when it grows. The end of this path
        // clears text_ before the next path is pushed, so the pointer is not used after a move.
        text_ = &paths.back().path;
    }

    void Fail(std::string what) {
        if (fault_.empty()) fault_ = "svn log holds " + std::move(what);
    }

    const LogVisitor& visit_;
    std::vector<Place> places_;
    std::vector<OpenEntry> open_;
    std::string dateText_;
    std::string* text_ = nullptr;
    std::string fault_;
    bool sawLog_ = false;
};

// A well-formed file can still hold no log element, so an answer without entries is accepted only
// where that element was seen.
platform::Result<void> CheckedDocument(const platform::Result<void>& read, const LogDocument& document) {
    if (!read) return read.error();
    if (!document.Fault().empty()) return platform::Error{0, document.Fault()};
    if (!document.SawLog()) return platform::Error{0, "svn log wrote no log"};
    return {};
}

// onlyRevision wins over startRevision. A start of 120 becomes -r 120:1, which counts downwards
// and so gives the newest first. The changed paths come from -v.
SvnCommand LogCommand(const LogQuery& query) {
    SvnCommand command("log", query.folder);
    command.AddOption("--xml");
    command.AddOption("-v");
    if (query.onlyRevision != kNoRevision) command.AddOption("-r", std::to_string(query.onlyRevision));
    else if (query.startRevision != kNoRevision) command.AddOption("-r", std::to_string(query.startRevision) + ":1");
    if (query.limit > 0) command.AddOption("-l", std::to_string(query.limit));
    if (query.stopOnCopy) command.AddOption("--stop-on-copy");
    if (query.mergeHistory) command.AddOption("-g");
    if (!query.search.empty()) command.AddOption("--search", query.search);
    // The target keeps the peg revision it was given with.
    command.AddOperand(SafePathOperand(query.target, PegRevisions::Literal));
    return command;
}

void ShowUnreadable(const std::string& detail) {
    ShowResultLine(far::FMSG_WARNING, FormatMessage(512, MessageId::HistoryUnreadable, detail.c_str()));
}

}  // namespace

std::optional<platform::FileTime> TimeFromSvnDate(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SS[.ffffff]Z
    if (text.size() < 20 || text.back() != 'Z' || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const auto field = [&](std::size_t at, std::size_t length) { return WholeNumberFrom(text.substr(at, length)); };
    const auto year = field(0, 4), month = field(5, 2), day = field(8, 2);
    const auto hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    // A second of 60 is a leap second; the sum below turns it into the first second of the next
    // minute.
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 || *second > 60)
        return std::nullopt;
    std::int64_t nanoseconds = 0;
    // What stands between the seconds and the Z, with its dot: ".048151" of "23.048151Z", and
    // nothing where the text has 20 characters.
    std::string_view fraction = text.substr(19, text.size() - 20);
    if (!fraction.empty()) {
        if (fraction.front() != '.' || fraction.size() < 2 || fraction.size() > 10) return std::nullopt;
        fraction.remove_prefix(1);
        const auto digits = WholeNumberFrom(fraction);
        if (!digits) return std::nullopt;
        nanoseconds = *digits;
        // Scales the digits to nanoseconds: the six digits 048151 read as 48151 and, multiplied by
        // 10 three times, give 48151000. More than nine digits were refused above.
        for (std::size_t i = fraction.size(); i < 9; ++i) nanoseconds *= 10;
    }
    const std::int64_t days = DaysFromCivil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
    const std::int64_t seconds = days * 86400 + *hour * 3600 + *minute * 60 + *second;
    return platform::FileTimeFromUnix(seconds, nanoseconds);
}

platform::Result<void> ReadLogFile(const std::string& path, const LogVisitor& visit) {
    LogDocument document(visit);
    return CheckedDocument(platform::ReadXmlFile(path, document), document);
}

// Runs svn, reads the capture and calls the visitor last, so the visitor sees either the whole
// answer or nothing. A failed run and an unreadable answer are shown here; the caller gets the
// kind and the reason.
LogOutcome RunLog(const LogQuery& query, const LogVisitor& visit) {
    // The answer is read once svn has ended: a run that logs in again writes
    // its answer afresh, and only the last one counts. A page of a hundred
    // revisions reads in a fraction of a millisecond, less than a reader
    // that follows the file would wait for its end.
    auto capture = Capture::Create();
    if (!capture) {
        // Capture::Create has said why.
        const RunResult none = RunResult::CaptureFailed("no temporary file");
        return {LogOutcome::Kind::SvnFailed, none, none.reason};
    }
    const RunResult run = LogCommand(query).Run(*capture);
    if (!run.Succeeded()) {
        ShowResult(run, *capture, true);
        return {LogOutcome::Kind::SvnFailed, run, run.reason};
    }
    std::vector<LogEntry> entries;
    const platform::Result<void> read =
        ReadLogFile(capture->OutputPath(), [&entries](LogEntry&& entry) { entries.push_back(std::move(entry)); });
    if (!read) {
        const std::string detail = read.error().Describe();
        ShowUnreadable(detail);
        return {LogOutcome::Kind::Unreadable, run, detail};
    }
    for (LogEntry& entry : entries) visit(std::move(entry));
    return {LogOutcome::Kind::Complete, run, {}};
}

namespace {

// The parts of svn info's answer the history needs: the first entry's URL,
// its repository's root and its kind.
class InfoDocument final : public platform::XmlEvents {
public:
    // path_ holds the names of the open elements, and its size says how deep the parser is:
    // info/entry/url has 3, info/entry/repository/root has 4. An element of the same name at
    // another depth is passed over.
    void OnStartElement(std::string_view name, std::span<const platform::XmlAttribute> attributes) override {
        // Pushed before the early returns, because OnEndElement pops one name for each element.
        path_.emplace_back(name);
        text_ = nullptr;
        if (entries_ > 1) return;
        if (name == "info") sawLog_ = true;
        if (name == "entry" && ++entries_ == 1) {
            const std::string_view kind = AttributeValue(attributes, "kind");
            bool known = false;
            for (const NodeKindName& row : kNodeKindNames) {
                if (row.xmlName == kind) {
                    place_.kind = row.kind;
                    known = true;
                }
            }
            if (!known) fault_ = "svn info holds a kind \"" + std::string(kind) + "\"";
        }
        if (entries_ != 1) return;
        if (path_.size() == 3 && name == "url") text_ = &place_.url;
        if (path_.size() == 4 && name == "root" && path_[2] == "repository") text_ = &place_.root;
    }
    void OnEndElement(std::string_view /*name*/) override {
        text_ = nullptr;
        if (!path_.empty()) path_.pop_back();
    }
    void OnText(std::string_view text) override {
        if (text_) text_->append(text);
    }

    const std::string& Fault() const { return fault_; }
    bool SawLog() const { return sawLog_; }
    const RepositoryPlace& Place() const { return place_; }

private:
    std::vector<std::string> path_;
    RepositoryPlace place_;
    std::string* text_ = nullptr;
    std::string fault_;
    int entries_ = 0;
    bool sawLog_ = false;
};

platform::Result<void> CheckedDocument(const platform::Result<void>& read, const InfoDocument& document) {
    if (!read) return read.error();
    if (!document.Fault().empty()) return platform::Error{0, document.Fault()};
    if (!document.SawLog() || document.Place().root.empty() || document.Place().url.empty())
        return platform::Error{0, "svn info named no repository"};
    return {};
}

}  // namespace

std::optional<RepositoryPlace> FindRepositoryPlace(const std::string& target, const std::string& folder) {
    auto capture = Capture::Create();
    if (!capture) return std::nullopt;
    SvnCommand command("info", folder);
    command.AddOption("--xml");
    command.AddOperand(SafePathOperand(target, PegRevisions::Literal));
    const RunResult run = command.Run(*capture);
    if (!run.Succeeded()) {
        ShowResult(run, *capture, true);
        return std::nullopt;
    }
    InfoDocument document;
    const platform::Result<void> read =
        CheckedDocument(platform::ReadXmlFile(capture->OutputPath(), document), document);
    if (!read) {
        ShowUnreadable(read.error().Describe());
        return std::nullopt;
    }
    return document.Place();
}

// Joins the two without a double slash and escapes the path alone; root is taken as a URL already.
// A root ending in "repo/" and the path "/a b#1" give "repo/a%20b%231".
std::string UrlOfRepositoryPath(const std::string& root, std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = root;
    while (!url.empty() && url.back() == '/') url.pop_back();
    for (char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        // A percent sign is not in the list, so a literal one in a file name becomes %25. An @
        // becomes %40, which svn does not take for the start of a peg revision. Slashes stay, as
        // they separate the folders.
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') ||
                           std::string_view("/-._~!$&'()*+,;=:").find(c) != std::string_view::npos;
        if (plain) {
            url += c;
        } else {
            url += '%';
            url += kHex[byte >> 4];
            url += kHex[byte & 0xF];
        }
    }
    return url;
}

}  // namespace quibel
