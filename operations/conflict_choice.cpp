#include "operations/conflict_choice.hpp"

#include <algorithm>
#include <cstdio>

#include <set>

#include "operations/svn_run.hpp"
#include "operations/working_copy_changes.hpp"
#include "platform/path.hpp"
#include "platform/xml_reader.hpp"
#include "services/host_services.hpp"
#include "svn/capture.hpp"
#include "svn/show_result.hpp"

namespace quibel {

namespace {

constexpr std::size_t kTextLength = 1023;

// Which tree conflicts svn takes a choice for.
enum class TreeConflicts {
    None,
    MovedAway,         // an update or switch met the item moved away here: svn applies it to the move's destination
    IncomingDeletion,  // an update or switch brought the item's deletion
    All,
};

// Not an answer svn's resolve takes: the conflict is resolved as it is, then
// the item deleted as the repository has it.
constexpr const char kDeleteAsIncoming[] = "(delete)";

struct ConflictChoice {
    const char* accept;  // nullptr: edit the file, then ask
    MessageId text;
    TreeConflicts forTree;
};

// In menu order.
constexpr ConflictChoice kChoices[] = {
    {"mine-full", MessageId::AcceptMineFull, TreeConflicts::None},
    {"theirs-full", MessageId::AcceptTheirsFull, TreeConflicts::None},
    {"mine-conflict", MessageId::AcceptMineConflict, TreeConflicts::MovedAway},
    {"theirs-conflict", MessageId::AcceptTheirsConflict, TreeConflicts::None},
    {"base", MessageId::AcceptBase, TreeConflicts::None},
    {"working", MessageId::AcceptWorking, TreeConflicts::All},
    {kDeleteAsIncoming, MessageId::AcceptIncomingDeletion, TreeConflicts::IncomingDeletion},
    {nullptr, MessageId::EditConflicted, TreeConflicts::None},
};

// The tree conflicts of svn info --xml whose item an update or a switch found
// moved away, and those whose incoming change is its deletion.
class TreeConflictVictims final : public platform::XmlEvents {
public:
    void OnStartElement(std::string_view name, std::span<const platform::XmlAttribute> attributes) override {
        if (name == "entry") entry_ = std::string(Attribute(attributes, "path"));
        if (name != "tree-conflict") return;
        const std::string_view operation = Attribute(attributes, "operation");
        if (operation != "update" && operation != "switch") return;
        if (Attribute(attributes, "reason") == "moved-away") movedAway.insert(entry_);
        else if (Attribute(attributes, "action") == "delete") deletedThere.insert(entry_);
    }
    void OnEndElement(std::string_view) override {}
    void OnText(std::string_view) override {}

    std::set<std::string> movedAway;
    std::set<std::string> deletedThere;

private:
    static std::string_view Attribute(std::span<const platform::XmlAttribute> attributes, std::string_view name) {
        for (const platform::XmlAttribute& attribute : attributes)
            if (attribute.name == name) return attribute.value;
        return {};
    }

    std::string entry_;
};

// svn names the entries of info as they were given.
TreeConflictVictims VictimsOf(const std::string& folder, const std::vector<WorkingCopyChange>& conflicts) {
    std::vector<std::string> trees;
    for (const WorkingCopyChange& conflict : conflicts)
        if (conflict.treeConflict) trees.push_back(conflict.path);
    if (trees.empty()) return {};
    SvnCommand command("info", folder);
    command.AddOption("--xml");
    for (const std::string& path : trees) command.AddPath(path);
    const auto info = RunForOutput(command);
    TreeConflictVictims victims;
    // Without svn's details only what every tree conflict takes is offered.
    if (!info || info->code != 0 || !platform::ReadXmlFile(info->capture.OutputPath(), victims)) return {};
    return victims;
}

// The choice applies to this conflict.
bool Takes(const ConflictChoice& choice, const WorkingCopyChange& conflict, const TreeConflictVictims& victims) {
    if (conflict.textConflict || conflict.propertyConflict) {
        if (choice.forTree == TreeConflicts::IncomingDeletion) return false;
        return choice.accept != nullptr || conflict.textConflict;
    }
    switch (choice.forTree) {
        case TreeConflicts::All: return true;
        case TreeConflicts::MovedAway: return victims.movedAway.count(conflict.path) != 0;
        case TreeConflicts::IncomingDeletion: return victims.deletedThere.count(conflict.path) != 0;
        case TreeConflicts::None: return false;
    }
    return false;
}

// The choices offered for these conflicts: those that at least one of them
// takes; the editor only for a text conflict.
std::vector<const ConflictChoice*> OfferedChoices(const std::vector<WorkingCopyChange>& conflicts,
                                                  const TreeConflictVictims& victims) {
    std::vector<const ConflictChoice*> offered;
    for (const ConflictChoice& choice : kChoices) {
        const bool taken = std::any_of(conflicts.begin(), conflicts.end(), [&](const WorkingCopyChange& conflict) {
            return choice.accept ? Takes(choice, conflict, victims) : conflict.textConflict;
        });
        if (taken) offered.push_back(&choice);
    }
    return offered;
}

const ConflictChoice* AskChoice(const std::vector<WorkingCopyChange>& conflicts, const TreeConflictVictims& victims) {
    const std::vector<const ConflictChoice*> offered = OfferedChoices(conflicts, victims);
    std::vector<far::FarMenuItem> items(offered.size());
    for (std::size_t i = 0; i < offered.size(); ++i)
        std::snprintf(items[i].Text, sizeof items[i].Text, "%s", MessageText(offered[i]->text));
    items.front().Selected = 1;
    const bool onlyTree = std::none_of(conflicts.begin(), conflicts.end(), [](const WorkingCopyChange& conflict) {
        return conflict.textConflict || conflict.propertyConflict;
    });
    const int chosen = ShowMenu(
        far::FMENU_WRAPMODE | far::FMENU_AUTOHIGHLIGHT, MessageText(MessageId::ConflictMenuTitle),
        onlyTree ? MessageText(MessageId::TreeConflictBottom) : nullptr, items.data(), static_cast<int>(items.size()));
    if (chosen < 0 || static_cast<std::size_t>(chosen) >= offered.size()) return nullptr;
    return offered[static_cast<std::size_t>(chosen)];
}

// False when svn failed (its answer shown); the output is shown unless the
// next command follows at once.
bool Resolve(const std::string& folder, const char* accept, const std::vector<std::string>& paths,
             bool showOutput = true) {
    if (paths.empty()) return false;
    SvnCommand command("resolve", folder);
    command.AddOption("--accept", accept);
    for (const std::string& path : paths) command.AddPath(path);
    if (showOutput) return RunAndShowResult(command);
    return RunOrShowFailure(command).has_value();
}

// Each file with a text conflict opens in the editor; those the user then
// calls resolved are resolved as they are.
bool EditThenResolve(const std::string& folder, const std::vector<WorkingCopyChange>& conflicts) {
    std::vector<std::string> resolved;
    for (const WorkingCopyChange& conflict : conflicts) {
        if (!conflict.textConflict) continue;
        // svn names the file relative to its folder.
        OpenEditor(platform::JoinPath(folder, conflict.path), conflict.path.c_str(), 0);
        const std::string question = FormatMessage(kTextLength, MessageId::AskResolvedAfterEdit, conflict.path.c_str());
        if (ShowText(far::FMSG_MB_YESNO, question) == 0) resolved.push_back(conflict.path);
    }
    return Resolve(folder, "working", resolved);
}

}  // namespace

bool ResolveConflicts(const std::string& folder, const std::vector<std::string>& names) {
    auto changes = ChangesUnder(folder, names);
    if (!changes) return false;
    std::vector<WorkingCopyChange> conflicts;
    std::copy_if(changes->begin(), changes->end(), std::back_inserter(conflicts),
                 [](const WorkingCopyChange& change) { return change.InConflict(); });
    if (conflicts.empty()) {
        ShowText(far::FMSG_MB_OK, MessageText(MessageId::NoConflicts));
        return false;
    }
    const TreeConflictVictims victims = VictimsOf(folder, conflicts);
    const ConflictChoice* choice = AskChoice(conflicts, victims);
    if (!choice) return false;
    if (!choice->accept) return EditThenResolve(folder, conflicts);
    // Only the conflicts that take the choice are given it: svn refuses the
    // whole command for one that does not.
    std::vector<std::string> paths;
    for (const WorkingCopyChange& conflict : conflicts)
        if (Takes(*choice, conflict, victims)) paths.push_back(conflict.path);
    if (choice->accept != std::string_view(kDeleteAsIncoming)) return Resolve(folder, choice->accept, paths);
    if (!Resolve(folder, "working", paths, false)) return false;
    SvnCommand deletion("delete", folder);
    deletion.AddOption("--force");
    for (const std::string& path : paths) deletion.AddPath(path);
    return RunAndShowResult(deletion);
}

}  // namespace quibel
