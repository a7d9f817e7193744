#include "panel/panel_keys.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "panel/command_output.hpp"
#include "panel/entry_names.hpp"
#include "panel/folder_path.hpp"
#include "panel/history_panel.hpp"
#include "panel/status_kinds.hpp"
#include "panel/working_copy_panel.hpp"
#include "platform/child_environment.hpp"
#include "platform/command_line.hpp"
#include "platform/files.hpp"
#include "platform/folder_scan.hpp"
#include "platform/path.hpp"
#include "platform/text.hpp"
#include "services/dialog_items.hpp"
#include "services/host_services.hpp"
#include "svn/capture.hpp"
#include "svn/each_item.hpp"
#include "svn/show_result.hpp"
#include "svn/svn_command.hpp"

namespace quibel {

namespace {

constexpr std::size_t kMenuTitleLength = 79;
constexpr std::size_t kMenuTextLength = sizeof(far::FarMenuItem::Text) - 1;
// Checks the repository (svn status -u): a key the host leaves to panels.
constexpr int kCheckRepositoryKey = far::VK_F7;
constexpr unsigned kCheckRepositoryModifiers = far::PKF_SHIFT;
// Groups the items by changelist, or back to name order.
constexpr int kChangelistOrderKey = far::VK_F12;
constexpr unsigned kChangelistOrderModifiers = far::PKF_SHIFT;

// What the cursor item is, as far as the quick menu cares.
struct CursorItem {
    std::optional<std::string> name;  // none for the host's ".." item
    char letter = 0;                  // the status letter the listing put in the user data
    bool isFolder = false;

    bool IsVersioned() const { return letter != 0 && letter != '?' && letter != 'I' && !HasUnreadableName(); }
    bool HasUnreadableName() const { return letter == InfoOf(StatusKind::NameNotUtf8).letter; }
    bool IsModified() const { return letter == 'M' || letter == 'R' || letter == 'C'; }
    // A plain addition has no revision in the repository yet: no log, no blame.
    bool IsInRepository() const { return IsVersioned() && letter != InfoOf(StatusKind::Added).letter; }
};

enum class Offer { Always, Readable, Versioned, InRepository, Modified, InRepositoryFile, UnreadableName, Selection };
enum class Action { HostView, RunOnCursor, RunOnSelection, RenameCursor, OpenHistory };

struct QuickChoice {
    MessageId text;  // a prefix for the cursor's name, or a format for the selection's count
    Offer offer;
    Action action;
    const char* subcommand;  // for the runs
};

// The quick menu in its order; each entry is shown when its offer holds.
constexpr QuickChoice kQuickChoices[] = {
    {MessageId::QuickView, Offer::Readable, Action::HostView, nullptr},
    {MessageId::QuickLog, Offer::InRepository, Action::RunOnCursor, "log"},
    {MessageId::QuickDiff, Offer::Modified, Action::RunOnCursor, "diff"},
    {MessageId::QuickBlame, Offer::InRepositoryFile, Action::RunOnCursor, "blame"},
    {MessageId::QuickInfo, Offer::Versioned, Action::RunOnCursor, "info"},
    {MessageId::QuickHistory, Offer::InRepository, Action::OpenHistory, nullptr},
    {MessageId::QuickRename, Offer::UnreadableName, Action::RenameCursor, nullptr},
    {MessageId::QuickLogSelection, Offer::Selection, Action::RunOnSelection, "log"},
    {MessageId::QuickDiffSelection, Offer::Selection, Action::RunOnSelection, "diff"},
};

bool Offered(Offer offer, const CursorItem& cursor, std::size_t selected) {
    switch (offer) {
        case Offer::Always: return true;
        case Offer::Readable: return !cursor.HasUnreadableName();
        case Offer::Versioned: return cursor.IsVersioned();
        case Offer::InRepository: return cursor.IsInRepository();
        case Offer::Modified: return cursor.IsVersioned() && cursor.IsModified();
        case Offer::InRepositoryFile: return cursor.IsInRepository() && !cursor.isFolder;
        case Offer::UnreadableName: return cursor.HasUnreadableName();
        case Offer::Selection: return selected > 0;
    }
    return false;
}

std::optional<far::PanelInfo> PanelDescription(far::HANDLE handle) {
    far::PanelInfo info{};
    ControlPanel(handle, far::FCTL_GETPANELINFO, &info);
    if (info.ItemsNumber <= 0 || !info.PanelItems) return std::nullopt;
    if (info.CurrentItem < 0 || info.CurrentItem >= info.ItemsNumber) return std::nullopt;
    return info;
}

// The part of the item's name after its folder: the listing gives full paths,
// or bare names where a full path does not fit.
std::string BareName(const far::PluginPanelItem& item) {
    const auto& text = item.FindData.cFileName;
    const std::string name(std::begin(text), std::find(std::begin(text), std::end(text), '\0'));
    return name.substr(NameOffset(name));
}

CursorItem CursorOf(const far::PluginPanelItem& item) {
    CursorItem cursor;
    std::string name = BareName(item);
    // The host's ".." item names no entry.
    if (!name.empty() && name != "..") cursor.name = std::move(name);
    cursor.letter = static_cast<char>(item.UserData & 0xFF);
    cursor.isFolder = (item.FindData.dwFileAttributes & far::FILE_ATTRIBUTE_DIRECTORY) != 0;
    return cursor;
}

// Without a selection the host lists the cursor item alone, unflagged.
std::vector<std::string> SelectedNames(const far::PanelInfo& info) {
    std::vector<std::string> names;
    if (info.SelectedItemsNumber <= 0 || !info.SelectedItems) return names;
    if (!(info.SelectedItems[0].Flags & far::PPIF_SELECTED)) return names;
    for (int i = 0; i < info.SelectedItemsNumber; ++i) names.push_back(BareName(info.SelectedItems[i]));
    return names;
}

void WriteMenuText(far::FarMenuItem& item, const char* prefix, const std::string& name) {
    const std::string text = prefix + platform::KeepEnd(name, kMenuTextLength - std::strlen(prefix));
    std::snprintf(item.Text, sizeof item.Text, "%s", text.c_str());
}

bool PutNameOnCommandLine(far::HANDLE handle) {
    const auto info = PanelDescription(handle);
    if (!info) return false;
    const std::string name = BareName(info->PanelItems[info->CurrentItem]);
    if (name.empty()) return false;
    // Quoted as the host quotes its own panels' names: the command line runs
    // through the command interpreter, which must take the name as one word.
    const std::optional<std::string> quoted = platform::QuoteForCommandInterpreter(name);
    if (!quoted) {
        ShowResultLine(far::FMSG_WARNING, FormatMessage(1024, MessageId::NameNotForCommandLine, name.c_str()));
        return true;
    }
    std::string text = *quoted + " ";
    ControlPanel(far::INVALID_HANDLE_VALUE, far::FCTL_INSERTCMDLINE, text.data());
    return true;
}

// Runs svn with the subcommand on the names in the panel's folder and shows
// the output. False when nothing could run, so that the host's F3 follows.
bool RunOnNames(const std::string& folder, const char* subcommand, const std::vector<std::string>& names) {
    auto capture = Capture::Create();
    if (!capture) return false;
    const bool isDiff = std::strcmp(subcommand, "diff") == 0;
    // svn log takes one working-copy path at a time.
    if (!isDiff && names.size() > 1) {
        const RunResult each = RunEachItem(
            names,
            [&](SvnCommand& command, const std::string& name) {
                command = SvnCommand(subcommand, folder);
                command.AddPath(name);
            },
            *capture);
        ShowCommandOutput(each, HostCode(each), *capture);
        return true;
    }
    SvnCommand command(subcommand, folder);
    for (const std::string& name : names) command.AddPath(name);
    const RunResult result = command.Run(*capture);
    // svn diff's exit code says nothing the output does not show.
    ShowCommandOutput(result, isDiff ? 0 : HostCode(result), *capture);
    return true;
}

void SayRenameFailed(const std::string& why) {
    const std::string line = platform::KeepEnd(why, kMenuTextLength);
    const char* lines[] = {MessageText(MessageId::RenameTitle), line.c_str(), MessageText(MessageId::OkButton)};
    ShowMessage(far::FMSG_WARNING, lines, 3, 1);
}

// A name svn can read, for an entry whose name it cannot: a readable form
// proposed, the user's own choice taken. Renamed in the file system,
// never over an existing entry.
bool RenameUnreadable(const WorkingCopyPanel& panel, far::HANDLE handle, const std::string& shownName) {
    const std::optional<std::string> name = UnescapedName(shownName);
    if (!name) return true;
    enum : int { kBox, kPrompt, kEdit, kOk, kCancel, kCount };
    far::FarDialogItem items[kCount] = {
        MakeDialogItem(far::DI_DOUBLEBOX, 3, 1, 72, 6, 0, 0, 0, MessageText(MessageId::RenameTitle)),
        MakeDialogItem(far::DI_TEXT, 5, 2, 70, 0, 0, 0, 0, ""),
        MakeDialogItem(far::DI_EDIT, 5, 4, 70, 0, 0, far::DIF_SELECTONENTRY, 0, ""),
        MakeDialogItem(far::DI_BUTTON, 0, 5, 0, 0, 0, far::DIF_CENTERGROUP, 1, MessageText(MessageId::OkButton)),
        MakeDialogItem(far::DI_BUTTON, 0, 5, 0, 0, 0, far::DIF_CENTERGROUP, 0, MessageText(MessageId::CancelButton)),
    };
    items[kEdit].Focus = 1;
    std::snprintf(items[kEdit].Data, sizeof items[kEdit].Data, "%s", ReadableProposal(*name).c_str());
    const std::string prompt = FormatMessage(sizeof items[kPrompt].Data - 1, MessageId::RenamePrompt,
                                             platform::KeepEnd(shownName, 40).c_str());
    std::snprintf(items[kPrompt].Data, sizeof items[kPrompt].Data, "%s", prompt.c_str());
    const int chosen = ShowDialog(76, 8, items, kCount);
    if (chosen != kOk) return true;
    const std::string wanted(items[kEdit].Data, strnlen(items[kEdit].Data, sizeof items[kEdit].Data));
    platform::ChildNameReader reader;
    bool hasSeparator = false;
    for (char c : wanted) hasSeparator = hasSeparator || platform::IsPathSeparator(c);
    if (wanted.empty() || wanted == "." || wanted == ".." || hasSeparator || !reader.AsUtf8(wanted)) {
        SayRenameFailed(FormatMessage(kMenuTextLength, MessageId::RenameRefused, EscapedName(wanted).c_str()));
        return true;
    }
    auto renamed =
        platform::RenameEntry(platform::JoinPath(panel.Folder, *name), platform::JoinPath(panel.Folder, wanted));
    if (!renamed) {
        SayRenameFailed(renamed.error().Describe());
        return true;
    }
    ControlPanel(handle, far::FCTL_UPDATEPANEL, nullptr);
    ControlPanel(handle, far::FCTL_REDRAWPANEL, nullptr);
    return true;
}

// The item's history over the panel, under the same handle; ".." at its top
// comes back.
bool OpenHistoryOver(WorkingCopyPanel& panel, far::HANDLE handle, const std::string& name) {
    const std::string path = platform::JoinPath(panel.Folder, name);
    std::unique_ptr<HistoryPanel> history = OpenHistory(path, path, panel.Folder);
    if (!history) return true;
    panel.OpenOver(std::move(history));
    ControlPanel(handle, far::FCTL_UPDATEPANEL, nullptr);
    ControlPanel(handle, far::FCTL_REDRAWPANEL, nullptr);
    return true;
}

// The menu of the choices offered; the separator before the selection's
// entries is not counted in the index returned.
int ShowQuickMenu(const std::optional<std::string>& name, const std::vector<const QuickChoice*>& choices,
                  int selectedCount) {
    const std::string shownName = name ? *name : std::string();
    std::vector<far::FarMenuItem> items;
    std::vector<int> choiceOfItem;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const QuickChoice& choice = *choices[i];
        far::FarMenuItem item{};
        if (choice.action == Action::RunOnSelection) {
            const bool firstOfSelection = i == 0 || choices[i - 1]->action != Action::RunOnSelection;
            if (firstOfSelection && !items.empty()) {
                far::FarMenuItem separator{};
                separator.Separator = 1;
                items.push_back(separator);
                choiceOfItem.push_back(-1);
            }
            std::snprintf(item.Text, sizeof item.Text, "%s",
                          FormatMessage(sizeof item.Text - 1, choice.text, selectedCount).c_str());
        } else {
            WriteMenuText(item, MessageText(choice.text), shownName);
        }
        items.push_back(item);
        choiceOfItem.push_back(static_cast<int>(i));
    }
    if (items.empty()) return -1;
    items.front().Selected = 1;
    const std::string prefix = MessageText(MessageId::QuickMenuTitle);
    const std::string title =
        prefix + platform::KeepEnd(shownName, kMenuTitleLength - std::min(prefix.size(), kMenuTitleLength));
    const int chosen =
        ShowMenu(far::FMENU_WRAPMODE, title.c_str(), nullptr, items.data(), static_cast<int>(items.size()));
    if (chosen < 0 || static_cast<std::size_t>(chosen) >= items.size()) return -1;
    return choiceOfItem[static_cast<std::size_t>(chosen)];
}

bool RunQuickMenu(WorkingCopyPanel& panel, far::HANDLE handle) {
    const auto info = PanelDescription(handle);
    if (!info || info->PanelType != far::PTYPE_FILEPANEL) return false;
    const CursorItem cursor = CursorOf(info->PanelItems[info->CurrentItem]);
    const std::vector<std::string> selected = SelectedNames(*info);
    // An unversioned item has no history: the host views it.
    if (selected.empty() && !cursor.IsVersioned() && !cursor.HasUnreadableName()) return false;

    std::vector<const QuickChoice*> shown;
    for (const QuickChoice& choice : kQuickChoices)
        if (Offered(choice.offer, cursor, selected.size())) shown.push_back(&choice);
    const int index = ShowQuickMenu(cursor.name, shown, static_cast<int>(selected.size()));
    if (index < 0 || static_cast<std::size_t>(index) >= shown.size()) return true;
    const QuickChoice& choice = *shown[static_cast<std::size_t>(index)];
    switch (choice.action) {
        case Action::HostView: return false;
        case Action::RunOnCursor: return !cursor.name || RunOnNames(panel.Folder, choice.subcommand, {*cursor.name});
        case Action::RunOnSelection: return RunOnNames(panel.Folder, choice.subcommand, selected);
        case Action::RenameCursor: return !cursor.name || RenameUnreadable(panel, handle, *cursor.name);
        case Action::OpenHistory: return !cursor.name || OpenHistoryOver(panel, handle, *cursor.name);
    }
    return true;
}

// Shift+F7: the next listing checks the repository, and the host lists at once.
int ToggleChangelistOrder(WorkingCopyPanel& panel, far::HANDLE handle) {
    panel.OrderByChangelist = !panel.OrderByChangelist;
    ControlPanel(handle, far::FCTL_UPDATEPANEL, nullptr);
    ControlPanel(handle, far::FCTL_REDRAWPANEL, nullptr);
    return 1;
}

int CheckRepository(WorkingCopyPanel& panel, far::HANDLE handle) {
    if (!panel.IsWorkingCopy) return 0;
    panel.CheckRepository = true;
    ControlPanel(handle, far::FCTL_UPDATEPANEL, nullptr);
    ControlPanel(handle, far::FCTL_REDRAWPANEL, nullptr);
    return 1;
}

}  // namespace

void ShowLegend() {
    // With FMSG_ALLINONE the items pointer is the one text itself.
    const char* text = MessageText(MessageId::Legend);
    ShowMessage(far::FMSG_MB_OK | far::FMSG_LEFTALIGN | far::FMSG_ALLINONE, reinterpret_cast<const char* const*>(text),
                0, 0);
}

int ProcessPanelKey(WorkingCopyPanel& panel, far::HANDLE handle, int key, unsigned controlState) {
    switch (key) {
        case far::VK_RETURN: return controlState == far::PKF_CONTROL && PutNameOnCommandLine(handle) ? 1 : 0;
        case far::VK_ESCAPE: {
            if (controlState != far::PKF_SHIFT) return 0;
            // The host may close the panel while it handles the request: keep
            // nothing of the panel in use across the call.
            // A folder too long for the host's field is not handed over cut:
            // the file panel then keeps its own.
            std::string folder = panel.HostFolder;
            ControlPanel(handle, far::FCTL_CLOSEPLUGIN, folder.empty() ? nullptr : folder.data());
            return 1;
        }
        case far::VK_F3: return controlState == 0 && panel.IsWorkingCopy && RunQuickMenu(panel, handle) ? 1 : 0;
        case far::VK_F1:
            if (controlState != 0) return 0;
            ShowLegend();
            return 1;
        case kCheckRepositoryKey: return controlState == kCheckRepositoryModifiers ? CheckRepository(panel, handle) : 0;
        case kChangelistOrderKey:
            return controlState == kChangelistOrderModifiers ? ToggleChangelistOrder(panel, handle) : 0;
        default: return 0;
    }
}

}  // namespace quibel
