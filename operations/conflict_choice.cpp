#include "operations/conflict_choice.hpp"

#include <algorithm>
#include <cstdio>

#include "operations/svn_run.hpp"
#include "operations/working_copy_changes.hpp"
#include "services/host_services.hpp"

namespace quibel {

namespace {

constexpr std::size_t kTextLength = 1023;

struct ConflictChoice {
    MessageId text;
    const char* accept;  // nullptr: edit the file, then ask
    // svn takes the choice for a tree conflict too.
    bool forTreeConflicts;
};

// In menu order.
constexpr ConflictChoice kChoices[] = {
    {MessageId::AcceptMineFull, "mine-full", false},
    {MessageId::AcceptTheirsFull, "theirs-full", false},
    {MessageId::AcceptMineConflict, "mine-conflict", false},
    {MessageId::AcceptTheirsConflict, "theirs-conflict", false},
    {MessageId::AcceptBase, "base", false},
    {MessageId::AcceptWorking, "working", true},
    {MessageId::EditConflicted, nullptr, false},
};

// The choices offered for these conflicts: a text or property conflict
// offers every one; tree conflicts alone offer what svn accepts for them.
std::vector<const ConflictChoice*> OfferedChoices(const std::vector<WorkingCopyChange>& conflicts) {
    const bool onlyTree = std::all_of(conflicts.begin(), conflicts.end(), [](const WorkingCopyChange& change) {
        return !change.textConflict && !change.propertyConflict;
    });
    const bool anyText = std::any_of(conflicts.begin(), conflicts.end(),
                                     [](const WorkingCopyChange& change) { return change.textConflict; });
    std::vector<const ConflictChoice*> offered;
    for (const ConflictChoice& choice : kChoices) {
        if (onlyTree && !choice.forTreeConflicts) continue;
        if (!choice.accept && !anyText) continue;
        offered.push_back(&choice);
    }
    return offered;
}

const ConflictChoice* AskChoice(const std::vector<WorkingCopyChange>& conflicts) {
    const std::vector<const ConflictChoice*> offered = OfferedChoices(conflicts);
    std::vector<far::FarMenuItem> items(offered.size());
    for (std::size_t i = 0; i < offered.size(); ++i)
        std::snprintf(items[i].Text, sizeof items[i].Text, "%s", MessageText(offered[i]->text));
    items.front().Selected = 1;
    const bool onlyTree = offered.size() == 1;
    const int chosen = ShowMenu(
        far::FMENU_WRAPMODE | far::FMENU_AUTOHIGHLIGHT, MessageText(MessageId::ConflictMenuTitle),
        onlyTree ? MessageText(MessageId::TreeConflictBottom) : nullptr, items.data(), static_cast<int>(items.size()));
    if (chosen < 0 || static_cast<std::size_t>(chosen) >= offered.size()) return nullptr;
    return offered[static_cast<std::size_t>(chosen)];
}

void Resolve(const char* accept, const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    RunAndShowResult([&](SvnCommand& command) {
        AppendSubcommand(command, "resolve");
        AppendOption(command, "accept");
        command.AppendArgument(accept);
        for (const std::string& path : paths) command.AppendPath(path);
    });
}

// Each file with a text conflict opens in the editor; those the user then
// calls resolved are resolved as they are.
void EditThenResolve(const std::vector<WorkingCopyChange>& conflicts) {
    std::vector<std::string> resolved;
    for (const WorkingCopyChange& conflict : conflicts) {
        if (!conflict.textConflict) continue;
        OpenEditor(conflict.path, conflict.path.c_str(), 0);
        const std::string question = FormatMessage(kTextLength, MessageId::AskResolvedAfterEdit, conflict.path.c_str());
        if (ShowText(far::FMSG_MB_YESNO, question) == 0) resolved.push_back(conflict.path);
    }
    Resolve("working", resolved);
}

}  // namespace

void ResolveConflicts(const std::vector<std::string>& names) {
    auto changes = ChangesUnder(names);
    if (!changes) return;
    std::vector<WorkingCopyChange> conflicts;
    std::copy_if(changes->begin(), changes->end(), std::back_inserter(conflicts),
                 [](const WorkingCopyChange& change) { return change.InConflict(); });
    if (conflicts.empty()) {
        ShowText(far::FMSG_MB_OK, MessageText(MessageId::NoConflicts));
        return;
    }
    const ConflictChoice* choice = AskChoice(conflicts);
    if (!choice) return;
    if (!choice->accept) {
        EditThenResolve(conflicts);
        return;
    }
    // Only the conflicts that take the choice are given it: svn refuses a
    // text choice for a tree conflict.
    std::vector<std::string> paths;
    for (const WorkingCopyChange& conflict : conflicts)
        if (choice->forTreeConflicts || conflict.textConflict || conflict.propertyConflict)
            paths.push_back(conflict.path);
    Resolve(choice->accept, paths);
}

}  // namespace quibel
