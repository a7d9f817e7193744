/*
 * Runs a two-panel console: it reads input events one at a time, turns keys into panel moves,
 * command-line edits, shell commands and plugin calls, and draws the panels, the command line and
 * the key bar. Run brings the process's current folder and the watched folders up to date before
 * it waits for input, and HandleKey then offers a key to the active plugin panel, the file
 * operations, the console's own keys and last the command line. Plugins call back through Control
 * while they run; the closes they ask for wait in pendingCloses_ until AfterPluginCall.
 */
#include "host/app.hpp"
#include "host/text_width.hpp"

#include <algorithm>
#include <cstdio>

#include "host/change_folder.hpp"
#include "host/dialog.hpp"
#include "host/editor.hpp"
#include "host/file_commands.hpp"
#include "host/menu.hpp"
#include "host/message_box.hpp"
#include "host/panel_sort.hpp"
#include "host/services.hpp"
#include "host/text_wrap.hpp"
#include "platform/command_line.hpp"
#include "platform/environment.hpp"
#include "platform/executable.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "platform/shell.hpp"

namespace quibel::console {

using namespace far;

// --- Command line ---------------------------------------------------------------------

void CommandLine::Insert(std::string_view typed) {
    // The cursor counts characters while the text holds UTF-8 bytes, so the byte offset is worked
    // out from the old cursor before it moves. Typing "é" into an empty line adds two bytes to the
    // text and one to the cursor.
    text.insert(ByteOffsetOfCharacter(text, cursor), typed);
    cursor += CharacterCount(typed);
}

void CommandLine::Clear() {
    text.clear();
    cursor = 0;
    // -1 means that the history is not being walked, so the next step back in Browse starts from
    // the newest line again.
    browsing = -1;
}

// Returns whether the key was used. Delete, the arrows, Home, End and Esc are refused on an empty
// line, while Backspace and Ctrl+Y are taken even when there is nothing to remove.
bool CommandLine::HandleEditKey(const Key& key) {
    const int length = CharacterCount(text);
    if (key.IsText()) {
        std::string typed;
        AppendUtf8(typed, key.ch);
        Insert(typed);
    } else if (key.Is(VK_BACK)) {
        if (cursor == 0) return true;
        // A character may take several bytes, so both ends of it are looked up. In "aé" with the
        // cursor at 2 the range runs from byte 1 to byte 3, and two bytes go.
        const std::size_t from = ByteOffsetOfCharacter(text, cursor - 1);
        text.erase(from, ByteOffsetOfCharacter(text, cursor) - from);
        --cursor;
    } else if (key.Is(VK_DELETE) && !text.empty()) {
        if (cursor >= length) return true;
        const std::size_t from = ByteOffsetOfCharacter(text, cursor);
        text.erase(from, ByteOffsetOfCharacter(text, cursor + 1) - from);
    } else if (key.Is(VK_LEFT) && !text.empty()) {
        cursor = std::max(0, cursor - 1);
    } else if (key.Is(VK_RIGHT) && !text.empty()) {
        cursor = std::min(length, cursor + 1);
    } else if (key.Is(VK_HOME) && !text.empty()) {
        cursor = 0;
    } else if (key.Is(VK_END) && !text.empty()) {
        cursor = length;
    } else if (key.Is(VK_ESCAPE) && !text.empty()) {
        Clear();
    } else if (key.Is('Y', PKF_CONTROL)) {
        Clear();
    } else {
        return false;
    }
    return true;
}

// Keeps the lines from oldest to newest without duplicates: with "a", "b" remembered, another "a"
// leaves "b", "a". Past 100 lines the oldest is dropped, and an empty line is not kept.
void CommandLine::Remember(const std::string& line) {
    if (line.empty()) return;
    std::erase(history, line);
    history.push_back(line);
    if (history.size() > 100) history.erase(history.begin());
}

void CommandLine::Browse(int direction) {
    if (history.empty()) return;
    const int count = static_cast<int>(history.size());
    // The first step back starts one past the newest line: with three lines browsing becomes 3,
    // then 2, which is the last index. Further steps back stop at 0.
    if (browsing < 0) browsing = direction < 0 ? count : -1;
    browsing += direction;
    if (browsing < 0) browsing = 0;
    // Stepping on from the newest line empties the command line, and Clear also ends the walk by
    // putting browsing back to -1.
    if (browsing >= count) {
        Clear();
        return;
    }
    text = history[static_cast<std::size_t>(browsing)];
    cursor = CharacterCount(text);
}

// GetPluginInfo again: the menu strings and the prefixes may change between calls.
void ReadPluginInfo(LoadedPlugin& plugin) {
    PluginInfo info{};
    info.StructSize = sizeof info;
    plugin.exports.GetPluginInfo(&info);
    plugin.menuStrings.clear();
    // A null string is kept as an empty one, so an index in menuStrings stays equal to the item
    // number that RunPluginsMenu hands back to the plugin.
    for (int i = 0; info.PluginMenuStrings && i < info.PluginMenuStringsNumber; ++i)
        plugin.menuStrings.emplace_back(info.PluginMenuStrings[i] ? info.PluginMenuStrings[i] : "");
    plugin.prefixes.clear();
    std::string_view prefixes = info.CommandPrefix ? info.CommandPrefix : "";
    // Splits the prefixes at the colons and skips empty ones: "svn::wc" gives "svn", then an empty
    // piece that is dropped, then "wc", which has no colon after it and ends the loop.
    while (!prefixes.empty()) {
        const std::size_t colon = prefixes.find(':');
        if (colon != 0) plugin.prefixes.emplace_back(prefixes.substr(0, colon));
        if (colon == std::string_view::npos) break;
        prefixes.remove_prefix(colon + 1);
    }
}

// --- The application ----------------------------------------------------------------------

App::App(Console& console, HistoryStore& history, const AppOptions& options)
    : console_(console), history_(history), options_(options) {
    std::string start = options.startFolder;
    if (start.empty()) start = platform::CurrentFolder().ok() ? platform::CurrentFolder().value() : "/";
    // Watched before it is read: no change between the reading and the watch goes unseen.
    watcher_ = std::make_unique<PanelWatcher>(console_);
    watcher_->Watch({start});
    panels_[0] = std::make_unique<Panel>(start);
    if (!panels_[0]->ChangeFolder(start)) {
        // The panel falls back to the root folder so that the console can still start. The problem
        // is kept until Run, which shows it once the panels are drawn.
        problems_.push_back("Cannot read the folder " + start + ": " + panels_[0]->LastError());
        (void)panels_[0]->ChangeFolder("/");
    }
    // Both panels start on the same folder: it is read once.
    panels_[1] = std::make_unique<Panel>(start);
    panels_[1]->ShowListingOf(*panels_[0]);
    SetServiceTarget(this);
}

App::~App() {
    // Plugin panels are closed while the plugins are still loaded.
    for (auto& panel : panels_)
        if (panel->IsPlugin()) panel->DetachPlugin(std::nullopt);
    watcher_.reset();
    panels_[0].reset();
    panels_[1].reset();
    // Withdrawn after the plugin panels are detached, so a plugin that calls the host while its
    // panel closes can still reach this object.
    SetServiceTarget(nullptr);
}

void App::LoadAllPlugins() {
    PluginSet set = LoadPlugins(options_.pluginsFolder, HostLanguage());
    for (std::string& problem : set.problems) problems_.push_back(std::move(problem));
    // The plugins are stored before the first of them is started, so PluginByNumber already finds
    // one that calls back from SetStartupInfo.
    plugins_ = std::move(set.plugins);
    for (auto& plugin : plugins_) {
        // info lives for one pass of the loop, so a plugin that needs it later has to keep a copy
        // of its own.
        const PluginStartupInfo info = MakeStartupInfo(*plugin);
        plugin->exports.SetStartupInfo(&info);
        ReadPluginInfo(*plugin);
    }
}

LoadedPlugin* App::PluginByNumber(intptr number) {
    for (auto& plugin : plugins_)
        if (plugin->number == number) return plugin.get();
    return nullptr;
}

// INVALID_HANDLE_VALUE stands for the active panel, whether or not a plugin is in it. A handle
// that no panel holds gives null, which Control answers with 0.
Panel* App::PanelOfPlugin(HANDLE plugin) {
    if (plugin == INVALID_HANDLE_VALUE) return &ActivePanel();
    for (auto& panel : panels_)
        if (panel->IsPlugin() && panel->PluginHandle() == plugin) return panel.get();
    return nullptr;
}

void App::SyncCurrentFolder() {
    // A plugin panel's folder is a real one only where its names are real.
    const Panel& active = ActivePanel();
    if (active.IsPlugin() && !(active.PluginInfo().flags & OPIF_REALNAMES)) return;
    const std::string folder = active.Folder();
    // Nothing is done when the folder was already set, is empty or is not on the disk.
    // syncedFolder_ changes only after a successful change, so a failed one is tried again at the
    // next call.
    if (folder.empty() || folder == syncedFolder_ || !platform::IsDirectory(folder)) return;
    if (platform::ChangeFolder(folder)) syncedFolder_ = folder;
}

void App::AfterPluginCall() {
    // FCTL_CLOSEPLUGIN takes effect once the plugin's call has returned.
    auto closes = std::move(pendingCloses_);
    // The requests were moved into a local list first. Should a plugin ask for another close while
    // its panel is being detached, the request joins the emptied member and waits for the next
    // call, and the loop below is not disturbed.
    pendingCloses_.clear();
    // Each request is matched by handle, so one whose panel has gone in the meantime finds no
    // match and is dropped.
    for (auto& [handle, folder] : closes) {
        for (auto& panel : panels_)
            if (panel->IsPlugin() && panel->PluginHandle() == handle) panel->DetachPlugin(folder);
    }
    // The plugin may have changed the process's folder during its call. Forgetting the remembered
    // one makes the next line set it again even when the panel's folder is the same.
    syncedFolder_.clear();
    SyncCurrentFolder();
}

int App::Control(HANDLE plugin, int command, void* param) {
    // These commands mean the panel opposite the one the handle names, which need not be the
    // inactive one: a plugin in the inactive panel that asks for the other one gets the active
    // panel.
    const bool another = command == FCTL_GETANOTHERPANELINFO || command == FCTL_UPDATEANOTHERPANEL ||
                         command == FCTL_REDRAWANOTHERPANEL || command == FCTL_SETANOTHERPANELDIR ||
                         command == FCTL_SETANOTHERSELECTION || command == FCTL_SETANOTHERVIEWMODE;
    Panel* panel = PanelOfPlugin(plugin);
    if (!panel) return 0;
    if (another) panel = panel == panels_[0].get() ? panels_[1].get() : panels_[0].get();
    switch (command) {
        case FCTL_CLOSEPLUGIN: {
            if (!panel->IsPlugin()) return 0;
            std::optional<std::string> folder;
            if (param) folder = static_cast<const char*>(param);
            // The close is queued and not carried out here, because the plugin that asked is still
            // running and would return into a panel already closed. The folder is copied, as the
            // text in param belongs to the caller.
            pendingCloses_.emplace_back(panel->PluginHandle(), folder);
            return 1;
        }
        case FCTL_GETPANELINFO:
        case FCTL_GETANOTHERPANELINFO:
            if (!param) return 0;
            panel->FillPanelInfo(*static_cast<PanelInfo*>(param), panel == &ActivePanel());
            return 1;
        case FCTL_UPDATEPANEL:
        // The answer is 1 even when the reading fails, so the plugin does not learn of a failure
        // from it.
        case FCTL_UPDATEANOTHERPANEL: (void)panel->Reread(); return 1;
        case FCTL_REDRAWPANEL:
        case FCTL_REDRAWANOTHERPANEL: console_.Redraw(); return 1;
        case FCTL_SETSELECTION:
        case FCTL_SETANOTHERSELECTION:
            if (!param) return 0;
            panel->ApplySelection(*static_cast<const PanelInfo*>(param));
            return 1;
        case FCTL_SETVIEWMODE:
        case FCTL_SETANOTHERVIEWMODE:
            if (!param) return 0;
            // Values outside the ten modes are moved to the nearest one: 12 becomes 9 and -1
            // becomes 0.
            panel->SetViewMode(std::clamp(*static_cast<const int*>(param), 0, 9));
            return 1;
        case FCTL_SETPANELDIR:
        case FCTL_SETANOTHERPANELDIR:
            // Refused for a plugin panel; there the plugin leaves through FCTL_CLOSEPLUGIN, which
            // can name a folder to go to.
            if (!param || panel->IsPlugin()) return 0;
            return panel->ChangeFolder(static_cast<const char*>(param)) ? 1 : 0;
        // The copy takes at most 1023 bytes and the closing zero; a longer command line is cut
        // there.
        case FCTL_GETCMDLINE:
            if (!param) return 0;
            // The interface gives no size: a buffer of 1024 bytes is what plugins pass.
            std::snprintf(static_cast<char*>(param), 1024, "%s", command_.text.c_str());
            return 1;
        case FCTL_SETCMDLINE:
            if (!param) return 0;
            command_.Clear();
            command_.Insert(static_cast<const char*>(param));
            return 1;
        case FCTL_INSERTCMDLINE:
            if (!param) return 0;
            command_.Insert(static_cast<const char*>(param));
            return 1;
        default: return 0;
    }
}

void App::OpenPluginPanel(LoadedPlugin& plugin, HANDLE handle) {
    Panel& panel = ActivePanel();
    // A panel holds one plugin at a time, so the earlier one is closed before the new handle is
    // attached. AfterPluginCall then also carries out closes that were asked for during
    // OpenPlugin.
    if (panel.IsPlugin()) panel.DetachPlugin(std::nullopt);
    panel.AttachPlugin(plugin, handle);
    AfterPluginCall();
}

void App::RereadFilePanels() { RereadFilePanelsBut(nullptr); }

// Leaves alone the panel the caller names, plugin panels, panels that read well, and those whose
// folder is still there although it could not be read.
void App::RereadFilePanelsBut(const Panel* unchanged) {
    for (auto& panel : panels_) {
        if (panel.get() == unchanged || panel->IsPlugin() || panel->Reread() ||
            platform::IsDirectory(panel->FileFolder()))
            continue;
        // The folder itself is gone: the nearest folder above it that is still there.
        std::optional<std::string> folder = panel->FileFolder();
        // Climbs until a folder opens: when "/a/b/c" and "/a/b" are both gone, "/a/b" fails and
        // "/a" is shown. The loop also ends when there is no parent left.
        while ((folder = platform::ParentFolder(*folder)))
            if (panel->ChangeFolder(*folder)) break;
    }
}

// File panels are read first, then plugin panels. Reading a plugin panel can run plugin code, so
// AfterPluginCall comes last to handle the closes it asked for.
void App::RereadAfterFileOperation(const Panel* unchanged) {
    RereadFilePanelsBut(unchanged);
    for (auto& panel : panels_)
        if (panel->IsPlugin() && panel.get() != unchanged) (void)panel->Reread();
    AfterPluginCall();
}

void App::WatchFilePanels() {
    std::vector<std::string> folders;
    for (auto& panel : panels_) {
        // A plugin panel of real names shows a folder of the disk too.
        if (panel->IsPlugin() && !panel->HasRealNames()) continue;
        const std::string folder = panel->IsPlugin() ? panel->Folder() : panel->FileFolder();
        // A folder shown in both panels is listed once. The whole list is passed on at each call,
        // so a folder that is no longer shown drops out of it.
        if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    watcher_->Watch(folders);
}

void App::RereadWatchedPanels() {
    RereadFilePanels();
    bool read = false;
    for (auto& panel : panels_) {
        if (!panel->HasRealNames()) continue;
        // Nobody asked for this reading: the plugin is to show nothing during it.
        (void)panel->Reread(OPM_SILENT);
        read = true;
    }
    // When no such panel was read, no plugin has run here and there are no closes to carry out.
    if (read) AfterPluginCall();
}

void App::RunPluginsMenu() {
    struct Choice {
        LoadedPlugin* plugin;
        int item;
    };
    std::vector<Choice> choices;
    MenuSpec menuSpec;
    menuSpec.title = "Plugins";
    menuSpec.wrap = true;
    menuSpec.autoHighlight = true;
    for (auto& plugin : plugins_) {
        ReadPluginInfo(*plugin);
        for (int i = 0; i < static_cast<int>(plugin->menuStrings.size()); ++i) {
            // The menu entries and choices grow together, so the index RunMenu returns finds both
            // the plugin and its own item number. A plugin with three menu strings takes three
            // places in each list.
            menuSpec.entries.push_back(MenuEntry{plugin->menuStrings[static_cast<std::size_t>(i)]});
            choices.push_back({plugin.get(), i});
        }
    }
    if (choices.empty()) {
        RunMessage(console_, MessageSpec{"Plugins",
                                         {"No plugin is loaded.", "Plugins folder: " + options_.pluginsFolder},
                                         {"OK"},
                                         false,
                                         false});
        return;
    }
    menuSpec.entries.front().selected = true;
    const MenuResult chosen = RunMenu(console_, std::move(menuSpec));
    if (chosen.index < 0) return;
    const Choice choice = choices[static_cast<std::size_t>(chosen.index)];
    // Done before OpenPlugin, so that the plugin starts with the active panel's folder as the
    // process's current folder.
    SyncCurrentFolder();
    const HANDLE handle = choice.plugin->exports.OpenPlugin(OPEN_PLUGINSMENU, choice.item);
    // Both null and INVALID_HANDLE_VALUE mean that the plugin did its work without opening a
    // panel.
    if (handle && handle != INVALID_HANDLE_VALUE) {
        OpenPluginPanel(*choice.plugin, handle);
        return;
    }
    AfterPluginCall();
    // The operation may have changed the files.
    RereadFilePanels();
}

void App::RunShell(const std::string& command) {
    std::string folder = ActivePanel().Folder();
    // A plugin panel's folder may not exist on the disk; the command then runs without a folder of
    // its own choosing being passed.
    if (!platform::IsDirectory(folder)) folder.clear();
    // The output stays on the terminal's own screen, where Ctrl+O shows it.
    console_.Output().Suspend();
    std::printf("%s$ %s\n", folder.c_str(), command.c_str());
    // The heading is still in this process's buffer. Without the flush the command, which writes
    // by itself, could have its output appear above it.
    std::fflush(stdout);
    auto result = platform::RunShellCommand(command, folder);
    if (!result) std::printf("The shell could not run: %s\n", result.error().Describe().c_str());
    else if (result.value() != 0) std::printf("[exit code %d]\n", result.value());
    // The exit code has to reach the terminal before Resume brings the panels back, or it would be
    // written over them.
    std::fflush(stdout);
    console_.Output().Resume();
    console_.TakeKeysTypedDuringCommand();
    RereadFilePanels();
}

void App::ShowTerminalScreen() {
    console_.Output().Suspend();
    console_.Output().Resume();
    (void)console_.ReadKey();
}

void App::ChangeActiveFolder(const std::string& argument) {
    Panel& panel = ActivePanel();
    std::string current = panel.Folder();
    // In a plugin panel whose folder is not on the disk, a relative argument is taken from the
    // panel's file folder instead.
    if (!platform::IsDirectory(current)) current = panel.FileFolder();
    const ChangeFolderContext context{current, panel.PreviousFolder(),
                                      platform::GetEnvironment("HOME").value_or(std::string())};
    const std::optional<std::string> target = ChangeFolderTarget(argument, context);
    // There is no target when "-" is given without an earlier folder, or when the home folder is
    // needed and HOME is not set.
    if (!target) {
        ShowError(console_, "cd", {argument == "-" ? "No earlier folder to go back to." : "HOME is not set."});
        return;
    }
    if (!platform::IsDirectory(*target)) {
        ShowError(console_, "cd", {"Cannot open the folder", *target});
        return;
    }
    // A cd from a plugin panel closes the plugin and leaves the panel on the target. A file panel
    // can still fail here, for example on a folder that exists but may not be read, and then stays
    // where it was.
    if (panel.IsPlugin()) {
        panel.DetachPlugin(*target);
    } else if (auto changed = panel.ChangeFolder(*target); !changed) {
        ShowError(console_, "cd", {"Cannot open the folder", *target, changed.error().Describe()});
        return;
    }
    SyncCurrentFolder();
}

void App::ExecuteCommandLine() {
    const std::string line = command_.text;
    command_.Remember(line);
    // Comes after Remember, which may shift the history's indexes; Clear ends any walk through
    // them.
    command_.Clear();
    const std::size_t colon = line.find(':');
    // The text before the first colon is compared without regard to case: "SVN:status" calls the
    // plugin with the prefix "svn" and passes "status". In "echo a:b" the candidate is "echo a",
    // which normally matches no plugin, and the line goes on to the shell.
    if (colon != std::string::npos && colon > 0) {
        std::string prefix = line.substr(0, colon);
        for (char& c : prefix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (auto& plugin : plugins_) {
            for (const std::string& candidate : plugin->prefixes) {
                std::string lower = candidate;
                for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                if (lower != prefix) continue;
                // rest is passed by address as an integer, so it has to live until OpenPlugin
                // returns. The first matching plugin takes the line, whether or not it opens a
                // panel.
                const std::string rest = line.substr(colon + 1);
                SyncCurrentFolder();
                const HANDLE handle =
                    plugin->exports.OpenPlugin(OPEN_COMMANDLINE, reinterpret_cast<intptr>(rest.c_str()));
                if (handle && handle != INVALID_HANDLE_VALUE) OpenPluginPanel(*plugin, handle);
                else AfterPluginCall();
                return;
            }
        }
    }
    // cd is handled here, as a shell started for it would change its own folder and end without
    // moving the panel.
    if (const std::optional<std::string> argument = PlainChangeFolderArgument(line))
        return ChangeActiveFolder(*argument);
    RunShell(line);
}

void App::EnterCursorItem() {
    Panel& panel = ActivePanel();
    const PanelEntry* entry = panel.CursorEntry();
    // A file in a file panel is run when it is executable; Enter on another file does nothing, and
    // neither does Enter on a file in a plugin panel.
    if (entry && !entry->folder && !panel.IsPlugin()) {
        const std::string path = platform::JoinPath(panel.FileFolder(), entry->name);
        // The POSIX shell can take every name quoted.
        const std::optional<std::string> quoted = platform::QuoteForCommandInterpreter(entry->name);
        // "./" makes the shell take the file in the panel's folder, where RunShell starts it, and
        // not a command of the same name from PATH.
        if (quoted && platform::IsExecutableFile(path)) RunShell("./" + *quoted);
        return;
    }
    if (!entry || !entry->folder) return;
    if (panel.IsPlugin()) {
        const std::string directory = entry->dots ? std::string("..") : entry->name;
        panel.PluginSetDirectory(directory);
        AfterPluginCall();
        return;
    }
    std::string target;
    std::string cameFrom;
    const std::string folder = panel.FileFolder();
    // Going up from "/home/a" opens "/home" and puts the cursor on "a", the folder just left. At
    // the root there is no parent, and the target stays "/".
    if (entry->dots) {
        target = platform::ParentFolder(folder).value_or("/");
        cameFrom = std::string(platform::FileNamePart(folder));
    } else {
        target = platform::JoinPath(folder, entry->name);
    }
    if (auto changed = panel.ChangeFolder(target); !changed) {
        ShowError(console_, "Error", {"Cannot open the folder", target, changed.error().Describe()});
        return;
    }
    if (!cameFrom.empty()) panel.SetCursorByName(cameFrom);
    SyncCurrentFolder();
}

void App::GoToParentFolder() {
    Panel& panel = ActivePanel();
    // The entry for the parent is expected at the top of the list. A panel that does not start
    // with it stays as it is.
    if (!panel.Entries().empty() && panel.Entries().front().dots) {
        panel.SetCursor(0);
        EnterCursorItem();
    }
}

// Gives no path for a folder, for an empty panel, or for a plugin panel whose names are not files
// on the disk.
std::optional<std::string> App::CursorFilePath() {
    Panel& panel = ActivePanel();
    const PanelEntry* entry = panel.CursorEntry();
    if (!entry || entry->folder) return std::nullopt;
    if (panel.IsPlugin()) {
        if (!panel.HasRealNames()) return std::nullopt;
        // A plugin may list files by their full path; such a name is used as it stands, while
        // others are joined to the panel's folder.
        if (!entry->name.empty() && entry->name[0] == '/') return entry->name;
        return platform::JoinPath(panel.Folder(), entry->name);
    }
    return platform::JoinPath(panel.FileFolder(), entry->name);
}

void App::ViewOrEdit(bool edit) {
    const std::optional<std::string> path = CursorFilePath();
    if (!path) return;
    if (edit) RunEditor(console_, EditorRequest{*path, *path, true, false, 0, 1, &history_});
    else RunViewer(console_, ViewerRequest{*path, *path, true, false, &history_});
    RereadFilePanels();
}

void App::InsertCursorName() {
    Panel& panel = ActivePanel();
    const PanelEntry* entry = panel.CursorEntry();
    if (!entry) return;
    // The POSIX shell can take every name.
    const std::optional<std::string> quoted = platform::QuoteForCommandInterpreter(panel.ShownName(*entry, true));
    // The space lets the next name or argument follow at once, so pressing the key on two items
    // gives two separate words.
    if (quoted) command_.Insert(*quoted + " ");
}

void App::SelectByPattern(bool select) {
    FarDialogItem items[] = {
        HostDialogItem(DI_DOUBLEBOX, 3, 1, 40, 5, select ? "Select" : "Deselect"),
        HostDialogItem(DI_EDIT, 5, 2, 37, 0, "", DIF_HISTORY | DIF_USELASTHISTORY | DIF_SELECTONENTRY),
        HostDialogItem(DI_BUTTON, 0, 4, 0, 0, "OK", DIF_CENTERGROUP),
        HostDialogItem(DI_BUTTON, 0, 4, 0, 0, "Cancel", DIF_CENTERGROUP),
    };
    items[1].History = "Masks";
    items[2].DefaultButton = 1;
    DialogRun run(console_, history_, DialogRequest{-1, -1, 44, 7, items, 4, nullptr, 0});
    // Run returns the index of the item that ended the dialog. 2 is the OK button in the array
    // above, so moving an item means changing this number and the indexes used for the field.
    if (run.Run() != 2) return;
    std::string pattern = items[1].Data;
    if (pattern.empty()) pattern = "*";
    ActivePanel().SelectMatching(pattern, select);
}

void App::ShowHelp() {
    static const char* kHelp =
        "Quibel console: keys\n"
        "\n"
        "Panels\n"
        "  Up, Down, PgUp, PgDn, Home, End   move the cursor; Left, Right: the next column\n"
        "  Enter            open the folder, run the program; run the command line when it holds text\n"
        "  Ctrl+PgUp        the parent folder        Ctrl+\\  the root folder\n"
        "  Tab              the other panel          Ctrl+U  swap the panels\n"
        "  Insert           select and move down     Shift+Up/Down  select while moving\n"
        "  + and -          select and deselect by a mask (with an empty command line); *: invert\n"
        "  Ctrl+R           read the panel again (it also follows changes on disk by itself)\n"
        "  Ctrl+0 .. Ctrl+9 view modes\n"
        "  Ctrl+F3 .. F7    sort by name, extension, time, size, unsorted; again: reversed\n"
        "  Alt+letter       quick search by the start of a name (Up, Down: the other matches)\n"
        "  Alt+F7           find files by mask and text under the panel's folder\n"
        "  F3, F4           view, edit the file      F11  plugins menu\n"
        "  F5               copy to the other panel  F6   move or rename there\n"
        "  Shift+F6         rename in place          F7   make a folder (nested paths too)\n"
        "  F8               delete                   Esc  while one of them works: stop?\n"
        "  F10              quit                     F1   this help\n"
        "  Mouse            click: cursor and panel; double click: open; right click: select;\n"
        "                   wheel: scroll; the key bar's labels press their keys\n"
        "\n"
        "Command line\n"
        "  typing goes to the command line; Enter runs it with /bin/sh in the panel's folder\n"
        "  cd DIR           change the panel's folder (~, - and relative folders too)\n"
        "  a line starting with a plugin's prefix and a colon (svn:) opens that plugin\n"
        "  Ctrl+O           show the commands' output; any key comes back\n"
        "  Ctrl+E, Ctrl+X   the earlier, the later command\n"
        "  Alt+F8           the list of earlier commands    Esc clears the line\n"
        "  Ctrl+Enter       put the cursor item's name on the line\n"
        "\n"
        "Working-copy panel: F3 quick menu, Shift+F7 check the repository, Shift+Esc back to a file panel;\n"
        "  F5 to F8 work on its files as in a file panel, and it offers svn add or remove afterwards\n"
        "Editor: F2 save, Esc leave (asks when changed), Ctrl+L lock or unlock, F6 viewer, Ctrl+Y delete line\n"
        "Viewer: arrows, PgUp, PgDn, Home, End; Esc or F3 leave, F6 edit\n"
        "Editor and viewer: F7 search (case, whole words, reverse), Shift+F7 the next match\n"
        "Dialogs: Tab and Shift+Tab move, Space toggles, Alt+letter or the letter jumps,\n"
        "  Ctrl+Down or Alt+Down opens a field's history, Enter confirms, Esc cancels\n"
        "\n"
        "Chords a terminal may not send, and what to press instead\n"
        "  Ctrl+Enter       Ctrl+J, or Ctrl+X then Enter\n"
        "  Shift+Esc        Ctrl+X then Esc\n"
        "  Ctrl+0..Ctrl+9   Ctrl+X then 0..9\n"
        "  Shift+F1..F12    Ctrl+X then F1..F12\n"
        "  Shift+Tab        Ctrl+X then Tab\n"
        "  F1..F10          Alt+1..Alt+0 (or Esc then the digit); F11 Alt+-, F12 Alt+=\n"
        "  Ctrl+X           Ctrl+X twice (at once where the terminal reports modified keys)\n";
    ShowText(console_, "Help", WrapToWidth(kHelp, console_.Columns()));
}

void App::ShowCommandHistory() {
    if (command_.history.empty()) return;
    MenuSpec menuSpec;
    menuSpec.title = "History";
    menuSpec.showAmpersand = true;
    menuSpec.wrap = true;
    // The newest command is listed first, so the index is turned round below: with five lines,
    // choice 0 is history[4]. The line is put on the command line for editing and is not run.
    for (auto it = command_.history.rbegin(); it != command_.history.rend(); ++it)
        menuSpec.entries.push_back(MenuEntry{*it});
    const MenuResult chosen = RunMenu(console_, std::move(menuSpec));
    if (chosen.index < 0) return;
    command_.Clear();
    command_.Insert(command_.history[command_.history.size() - 1 - static_cast<std::size_t>(chosen.index)]);
}

void App::ConfirmQuit() {
    const int answer =
        RunMessage(console_, MessageSpec{"Quit", {"Do you want to quit Quibel?"}, {"&Yes", "&No"}, false, false});
    // 0 is the first button, "&Yes"; another answer leaves the console running. Run sees quit_ at
    // its next turn.
    if (answer == 0) quit_ = true;
}

void App::HandleKey(const Key& key) {
    if (key.IsMouse()) return HandleMouse(key);
    Panel& panel = ActivePanel();
    // The plugin is asked before the console looks at the key, so it can take even F10 or Enter.
    // Keys without a virtual key code are not offered. If the plugin closed its panel but did not
    // use the key, the steps below go on with the same Panel object, now a file panel.
    if (panel.IsPlugin() && key.vk != 0) {
        SyncCurrentFolder();
        const int handled = panel.Plugin()->exports.ProcessKey(panel.PluginHandle(), key.vk, key.mods);
        AfterPluginCall();
        if (handled) return;
    }
    if (HandleFileOperationKey(*this, key)) return;
    // While the line holds text, Home, End, Left, Right, "+", "-" and "*" belong to it; on an
    // empty line they work on the panel.
    const bool typing = !command_.text.empty();
    if (key.Is(VK_F10)) return ConfirmQuit();
    if (key.Is(VK_F1)) return ShowHelp();
    if (key.Is(VK_F11)) return RunPluginsMenu();
    if (key.Is(VK_F3)) return ViewOrEdit(false);
    if (key.Is(VK_F4)) return ViewOrEdit(true);
    if (key.Is(VK_F8, PKF_ALT)) return ShowCommandHistory();
    if (key.Is(VK_F7, PKF_ALT)) return FindFilesDialog();
    if (const char32_t first = QuickSearchCharacter(key)) return QuickSearch(first);
    if (key.Is(VK_TAB)) {
        active_ = 1 - active_;
        SyncCurrentFolder();
        return;
    }
    if (key.Is('U', PKF_CONTROL)) {
        std::swap(panels_[0], panels_[1]);
        // The active index moves along with the swapped panels, so the same panel stays active on
        // the other side and the current folder needs no change.
        active_ = 1 - active_;
        return;
    }
    if (key.Is('R', PKF_CONTROL)) {
        if (auto read = panel.Reread(); !read)
            ShowError(console_, "Error", {"Cannot read the folder", read.error().Describe()});
        AfterPluginCall();
        return;
    }
    if (key.Is('E', PKF_CONTROL)) return command_.Browse(-1);
    if (key.Is('X', PKF_CONTROL)) return command_.Browse(1);
    if (key.Is('O', PKF_CONTROL)) return ShowTerminalScreen();
    if (key.mods == PKF_CONTROL && key.vk >= '0' && key.vk <= '9') {
        panel.SetViewMode(key.vk - '0');
        return;
    }
    if (key.Is(VK_RETURN)) {
        if (typing) return ExecuteCommandLine();
        return EnterCursorItem();
    }
    if (key.Is(VK_RETURN, PKF_CONTROL)) return InsertCursorName();
    if (key.Is(VK_PRIOR, PKF_CONTROL)) return GoToParentFolder();
    if (key.Is(VK_OEM_5, PKF_CONTROL)) return ChangeActiveFolder("/");
    for (const SortModeSpec& sort : SortModes())
        if (key.Is(sort.key, PKF_CONTROL)) return panel.ChooseSort(sort.mode);
    if (key.Is(VK_UP)) return panel.MoveCursor(-1);
    if (key.Is(VK_DOWN)) return panel.MoveCursor(1);
    if (key.Is(VK_PRIOR)) return panel.PageCursor(-1);
    if (key.Is(VK_NEXT)) return panel.PageCursor(1);
    if (!typing && key.Is(VK_HOME)) return panel.SetCursor(0);
    if (!typing && key.Is(VK_END)) return panel.SetCursor(static_cast<int>(panel.Entries().size()) - 1);
    if (!typing && key.Is(VK_LEFT)) return panel.MoveStripe(-1);
    if (!typing && key.Is(VK_RIGHT)) return panel.MoveStripe(1);
    if (key.Is(VK_INSERT) || key.Is(VK_DOWN, PKF_SHIFT) || key.Is(VK_UP, PKF_SHIFT)) {
        // The item is marked before the cursor moves, so holding the key marks a run of items in
        // the direction of travel.
        panel.ToggleSelection(panel.Cursor());
        return panel.MoveCursor(key.Is(VK_UP, PKF_SHIFT) ? -1 : 1);
    }
    if (!typing && key.IsText() && (key.ch == U'+' || key.ch == U'-')) return SelectByPattern(key.ch == U'+');
    if (!typing && key.IsText() && key.ch == U'*') return panel.InvertSelection();
    command_.HandleEditKey(key);
}

void App::Draw(Grid& grid) {
    const int rows = grid.Rows(), columns = grid.Columns();
    // The last two rows are kept for the command line and the key bar; a grid with fewer rows
    // gives the panels a height of 0.
    const int panelHeight = std::max(0, rows - 2);
    Panel& active = ActivePanel();
    if (active.FullScreen()) {
        active.Draw(grid, Rect{0, 0, panelHeight, columns}, true);
    } else {
        // The right panel takes the odd column: 81 columns are split into 40 and 41.
        const int leftWidth = columns / 2;
        panels_[0]->Draw(grid, Rect{0, 0, panelHeight, leftWidth}, active_ == 0);
        panels_[1]->Draw(grid, Rect{0, leftWidth, panelHeight, columns - leftWidth}, active_ == 1);
    }
    // The command line, then the key bar.
    const int commandRow = rows - 2;
    std::string prompt = active.Folder() + "$ ";
    // The prompt gets at most half of the width and keeps its end, where the innermost folder
    // stands, so there is room to type under a long path.
    const int promptWidth = std::min(TextWidth(prompt), std::max(0, columns / 2));
    grid.Fill(commandRow, 0, 1, columns, U' ', Color::CommandLine);
    prompt = KeepEnd(prompt, promptWidth);
    grid.Text(commandRow, 0, prompt, Color::CommandLine, promptWidth);
    // One column is kept free for the cursor after the last character. With 80 columns and the
    // prompt "/home/a$ " of width 9, the text gets 70.
    const int room = std::max(1, columns - promptWidth - 1);
    const FieldView view = ScrollToCursor(command_.text, command_.cursor, room);
    grid.Text(commandRow, promptWidth, std::string_view(command_.text).substr(view.first), Color::CommandLine, room);
    grid.cursorRow = commandRow;
    grid.cursorColumn = promptWidth + view.cursorColumn;
    static const char* kLabels[] = {"Help",   "",       "View", "Edit", "Copy",   "RenMov",
                                    "MkFold", "Delete", "",     "Quit", "Plugin", ""};
    const int slot = KeyBarSlotWidth(columns, kKeyBarLabels);
    grid.Fill(rows - 1, 0, 1, columns, U' ', Color::KeyBarLabel);
    for (int i = 0; i < 12; ++i) {
        const int x = i * slot;
        const int numberWidth = grid.Text(rows - 1, x, std::to_string(i + 1), Color::KeyBarNumber, slot);
        grid.TextPadded(rows - 1, x + numberWidth, kLabels[i], Color::KeyBarLabel, std::max(0, slot - numberWidth - 1));
    }
}

int App::Run() {
    LayerScope scope(console_, *this);
    SyncCurrentFolder();
    WatchFilePanels();
    console_.Redraw();
    // Shown after the first drawing, so that the panels are already behind the message.
    if (!problems_.empty()) {
        std::vector<std::string> lines = problems_;
        RunMessage(console_, MessageSpec{"Quibel", lines, {"OK"}, true, true});
    }
    while (!quit_) {
        SyncCurrentFolder();
        WatchFilePanels();
        console_.Redraw();
        const InputEvent event = console_.Read();
        if (event.kind == InputEvent::Kind::Closed) break;
        // Changes on the disk are taken in before the key is handled, so the key works on the new
        // listing. An event that is not a key also gets this far, which lets a change refresh the
        // panels without typing.
        if (watcher_->TakeChange()) RereadWatchedPanels();
        if (event.kind != InputEvent::Kind::Key) continue;
        HandleKey(event.key);
    }
    return 0;
}

}  // namespace quibel::console
