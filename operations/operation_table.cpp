#include "operations/operation_table.hpp"

#include "operations/changelists.hpp"
#include "operations/checkout_export.hpp"
#include "operations/cleanup.hpp"
#include "operations/commit.hpp"
#include "operations/confirm.hpp"
#include "operations/conflict_choice.hpp"
#include "operations/ignore.hpp"
#include "operations/info.hpp"
#include "operations/locks.hpp"
#include "operations/log_options.hpp"
#include "operations/merge.hpp"
#include "operations/move_copy.hpp"
#include "operations/operations_menu.hpp"
#include "operations/option_dialogs.hpp"
#include "operations/patches.hpp"
#include "operations/revert.hpp"
#include "operations/svn_run.hpp"
#include "operations/switch_relocate.hpp"
#include "panel/history_panel.hpp"
#include "panel/panel_entry.hpp"
#include "panel/properties_panel.hpp"
#include "platform/path.hpp"
#include "services/host_services.hpp"
#include "svn/log_reader.hpp"
#include "svn/show_result.hpp"

namespace quibel {

namespace {

HandlerOutcome Commit(const OperationContext& context) {
    const std::vector<std::string> names = context.targets.Names();
    const bool committed = CommitWithMessage(context.targets.folder, names, [&] {
        return ConfirmOperation(kCommitTitle, names, context.targets.FolderName());
    });
    return {.handled = committed};
}

// Checkout, Export, Cleanup, Browse and Mark do not act on the selection:
// they leave it as it is (Mark makes it).
HandlerOutcome Checkout(const OperationContext& context) {
    CheckoutOrExport(RepositoryCopy::Checkout, context.targets.folder);
    return {};
}

HandlerOutcome Export(const OperationContext& context) {
    CheckoutOrExport(RepositoryCopy::Export, context.targets.folder);
    return {};
}

HandlerOutcome Browse(const OperationContext&) { return {.handle = OpenWorkingCopyPanel()}; }

// The history of the cursor item, of the first selected one (svn log follows
// one path), or of the whole folder; the working copy is the item itself.
// It follows one item only, so the selection stays as it was.
HandlerOutcome History(const OperationContext& context) {
    const PanelTargets& targets = context.targets;
    const std::string target =
        targets.WholeFolder() ? targets.folder : platform::JoinPath(targets.folder, targets.items.front().name);
    return {.handle = OpenHistoryOf(target, target, targets.folder)};
}

// The working copy's URL opened in the other panel: the host is handed the
// keys a user would press there (Tab, "svn:URL" on the command line, Enter).
HandlerOutcome Repository(const OperationContext& context) {
    const std::optional<RepositoryPlace> place = FindRepositoryPlace(context.targets.folder, context.targets.folder);
    if (!place) return {.handle = std::nullopt};
    std::vector<far::DWORD> keys{far::DWORD{9}};
    for (char c : "svn:" + place->url) keys.push_back(static_cast<unsigned char>(c));
    keys.push_back(far::DWORD{13});
    far::KeySequence sequence{0, static_cast<int>(keys.size()), keys.data()};
    if (!AdvancedControl(far::ACTL_POSTKEYSEQUENCE, &sequence)) {
        ShowResultLine(far::FMSG_WARNING, MessageText(MessageId::RepositoryOpenFailed));
        return {.handle = std::nullopt};
    }
    return {};
}

// The operations with a flow of their own take the panel's folder, where svn
// runs, and the targets' names in it; none stands for the whole folder.
using Names = std::vector<std::string>;
template <bool (*Operation)(const std::string&, const Names&)>
HandlerOutcome OnNames(const OperationContext& context) {
    return {.handled = Operation(context.targets.folder, context.targets.Names())};
}

HandlerOutcome Cleanup(const OperationContext& context) {
    CleanUpWorkingCopy(context.targets.folder, true);
    return {};
}

bool Move(const std::string& folder, const Names& names) { return MoveOrCopy(Transfer::Move, folder, names); }
bool Copy(const std::string& folder, const Names& names) { return MoveOrCopy(Transfer::Copy, folder, names); }
bool Ignore(const std::string& folder, const Names& names) { return ChangeIgnore(IgnoreChange::Add, folder, names); }
bool Unignore(const std::string& folder, const Names& names) {
    return ChangeIgnore(IgnoreChange::Remove, folder, names);
}

// Esc in the Mark menu goes back to the operations menu.
HandlerOutcome Mark(const OperationContext&) {
    std::vector<far::FarMenuItem> items;
    for (const MarkEntry& entry : MarkEntries()) items.push_back(MenuItemOf(entry.menuText, items.empty()));
    const int chosen = ShowPluginMenu("SVN: Mark", nullptr, items);
    if (chosen < 0 || static_cast<std::size_t>(chosen) >= MarkEntries().size()) return {.handle = std::nullopt};
    const MarkEntry& entry = MarkEntries()[static_cast<std::size_t>(chosen)];
    if (entry.mark) entry.mark();
    else MarkByStatus(entry.kind);
    return {};
}

// The operations of one item refuse several.
bool OneItem(const char* operation, const PanelTargets& targets) {
    if (targets.items.size() <= 1) return true;
    ShowText(far::FMSG_WARNING | far::FMSG_MB_OK, FormatMessage(1023, MessageId::OneItemOnly, operation));
    return false;
}

// The panel of one item's properties: the selection stays as it was.
HandlerOutcome Properties(const OperationContext& context) {
    const PanelTargets& targets = context.targets;
    if (!OneItem("Properties", targets)) return {};
    PropertyOwner owner;
    owner.folder = targets.folder;
    owner.item = targets.WholeFolder() ? std::string(".") : targets.items.front().name;
    owner.isFolder = targets.WholeFolder() || targets.items.front().folder;
    owner.label = targets.WholeFolder() ? targets.FolderName() : owner.item;
    return {.handle = OpenPropertiesPanel(std::move(owner))};
}

HandlerOutcome Switch(const OperationContext& context) {
    if (!OneItem("Switch", context.targets)) return {};
    return {.handled = SwitchTarget(context.targets.folder, context.targets.Names())};
}

HandlerOutcome Relocate(const OperationContext& context) {
    RelocateWorkingCopy(context.targets.folder);
    return {};
}

// Each entry of the submenu is carried out, and its selection handled, as
// the operations menu's own.
HandlerOutcome Branches(const OperationContext& context) {
    return {.handle = RunSubmenu(MessageText(MessageId::BranchesMenuTitle), BranchOperations(), context)};
}

HandlerOutcome Merge(const OperationContext& context) { return {.handled = MergeInto(context.targets)}; }

// The bits are 1 for a working copy and 2 for an unversioned folder, giving 3; only Outside, bit
// 4, is left out.
constexpr unsigned kInAnyVersionedPlace = kInWorkingCopy | kInUnversionedFolder;

const OperationRow kOperations[] = {
    {.menuText = "&Update...",
     .name = "Update",
     .subcommand = "update",
     .dialog = &AskUpdateOptions,
     .changesWorkingCopy = true},
    {.menuText = "&Commit", .name = kCommitTitle, .handler = &Commit, .changesWorkingCopy = true},
    // A menu of how: the conflicts under the targets, at every depth.
    {.menuText = "R&esolved", .name = "Resolved", .handler = &OnNames<&ResolveConflicts>, .changesWorkingCopy = true},
    {.menuText = "Check&out...",
     .name = "Checkout",
     .handler = &Checkout,
     .places = kEverywhere,
     .changesWorkingCopy = true},
    {.menuText = "E&xport...", .name = "Export", .handler = &Export, .places = kEverywhere, .changesWorkingCopy = true},
    // svn log takes one working-copy path at a time.
    {.menuText = "&Log", .name = "Log", .subcommand = "log", .onePerItem = true, .confirmTitle = "Show log for"},
    {.menuText = "Log o&ptions...", .name = "Log", .handler = &OnNames<&LogWithOptions>},
    {.menuText = "&History", .name = "History", .handler = &History},
    {.menuText = "Repository browser (&Z)", .name = "Repository", .handler = &Repository},
    {.menuText = "&Stat", .name = "Stat", .subcommand = "status", .confirmTitle = "Show stat for"},
    {.menuText = "&Differences", .name = "Differences", .subcommand = "diff", .dialog = &AskDiffOptions},
    {.menuText = "Bla&me",
     .name = "Blame",
     .subcommand = "blame",
     .wholeFolder = WholeFolderRule::Refused,
     .filesOnly = true},
    // In an unversioned folder svn adds the folders above the items too.
    {.menuText = "&Add",
     .name = "Add",
     .subcommand = "add",
     .wholeFolder = WholeFolderRule::Unversioned,
     .dialog = &AskAddOptions,
     .unversionedFolderOption = "parents",
     .places = kInAnyVersionedPlace,
     .changesWorkingCopy = true,
     .separatorBefore = true},
    {.menuText = "&Remove",
     .name = "Remove",
     .subcommand = "delete",
     .wholeFolder = WholeFolderRule::Refused,
     .confirmTitle = "Remove",
     .changesWorkingCopy = true},
    {.menuText = "Rever&t", .name = "Revert", .handler = &OnNames<&RevertChanges>, .changesWorkingCopy = true},
    {.menuText = "Mo&ve or rename...",
     .name = "Move or rename",
     .handler = &OnNames<&Move>,
     .wholeFolder = WholeFolderRule::Refused,
     .changesWorkingCopy = true},
    {.menuText = "Cop&y...",
     .name = "Copy",
     .handler = &OnNames<&Copy>,
     .wholeFolder = WholeFolderRule::Refused,
     .changesWorkingCopy = true},
    {.menuText = "&Ignore...",
     .name = "Ignore",
     .handler = &OnNames<&Ignore>,
     .wholeFolder = WholeFolderRule::Refused,
     .changesWorkingCopy = true,
     .separatorBefore = true},
    {.menuText = "Uni&gnore...",
     .name = "Unignore",
     .handler = &OnNames<&Unignore>,
     .wholeFolder = WholeFolderRule::Refused,
     .changesWorkingCopy = true},
    {.menuText = "Lock (&Q)...",
     .name = "Lock",
     .subcommand = "lock",
     .wholeFolder = WholeFolderRule::Refused,
     .filesOnly = true,
     .confirmTitle = "Lock",
     .dialog = &AskLockOptions,
     .changesWorkingCopy = true,
     .separatorBefore = true},
    {.menuText = "Unlock (&J)...",
     .name = "Unlock",
     .subcommand = "unlock",
     .wholeFolder = WholeFolderRule::Refused,
     .filesOnly = true,
     .confirmTitle = "Unlock",
     .dialog = &AskUnlockOptions,
     .changesWorkingCopy = true},
    {.menuText = "In&fo", .name = "Info", .handler = &OnNames<&ShowInfo>, .separatorBefore = true},
    {.menuText = "Clea&nup", .name = "Cleanup", .handler = &Cleanup, .changesWorkingCopy = true},
    {.menuText = "Bro&wse", .name = "Browse", .handler = &Browse, .separatorBefore = true},
    {.menuText = "Mar&k >", .name = "Mark", .handler = &Mark},
    // Apply patch works from any folder that holds a patch file.
    {.menuText = "&Branches >", .name = "Branches", .handler = &Branches, .places = kEverywhere},
};

// The Branches submenu: the operations on branches, properties and patches.
// Properties and Switch act on one item; the folder as a whole is one too.
const OperationRow kBranchOperations[] = {
    {.menuText = "&Properties", .name = "Properties", .handler = &Properties},
    {.menuText = "&Switch...", .name = "Switch", .handler = &Switch, .changesWorkingCopy = true},
    {.menuText = "Re&locate...", .name = "Relocate", .handler = &Relocate, .changesWorkingCopy = true},
    {.menuText = "&Create patch...",
     .name = "Create patch",
     .handler = &OnNames<&CreatePatch>,
     .changesWorkingCopy = true,
     .separatorBefore = true},
    {.menuText = "&Apply patch...",
     .name = "Apply patch",
     .handler = &OnNames<&ApplyPatch>,
     .wholeFolder = WholeFolderRule::Refused,
     .filesOnly = true,
     .places = kEverywhere,
     .changesWorkingCopy = true},
    {.menuText = "&Merge...", .name = "Merge", .handler = &Merge, .changesWorkingCopy = true, .separatorBefore = true},
    // Folders are never in a changelist: svn passes them by.
    {.menuText = "C&hangelist...",
     .name = "Changelist",
     .subcommand = "changelist",
     .wholeFolder = WholeFolderRule::Recursive,
     .confirmTitle = "Changelist of",
     .dialog = &AskChangelistOptions,
     .changesWorkingCopy = true},
};

const MarkEntry kMarkEntries[] = {
    {"&Modified", MarkKind::Modified},
    {"&Conflicts", MarkKind::Conflicts},
    {"&Out-of-date", MarkKind::OutOfDate},
    {"&Not in repository", MarkKind::NotInRepository},
    {"C&hangelist...", MarkKind::Modified, &MarkByChangelist},
};

const PlaceMenu kPlaceMenus[] = {
    {Place::WorkingCopy, nullptr},
    {Place::UnversionedFolder, "not under version control"},
    {Place::Outside, "not in a working copy"},
};

}  // namespace

std::span<const OperationRow> Operations() { return kOperations; }
std::span<const OperationRow> BranchOperations() { return kBranchOperations; }
std::span<const MarkEntry> MarkEntries() { return kMarkEntries; }
std::span<const PlaceMenu> PlaceMenus() { return kPlaceMenus; }

}  // namespace quibel
