#include "operations/operations_menu.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "marking/marking.hpp"
#include "operations/confirm.hpp"
#include "operations/operation_table.hpp"
#include "operations/svn_run.hpp"
#include "operations/targets.hpp"
#include "panel/panel_keys.hpp"
#include "platform/path.hpp"
#include "services/host_services.hpp"
#include "svn/capture.hpp"
#include "svn/each_item.hpp"
#include "svn/show_result.hpp"
#include "svn/svn_command.hpp"
#include "svn/working_copy_place.hpp"

namespace quibel {

namespace {

constexpr far::DWORD kMenuFlags = far::FMENU_WRAPMODE | far::FMENU_AUTOHIGHLIGHT;

const char* BottomLine(Place place) {
    for (const PlaceMenu& menu : PlaceMenus())
        if (menu.place == place) return menu.bottom ? MessageText(*menu.bottom) : nullptr;
    return nullptr;
}

constexpr std::size_t kTitleLength = 127;

// The menu's title names what the operation will act on.
std::string MenuTitle(const PanelTargets& targets) {
    if (targets.WholeFolder())
        return FormatMessage(kTitleLength, MessageId::MenuTitleWholeFolder, targets.FolderName().c_str());
    if (targets.items.size() == 1)
        return FormatMessage(kTitleLength, MessageId::MenuTitleOne, targets.items[0].name.c_str());
    return FormatMessage(kTitleLength, MessageId::MenuTitleItems, static_cast<int>(targets.items.size()));
}

// The rows offered in place, or nullptr for Esc.
const OperationRow* ChooseRow(std::span<const OperationRow> table, const char* title, Place place) {
    std::vector<far::FarMenuItem> items;
    std::vector<const OperationRow*> rows;
    for (const OperationRow& row : table) {
        if ((row.places & PlaceBit(place)) == 0) continue;
        if (row.separatorBefore && !items.empty()) {
            items.push_back(MenuItemOf("", false, true));
            rows.push_back(nullptr);
        }
        items.push_back(MenuItemOf(MessageText(row.menuText), items.empty()));
        rows.push_back(&row);
    }
    // F1 shows the legend of the working-copy panel, then the menu again.
    constexpr int kBreakKeys[] = {far::VK_F1, 0};
    while (true) {
        int broken = -1;
        const int chosen = ShowMenu(kMenuFlags, title, BottomLine(place), items.data(), static_cast<int>(items.size()),
                                    kBreakKeys, &broken);
        if (broken == 0) {
            ShowLegend();
            for (std::size_t i = 0; i < items.size(); ++i) items[i].Selected = static_cast<int>(i) == chosen ? 1 : 0;
            continue;
        }
        if (chosen < 0 || static_cast<std::size_t>(chosen) >= rows.size()) return nullptr;
        return rows[static_cast<std::size_t>(chosen)];
    }
}

// A warning in place of a command the operation cannot carry out on these
// targets.
bool Refused(const OperationRow& row, const PanelTargets& targets) {
    if (targets.WholeFolder() && row.wholeFolder == WholeFolderRule::Refused) {
        RefuseWholeFolder(MessageText(row.name));
        return true;
    }
    if (!row.filesOnly) return false;
    for (const Target& target : targets.items) {
        if (!target.folder) continue;
        RefuseFolderItem(MessageText(row.name), target.name);
        return true;
    }
    return false;
}

// The names an Unversioned rule passes: what svn status reports as
// unversioned in the folder (in an unversioned folder, the folder itself).
// nullopt when there are none (the user has been told) or svn status failed
// (it has said why).
std::optional<std::vector<std::string>> UnversionedEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (!StatusScan(folder, MarkKind::NotInRepository, names)) return std::nullopt;
    if (names.empty()) {
        ShowText(far::FMSG_MB_OK, MessageText(MessageId::NothingToAdd));
        return std::nullopt;
    }
    return names;
}

void AppendWholeFolder(SvnCommand& command, WholeFolderRule rule) {
    switch (rule) {
        case WholeFolderRule::CurrentFolder: command.AddPath("."); break;
        case WholeFolderRule::Recursive:
            command.AddOption("-R");
            command.AddPath(".");
            break;
        case WholeFolderRule::Unversioned:
        case WholeFolderRule::Refused: break;
    }
}

// The row's subcommand in the panel's folder, with the option the place
// calls for.
SvnCommand RowCommand(const OperationRow& row, const OperationContext& context) {
    SvnCommand command(row.subcommand, context.targets.folder);
    if (context.place == Place::UnversionedFolder && row.unversionedFolderOption)
        command.AddOption(std::string("--") + row.unversionedFolderOption);
    return command;
}

// Whether every item's command succeeded.
bool RunOnePerItem(const OperationRow& row, const OperationContext& context) {
    auto capture = Capture::Create();
    if (!capture) return false;
    const RunResult result = RunEachItem(
        context.targets.Names(),
        [&](SvnCommand& command, const std::string& item) {
            command = RowCommand(row, context);
            command.AddPath(item);
        },
        *capture);
    ShowResult(result, *capture, true);
    return result.Succeeded();
}

enum class RunOutcome { NotRun, Failed, Succeeded };

RunOutcome OutcomeOf(bool succeeded) { return succeeded ? RunOutcome::Succeeded : RunOutcome::Failed; }

// The common flow: refusal, options, confirmation, the command, its result.
RunOutcome RunSvnOperation(const OperationRow& row, const OperationContext& context) {
    const PanelTargets& targets = context.targets;
    if (Refused(row, targets)) return RunOutcome::NotRun;
    std::vector<std::string> operands;
    const bool namesUnversioned = targets.WholeFolder() && row.wholeFolder == WholeFolderRule::Unversioned;
    if (namesUnversioned) {
        auto entries = UnversionedEntries(targets.folder);
        if (!entries) return RunOutcome::NotRun;
        operands = std::move(*entries);
    }
    for (const Target& target : targets.items) operands.push_back(target.name);
    SvnCommand command = RowCommand(row, context);
    if (row.dialog && !row.dialog(command, targets)) return RunOutcome::NotRun;
    // The names svn status found are shown before they are added: nothing
    // (a .env, a key file) goes in unseen.
    if (namesUnversioned) {
        // In an unversioned folder svn status names the folder itself.
        const bool folderItself = operands == std::vector<std::string>{"."};
        if (!ConfirmOperation(MessageText(row.name), folderItself ? std::vector<std::string>() : operands,
                              targets.FolderName()))
            return RunOutcome::NotRun;
    }
    // What only reads the whole folder needs no confirmation: the cursor on ".." says it.
    const bool confirm = row.confirmTitle && (row.changesWorkingCopy || !targets.WholeFolder());
    if (confirm && !ConfirmOperation(MessageText(*row.confirmTitle), targets.Names(), targets.FolderName()))
        return RunOutcome::NotRun;
    if (row.onePerItem && targets.items.size() > 1) return OutcomeOf(RunOnePerItem(row, context));
    if (targets.WholeFolder()) AppendWholeFolder(command, row.wholeFolder);
    for (const std::string& operand : operands) command.AddPath(operand);
    return OutcomeOf(RunAndShowResult(command, {.changesWorkingCopy = row.changesWorkingCopy}));
}

// The selected items an operation has handled are unselected, as the host
// does after its own file operations: the next operation acts on what the
// user points at next, not on what is already done. The rest of the
// selection, and a selection made of another folder, stay as they are.
void UnselectHandled(const PanelTargets& targets) {
    if (targets.NoSelection) return;
    far::PanelInfo info{};
    if (!ControlPanel(far::INVALID_HANDLE_VALUE, far::FCTL_GETPANELINFO, &info)) return;
    if (info.PanelType != far::PTYPE_FILEPANEL || targets.folder != info.CurDir) return;
    const std::vector<std::string> handled = targets.Names();
    bool changed = false;
    for (int i = 0; i < info.ItemsNumber; ++i) {
        far::PluginPanelItem& item = info.PanelItems[i];
        if ((item.Flags & far::PPIF_SELECTED) == 0) continue;
        const std::string name = RelativeToFolder(item.FindData.cFileName, targets.folder);
        if (std::find(handled.begin(), handled.end(), name) == handled.end()) continue;
        item.Flags &= ~far::DWORD{far::PPIF_SELECTED};
        changed = true;
    }
    if (!changed) return;
    ControlPanel(far::INVALID_HANDLE_VALUE, far::FCTL_SETSELECTION, &info);
    ControlPanel(far::INVALID_HANDLE_VALUE, far::FCTL_REDRAWPANEL, nullptr);
}

std::optional<far::HANDLE> Carry(const OperationRow& row, const OperationContext& context) {
    if (row.handler) {
        if (Refused(row, context.targets)) return far::INVALID_HANDLE_VALUE;
        const HandlerOutcome outcome = row.handler(context);
        if (outcome.handled) UnselectHandled(context.targets);
        if (outcome.handle && row.changesWorkingCopy) RefreshBothPanels();
        return outcome.handle;
    }
    const RunOutcome outcome = RunSvnOperation(row, context);
    if (outcome == RunOutcome::Succeeded) UnselectHandled(context.targets);
    if (outcome != RunOutcome::NotRun && row.changesWorkingCopy) RefreshBothPanels();
    return far::INVALID_HANDLE_VALUE;
}

}  // namespace

far::FarMenuItem MenuItemOf(const char* text, bool selected, bool separator) {
    far::FarMenuItem item{};
    std::snprintf(item.Text, sizeof item.Text, "%s", text);
    item.Selected = selected ? 1 : 0;
    item.Separator = separator ? 1 : 0;
    return item;
}

int ShowPluginMenu(const char* title, const char* bottom, const std::vector<far::FarMenuItem>& items) {
    return ShowMenu(kMenuFlags, title, bottom, items.data(), static_cast<int>(items.size()));
}

far::HANDLE RunOperationsMenu() {
    far::PanelInfo info{};
    if (!ControlPanel(far::INVALID_HANDLE_VALUE, far::FCTL_GETPANELINFO, &info)) return far::INVALID_HANDLE_VALUE;
    if (info.PanelType != far::PTYPE_FILEPANEL) return far::INVALID_HANDLE_VALUE;
    const PanelTargets targets = CollectTargets(info);
    // Every command runs in the panel's folder, never in the process's.
    if (!platform::IsAbsolutePath(targets.folder)) {
        ShowResultLine(far::FMSG_WARNING, MessageText(MessageId::FolderUnknown));
        return far::INVALID_HANDLE_VALUE;
    }
    const std::optional<Place> place = PlaceOfFolder(targets.folder);
    if (!place) return far::INVALID_HANDLE_VALUE;
    const std::string title = MenuTitle(targets);
    while (true) {
        const OperationRow* row = ChooseRow(Operations(), title.c_str(), *place);
        if (!row) return far::INVALID_HANDLE_VALUE;
        if (const std::optional<far::HANDLE> result = Carry(*row, {targets, *place})) return *result;
    }
}

std::optional<far::HANDLE> RunSubmenu(const char* title, std::span<const OperationRow> rows,
                                      const OperationContext& context) {
    while (true) {
        const OperationRow* row = ChooseRow(rows, title, context.place);
        if (!row) return std::nullopt;
        if (const std::optional<far::HANDLE> result = Carry(*row, context)) return *result;
    }
}

}  // namespace quibel
