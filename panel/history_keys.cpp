/*
 * Turns keys pressed in the history panel into svn commands, confirmations and fresh listings.
 * Each action starts from a snapshot of what the host says the cursor and selection are on,
 * matched back to the panel's own revisions and paths. A key then either acts at once or opens a
 * menu that shows only the rows fitting that snapshot, and the row picked is carried out with the
 * same snapshot. Actions that change the working copy, the repository or a file on disk ask first.
 * Those that change the listing itself finish by having the host update and then redraw the panel.
 */
#include "panel/history_keys.hpp"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "panel/folder_path.hpp"
#include "panel/history_panel.hpp"
#include "panel/properties_panel.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "platform/text.hpp"
#include "services/dialog_items.hpp"
#include "services/host_services.hpp"
#include "svn/capture.hpp"
#include "svn/merge_run.hpp"
#include "svn/show_result.hpp"
#include "svn/svn_command.hpp"

namespace quibel {

namespace {

// The rows in the order the menu shows them. The menu keeps pointers into this array, and rows
// that do not fit the cursor are left out rather than greyed, so a position in the shown menu is
// not a position here.
constexpr HistoryMenuRow kMenuRows[] = {
    {HistoryAction::ViewDiff, static_cast<int>(MessageId::HistoryMenuDiff), HistoryOffer::Always, false},
    {HistoryAction::ViewFile, static_cast<int>(MessageId::HistoryMenuView), HistoryOffer::FileAt, false},
    {HistoryAction::Blame, static_cast<int>(MessageId::HistoryMenuBlame), HistoryOffer::FileAt, false},
    {HistoryAction::CopyFile, static_cast<int>(MessageId::HistoryMenuCopy), HistoryOffer::ChangedFile, false},
    {HistoryAction::Update, static_cast<int>(MessageId::HistoryMenuUpdate), HistoryOffer::WorkingCopy, true},
    {HistoryAction::Merge, static_cast<int>(MessageId::HistoryMenuMerge), HistoryOffer::WorkingCopy, true},
    {HistoryAction::MergeSelected, static_cast<int>(MessageId::HistoryMenuMergeSelected), HistoryOffer::SelectedInCopy,
     true},
    {HistoryAction::RevertChange, static_cast<int>(MessageId::HistoryMenuRevert), HistoryOffer::WorkingCopy, true},
    {HistoryAction::EditMessage, static_cast<int>(MessageId::HistoryMenuMessage), HistoryOffer::Revision, false},
    {HistoryAction::RevisionProperties, static_cast<int>(MessageId::HistoryMenuProperties), HistoryOffer::Revision,
     false},
    {HistoryAction::Find, static_cast<int>(MessageId::HistoryMenuFind), HistoryOffer::Always, false},
    {HistoryAction::StopOnCopy, static_cast<int>(MessageId::HistoryMenuStopOnCopy), HistoryOffer::Always, false},
    {HistoryAction::MergeHistory, static_cast<int>(MessageId::HistoryMenuMergeHistory), HistoryOffer::Always, false},
};

// What the cursor and the selection are on.
struct Pointed {
    std::optional<std::size_t> revision;  // an index into Revisions
    std::optional<std::size_t> path;      // an index into the open revision's paths
    std::vector<std::int64_t> selected;   // the selected revisions, at the revisions' level
};

// The length is bounded by the array, so a name that fills it without a terminating zero is still
// read correctly.
std::string NameOf(const far::PluginPanelItem& item) {
    const auto& text = item.FindData.cFileName;
    return {text, strnlen(text, sizeof text)};
}

// The item the host describes, matched to the panel's own by its user data
// and its name (the host's ".." has neither).
std::optional<std::size_t> RevisionOfItem(const HistoryPanel& panel, const far::PluginPanelItem& item) {
    // An item that carries no index of its own can read as 0, which is also the first revision's
    // index; the name comparison below is what keeps ".." from being taken for that revision.
    const std::size_t index = item.UserData;
    if (index >= panel.Revisions.size()) return std::nullopt;
    if (NameOf(item) != panel.Text(panel.Revisions[index], kRevisionName)) return std::nullopt;
    return index;
}

// Needs an opened revision, since Opened is dereferenced unchecked. UserData counts from the
// revision's first path, not from the start of Paths.
std::optional<std::size_t> PathOfItem(const HistoryPanel& panel, const far::PluginPanelItem& item) {
    const HistoryRevision& revision = panel.Revisions[*panel.Opened];
    const std::size_t index = item.UserData;
    if (index >= revision.pathCount) return std::nullopt;
    // The host's name field holds one byte less than its size, so a longer path is cut the same
    // way here, keeping its end, before the two are compared. Comparing the full path would make
    // long paths unrecognisable.
    const std::string name = platform::KeepEnd(panel.Text(panel.Paths[revision.firstPath + index], kPathName),
                                               sizeof item.FindData.cFileName - 1);
    if (NameOf(item) != name) return std::nullopt;
    return index;
}

// Empty when the host refuses the request, so that callers do not act on a zeroed structure.
std::optional<far::PanelInfo> Describe(far::HANDLE handle) {
    far::PanelInfo info{};
    if (!ControlPanel(handle, far::FCTL_GETPANELINFO, &info)) return std::nullopt;
    return info;
}

// Takes indexes and revision numbers out of the host's item arrays, so the result does not depend
// on those arrays afterwards. Inside an opened revision the revision is set wherever the cursor
// is, even on "..", where the path stays empty; selected stays empty there too.
Pointed PointedBy(const HistoryPanel& panel, const far::PanelInfo& info) {
    Pointed pointed;
    if (panel.Opened) pointed.revision = panel.Opened;
    if (info.PanelItems && info.CurrentItem >= 0 && info.CurrentItem < info.ItemsNumber) {
        const far::PluginPanelItem& item = info.PanelItems[info.CurrentItem];
        if (panel.Opened) pointed.path = PathOfItem(panel, item);
        else pointed.revision = RevisionOfItem(panel, item);
    }
    // Without a selection the host lists the cursor item alone, unflagged.
    if (!panel.Opened && info.SelectedItems) {
        for (int i = 0; i < info.SelectedItemsNumber; ++i) {
            const far::PluginPanelItem& item = info.SelectedItems[i];
            if (!(item.Flags & far::PPIF_SELECTED)) continue;
            // Revision numbers are kept rather than indexes because merging takes numbers. A
            // selected item that matches no revision is dropped silently.
            if (auto index = RevisionOfItem(panel, item)) pointed.selected.push_back(panel.Revisions[*index].revision);
        }
    }
    return pointed;
}

// Paths holds the paths of many revisions in one vector: with firstPath 40 and path index 2 the
// result is Paths[42]. The pointer goes stale once Paths is refilled, so it must not be kept
// across a reload.
const HistoryPath* PathPointed(const HistoryPanel& panel, const Pointed& pointed) {
    if (!pointed.revision || !pointed.path) return nullptr;
    return &panel.Paths[panel.Revisions[*pointed.revision].firstPath + *pointed.path];
}

// The caller must have checked that a revision is pointed at; the index is dereferenced without a
// test.
std::int64_t RevisionPointed(const HistoryPanel& panel, const Pointed& pointed) {
    return panel.Revisions[*pointed.revision].revision;
}

// Whatever kind is not Folder counts as a file here, not just NodeKind::File.
bool IsFile(const HistoryPath& path) { return path.kind != NodeKind::Folder; }

// Decides whether a row is shown, and so also guards the actions behind it: the menu's Update,
// Merge and similar rows dereference the pointed revision without testing it again.
bool Offered(const HistoryPanel& panel, const HistoryMenuRow& row, const Pointed& pointed) {
    const HistoryPath* path = PathPointed(panel, pointed);
    switch (row.offer) {
        case HistoryOffer::Always: return true;
        case HistoryOffer::Revision: return pointed.revision.has_value() && !panel.Opened;
        // With a changed path under the cursor, that path decides alone. Without one, the row is
        // offered only at the revisions' level and when the history's target is itself a file,
        // read from panel.Place, which must have been filled before.
        case HistoryOffer::FileAt:
            if (path) return IsFile(*path) && path->letter != 'D';
            return pointed.revision.has_value() && !panel.Opened && panel.Place && panel.Place->kind == NodeKind::File;
        case HistoryOffer::ChangedFile: return path && IsFile(*path) && path->letter != 'D';
        // Unlike the Revision case this also holds inside an opened revision, where the action
        // still applies to the history's target and not to the path under the cursor.
        case HistoryOffer::WorkingCopy: return pointed.revision.has_value() && !panel.WorkingCopy.empty();
        // One selected revision is not enough: the plain Merge row covers a single one, taken from
        // the cursor.
        case HistoryOffer::SelectedInCopy: return pointed.selected.size() > 1 && !panel.WorkingCopy.empty();
    }
    return false;
}

// --- Showing what svn writes ---------------------------------------------------

std::string Revision(std::int64_t revision) { return std::to_string(revision); }

// The URL of a changed path as it was at the revision: a deleted path is
// looked at just before.
std::optional<std::string> UrlAt(HistoryPanel& panel, const HistoryPath& path, std::int64_t revision) {
    const RepositoryPlace* place = PlaceOf(panel);
    if (!place) return std::nullopt;
    // A path deleted in r120 no longer exists at r120, so its URL ends in "@119"; one modified in
    // r120 gets "@120".
    const std::int64_t peg = path.letter == 'D' ? revision - 1 : revision;
    return UrlOfRepositoryPath(place->root, panel.Text(path, kPathName)) + "@" + Revision(peg);
}

// With a changed path under the cursor the diff is of that path alone. Otherwise, as on a revision
// or on "..", it is of the repository root, so it shows everything the revision changed, while the
// title names the history's target.
void ViewDiff(HistoryPanel& panel, const Pointed& pointed) {
    if (!pointed.revision) return;
    const std::int64_t revision = RevisionPointed(panel, pointed);
    SvnCommand command("diff", panel.Folder);
    // "-c 120" asks svn for the difference between r119 and r120.
    command.AddOption("-c", Revision(revision));
    std::string shown;
    if (const HistoryPath* path = PathPointed(panel, pointed)) {
        const auto url = UrlAt(panel, *path, revision);
        if (!url) return;
        command.AddOperand(*url);
        shown = panel.Text(*path, kPathName);
    } else {
        const RepositoryPlace* place = PlaceOf(panel);
        if (!place) return;
        command.AddOperand(place->root);
        shown = panel.ShownTarget;
    }
    ViewCommandOutput(
        command, FormatMessage(1024, MessageId::HistoryViewTitle, shown.c_str(), static_cast<long long>(revision)));
}

// The file as it was at the revision: a changed file, or the target itself.
std::optional<std::pair<std::string, std::string>> FileAt(HistoryPanel& panel, const Pointed& pointed) {
    const std::int64_t revision = RevisionPointed(panel, pointed);
    if (const HistoryPath* path = PathPointed(panel, pointed)) {
        const auto url = UrlAt(panel, *path, revision);
        if (!url) return std::nullopt;
        return std::pair{*url, std::string(panel.Text(*path, kPathName))};
    }
    const RepositoryPlace* place = PlaceOf(panel);
    if (!place || place->kind != NodeKind::File) return std::nullopt;
    return std::pair{place->url + "@" + Revision(revision), panel.ShownTarget};
}

// Serves both "cat" and "blame", which take the same operand and differ here only in subcommand
// and title. Does nothing when there is no file to show.
void ViewFileAt(HistoryPanel& panel, const Pointed& pointed, const char* subcommand, MessageId title) {
    if (!pointed.revision) return;
    const auto file = FileAt(panel, pointed);
    if (!file) return;
    SvnCommand command(subcommand, panel.Folder);
    command.AddOperand(file->first);
    ViewCommandOutput(command, FormatMessage(1024, title, file->second.c_str(),
                                             static_cast<long long>(RevisionPointed(panel, pointed))));
}

bool Confirm(const std::string& text) {
    const char* items[] = {MessageText(MessageId::HistoryConfirmTitle), text.c_str(), MessageText(MessageId::OkButton),
                           MessageText(MessageId::CancelButton)};
    // The last two of the four items are the buttons, so 0 means OK. Cancel and closing the
    // message give other values, and both count as a refusal.
    return ShowMessage(0, items, 4, 2) == 0;
}

// For revisions 120 and 118 the list is "120,118", or "-120,-118" when reversed; svn reads a minus
// after -c as undoing that change. The order is the one given.
std::string RevisionList(const std::vector<std::int64_t>& revisions, bool reverse) {
    std::string list;
    for (std::int64_t revision : revisions) {
        if (!list.empty()) list += ',';
        if (reverse) list += '-';
        list += Revision(revision);
    }
    return list;
}

// Merges the target's own history into the working copy, or undoes it there when reverse is set.
// Nothing runs without a place, without revisions or without the user's consent.
void Merge(HistoryPanel& panel, const std::vector<std::int64_t>& revisions, bool reverse) {
    const RepositoryPlace* place = PlaceOf(panel);
    if (!place || revisions.empty()) return;
    std::int64_t newest = 0;
    // The source URL is pegged at the newest of the revisions, whatever their order: for 118, 120
    // and 110 it ends in "@120".
    for (std::int64_t revision : revisions) newest = std::max(newest, revision);
    // The question shows plain numbers even for a revert, since its wording already says which way
    // the change goes; the signed list goes into the plan alone.
    const std::string list = RevisionList(revisions, false);
    const MessageId question = reverse ? MessageId::HistoryConfirmRevert : MessageId::HistoryConfirmMerge;
    if (!Confirm(FormatMessage(1024, question, list.c_str(), panel.ShownTarget.c_str(), panel.WorkingCopy.c_str())))
        return;
    // The merge of the operations menu: conflicts left for Resolved, the
    // result with the mergeinfo it changed.
    MergePlan plan;
    plan.folder = panel.Folder;
    plan.target = panel.WorkingCopy;
    plan.source = place->url + "@" + Revision(newest);
    plan.revisionOption = "-c";
    plan.revisions = RevisionList(revisions, reverse);
    if (MergeAndShow(plan)) RefreshBothPanels();
}

// Takes the whole target to the revision, even when the cursor is on one path of an opened
// revision.
void UpdateTo(HistoryPanel& panel, std::int64_t revision) {
    if (!Confirm(FormatMessage(1024, MessageId::HistoryConfirmUpdate, panel.WorkingCopy.c_str(),
                               static_cast<long long>(revision))))
        return;
    SvnCommand command("update", panel.Folder);
    command.AddOption("-r", Revision(revision));
    command.AddPath(panel.WorkingCopy);
    if (RunAndShow(command)) RefreshBothPanels();
}

bool WriteWhole(const std::string& path, std::string_view text) {
    auto file = platform::File::OpenTruncated(path);
    // The result of Close counts as well, because an error in writing may only come to light
    // there.
    return file && file->WriteAll(text) && file->Close();
}

// Puts the message in a temporary file, lets the user edit it, and sets it as the revision's
// svn:log. The file object must outlive the svn run, as svn reads the text from that path.
void EditMessage(HistoryPanel& panel, far::HANDLE handle, std::size_t index) {
    const RepositoryPlace* place = PlaceOf(panel);
    if (!place) return;
    const std::int64_t revision = panel.Revisions[index].revision;
    auto message = TemporaryFile::Create();
    // The && and || order matters: the path is used only once the file exists, and either failure
    // ends in the same warning.
    if (!message || !WriteWhole(message->Path(), panel.Text(panel.Revisions[index], kRevisionMessage))) {
        ShowResultLine(far::FMSG_WARNING, MessageText(MessageId::NoTemporaryFolder));
        return;
    }
    const std::string title = FormatMessage(200, MessageId::HistoryMessageTitle, static_cast<long long>(revision));
    // Closing the editor without a saved change ends here, so an untouched message is not sent to
    // the repository.
    if (OpenEditor(message->Path(), title.c_str(), far::EF_DISABLEHISTORY) != far::EEC_MODIFIED) return;
    if (!Confirm(FormatMessage(1024, MessageId::HistoryConfirmMessage, static_cast<long long>(revision),
                               place->root.c_str())))
        return;
    SvnCommand command("propset", panel.Folder);
    // A revision property belongs to the repository's revision and not to a path, so the root URL
    // serves as the operand and -r picks the revision.
    command.AddOption("--revprop");
    command.AddOption("-r", Revision(revision));
    command.AddOption("-F", message->Path());
    command.AddOperand("svn:log");
    command.AddOperand(place->root);
    if (!RunAndShow(command)) return;
    // Only the one revision is read again, after svn has succeeded, which leaves the rest of the
    // loaded list as it was.
    if (RereadRevision(panel, index)) {
        ControlPanel(handle, far::FCTL_UPDATEPANEL, nullptr);
        ControlPanel(handle, far::FCTL_REDRAWPANEL, nullptr);
    }
}

// F5: the file as it was at the revision, into the other panel's folder.
void CopyFileAt(HistoryPanel& panel, far::HANDLE handle, const Pointed& pointed) {
    const HistoryPath* path = PathPointed(panel, pointed);
    // F5 comes here without passing the menu's test, so folders and deleted paths are turned away
    // again here.
    if (!path || !IsFile(*path) || path->letter == 'D') return;
    far::PanelInfo other{};
    if (!ControlPanel(handle, far::FCTL_GETANOTHERPANELINFO, &other)) return;
    // Bounded by the array's size, like the item names.
    const std::string folder(other.CurDir, strnlen(other.CurDir, sizeof other.CurDir));
    if (other.PanelType != far::PTYPE_FILEPANEL || folder.empty() || !platform::IsDirectory(folder)) {
        ShowResultLine(far::FMSG_WARNING, MessageText(MessageId::HistoryNoFolderToCopyTo));
        return;
    }
    // The name comes from the panel's full path and not from the host's item, whose name may have
    // been cut. A path ending in "src/main.c" is written as "main.c" in the other folder.
    const std::string name(platform::FileNamePart(panel.Text(*path, kPathName)));
    const std::string destination = platform::JoinPath(folder, name);
    const std::int64_t revision = RevisionPointed(panel, pointed);
    // An existing destination gets a question of its own, so a file is not replaced on the
    // strength of the ordinary copy question.
    const MessageId question =
        platform::PathExists(destination) ? MessageId::HistoryConfirmOverwrite : MessageId::HistoryConfirmCopy;
    if (!Confirm(FormatMessage(1024, question, panel.Text(*path, kPathName), static_cast<long long>(revision),
                               destination.c_str())))
        return;
    const auto url = UrlAt(panel, *path, revision);
    if (!url) return;
    SvnCommand command("cat", panel.Folder);
    command.AddOperand(*url);
    // svn writes into a capture first, so when it fails the destination has not been touched.
    auto capture = RunOrShowFailure(command);
    if (!capture) return;
    auto content = platform::ReadWholeFile(capture->OutputPath());
    // A failed read is passed on as a failed write, so both reach the user through the one warning
    // below.
    auto written =
        content ? platform::WriteFileAtomically(destination, content.value()) : platform::Result<void>(content.error());
    if (!written) {
        ShowResultLine(far::FMSG_WARNING, FormatMessage(1024, MessageId::HistoryCopyFailed, destination.c_str(),
                                                        written.error().Describe().c_str()));
        return;
    }
    ControlPanel(handle, far::FCTL_UPDATEANOTHERPANEL, nullptr);
    ControlPanel(handle, far::FCTL_REDRAWANOTHERPANEL, nullptr);
}

// The update makes the host fetch the items anew and the redraw paints them; in the other order
// the old list would be painted.
void Relist(far::HANDLE handle) {
    ControlPanel(handle, far::FCTL_UPDATEPANEL, nullptr);
    ControlPanel(handle, far::FCTL_REDRAWPANEL, nullptr);
}

// A fresh read with other choices; the old list stays when it fails.
void ReloadWith(HistoryPanel& panel, far::HANDLE handle, const HistoryChoices& choices) {
    const HistoryChoices before = panel.Choices;
    panel.Choices = choices;
    if (!Reload(panel)) {
        panel.Choices = before;
        return;
    }
    Relist(handle);
}

// Searches by reading the history again with the text as one of its choices, rather than by moving
// the cursor through what is loaded.
void FindInHistory(HistoryPanel& panel, far::HANDLE handle) {
    static const char kHistoryName[] = "QuibelHistorySearch";
    // These number the entries of items below and must keep their order: ShowDialog's result is
    // compared with kOk, and kEdit picks the field that is filled and read back.
    enum : int { kBox, kPrompt, kEdit, kOk, kCancel, kCount };
    far::FarDialogItem items[kCount] = {
        MakeDialogItem(far::DI_DOUBLEBOX, 3, 1, 68, 6, 0, 0, 0, MessageText(MessageId::HistoryFindTitle)),
        MakeDialogItem(far::DI_TEXT, 5, 2, 0, 0, 0, 0, 0, MessageText(MessageId::HistoryFindPrompt)),
        MakeHistoryEdit(5, 3, 66, 0, kHistoryName),
        MakeDialogItem(far::DI_BUTTON, 0, 5, 0, 0, 0, far::DIF_CENTERGROUP, 1, MessageText(MessageId::OkButton)),
        MakeDialogItem(far::DI_BUTTON, 0, 5, 0, 0, 0, far::DIF_CENTERGROUP, 0, MessageText(MessageId::CancelButton)),
    };
    items[kEdit].Focus = 1;
    SetDialogItemText(items[kEdit], panel.Choices.search);
    if (ShowDialog(72, 8, items, kCount) != kOk) return;
    // Starts from the current choices, so a search keeps the stop-on-copy and merge-history
    // settings.
    HistoryChoices choices = panel.Choices;
    choices.search = DialogItemText(items[kEdit]);
    ReloadWith(panel, handle, choices);
}

// The revision's properties over the history, under the same handle; ".."
// there comes back.
void ShowRevisionProperties(HistoryPanel& panel, far::HANDLE handle, std::size_t index) {
    const RepositoryPlace* place = PlaceOf(panel);
    if (!place) return;
    PropertyOwner owner;
    owner.folder = panel.Folder;
    owner.revision = Revision(panel.Revisions[index].revision);
    // The root stands for the whole repository, as revision properties belong to no single path.
    owner.url = place->root;
    // Revision 120 is labelled "r120".
    owner.label = "r" + owner.revision;
    panel.OpenOver(MakePropertiesPanel(std::move(owner)));
    // The host still shows the history's items until it is told to ask again, and now the
    // properties panel answers.
    ControlPanel(handle, far::FCTL_UPDATEPANEL, nullptr);
    ControlPanel(handle, far::FCTL_REDRAWPANEL, nullptr);
}

// Expects an action that Offered let through. Several cases dereference pointed.revision, and the
// two that work on revision properties take its index while the others take the revision's number.
void Carry(HistoryPanel& panel, far::HANDLE handle, HistoryAction action, const Pointed& pointed) {
    switch (action) {
        case HistoryAction::ViewDiff: return ViewDiff(panel, pointed);
        case HistoryAction::ViewFile: return ViewFileAt(panel, pointed, "cat", MessageId::HistoryViewTitle);
        case HistoryAction::Blame: return ViewFileAt(panel, pointed, "blame", MessageId::HistoryBlameTitle);
        case HistoryAction::CopyFile: return CopyFileAt(panel, handle, pointed);
        case HistoryAction::Update: return UpdateTo(panel, RevisionPointed(panel, pointed));
        case HistoryAction::Merge: return Merge(panel, {RevisionPointed(panel, pointed)}, false);
        case HistoryAction::MergeSelected: return Merge(panel, pointed.selected, false);
        case HistoryAction::RevertChange: return Merge(panel, {RevisionPointed(panel, pointed)}, true);
        case HistoryAction::EditMessage: return EditMessage(panel, handle, *pointed.revision);
        case HistoryAction::RevisionProperties: return ShowRevisionProperties(panel, handle, *pointed.revision);
        case HistoryAction::Find: return FindInHistory(panel, handle);
        case HistoryAction::StopOnCopy: {
            // The toggles change a copy, so the panel keeps its present setting until ReloadWith
            // takes the new one over.
            HistoryChoices choices = panel.Choices;
            choices.stopOnCopy = !choices.stopOnCopy;
            return ReloadWith(panel, handle, choices);
        }
        case HistoryAction::MergeHistory: {
            HistoryChoices choices = panel.Choices;
            choices.mergeHistory = !choices.mergeHistory;
            return ReloadWith(panel, handle, choices);
        }
    }
}

bool IsChecked(const HistoryPanel& panel, HistoryAction action) {
    if (action == HistoryAction::StopOnCopy) return panel.Choices.stopOnCopy;
    if (action == HistoryAction::MergeHistory) return panel.Choices.mergeHistory;
    return false;
}

// PlaceOf is called for its effect on the panel: Offered looks only at panel.Place. It is skipped
// inside an opened revision, where the target's kind is not consulted.
void RunMenu(HistoryPanel& panel, far::HANDLE handle, const Pointed& pointed) {
    // The target's kind decides whether its file is offered.
    if (!panel.Opened && pointed.revision) (void)PlaceOf(panel);
    std::vector<far::FarMenuItem> items;
    // Runs in step with items: both grow together, so the position the menu returns finds its row
    // even when earlier rows were left out.
    std::vector<const HistoryMenuRow*> rows;
    for (const HistoryMenuRow& row : kMenuRows) {
        if (!Offered(panel, row, pointed)) continue;
        far::FarMenuItem item{};
        const char* text = MessageText(static_cast<MessageId>(row.text));
        // This row's text is itself a format that takes the number of selected revisions. The
        // others go through "%s", so a percent sign in them is shown as it is.
        if (row.offer == HistoryOffer::SelectedInCopy)
            std::snprintf(item.Text, sizeof item.Text, text, static_cast<int>(pointed.selected.size()));
        else std::snprintf(item.Text, sizeof item.Text, "%s", text);
        item.Checked = IsChecked(panel, row.action) ? 1 : 0;
        // The first row offered gets the cursor, whichever row of the table that is.
        item.Selected = items.empty() ? 1 : 0;
        items.push_back(item);
        rows.push_back(&row);
    }
    std::string title = MessageText(MessageId::HistoryMenuTitle);
    if (pointed.revision)
        title = FormatMessage(200, MessageId::HistoryRevisionRange,
                              static_cast<long long>(RevisionPointed(panel, pointed)));
    const int chosen = ShowMenu(far::FMENU_WRAPMODE | far::FMENU_AUTOHIGHLIGHT, title.c_str(), nullptr, items.data(),
                                static_cast<int>(items.size()));
    // Leaving the menu without a choice gives a negative number, which must be caught before the
    // conversion to an unsigned index.
    if (chosen < 0 || static_cast<std::size_t>(chosen) >= rows.size()) return;
    Carry(panel, handle, rows[static_cast<std::size_t>(chosen)]->action, pointed);
}

// A key that moves past the last item reads the next page first; the host
// then moves its cursor on into it.
bool ReachesTheEnd(const far::PanelInfo& info, int key) {
    // An index, not a count; for an empty panel it is -1, so any cursor position counts as being
    // at the end.
    const int last = info.ItemsNumber - 1;
    switch (key) {
        case far::VK_DOWN: return info.CurrentItem >= last;
        case far::VK_NEXT: {
            // The three rows taken off are not list rows. With top 0 and bottom 23 a page is 20
            // items: of 100 items, the cursor at 75 reaches 95 and nothing is read, while at 80 it
            // reaches 100, past the last index 99, and the next page is loaded. The minimum of 1
            // keeps a very low panel from giving zero or less.
            const int height = std::max(1, static_cast<int>(info.PanelRect.bottom - info.PanelRect.top) - 3);
            return info.CurrentItem + height >= last;
        }
        default: return false;
    }
}

}  // namespace

std::span<const HistoryMenuRow> HistoryMenuRows() { return kMenuRows; }

// Returns 1 when the key has been dealt with and 0 when the host should go on with it.
int ProcessHistoryKey(HistoryPanel& panel, far::HANDLE handle, int key, unsigned controlState) {
    if (controlState == 0 && (key == far::VK_DOWN || key == far::VK_NEXT || key == far::VK_END)) {
        // The paths of an opened revision do not come in pages, and a complete history has no
        // further page.
        if (panel.Opened || panel.Complete) return 0;
        // End always goes past what is loaded; the others only near its end.
        const auto info = key == far::VK_END ? std::optional<far::PanelInfo>() : Describe(handle);
        // The list is redrawn only when a page was really added. The result is 0 either way,
        // because the host must still move the cursor.
        if ((key == far::VK_END || (info && ReachesTheEnd(*info, key))) && LoadNextPage(panel)) Relist(handle);
        return 0;
    }
    const auto info = Describe(handle);
    if (!info) return 0;
    const Pointed pointed = PointedBy(panel, *info);
    if (key == far::VK_F3 && controlState == 0) {
        // With no revision under the cursor F3 is left to the host, unlike the keys below, which
        // are taken even when they find nothing to act on.
        if (!pointed.revision) return 0;
        ViewDiff(panel, pointed);
        return 1;
    }
    if (key == far::VK_F3 && controlState == far::PKF_SHIFT) {
        if (pointed.revision) ViewFileAt(panel, pointed, "cat", MessageId::HistoryViewTitle);
        return 1;
    }
    if (key == far::VK_F5 && controlState == 0) {
        // Taken even when nothing is copied, so the host's own F5 does not run on items that are
        // not files on disk.
        CopyFileAt(panel, handle, pointed);
        return 1;
    }
    if (key == far::VK_F2 && controlState == 0) {
        RunMenu(panel, handle, pointed);
        return 1;
    }
    if (key == far::VK_F7 && controlState == far::PKF_ALT) {
        FindInHistory(panel, handle);
        return 1;
    }
    return 0;
}

}  // namespace quibel
