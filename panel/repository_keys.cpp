/*
 * Turns the repository panel's keys and its F2 menu into svn commands on what the cursor, the
 * selection and the other panel point at. ProcessRepositoryKey is the way in; the item actions
 * take one Pointed snapshot and build SvnCommand operands from it and the RepositoryPanel. Changes
 * to the repository wait for a confirmation, a log message or both. After a change the order
 * matters: ListInto reloads the panel object's listing first, then Relist has the host read it
 * again, while changes on disk need RefreshOpposite.
 */
#include "panel/repository_keys.hpp"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "panel/folder_path.hpp"
#include "panel/history_panel.hpp"
#include "panel/repository_panel.hpp"
#include "panel/working_copy_panel.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "platform/text.hpp"
#include "services/dialog_items.hpp"
#include "services/host_services.hpp"
#include "svn/capture.hpp"
#include "svn/log_message.hpp"
#include "svn/show_result.hpp"
#include "svn/svn_command.hpp"
#include "svn/working_copy_place.hpp"

namespace quibel {

namespace {

// The order here is the order of the menu. The third field is tested by Offered against the two
// panels, so Blame needs a file under the cursor and Import a file-system folder opposite. The
// text is a MessageId kept as an int, which RunMenu casts back.
constexpr RepositoryMenuRow kMenuRows[] = {
    {RepositoryAction::History, static_cast<int>(MessageId::RepositoryMenuHistory), RepositoryOffer::Always},
    {RepositoryAction::Blame, static_cast<int>(MessageId::RepositoryMenuBlame), RepositoryOffer::File},
    {RepositoryAction::Info, static_cast<int>(MessageId::RepositoryMenuInfo), RepositoryOffer::Always},
    {RepositoryAction::Properties, static_cast<int>(MessageId::RepositoryMenuProperties), RepositoryOffer::Always},
    {RepositoryAction::Revision, static_cast<int>(MessageId::RepositoryMenuRevision), RepositoryOffer::Always},
    {RepositoryAction::Checkout, static_cast<int>(MessageId::RepositoryMenuCheckout), RepositoryOffer::FolderOpposite},
    {RepositoryAction::Switch, static_cast<int>(MessageId::RepositoryMenuSwitch), RepositoryOffer::WorkingCopyOpposite},
    {RepositoryAction::Merge, static_cast<int>(MessageId::RepositoryMenuMerge), RepositoryOffer::WorkingCopyOpposite},
    {RepositoryAction::Compare, static_cast<int>(MessageId::RepositoryMenuCompare),
     RepositoryOffer::WorkingCopyOpposite},
    {RepositoryAction::Import, static_cast<int>(MessageId::RepositoryMenuImport), RepositoryOffer::FolderOpposite},
};

// Name and kind copied out of the host's item, so that they stay usable after the host rebuilds
// its item arrays.
struct NamedItem {
    std::string name;
    bool folder = false;
};

// What the keys work on: the cursor's item, the selected items, and the other panel.
struct Pointed {
    std::optional<NamedItem> current;  // none on ".."
    std::vector<NamedItem> chosen;     // the selected items, else the cursor's
    // The other panel: a file-system folder, or a repository panel's URL.
    std::string oppositeFolder;
    // PointedBy fills at most one of oppositeFolder and oppositeUrl; both stay empty when the
    // other panel is neither a folder on disk nor a plugin's URL.
    std::string oppositeUrl;
    // True only together with a filled oppositeFolder, so code behind this flag can use the folder
    // without testing it.
    bool oppositeIsWorkingCopy = false;
    // The items selected there, else its cursor's (file panels only).
    std::vector<std::string> oppositeChosen;
    // The fallback for oppositeChosen when nothing is selected there; empty on "..".
    std::string oppositeCurrent;
};

// The length is bounded by the array's size, as a name that fills the whole array has no
// terminating zero.
std::string NameOf(const far::PluginPanelItem& item) {
    const auto& text = item.FindData.cFileName;
    return {text, strnlen(text, sizeof text)};
}

NamedItem ItemOf(const far::PluginPanelItem& item) {
    return {NameOf(item), (item.FindData.dwFileAttributes & far::FILE_ATTRIBUTE_DIRECTORY) != 0};
}

// Takes one snapshot of both panels. A failed query leaves its half empty rather than failing the
// whole, so callers test chosen, current or the opposite fields before acting.
Pointed PointedBy(far::HANDLE handle) {
    Pointed pointed;
    far::PanelInfo info{};
    if (ControlPanel(handle, far::FCTL_GETPANELINFO, &info)) {
        // An empty panel has no item at the cursor's index, so the index is checked before the
        // array is read.
        if (info.CurrentItem >= 0 && info.CurrentItem < info.ItemsNumber) {
            NamedItem item = ItemOf(info.PanelItems[info.CurrentItem]);
            // ".." is the way up and not an item of the listing. With current left empty,
            // CursorTarget falls back to the listed folder itself.
            if (item.name != "..") pointed.current = item;
        }
        for (int i = 0; i < info.SelectedItemsNumber; ++i) {
            NamedItem item = ItemOf(info.SelectedItems[i]);
            if (item.name != "..") pointed.chosen.push_back(item);
        }
        // With nothing selected, the cursor's item stands in. On ".." that is missing too and
        // chosen stays empty, which CopyOrMove and Delete take as nothing to do.
        if (pointed.chosen.empty() && pointed.current) pointed.chosen.push_back(*pointed.current);
    }
    far::PanelInfo other{};
    if (ControlPanel(handle, far::FCTL_GETANOTHERPANELINFO, &other) && other.PanelType == far::PTYPE_FILEPANEL) {
        const std::string dir(other.CurDir, strnlen(other.CurDir, sizeof other.CurDir));
        // A plugin panel whose directory contains "://" counts as a repository URL. Any other
        // directory has to exist on disk, which leaves out plugin panels whose directory is not a
        // real path.
        if (other.Plugin && dir.find("://") != std::string::npos) {
            pointed.oppositeUrl = dir;
        } else if (!dir.empty() && platform::IsDirectory(dir)) {
            pointed.oppositeFolder = dir;
            pointed.oppositeIsWorkingCopy = IsInsideWorkingCopy(dir);
            for (int i = 0; i < other.SelectedItemsNumber; ++i) {
                // Only the last part of the name is kept, because Import joins it both to
                // oppositeFolder and to the listed URL.
                std::string name = NameOf(other.SelectedItems[i]);
                if (name != "..") pointed.oppositeChosen.push_back(std::string(platform::FileNamePart(name)));
            }
            if (other.CurrentItem >= 0 && other.CurrentItem < other.ItemsNumber) {
                const std::string name = NameOf(other.PanelItems[other.CurrentItem]);
                if (name != "..") pointed.oppositeCurrent = std::string(platform::FileNamePart(name));
            }
            if (pointed.oppositeChosen.empty() && !pointed.oppositeCurrent.empty())
                pointed.oppositeChosen.push_back(pointed.oppositeCurrent);
        }
    }
    return pointed;
}

// Has the host fetch the items again and then paint them; the update alone does not repaint. It
// does not ask svn, so a listing that has to change must go through ListInto first.
void Relist(far::HANDLE handle) {
    ControlPanel(handle, far::FCTL_UPDATEPANEL, nullptr);
    ControlPanel(handle, far::FCTL_REDRAWPANEL, nullptr);
}

// For commands that write into the folder shown opposite: export, checkout, switch and copies into
// a working copy.
void RefreshOpposite(far::HANDLE handle) {
    ControlPanel(handle, far::FCTL_UPDATEANOTHERPANEL, nullptr);
    ControlPanel(handle, far::FCTL_REDRAWANOTHERPANEL, nullptr);
}

// Of the four strings the last two are buttons, so OK answers 0. Cancel answers 1 and Escape a
// negative number, and both count as no.
bool Confirm(const std::string& text) {
    const char* items[] = {MessageText(MessageId::RepositoryConfirmTitle), text.c_str(),
                           MessageText(MessageId::OkButton), MessageText(MessageId::CancelButton)};
    return ShowMessage(0, items, 4, 2) == 0;
}

// Runs a command that changes something: svn's output in the editor, its
// first words in the box where it failed.
bool RunChange(const SvnCommand& command, bool showOutput = true) {
    return showOutput ? RunAndShow(command) : RunOrShowFailure(command).has_value();
}

// One line asked in a dialog with a history; nullopt when cancelled.
std::optional<std::string> AskLine(MessageId title, MessageId prompt, const std::string& initial,
                                   const char* historyName) {
    // These indexes have to follow the order of the items below: kEdit picks the field to fill and
    // read, and kOk is compared with the number ShowDialog returns.
    enum : int { kBox, kPrompt, kEdit, kOk, kCancel, kCount };
    far::FarDialogItem items[kCount] = {
        MakeDialogItem(far::DI_DOUBLEBOX, 3, 1, 72, 6, 0, 0, 0, MessageText(title)),
        MakeDialogItem(far::DI_TEXT, 5, 2, 0, 0, 0, 0, 0, MessageText(prompt)),
        MakeHistoryEdit(5, 3, 70, 0, historyName),
        MakeDialogItem(far::DI_BUTTON, 0, 5, 0, 0, 0, far::DIF_CENTERGROUP, 1, MessageText(MessageId::OkButton)),
        MakeDialogItem(far::DI_BUTTON, 0, 5, 0, 0, 0, far::DIF_CENTERGROUP, 0, MessageText(MessageId::CancelButton)),
    };
    items[kEdit].Focus = 1;
    SetDialogItemText(items[kEdit], initial);
    // Only the OK button yields a value. OK on an empty field gives an empty string and not
    // nullopt, so callers for whom empty makes no sense test for it themselves.
    if (ShowDialog(76, 8, items, kCount) != kOk) return std::nullopt;
    return DialogItemText(items[kEdit]);
}

// The one-line message for mkdir and delete. An empty message is passed on as it is; only
// cancelling stops the command.
std::optional<std::string> AskMessage() {
    static const char kHistoryName[] = "QuibelRepositoryMessage";
    return AskLine(MessageId::RepositoryMessageTitle, MessageId::RepositoryMessagePrompt, {}, kHistoryName);
}

// For the questions shown to the user: the items a and b give "a, b".
std::string JoinedNames(const std::vector<NamedItem>& items) {
    std::string names;
    for (const NamedItem& item : items) names += (names.empty() ? "" : ", ") + item.name;
    return names;
}

// --- Keys ----------------------------------------------------------------------

void ViewFile(RepositoryPanel& panel, const NamedItem& item) {
    SvnCommand command("cat", panel.Folder);
    command.AddOperand(panel.TargetOf(item.name));
    ViewCommandOutput(command, panel.TargetOf(item.name));
}

// Asks for a revision, with the present one filled in, and lists the same URL at it. A cancelled,
// unreadable or failed choice returns false without relisting the panel.
bool ChooseRevision(RepositoryPanel& panel, far::HANDLE handle) {
    static const char kHistoryName[] = "QuibelRepositoryRevision";
    const auto typed =
        AskLine(MessageId::RepositoryRevisionTitle, MessageId::RepositoryRevisionPrompt, panel.Revision, kHistoryName);
    if (!typed) return false;
    // The typed text is checked before svn sees it, so a mistyped revision gets its own warning
    // that quotes what was typed.
    const auto revision = NormalRevision(*typed);
    if (!revision) {
        ShowResultLine(far::FMSG_WARNING, FormatMessage(512, MessageId::RepositoryBadRevision, typed->c_str()));
        return false;
    }
    // The host is told to relist only once the new listing has been loaded.
    if (!ListInto(panel, panel.Url, *revision)) return false;
    Relist(handle);
    return true;
}

// Skip passes over one item and goes on with the next; Cancel ends the whole export.
enum class Overwrite { Yes, Skip, Cancel };

Overwrite AskOverwrite(const std::string& destination) {
    const std::string text = FormatMessage(1024, MessageId::RepositoryOverwrite, destination.c_str());
    const char* items[] = {MessageText(MessageId::RepositoryConfirmTitle), text.c_str(),
                           MessageText(MessageId::RepositoryOverwriteButton),
                           MessageText(MessageId::RepositorySkipButton), MessageText(MessageId::CancelButton)};
    // Five strings, the last three of them buttons, numbered from 0. Escape gives a negative
    // number and lands in the default, so closing the box cancels.
    switch (ShowMessage(far::FMSG_WARNING, items, 5, 3)) {
        case 0: return Overwrite::Yes;
        case 1: return Overwrite::Skip;
        default: return Overwrite::Cancel;
    }
}

// Exports the chosen items one by one into a plain folder. A Cancel or a failure ends the loop,
// but what was exported before it stays on disk.
void Export(RepositoryPanel& panel, far::HANDLE handle, const Pointed& pointed, const std::string& folder) {
    for (const NamedItem& item : pointed.chosen) {
        const std::string destination = platform::JoinPath(folder, item.name);
        bool force = false;
        if (platform::PathExists(destination)) {
            const Overwrite answer = AskOverwrite(destination);
            if (answer == Overwrite::Cancel) break;
            if (answer == Overwrite::Skip) continue;
            force = true;
        }
        SvnCommand command("export", panel.Folder);
        // Without --force svn refuses a destination that exists. It is given only after a Yes for
        // this very item, so the other items keep that refusal.
        if (force) command.AddOption("--force");
        command.AddOperand(panel.TargetOf(item.name));
        command.AddLiteralPath(destination);
        if (!RunChange(command, false)) break;
    }
    // Runs after a Cancel or a failure as well, since earlier items may already be in the folder.
    RefreshOpposite(handle);
}

// Copying from a URL into a working copy only schedules an addition there, so no log message is
// asked for; the user commits later. All the items go in one command, with the folder as the last
// operand.
void CopyIntoWorkingCopy(RepositoryPanel& panel, far::HANDLE handle, const Pointed& pointed,
                         const std::string& folder) {
    if (!Confirm(FormatMessage(1024, MessageId::RepositoryConfirmCopyInto, JoinedNames(pointed.chosen).c_str(),
                               panel.Revision.c_str(), folder.c_str())))
        return;
    SvnCommand command("copy", panel.Folder);
    for (const NamedItem& item : pointed.chosen) command.AddOperand(panel.TargetOf(item.name));
    command.AddPath(folder);
    RunChange(command);
    // The opposite panel is refreshed whether or not the copy succeeded.
    RefreshOpposite(handle);
}

// svn copy or move from the repository to a URL: a branch or a tag.
void CopyToUrl(RepositoryPanel& panel, far::HANDLE handle, const Pointed& pointed, const std::string& target,
               bool move) {
    const MessageId question = move ? MessageId::RepositoryConfirmMove : MessageId::RepositoryConfirmCopy;
    if (!Confirm(FormatMessage(2048, question, JoinedNames(pointed.chosen).c_str(), panel.Url.c_str(),
                               panel.Revision.c_str(), target.c_str())))
        return;
    // The question comes before the editor, so nobody writes a message for a copy they then
    // decline. The message object stays in scope until svn has run, because svn reads the text
    // from its file through -F.
    auto message = EditLogMessage();
    if (!message) return;
    SvnCommand command(move ? "move" : "copy", panel.Folder);
    command.AddOption("-F", message->Path());
    // Several sources are put under the target, which then has to be a folder, and --parents makes
    // it where it is missing. With one source the target can be the new name itself, as for a
    // branch or a tag.
    if (pointed.chosen.size() > 1) command.AddOption("--parents");
    // svn moves only what is there now.
    for (const NamedItem& item : pointed.chosen)
        command.AddOperand(move ? panel.UrlOf(item.name) : panel.TargetOf(item.name));
    command.AddOperand(target);
    if (!RunChange(command)) return;
    // The commit makes a new HEAD, so only a listing of HEAD has changed; a numbered revision
    // still shows the same items.
    if (panel.Revision == "HEAD") ListInto(panel, panel.Url, panel.Revision, true);
    Relist(handle);
    RefreshOpposite(handle);
}

// F5 and F6 share this path, and the typed target decides the operation. A URL or "^/" path leads
// to a copy or move inside the repository, a working copy to svn copy, and another existing folder
// to an export.
void CopyOrMove(RepositoryPanel& panel, far::HANDLE handle, bool move) {
    const Pointed pointed = PointedBy(handle);
    if (pointed.chosen.empty()) return;
    // The other panel's place is only a suggestion; what counts below is the text as typed.
    std::string initial = !pointed.oppositeUrl.empty() ? pointed.oppositeUrl : pointed.oppositeFolder;
    static const char kHistoryName[] = "QuibelRepositoryCopy";
    const auto typed = AskLine(move ? MessageId::RepositoryMoveTitle : MessageId::RepositoryCopyTitle,
                               MessageId::RepositoryTargetPrompt, initial, kHistoryName);
    if (!typed || typed->empty()) return;
    const std::string& target = *typed;
    // Tested before the folder check, as neither form is a path on disk. "^/" stands for the
    // repository's root: "^/branches/x" is cut to "/branches/x" and joined to panel.Root.
    if (target.find("://") != std::string::npos || target.substr(0, 2) == "^/") {
        const std::string url =
            target.substr(0, 2) == "^/" ? UrlOfRepositoryPath(panel.Root, target.substr(1)) : target;
        return CopyToUrl(panel, handle, pointed, url, move);
    }
    // svn cannot move from a repository to a disk, so a move with any other target ends here,
    // before something gets copied.
    if (move) {
        ShowResultLine(far::FMSG_WARNING, MessageText(MessageId::RepositoryMoveNeedsUrl));
        return;
    }
    if (!platform::IsDirectory(target)) {
        ShowResultLine(far::FMSG_WARNING, FormatMessage(1024, MessageId::RepositoryNoSuchFolder, target.c_str()));
        return;
    }
    // A working copy is a folder too, so it is picked out before the export, which would write
    // files there without scheduling them for addition.
    if (IsInsideWorkingCopy(target)) return CopyIntoWorkingCopy(panel, handle, pointed, target);
    Export(panel, handle, pointed, target);
}

void MakeFolder(RepositoryPanel& panel, far::HANDLE handle) {
    static const char kHistoryName[] = "QuibelRepositoryFolder";
    const auto name = AskLine(MessageId::RepositoryMkdirTitle, MessageId::RepositoryMkdirPrompt, {}, kHistoryName);
    if (!name || name->empty()) return;
    const auto message = AskMessage();
    if (!message) return;
    SvnCommand command("mkdir", panel.Folder);
    // Lets the name hold slashes: "a/b" makes a as well when it is missing.
    command.AddOption("--parents");
    command.AddOption("-m", *message);
    command.AddOperand(UrlOfRepositoryPath(panel.Url, "/" + *name));
    if (!RunChange(command, false)) return;
    // The folder was made in HEAD, so the listing of a numbered revision does not contain it and
    // is left alone.
    if (panel.Revision != "HEAD") return;
    ListInto(panel, panel.Url, panel.Revision, true);
    Relist(handle);
}

// Works on HEAD whatever revision is listed, as history cannot be deleted from. The question comes
// first, then the message, and all the items go in one command and so in one commit.
void Delete(RepositoryPanel& panel, far::HANDLE handle) {
    const Pointed pointed = PointedBy(handle);
    if (pointed.chosen.empty()) return;
    if (!Confirm(FormatMessage(4096, MessageId::RepositoryConfirmDelete, panel.Url.c_str(),
                               JoinedNames(pointed.chosen).c_str())))
        return;
    const auto message = AskMessage();
    if (!message) return;
    SvnCommand command("delete", panel.Folder);
    command.AddOption("-m", *message);
    for (const NamedItem& item : pointed.chosen) command.AddOperand(panel.UrlOf(item.name));
    if (!RunChange(command, false)) return;
    // Lists HEAD even if the panel showed a numbered revision, where the deleted items would still
    // appear.
    ListInto(panel, panel.Url, "HEAD", true);
    Relist(handle);
}

// A folder of the owner's alone beside the temporary files, removed with
// all it holds.
struct WorkFolder {
    // Empty means that this object owns no folder; the destructor then removes nothing.
    std::string path;
    static std::optional<WorkFolder> Create() {
        auto name = TemporaryFile::Create();
        if (!name) return std::nullopt;
        WorkFolder folder;
        folder.path = name->Path() + ".wc";
        if (!platform::MakeOwnerOnlyFolder(folder.path)) return std::nullopt;
        return folder;
    }
    WorkFolder() = default;
    // Emptying the source leaves one owner. Create moves its local object into the returned
    // optional, and without this the local's destructor would remove the folder just made.
    WorkFolder(WorkFolder&& other) noexcept : path(std::exchange(other.path, {})) {}
    WorkFolder& operator=(WorkFolder&&) = delete;
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    ~WorkFolder() {
        if (!path.empty()) (void)platform::RemoveFolderTree(path);
    }
};

// F4: the file at HEAD in the editor, the change committed through a
// temporary working copy of depth empty holding only that file.
void EditAndCommit(RepositoryPanel& panel, far::HANDLE handle, const NamedItem& item) {
    // Held until the function returns, so each early return below also removes the working copy
    // with everything in it.
    const std::optional<WorkFolder> work = WorkFolder::Create();
    if (!work) {
        ShowResultLine(far::FMSG_WARNING, MessageText(MessageId::NoTemporaryFolder));
        return;
    }
    const std::string& folder = work->path;
    SvnCommand checkout("checkout", panel.Folder);
    checkout.AddOption("--depth", "empty");
    // The checkout takes HEAD whatever revision the panel shows, since a commit has to build on
    // the newest file.
    checkout.AddOperand(panel.Url + "@HEAD");
    checkout.AddLiteralPath(folder);
    if (!RunChange(checkout, false)) return;
    // The checkout brought no files. Updating by name fetches this one alone, so the rest of a
    // large folder is never downloaded.
    SvnCommand update("update", folder);
    update.AddPath(item.name);
    if (!RunChange(update, false)) return;
    const std::string file = platform::JoinPath(folder, item.name);
    const std::string title = panel.UrlOf(item.name) + "@HEAD";
    // Goes on only if the file was saved with changes; otherwise there is nothing to commit and no
    // message is asked for.
    if (OpenEditor(file, title.c_str(), far::EF_DISABLEHISTORY) != far::EEC_MODIFIED) return;
    auto message = EditLogMessage();
    if (!message) return;
    SvnCommand commit("commit", folder);
    commit.AddOption("-F", message->Path());
    commit.AddPath(item.name);
    if (!RunChange(commit)) return;
    if (panel.Revision == "HEAD") ListInto(panel, panel.Url, panel.Revision, true);
    Relist(handle);
}

// The other panel's items imported under the listed folder.
void Import(RepositoryPanel& panel, far::HANDLE handle, const Pointed& pointed) {
    if (pointed.oppositeChosen.empty()) return;
    std::string names;
    for (const std::string& name : pointed.oppositeChosen) names += (names.empty() ? "" : ", ") + name;
    if (!Confirm(FormatMessage(2048, MessageId::RepositoryConfirmImport, names.c_str(), pointed.oppositeFolder.c_str(),
                               panel.Url.c_str())))
        return;
    auto message = EditLogMessage();
    if (!message) return;
    for (const std::string& name : pointed.oppositeChosen) {
        SvnCommand command("import", panel.Folder);
        command.AddOption("-F", message->Path());
        command.AddLiteralPath(platform::JoinPath(pointed.oppositeFolder, name));
        // svn import puts a folder's contents, not the folder itself, at the URL, so the name is
        // appended: importing docs goes to the listed URL plus "/docs".
        command.AddOperand(UrlOfRepositoryPath(panel.Url, "/" + name));
        if (!RunChange(command, false)) break;
    }
    // Reached after a failure too, as earlier imports may have been committed. HEAD is listed
    // because a numbered revision would not show them.
    ListInto(panel, panel.Url, "HEAD", true);
    Relist(handle);
}

// On ".." there is no current item and the action applies to the listed folder as a whole.
std::string CursorTarget(const RepositoryPanel& panel, const Pointed& pointed) {
    return pointed.current ? panel.TargetOf(pointed.current->name) : panel.Target();
}

// Runs the merge twice: first with --dry-run, which changes nothing and fills the preview, then
// for real after the question. Both use the same source and folder, so the preview matches the
// merge that is asked about.
void Merge(RepositoryPanel& panel, const Pointed& pointed) {
    const std::string source = CursorTarget(panel, pointed);
    SvnCommand dry("merge", pointed.oppositeFolder);
    dry.AddOption("--dry-run");
    dry.AddOperand(source);
    dry.AddPath(pointed.oppositeFolder);
    auto capture = RunOrShowFailure(dry);
    // A dry run that fails has shown its error already, and the real merge is not offered.
    if (!capture) return;
    OpenViewer(capture->OutputPath(), MessageText(MessageId::RepositoryMergePreview), far::VF_DISABLEHISTORY);
    if (!Confirm(
            FormatMessage(2048, MessageId::RepositoryConfirmMerge, source.c_str(), pointed.oppositeFolder.c_str())))
        return;
    SvnCommand merge("merge", pointed.oppositeFolder);
    merge.AddOperand(source);
    merge.AddPath(pointed.oppositeFolder);
    if (RunChange(merge)) RefreshBothPanels();
}

// Carries out the chosen row. The opposite fields are used without further tests, so pointed has
// to be the same snapshot that Offered accepted the row for.
void Carry(RepositoryPanel& panel, far::HANDLE handle, RepositoryAction action, const Pointed& pointed) {
    const std::string target = CursorTarget(panel, pointed);
    switch (action) {
        case RepositoryAction::History: {
            // The other panel's folder is passed only when it is a working copy; otherwise the
            // history gets an empty string for it.
            auto history = OpenHistory(target, pointed.oppositeIsWorkingCopy ? pointed.oppositeFolder : std::string(),
                                       panel.Folder);
            if (!history) return;
            history->ShownTarget = target;
            panel.OpenOver(std::move(history));
            Relist(handle);
            return;
        }
        case RepositoryAction::Blame: {
            SvnCommand command("blame", panel.Folder);
            command.AddOperand(target);
            return ViewCommandOutput(command, target);
        }
        case RepositoryAction::Info: {
            SvnCommand command("info", panel.Folder);
            command.AddOperand(target);
            return ViewCommandOutput(command, target);
        }
        case RepositoryAction::Properties: {
            SvnCommand command("proplist", panel.Folder);
            command.AddOption("-v");
            command.AddOperand(target);
            return ViewCommandOutput(command, target);
        }
        case RepositoryAction::Revision: ChooseRevision(panel, handle); return;
        case RepositoryAction::Checkout: {
            // On ".." the new folder takes its name from the URL's last part: a URL ending in
            // "/repo/trunk" gives "trunk". Without a slash, rfind's npos plus 1 wraps to 0 and the
            // whole URL is used.
            const std::string name =
                pointed.current ? pointed.current->name
                                : std::string(platform::FileNamePart(panel.Url.substr(panel.Url.rfind('/') + 1)));
            const std::string destination = platform::JoinPath(pointed.oppositeFolder, name);
            if (!Confirm(
                    FormatMessage(2048, MessageId::RepositoryConfirmCheckout, target.c_str(), destination.c_str())))
                return;
            SvnCommand command("checkout", panel.Folder);
            command.AddOperand(target);
            command.AddLiteralPath(destination);
            if (RunChange(command)) RefreshOpposite(handle);
            return;
        }
        case RepositoryAction::Switch: {
            // A working copy is switched to a folder: the cursor's, else the listed one.
            const std::string folderTarget = pointed.current && pointed.current->folder ? target : panel.Target();
            if (!Confirm(FormatMessage(2048, MessageId::RepositoryConfirmSwitch, pointed.oppositeFolder.c_str(),
                                       folderTarget.c_str())))
                return;
            SvnCommand command("switch", pointed.oppositeFolder);
            command.AddOperand(folderTarget);
            command.AddPath(pointed.oppositeFolder);
            if (RunChange(command)) RefreshOpposite(handle);
            return;
        }
        case RepositoryAction::Merge: return Merge(panel, pointed);
        case RepositoryAction::Compare: {
            // The cursor's item is compared with the one of the same name in the opposite folder;
            // on ".." the listed folder is compared with that folder itself.
            const std::string name = pointed.current ? pointed.current->name : std::string();
            const std::string path =
                name.empty() ? pointed.oppositeFolder : platform::JoinPath(pointed.oppositeFolder, name);
            SvnCommand command("diff", pointed.oppositeFolder);
            // The repository is the old side and the working copy the new one, so lines found only
            // in the working copy show as added.
            command.AddOption("--old=" + target);
            command.AddOption("--new=" + SafePathOperand(path));
            return ViewCommandOutput(command, target + " : " + path);
        }
        case RepositoryAction::Import: return Import(panel, handle, pointed);
    }
}

bool Offered(const RepositoryMenuRow& row, const Pointed& pointed) {
    switch (row.offer) {
        case RepositoryOffer::Always: return true;
        case RepositoryOffer::Item: return pointed.current.has_value();
        case RepositoryOffer::File: return pointed.current && !pointed.current->folder;
        case RepositoryOffer::FolderOpposite: return !pointed.oppositeFolder.empty();
        case RepositoryOffer::WorkingCopyOpposite: return pointed.oppositeIsWorkingCopy;
    }
    // Reached only by a value outside the enumerators above; such a row is left out of the menu.
    return false;
}

void RunMenu(RepositoryPanel& panel, far::HANDLE handle) {
    const Pointed pointed = PointedBy(handle);
    std::vector<far::FarMenuItem> items;
    // Runs parallel to items: the menu returns an index among the offered rows, not in kMenuRows.
    // With the cursor on a folder Blame is left out, so index 1 means Info.
    std::vector<const RepositoryMenuRow*> rows;
    for (const RepositoryMenuRow& row : kMenuRows) {
        if (!Offered(row, pointed)) continue;
        far::FarMenuItem item{};
        std::snprintf(item.Text, sizeof item.Text, "%s", MessageText(static_cast<MessageId>(row.text)));
        // The first row that is offered gets the menu's cursor.
        item.Selected = items.empty() ? 1 : 0;
        items.push_back(item);
        rows.push_back(&row);
    }
    const std::string title = CursorTarget(panel, pointed);
    const int chosen = ShowMenu(far::FMENU_WRAPMODE | far::FMENU_AUTOHIGHLIGHT, platform::KeepEnd(title, 120).c_str(),
                                nullptr, items.data(), static_cast<int>(items.size()));
    // Negative when the menu was closed without a choice.
    if (chosen < 0 || static_cast<std::size_t>(chosen) >= rows.size()) return;
    Carry(panel, handle, rows[static_cast<std::size_t>(chosen)]->action, pointed);
}

}  // namespace

// The span points into a constant array that lives as long as the program, so callers may keep it.
std::span<const RepositoryMenuRow> RepositoryMenuRows() { return kMenuRows; }

// Returns 1 when the key is dealt with and 0 to let the host act on it. A cancelled or failed
// action still returns 1, so the host's own action for that key does not follow.
int ProcessRepositoryKey(RepositoryPanel& panel, far::HANDLE handle, int key, unsigned controlState) {
    if (controlState == far::PKF_CONTROL && key == 'R') {
        // HEAD is read again; a numbered revision never changes.
        if (panel.Revision == "HEAD") ListInto(panel, panel.Url, panel.Revision, true);
        // Returns 0 on purpose: the host's own Ctrl-R then reads the panel again and shows the
        // listing loaded above.
        return 0;
    }
    if (controlState == far::PKF_SHIFT && key == far::VK_F2) {
        ChooseRevision(panel, handle);
        return 1;
    }
    // The states are compared whole, so further modifiers, such as Ctrl with Shift, match nothing
    // above and leave the key to the host.
    if (controlState != 0) return 0;
    switch (key) {
        case far::VK_F2: RunMenu(panel, handle); return 1;
        case far::VK_F3:
        case far::VK_F4: {
            const Pointed pointed = PointedBy(handle);
            // On ".." the key goes to the host, while on a folder it is swallowed, because cat and
            // the editor work on files only.
            if (!pointed.current) return 0;
            if (pointed.current->folder) return 1;
            if (key == far::VK_F3) ViewFile(panel, *pointed.current);
            else EditAndCommit(panel, handle, *pointed.current);
            return 1;
        }
        case far::VK_F5: CopyOrMove(panel, handle, false); return 1;
        case far::VK_F6: CopyOrMove(panel, handle, true); return 1;
        case far::VK_F7: MakeFolder(panel, handle); return 1;
        case far::VK_F8: Delete(panel, handle); return 1;
        default: return 0;
    }
}

}  // namespace quibel
