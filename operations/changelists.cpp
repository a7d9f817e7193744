/*
 * Adds the changelist choice to an svn command the caller has begun, and selects a changelist's
 * items in the active panel. For the selection, svn status runs in the panel's folder, its entries
 * are grouped by changelist, and the paths of the one picked from a menu go to ApplyMarks. The
 * panel is read before the run and again after the menu, and nothing is marked unless both
 * readings give the same folder.
 */
#include "operations/changelists.hpp"

#include <cstring>

#include "marking/marking.hpp"
#include "operations/operations_menu.hpp"
#include "services/dialog_items.hpp"
#include "services/host_services.hpp"
#include "svn/show_result.hpp"
#include "svn/status_reader.hpp"

namespace quibel {

namespace {

constexpr const char kChangelistHistory[] = "SvnChangelist";

// Indexes of the items array in AskChangelistOptions, in its order; ShowDialog's result is
// compared with kOk too, so a moved item must move here as well.
enum : int { kBox, kNameLabel, kName, kAdd, kRemove, kRule, kOk, kCancel };

void Warn(MessageId text) {
    ShowMessage(far::FMSG_WARNING | far::FMSG_ALLINONE | far::FMSG_MB_OK,
                reinterpret_cast<const char* const*>(MessageText(text)), 0, 0);
}

// svn would read a name that starts with '-' as an option.
bool UsableName(const std::string& name) {
    // An empty name fails the first test, so front() is not reached for it.
    return name.find_first_not_of(' ') != std::string::npos && name.front() != '-';
}

std::string FolderOf(const far::PanelInfo& info) { return {info.CurDir, strnlen(info.CurDir, sizeof info.CurDir)}; }

}  // namespace

// Call it before adding paths to command: svn changelist takes its first operand as the name.
bool AskChangelistOptions(SvnCommand& command, const PanelTargets&) {
    far::FarDialogItem items[] = {
        MakeDialogItem(far::DI_DOUBLEBOX, 3, 1, 56, 8, 0, 0, 0, MessageText(MessageId::ChangelistTitle)),
        MakeDialogItem(far::DI_TEXT, 5, 2, 54, 0, 0, 0, 0, MessageText(MessageId::ChangelistNameLabel)),
        MakeHistoryEdit(5, 3, 54, far::DIF_HISTORY | far::DIF_USELASTHISTORY, kChangelistHistory),
        MakeDialogItem(far::DI_RADIOBUTTON, 5, 4, 54, 0, 1, far::DIF_GROUP, 0, MessageText(MessageId::ChangelistAdd)),
        MakeDialogItem(far::DI_RADIOBUTTON, 5, 5, 54, 0, 0, 0, 0, MessageText(MessageId::ChangelistRemove)),
        MakeDialogItem(far::DI_TEXT, 4, 6, 55, 0, 0, far::DIF_SEPARATOR, 0, ""),
        MakeDialogItem(far::DI_BUTTON, 0, 7, 0, 0, 0, far::DIF_CENTERGROUP, 1, MessageText(MessageId::OkButton)),
        MakeDialogItem(far::DI_BUTTON, 0, 7, 0, 0, 0, far::DIF_CENTERGROUP, 0, MessageText(MessageId::CancelButton)),
    };
    items[kName].Focus = 1;
    // The items outlive each round, so after a refused name the dialog reopens with the user's
    // entries.
    while (true) {
        if (ShowDialog(60, 10, items, static_cast<int>(std::size(items))) != kOk) return false;
        if (items[kRemove].Selected) {
            command.AddOption("--remove");
            return true;
        }
        const std::string name = DialogItemText(items[kName]);
        if (UsableName(name)) {
            command.AddOperand(name);
            return true;
        }
        Warn(MessageId::ChangelistNameRequired);
    }
}

std::optional<std::map<std::string, std::vector<std::string>>> ChangelistsUnder(const std::string& folder) {
    StatusQuery query;
    query.folder = folder;
    std::map<std::string, std::vector<std::string>> lists;
    // The map sorts the changelists by name, which becomes the menu's order; paths within one keep
    // svn's order.
    const StatusOutcome outcome = RunStatus(query, [&lists](const StatusRecord& record) {
        if (!record.changelist.empty()) lists[record.changelist].emplace_back(RelativeToTarget(record.path, "."));
    });
    if (!outcome.ok()) return std::nullopt;
    return lists;
}

void MarkByChangelist() {
    far::PanelInfo before{};
    if (!ControlPanel(far::INVALID_HANDLE_VALUE, far::FCTL_GETPANELINFO, &before)) return;
    if (before.PanelType != far::PTYPE_FILEPANEL) return;
    const std::string folder = FolderOf(before);
    const auto lists = ChangelistsUnder(folder);
    if (!lists) return;
    if (lists->empty()) {
        ShowMessage(far::FMSG_ALLINONE | far::FMSG_MB_OK,
                    reinterpret_cast<const char* const*>(MessageText(MessageId::NoChangelists)), 0, 0);
        return;
    }
    std::vector<far::FarMenuItem> items;
    // members[i] belongs to items[i]; it points into lists, which must stay unchanged while these
    // pointers are used.
    std::vector<const std::vector<std::string>*> members;
    for (const auto& [name, paths] : *lists) {
        items.push_back(MenuItemOf(name.c_str(), items.empty()));
        members.push_back(&paths);
    }
    const int chosen = ShowPluginMenu(MessageText(MessageId::MarkChangelistTitle),
                                      MessageText(MessageId::MarkChangelistBottom), items);
    if (chosen < 0 || static_cast<std::size_t>(chosen) >= members.size()) return;
    // The item array of the panel as it is now, not as it was before the run.
    far::PanelInfo info{};
    if (!ControlPanel(far::INVALID_HANDLE_VALUE, far::FCTL_GETPANELINFO, &info)) return;
    // The paths are relative to the scanned folder; in another one, equal names would select
    // unrelated items.
    if (info.PanelType != far::PTYPE_FILEPANEL || FolderOf(info) != folder) return;
    // A member deeper down selects the folder holding it: "src/a.cpp" marks "src".
    ApplyMarks(*members[static_cast<std::size_t>(chosen)], info);
}

}  // namespace quibel
