// The file manager: two panels, the command line, the key bar, the plugins
// and the services they call.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/console.hpp"
#include "host/history.hpp"
#include "host/panel.hpp"
#include "host/panel_watcher.hpp"
#include "host/plugins.hpp"

namespace quibel::console {

// The line under the panels.
struct CommandLine {
    std::string text;
    int cursor = 0;                    // character index
    std::vector<std::string> history;  // oldest first
    int browsing = -1;                 // index into history while Up/Down walk it

    void Insert(std::string_view typed);
    void Clear();
    bool HandleEditKey(const Key& key);
    void Remember(const std::string& line);
    void Browse(int direction);
};

// The character an Alt chord starts a quick search with (Alt+letter); 0 for none.
char32_t QuickSearchCharacter(const Key& key);

// The panels' key bar: F1 to F12.
inline constexpr int kKeyBarLabels = 12;

struct AppOptions {
    std::string startFolder;
    std::string pluginsFolder;
};

class App : public Layer {
public:
    App(Console& console, HistoryStore& history, const AppOptions& options);
    ~App() override;
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Loads the plugins and gives each its startup information.
    void LoadAllPlugins();
    // The main loop; returns when the user quits.
    int Run();
    // One key, as the main loop handles it (the tests and the benchmark call it).
    void HandleKey(const Key& key);
    bool QuitRequested() const { return quit_; }

    void Draw(Grid& grid) override;

    Console& TheConsole() { return console_; }
    HistoryStore& History() { return history_; }
    LoadedPlugin* PluginByNumber(far::intptr number);
    const std::vector<std::unique_ptr<LoadedPlugin>>& Plugins() const { return plugins_; }
    const std::vector<std::string>& Problems() const { return problems_; }

    Panel& ActivePanel() { return *panels_[active_]; }
    Panel& PassivePanel() { return *panels_[1 - active_]; }
    CommandLine& Command() { return command_; }

    // The Control service.
    int Control(far::HANDLE plugin, int command, void* param);

    // Opens the plugins menu (F11) and what the user picks there.
    void RunPluginsMenu();
    // Runs the command line (a plugin's prefix opens the plugin instead).
    void ExecuteCommandLine();
    // Reads the file panels again; one whose folder went shows the nearest folder above it.
    void RereadFilePanels();
    // After the host's own file operation: the file panels and a plugin panel
    // (which cannot notice the change) read again; unchanged: a panel whose
    // folder the operation only read (a copy's source), left as it is.
    void RereadAfterFileOperation(const Panel* unchanged = nullptr);
    // The watcher follows the folders the file panels show now.
    void WatchFilePanels();
    PanelWatcher& Watcher() { return *watcher_; }

private:
    Panel* PanelOfPlugin(far::HANDLE plugin);
    void AfterPluginCall();
    void SyncCurrentFolder();
    void OpenPluginPanel(LoadedPlugin& plugin, far::HANDLE handle);
    void HandleMouse(const Key& key);
    void QuickSearch(char32_t first);
    void FindFilesDialog();
    void EnterCursorItem();
    void GoToParentFolder();
    void ViewOrEdit(bool edit);
    std::optional<std::string> CursorFilePath();
    void InsertCursorName();
    void SelectByPattern(bool select);
    void ShowHelp();
    void ShowCommandHistory();
    void ConfirmQuit();
    void RunShell(const std::string& command);
    void ShowTerminalScreen();
    // `cd argument` on the active panel.
    void ChangeActiveFolder(const std::string& argument);
    void RereadFilePanelsBut(const Panel* unchanged);
    // After the watcher saw a change: the file panels and the plugin panels of real names.
    void RereadWatchedPanels();

    Console& console_;
    HistoryStore& history_;
    AppOptions options_;
    std::unique_ptr<Panel> panels_[2];
    int active_ = 0;
    CommandLine command_;
    std::vector<std::unique_ptr<LoadedPlugin>> plugins_;
    std::vector<std::string> problems_;
    std::vector<std::pair<far::HANDLE, std::optional<std::string>>> pendingCloses_;
    std::string syncedFolder_;
    bool quit_ = false;
    std::unique_ptr<PanelWatcher> watcher_;
    struct Click {
        const Panel* panel = nullptr;
        int index = -1;
        std::chrono::steady_clock::time_point time;
    } lastClick_;
};

}  // namespace quibel::console
