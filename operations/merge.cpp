/*
 * Merges revisions from a source into one target of the working copy, from the dialog to the
 * finished merge. MergeInto drives it: AskMerge returns a checked request, and then the revisions
 * are either picked from those svn calls eligible or taken as typed. Both ways end in the same
 * form, an option and its revisions, which RunMerge turns into a plan, has confirmed and carries
 * out. A reversed change list is rewritten before RunMerge and a reversed range inside PlanOf, so
 * each is turned round once.
 */
#include "operations/merge.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <set>
#include <string_view>

#include "operations/confirm.hpp"
#include "operations/operations_menu.hpp"
#include "operations/svn_run.hpp"
#include "operations/targets.hpp"
#include "platform/xml_reader.hpp"
#include "services/dialog_items.hpp"
#include "services/host_services.hpp"
#include "svn/capture.hpp"
#include "svn/merge_run.hpp"
#include "svn/show_result.hpp"
#include "svn/svn_command.hpp"

namespace quibel {

namespace {

constexpr const char kSourceHistory[] = "SvnMergeSource";
constexpr const char kRevisionsHistory[] = "SvnMergeRevisions";

// What the user asked for in the dialog.
struct MergeRequest {
    // While eligible is true, revisionOption and revisions stay empty until MergeInto fills them
    // from the picked revisions.
    std::string source;
    bool eligible = true;
    std::string revisionOption;  // "-c" or "-r", with eligible false
    std::string revisions;
    bool reverse = false;
    bool recordOnly = false;
    bool ignoreAncestry = false;
    bool tryFirst = true;
};

// Indexes into the array in DialogItems, in the same order; kCancel must stay last because
// kItemCount is derived from it.
enum : int {
    kBox,
    kSourceLabel,
    kSource,
    kEligible,
    kTyped,
    kRevisions,
    kRule1,
    kReverse,
    kRecordOnly,
    kIgnoreAncestry,
    kTryFirst,
    kRule2,
    kOk,
    kCancel
};

// The dialog reopens as the user left it; "try first" is ticked the first time.
far::FarDialogItem* DialogItems() {
    // Built once and then reused, so ticks and typed text outlast the call. The labels are left
    // empty for SetTexts. DIF_GROUP on the first radio button starts the group that the second one
    // belongs to, which makes the two exclude each other.
    static far::FarDialogItem items[] = {
        MakeDialogItem(far::DI_DOUBLEBOX, 3, 1, 66, 14, 0, 0, 0, ""),
        MakeDialogItem(far::DI_TEXT, 5, 2, 64, 0, 0, 0, 0, ""),
        MakeHistoryEdit(5, 3, 64, far::DIF_USELASTHISTORY, kSourceHistory),
        MakeDialogItem(far::DI_RADIOBUTTON, 5, 4, 64, 0, 1, far::DIF_GROUP, 0, ""),
        MakeDialogItem(far::DI_RADIOBUTTON, 5, 5, 64, 0, 0, 0, 0, ""),
        MakeHistoryEdit(9, 6, 64, 0, kRevisionsHistory),
        MakeDialogItem(far::DI_TEXT, 4, 7, 65, 0, 0, far::DIF_SEPARATOR, 0, ""),
        MakeDialogItem(far::DI_CHECKBOX, 5, 8, 64, 0, 0, 0, 0, ""),
        MakeDialogItem(far::DI_CHECKBOX, 5, 9, 64, 0, 0, 0, 0, ""),
        MakeDialogItem(far::DI_CHECKBOX, 5, 10, 64, 0, 0, 0, 0, ""),
        MakeDialogItem(far::DI_CHECKBOX, 5, 11, 64, 0, 1, 0, 0, ""),
        MakeDialogItem(far::DI_TEXT, 4, 12, 65, 0, 0, far::DIF_SEPARATOR, 0, ""),
        MakeDialogItem(far::DI_BUTTON, 0, 13, 0, 0, 0, far::DIF_CENTERGROUP, 1, ""),
        MakeDialogItem(far::DI_BUTTON, 0, 13, 0, 0, 0, far::DIF_CENTERGROUP, 0, ""),
    };
    return items;
}
// DialogItems returns a bare pointer, which has lost the array's length, so ShowDialog is given
// this count; a new item needs an enumerator too.
constexpr int kItemCount = kCancel + 1;

// Fills in the labels on every call. The two edit fields are not in the list: writing to them here
// would wipe what the user typed last time.
void SetTexts(far::FarDialogItem* items) {
    const std::pair<int, MessageId> texts[] = {
        {kBox, MessageId::MergeTitle},
        {kSourceLabel, MessageId::MergeSourceLabel},
        {kEligible, MessageId::MergeEligible},
        {kTyped, MessageId::MergeRevisions},
        {kReverse, MessageId::MergeReverse},
        {kRecordOnly, MessageId::MergeRecordOnly},
        {kIgnoreAncestry, MessageId::MergeIgnoreAncestry},
        {kTryFirst, MessageId::MergeTryFirst},
        {kOk, MessageId::OkButton},
        {kCancel, MessageId::CancelButton},
    };
    for (const auto& [item, id] : texts) SetDialogItemText(items[item], MessageText(id));
}

// With FMSG_ALLINONE the host takes one string with line breaks in place of an array of lines,
// hence the cast and the count of 0. The first line of the text serves as the title.
void Warn(const std::string& text) {
    ShowMessage(far::FMSG_WARNING | far::FMSG_ALLINONE | far::FMSG_MB_OK,
                reinterpret_cast<const char* const*>(text.c_str()), 0, 0);
}

std::string Trimmed(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) return {};
    const std::size_t end = text.find_last_not_of(" \t");
    return std::string(text.substr(start, end - start + 1));
}

// A revision of a -r range: a number or one of svn's words.
bool IsRevisionWord(std::string_view text) {
    // The words are matched in capitals only, and a date in braces is refused. Empty text is
    // refused too, which is how the callers reject a missing side of a range.
    if (text == "HEAD" || text == "BASE" || text == "COMMITTED" || text == "PREV") return true;
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Checks a -c list part by part: single revisions, a single one with a minus, or ranges.
// "12,-14,15-17" passes. The loop runs while start <= size so that the empty part after a trailing
// comma, as in "12,", is seen and refused.
bool IsChangeList(std::string_view text) {
    if (text.empty()) return false;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view part = text.substr(start, end - start);
        // The search starts at 1 so that a leading minus is not taken for a range's dash. In "-12"
        // no dash is found and the minus is dropped; in "-3-5" the dash at 2 leaves "-3" on the
        // left, which is no revision word, so a negative range is refused.
        const std::size_t dash = part.find('-', 1);
        if (dash == std::string_view::npos) {
            if (part.starts_with('-')) part.remove_prefix(1);
            if (!IsRevisionWord(part) || part.empty()) return false;
        } else if (!IsRevisionWord(part.substr(0, dash)) || !IsRevisionWord(part.substr(dash + 1))) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// "-c 12,15-17", "-r 10:20", or either without its option; false when it is
// neither.
bool ReadRevisions(const std::string& typed, MergeRequest& request) {
    std::string text = Trimmed(typed);
    const bool optionTyped = text.starts_with("-c") || text.starts_with("-r");
    // A typed option decides the form; without one, a colon does: "10:20" becomes a range and
    // "12,15-17" a change list. A mismatch such as "-r 10" or "-c 10:20" fails the checks below.
    const bool range = optionTyped ? text[1] == 'r' : text.find(':') != std::string::npos;
    if (optionTyped) text = Trimmed(std::string_view(text).substr(2));
    if (range) {
        const std::size_t colon = text.find(':');
        if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos) return false;
        if (!IsRevisionWord(text.substr(0, colon)) || !IsRevisionWord(text.substr(colon + 1))) return false;
    } else if (!IsChangeList(text)) {
        return false;
    }
    // The request is written after all checks, so a false return leaves it untouched.
    request.revisionOption = range ? "-r" : "-c";
    request.revisions = text;
    return true;
}

// The request, or nullopt when the user cancelled.
std::optional<MergeRequest> AskMerge(const std::string& folder) {
    far::FarDialogItem* items = DialogItems();
    SetTexts(items);
    // A repository panel opposite is where the user picked the source.
    if (const std::string picked = RepositoryPanelOpposite(folder); !picked.empty())
        SetDialogItemText(items[kSource], picked);
    while (true) {
        if (ShowDialog(70, 16, items, kItemCount) != kOk) return std::nullopt;
        // A fresh request for each showing, so nothing from a refused answer remains. After a
        // warning the loop shows the same items again, with the user's entries still in them.
        MergeRequest request;
        request.source = Trimmed(DialogItemText(items[kSource]));
        request.eligible = items[kEligible].Selected != 0;
        request.reverse = items[kReverse].Selected != 0;
        request.recordOnly = items[kRecordOnly].Selected != 0;
        request.ignoreAncestry = items[kIgnoreAncestry].Selected != 0;
        request.tryFirst = items[kTryFirst].Selected != 0;
        // svn would read a source that starts with '-' as an option.
        if (request.source.empty() || request.source.front() == '-') Warn(MessageText(MessageId::MergeSourceRequired));
        else if (request.eligible && request.reverse) Warn(MessageText(MessageId::MergeReverseNeedsRevisions));
        else if (!request.eligible && !ReadRevisions(DialogItemText(items[kRevisions]), request))
            Warn(MessageText(MessageId::MergeRevisionsInvalid));
        else return request;
    }
}

// svn mergeinfo --show-revs eligible: one "rN" a line ("rN*" where only
// part of the source's subtree is eligible).
std::optional<std::vector<std::int64_t>> ReadEligible(std::string_view text) {
    // Both line forms give the bare number: "r12" gives 12 and "r15*" gives 15. Empty output gives
    // an empty list, meaning nothing is eligible, while nullopt means a line could not be read.
    std::vector<std::int64_t> revisions;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == '*')) line.remove_suffix(1);
        if (line.empty()) continue;
        std::int64_t revision = 0;
        if (line.front() != 'r') return std::nullopt;
        // The whole rest of the line must be digits that fit in 64 bits. A bare "r", trailing text
        // or an overflow refuses the entire output, rather than offering a list with a revision
        // left out.
        const auto [ptr, error] = std::from_chars(line.data() + 1, line.data() + line.size(), revision);
        if (error != std::errc{} || ptr != line.data() + line.size()) return std::nullopt;
        revisions.push_back(revision);
    }
    return revisions;
}

// The authors and messages of svn log --xml.
class LogDocument final : public platform::XmlEvents {
public:
    void OnStartElement(std::string_view name, std::span<const platform::XmlAttribute> attributes) override {
        // Cleared before anything else because text_ points into the last entry, and emplace_back
        // may move the entries and leave such a pointer dangling.
        text_ = nullptr;
        if (name == "logentry") {
            entries.emplace_back();
            for (const auto& attribute : attributes)
                if (attribute.name == "revision")
                    std::from_chars(attribute.value.data(), attribute.value.data() + attribute.value.size(),
                                    entries.back().revision);
        } else if (!entries.empty() && name == "author") {
            text_ = &entries.back().author;
        } else if (!entries.empty() && name == "msg") {
            text_ = &entries.back().message;
        }
    }
    void OnEndElement(std::string_view) override { text_ = nullptr; }
    void OnText(std::string_view text) override {
        // Appends, since a reader may deliver one element's text in several pieces. Text outside
        // an author or msg element finds no target and is dropped.
        if (text_) text_->append(text);
    }

    std::vector<MergeCandidate> entries;

private:
    std::string* text_ = nullptr;
};

struct Eligible {
    std::vector<MergeCandidate> candidates;
    // True by default, so that every early "return {}" in EligibleRevisions means failure. An
    // empty list with failed false means that svn answered and nothing is left to merge.
    bool failed = true;
};

// The revisions of source not yet merged into target, with their log.
Eligible EligibleRevisions(const std::string& folder, const std::string& target, const std::string& source) {
    SvnCommand mergeinfo("mergeinfo", folder);
    mergeinfo.AddOption("--show-revs", "eligible");
    // The order counts: svn mergeinfo reads the source first and the target second.
    mergeinfo.AddOperand(source);
    mergeinfo.AddPath(target);
    auto output = RunForOutput(mergeinfo);
    if (!output) return {};
    if (output->code != 0) {
        ShowResult(output->code, output->capture, true);
        return {};
    }
    const auto revisions = ReadEligible(output->text);
    if (!revisions) {
        // svn succeeded but its output was not a list of revisions, so its first line is shown to
        // tell the user what came instead.
        ShowResultLine(far::FMSG_WARNING, FirstLine(output->text));
        return {};
    }
    Eligible eligible{{}, false};
    if (revisions->empty()) return eligible;
    const auto [lowest, highest] = std::minmax_element(revisions->begin(), revisions->end());
    SvnCommand log("log", folder);
    log.AddOption("--xml");
    // One log run covers the whole span. For eligible r5 and r9 it asks for "5:9", which may also
    // bring entries in between that are not eligible; the loop below leaves those out.
    log.AddOption("-r", std::to_string(*lowest) + ":" + std::to_string(*highest));
    log.AddOperand(source);
    auto capture = Capture::Create();
    if (!capture) return {};
    const RunResult result = log.Run(*capture);
    LogDocument document;
    // Without the log the revisions are still offered, by number alone.
    if (result.Succeeded()) (void)platform::ReadXmlFile(capture->OutputPath(), document);
    // The set puts the revisions in ascending order and drops repeats, so each one is offered
    // once. The loop goes through the revisions and not the log entries, so one without an entry
    // keeps its number with an empty author and message.
    const std::set<std::int64_t> wanted(revisions->begin(), revisions->end());
    for (std::int64_t revision : wanted) {
        MergeCandidate candidate{revision, {}, {}};
        for (const MergeCandidate& entry : document.entries)
            if (entry.revision == revision) candidate = entry;
        eligible.candidates.push_back(std::move(candidate));
    }
    return eligible;
}

std::string FirstLineOf(const std::string& text) {
    const std::size_t end = text.find_first_of("\r\n");
    return end == std::string::npos ? text : text.substr(0, end);
}

// Whether it is picked is the item's check mark.
std::string PickLine(const MergeCandidate& candidate) {
    std::string line = "r";
    line += std::to_string(candidate.revision);
    line += "  ";
    line += candidate.author;
    line += "  ";
    // A commit message may have many lines, but a menu item has one.
    line += FirstLineOf(candidate.message);
    return line;
}

// Enter picks or leaves a revision, all picked at first; the last line
// merges the picked ones. nullopt for Esc.
std::optional<std::vector<std::int64_t>> PickRevisions(const std::vector<MergeCandidate>& candidates) {
    std::vector<bool> picked(candidates.size(), true);
    // Starts on the line after the last candidate, the one that merges, so pressing Enter at once
    // takes all the revisions.
    std::size_t cursor = candidates.size();
    while (true) {
        // The menu is rebuilt after every choice, because the check marks and the count in the
        // last line change with it.
        std::vector<far::FarMenuItem> items;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            items.push_back(MenuItemOf(PickLine(candidates[i]).c_str(), i == cursor));
            items.back().Checked = picked[i] ? 1 : 0;
        }
        const auto count = static_cast<int>(std::count(picked.begin(), picked.end(), true));
        items.push_back(
            MenuItemOf(FormatMessage(127, MessageId::MergePickDone, count).c_str(), cursor == candidates.size()));
        const int chosen =
            ShowPluginMenu(MessageText(MessageId::MergePickTitle), MessageText(MessageId::MergePickBottom), items);
        // Indexes 0 to size - 1 are candidates and size itself is the merging line, so size is a
        // valid choice here and just a larger one is not.
        if (chosen < 0 || static_cast<std::size_t>(chosen) > candidates.size()) return std::nullopt;
        cursor = static_cast<std::size_t>(chosen);
        if (cursor < candidates.size()) {
            picked[cursor] = !picked[cursor];
            continue;
        }
        std::vector<std::int64_t> revisions;
        for (std::size_t i = 0; i < candidates.size(); ++i)
            if (picked[i]) revisions.push_back(candidates[i].revision);
        // May be empty when every mark was taken off. That differs from nullopt: MergeInto warns
        // about it instead of ending silently.
        return revisions;
    }
}

// A typed -c list reversed: each element negated.
std::string ReversedChangeList(const std::string& list) {
    // "12,-14,15-17" becomes "-12,14,-15-17", in the same order. Needs a list that passed
    // IsChangeList: a part with a leading minus is then a single revision, so removing the minus
    // is enough, and no part is empty.
    std::string reversed;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        std::string part = list.substr(start, end - start);
        if (!reversed.empty()) reversed += ',';
        if (part.starts_with('-')) reversed += part.substr(1);
        else reversed += '-' + part;
        start = end + 1;
    }
    return reversed;
}

MergePlan PlanOf(const std::string& folder, const std::string& target, const MergeRequest& request) {
    MergePlan plan{folder,
                   target,
                   request.source,
                   request.revisionOption,
                   request.revisions,
                   request.recordOnly,
                   request.ignoreAncestry};
    // A range is reversed by swapping its ends: "10:20" becomes "20:10". ReadRevisions has made
    // sure there is exactly one colon. A reversed -c list arrives here already negated and is
    // copied as it is.
    if (request.revisionOption == "-r" && request.reverse) {
        const std::size_t colon = request.revisions.find(':');
        plan.revisions = request.revisions.substr(colon + 1) + ":" + request.revisions.substr(0, colon);
    }
    return plan;
}

bool RunMerge(const std::string& folder, const std::string& target, const std::string& folderName,
              const MergeRequest& request) {
    const MergePlan plan = PlanOf(folder, target, request);
    // Either way the user is asked once. The trial is made with the command of the same plan that
    // MergeAndShow gets, so what was confirmed is what is merged. Without it, a plain question
    // names the target, or passes no names when the target is the folder itself.
    if (request.tryFirst) {
        if (!TriedAndConfirmed(MergeCommandOf(plan))) return false;
    } else if (!ConfirmOperation(MessageText(MessageId::MergeTitle),
                                 target == "." ? std::vector<std::string>{} : std::vector<std::string>{target},
                                 folderName)) {
        return false;
    }
    return MergeAndShow(plan);
}

}  // namespace

// Writes revisions as a -c list with neighbours joined: 7, 3, 5, 4 gives "3-5,7", or "-3,-4,-5,-7"
// with reverse. Sorting brings neighbours together, and removing repeats matters because 3, 3, 4
// would otherwise break the run at the second 3. No revisions give an empty string.
std::string ChangeList(const std::vector<std::int64_t>& revisions, bool reverse) {
    std::vector<std::int64_t> sorted = revisions;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::string list;
    // Puts the comma before each element but the first. The end of a range is therefore appended
    // directly to the list, as going through add would split "3-5" into two elements.
    auto add = [&list, reverse](std::int64_t revision) {
        if (!list.empty()) list += ',';
        if (reverse) list += '-';
        list += std::to_string(revision);
    };
    for (std::size_t i = 0; i < sorted.size();) {
        std::size_t end = i;
        while (end + 1 < sorted.size() && sorted[end + 1] == sorted[end] + 1) ++end;
        // svn reads "-3-5" as a range taken back; each is named alone then.
        if (end > i && !reverse) {
            add(sorted[i]);
            list += '-' + std::to_string(sorted[end]);
        } else {
            for (std::size_t k = i; k <= end; ++k) add(sorted[k]);
        }
        // Continues after the run that was just written. A single revision has end equal to i, so
        // the loop still moves on by one.
        i = end + 1;
    }
    return list;
}

bool MergeInto(const PanelTargets& targets) {
    if (targets.items.size() > 1) {
        ShowMessage(far::FMSG_WARNING | far::FMSG_ALLINONE | far::FMSG_MB_OK,
                    reinterpret_cast<const char* const*>(MessageText(MessageId::MergeOneTarget)), 0, 0);
        return false;
    }
    // A merge into the whole folder is given as ".", and RunMerge compares with this same text to
    // know that there is no item to name.
    const std::string target = targets.WholeFolder() ? "." : targets.items.front().name;
    std::optional<MergeRequest> request = AskMerge(targets.folder);
    if (!request) return false;
    if (request->eligible) {
        const Eligible eligible = EligibleRevisions(targets.folder, target, request->source);
        // EligibleRevisions leaves an empty list in this case too, so failure must be tested
        // first, or it would be reported as nothing to merge.
        if (eligible.failed) return false;
        if (eligible.candidates.empty()) {
            Warn(FormatMessage(600, MessageId::MergeNothingEligible, request->source.c_str()));
            return false;
        }
        const auto picked = PickRevisions(eligible.candidates);
        if (!picked) return false;
        if (picked->empty()) {
            Warn(MessageText(MessageId::MergeNonePicked));
            return false;
        }
        // From here the picked revisions look like a typed change list. They are never reversed,
        // because AskMerge refuses reverse together with eligible.
        request->revisionOption = "-c";
        request->revisions = ChangeList(*picked, false);
    } else if (request->reverse && request->revisionOption == "-c") {
        request->revisions = ReversedChangeList(request->revisions);
    }
    return RunMerge(targets.folder, target, targets.FolderName(), *request);
}

}  // namespace quibel
