#include "operations/operations_menu.hpp"

#include <cstdio>
#include <string>
#include <vector>

#include "marking/marking.hpp"
#include "operations/checkout_export.hpp"
#include "operations/commit.hpp"
#include "operations/confirm.hpp"
#include "operations/option_dialogs.hpp"
#include "operations/targets.hpp"
#include "panel/panel_entry.hpp"
#include "services/host_services.hpp"
#include "svn/capture.hpp"
#include "svn/show_result.hpp"
#include "svn/svn_command.hpp"

namespace quibel {

namespace {

constexpr far::DWORD kMenuFlags = far::FMENU_WRAPMODE | far::FMENU_AUTOHIGHLIGHT;
constexpr const char kNotWorkingCopyBottom[] = "no module here";
// Mark entries are dispatched as this plus their index in the Mark menu.
constexpr int kFirstMarkResult = 14;

far::FarMenuItem MenuItem(const char* text, int selected = 0, int separator = 0) {
    far::FarMenuItem item{};
    std::snprintf(item.Text, sizeof item.Text, "%s", text);
    item.Selected = selected;
    item.Separator = separator;
    return item;
}

// Never changed, so the menus always open with the cursor on their first entry.
const far::FarMenuItem kMainMenu[] = {
    MenuItem("&Update...", 1), MenuItem("&Commit"), MenuItem("R&esolved"), MenuItem("Check&out..."),
    MenuItem("E&xport..."),    MenuItem("&Log"),    MenuItem("&Stat"),     MenuItem("&Differences"),
    MenuItem("Bla&me"),        MenuItem("", 0, 1),  MenuItem("&Add"),      MenuItem("&Remove"),
    MenuItem("&Browse"),       MenuItem("&Mark >"),
};
constexpr int kMainMenuCount = static_cast<int>(sizeof kMainMenu / sizeof kMainMenu[0]);
// Outside a working copy: checkout and export only, or the first eight
// entries when files are selected.
constexpr int kReducedMenuCount = 8;

const far::FarMenuItem kMarkSubmenu[] = {
    MenuItem("&Modified", 1),
    MenuItem("&Conflicts"),
    MenuItem("&Out-of-date"),
    MenuItem("&Not in repository"),
};
constexpr int kMarkMenuCount = static_cast<int>(sizeof kMarkSubmenu / sizeof kMarkSubmenu[0]);
const MarkKind kMarkKinds[] = {MarkKind::Modified, MarkKind::Conflicts, MarkKind::OutOfDate, MarkKind::NotInRepository};

int ShowMenuOf(const char* title, const char* bottom, const far::FarMenuItem* items, int count) {
    return ShowMenu(kMenuFlags, title, bottom, items, count);
}

enum class Probe { WorkingCopy, NotWorkingCopy, NoAnswer };

// svn info on the current folder: it finds the working copy's root above a
// subfolder too. Its output is not read.
Probe ProbeWorkingCopy() {
    SvnCommand probe;
    probe.AppendText(" ");
    probe.AppendText("info");
    probe.AppendText(" --");
    probe.AppendText("non-interactive");
    auto capture = TemporaryFile::Create();
    if (!capture) return Probe::NoAnswer;
    const RunResult result = probe.Run(capture->Path());
    // Run has already reported a break or a failed start.
    if (result.ShownByRun()) return Probe::NoAnswer;
    return result.Succeeded() ? Probe::WorkingCopy : Probe::NotWorkingCopy;
}

int ShowWorkingCopyMenu(const char* title) {
    while (true) {
        const int chosen = ShowMenuOf(title, nullptr, kMainMenu, kMainMenuCount);
        if (chosen != kMarkMenu) return chosen;
        const int mark = ShowMenuOf("SVN: Mark", nullptr, kMarkSubmenu, kMarkMenuCount);
        if (mark >= 0 && mark < kMarkMenuCount) return kFirstMarkResult + mark;
    }
}

int ShowNotWorkingCopyMenu(const char* title, bool noSelection) {
    if (noSelection) {
        const int chosen = ShowMenuOf(title, kNotWorkingCopyBottom, &kMainMenu[kCheckout], 2);
        return chosen < 0 ? -1 : kCheckout + chosen;
    }
    return ShowMenuOf(title, kNotWorkingCopyBottom, kMainMenu, kReducedMenuCount);
}

// -1 (nothing chosen, or no answer from the probe), a main-menu index, or a
// Mark result.
int ShowOperationsMenu(bool noSelection) {
    const char* title = noSelection ? "SVN: Current Dir" : "SVN: Selection";
    switch (ProbeWorkingCopy()) {
        case Probe::NoAnswer: return -1;
        case Probe::NotWorkingCopy: return ShowNotWorkingCopyMenu(title, noSelection);
        case Probe::WorkingCopy: break;
    }
    return ShowWorkingCopyMenu(title);
}

void AppendTargets(SvnCommand& command, int operation, const PanelTargets& targets) {
    if (!targets.WholeFolder()) {
        for (const std::string& name : targets.Operands()) command.AppendPath(name);
        return;
    }
    if (operation != kAdd) return;  // svn works on its current folder
#if defined(_WIN32)
    command.AppendArgument("*");  // svn expands it itself
#else
    // No shell runs svn here, so the names "*" stands for are given instead.
    std::vector<std::string> operands;
    for (const std::string& name : FolderWildcardNames(".")) operands.push_back(SafePathOperand(name));
    command.AppendTextWithArguments(" *", operands);
#endif
}

void RunWithTargets(SvnCommand& command, int operation, const PanelTargets& targets) {
    AppendTargets(command, operation, targets);
    auto capture = TemporaryFile::Create();
    if (!capture) return;
    ShowResult(command.Run(capture->Path()), capture->Path(), true);
}

void AppendSubcommand(SvnCommand& command, const char* name) {
    command.AppendText(" ");
    command.AppendText(name);
}

// The confirmation names what the command is given: the selection, or the
// file under the cursor.
bool Confirmed(int operation, const PanelTargets& targets) {
    return ConfirmOperation(operation, targets.Operands()) == 0;
}

void RunSvnOperation(int operation, const PanelTargets& targets) {
    SvnCommand command;
    bool go = false;
    switch (operation) {
        case kUpdate:
            AppendSubcommand(command, "update");
            go = AskUpdateOptions(command);
            break;
        case kResolved:
            AppendSubcommand(command, "resolved");
            go = Confirmed(operation, targets);
            break;
        case kLog:
            AppendSubcommand(command, "log");
            go = Confirmed(operation, targets);
            break;
        case kStat:
            AppendSubcommand(command, "status");
            go = Confirmed(operation, targets);
            break;
        case kDifferences:
            AppendSubcommand(command, "diff");
            go = AskDiffOptions(command, targets.WholeFolder());
            break;
        case kBlame:
            AppendSubcommand(command, "blame");
            go = true;
            break;
        case kAdd:
            AppendSubcommand(command, "add");
            go = AskAddOptions(command);
            break;
        case kRemove:
            AppendSubcommand(command, "delete");
            go = Confirmed(operation, targets);
            break;
        default: return;
    }
    if (go) RunWithTargets(command, operation, targets);
}

far::HANDLE Dispatch(int chosen, const PanelTargets& targets) {
    switch (chosen) {
        case kCommit: CommitWithMessage(targets.TargetList); break;
        case kCheckout:
        case kExport: CheckoutOrExport(chosen); break;
        case kBrowse: return OpenWorkingCopyPanel();
        case kUpdate:
        case kResolved:
        case kLog:
        case kStat:
        case kDifferences:
        case kBlame:
        case kAdd:
        case kRemove: RunSvnOperation(chosen, targets); break;
        default:
            if (chosen >= kFirstMarkResult && chosen < kFirstMarkResult + kMarkMenuCount)
                MarkByStatus(kMarkKinds[chosen - kFirstMarkResult]);
            break;
    }
    return far::INVALID_HANDLE_VALUE;
}

}  // namespace

far::HANDLE RunOperationsMenu() {
    far::PanelInfo info{};
    if (!ControlPanel(far::INVALID_HANDLE_VALUE, far::FCTL_GETPANELINFO, &info)) return far::INVALID_HANDLE_VALUE;
    if (info.PanelType != far::PTYPE_FILEPANEL) return far::INVALID_HANDLE_VALUE;
    const PanelTargets targets = CollectTargets(info);
    return Dispatch(ShowOperationsMenu(targets.NoSelection), targets);
}

}  // namespace quibel
