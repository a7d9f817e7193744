#include "panel/panel_keys.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "panel/command_output.hpp"
#include "panel/folder_path.hpp"
#include "panel/working_copy_panel.hpp"
#include "platform/command_line.hpp"
#include "platform/files.hpp"
#include "services/host_services.hpp"
#include "svn/capture.hpp"
#include "svn/each_item.hpp"
#include "svn/svn_command.hpp"

namespace quibel {

namespace {

enum QuickMenuChoice : int {
    kView = 0,
    kLogOfItem = 1,
    kDiffOfItem = 2,
    kLogOfSelection = 4,
    kDiffOfSelection = 5,
};

constexpr std::size_t kMenuTitleLength = 79;
constexpr std::size_t kMenuTextLength = sizeof(far::FarMenuItem::Text) - 1;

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

// The host's ".." item names no entry.
std::optional<std::string> CursorName(const far::PluginPanelItem& item) {
    std::string name = BareName(item);
    if (name.empty() || name == "..") return std::nullopt;
    return name;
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
    const std::string text = prefix + KeepEnd(name, kMenuTextLength - std::strlen(prefix));
    std::snprintf(item.Text, sizeof item.Text, "%s", text.c_str());
}

bool PutNameOnCommandLine(far::HANDLE handle) {
    const auto info = PanelDescription(handle);
    if (!info) return false;
    const std::string name = BareName(info->PanelItems[info->CurrentItem]);
    if (name.empty()) return false;
    // Quoted as the host quotes its own panels' names: the command line runs
    // through the command interpreter, which must take the name as one word.
    std::string text = platform::QuoteForCommandInterpreter(name) + " ";
    ControlPanel(far::INVALID_HANDLE_VALUE, far::FCTL_INSERTCMDLINE, text.data());
    return true;
}

// Runs svn log or svn diff on the names in the panel's folder and shows the
// output. False when nothing could run, so that the host's F3 follows.
bool RunOnNames(const std::string& folder, const char* operation, const std::vector<std::string>& names) {
    auto capture = TemporaryFile::Create();
    if (!capture) return false;
    // The names are the folder's entries; the host may have moved the
    // process's current folder since the listing.
    if (!platform::ChangeFolder(folder)) return false;
    const bool isDiff = std::strcmp(operation, "diff") == 0;
    auto append = [operation](SvnCommand& command) {
        command.AppendText(" ");
        command.AppendText(operation);
    };
    // svn log takes one working-copy path at a time.
    if (!isDiff && names.size() > 1) {
        const RunResult each = RunEachItem(
            names,
            [&](SvnCommand& command, const std::string& name) {
                append(command);
                command.AppendPath(name);
            },
            capture->Path());
        ShowCommandOutput(each, HostCode(each), capture->Path());
        return true;
    }
    SvnCommand command;
    append(command);
    for (const std::string& name : names) command.AppendPath(name);
    const RunResult result = command.Run(capture->Path());
    // svn diff's exit code says nothing the output does not show.
    ShowCommandOutput(result, isDiff ? 0 : HostCode(result), capture->Path());
    return true;
}

bool RunQuickMenu(const WorkingCopyPanel& panel, far::HANDLE handle) {
    const auto info = PanelDescription(handle);
    if (!info || info->PanelType != far::PTYPE_FILEPANEL) return false;
    const far::PluginPanelItem& cursor = info->PanelItems[info->CurrentItem];
    const char letter = static_cast<char>(cursor.UserData & 0xFF);
    const std::vector<std::string> selected = SelectedNames(*info);
    const std::optional<std::string> name = CursorName(cursor);
    // An unversioned file has no log or differences: the host views it.
    if (selected.empty() && letter == '?') return false;

    switch (ShowQuickMenu(name, static_cast<int>(selected.size()))) {
        case kView: return false;
        case kLogOfItem: return !name || RunOnNames(panel.Folder, "log", {*name});
        case kDiffOfItem: return !name || RunOnNames(panel.Folder, "diff", {*name});
        case kLogOfSelection: return selected.empty() || RunOnNames(panel.Folder, "log", selected);
        case kDiffOfSelection: return selected.empty() || RunOnNames(panel.Folder, "diff", selected);
        default: return true;
    }
}

}  // namespace

int ShowQuickMenu(const std::optional<std::string>& name, int selectedCount) {
    const std::string shown = name ? *name : std::string();
    std::array<far::FarMenuItem, 6> items{};
    items[0].Selected = 1;
    items[3].Separator = 1;
    WriteMenuText(items[0], "&View ", shown);
    WriteMenuText(items[1], "&Log ", shown);
    WriteMenuText(items[2], "&Diff ", shown);
    int count = 3;
    if (selectedCount > 0) {
        std::snprintf(items[4].Text, sizeof items[4].Text, "Lo&g %d files", selectedCount);
        std::snprintf(items[5].Text, sizeof items[5].Text, "Di&ff %d files", selectedCount);
        count = 6;
    }
    const std::string title = "View " + KeepEnd(shown, kMenuTitleLength - 5);
    return ShowMenu(far::FMENU_WRAPMODE, title.c_str(), nullptr, items.data(), count);
}

int ProcessPanelKey(WorkingCopyPanel& panel, far::HANDLE handle, int key, unsigned controlState) {
    switch (key) {
        case far::VK_RETURN: return controlState == far::PKF_CONTROL && PutNameOnCommandLine(handle) ? 1 : 0;
        case far::VK_ESCAPE: {
            if (controlState != far::PKF_SHIFT) return 0;
            // The host may close the panel while it handles the request: keep
            // nothing of the panel in use across the call.
            std::string folder = panel.Folder;
            ControlPanel(handle, far::FCTL_CLOSEPLUGIN, folder.data());
            return 1;
        }
        case far::VK_F3: return controlState == 0 && panel.IsWorkingCopy && RunQuickMenu(panel, handle) ? 1 : 0;
        default: return 0;
    }
}

}  // namespace quibel
