// The test host: an in-process host that loads the real plugin, answers its
// service calls from a script and records every call with its arguments.
//
// The services are plain functions without a context argument, so the host is
// one object per test process (each test runs in a process of its own).
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "api/host_api.hpp"
#include "platform/dynamic_library.hpp"

namespace quibel::test {

struct MenuCall {
    int x = 0, y = 0, maxHeight = 0;
    far::DWORD flags = 0;
    std::optional<std::string> title, bottom, helpTopic;
    bool hasBreakKeys = false, hasBreakCode = false;
    std::vector<far::FarMenuItem> items;

    std::vector<std::string> Texts() const;
};

struct DialogCall {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::optional<std::string> helpTopic;
    std::vector<far::FarDialogItem> before;             // as the plugin passed them
    std::vector<far::FarDialogItem> after;              // as the host wrote them back
    std::vector<std::optional<std::string>> histories;  // History of each edit item
    int result = -1;
};

struct MessageCall {
    far::DWORD flags = 0;
    std::optional<std::string> helpTopic;
    std::vector<std::string> items;  // with FMSG_ALLINONE: the one text
    int itemsNumber = 0, buttonsNumber = 0;
    int result = -1;
};

struct EditorCall {
    std::string path;
    std::optional<std::string> title;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    far::DWORD flags = 0;
    int startLine = 0, startChar = 0;
    bool fileExisted = false;
    std::string content;  // the file as it was when the editor opened
    int result = far::EEC_NOT_MODIFIED;
};

struct ViewerCall {
    std::string path;
    std::optional<std::string> title;
    far::DWORD flags = 0;
    std::string content;
};

struct ControlCall {
    far::HANDLE panel = nullptr;
    int command = 0;
    std::optional<std::string> text;  // FCTL_INSERTCMDLINE, FCTL_CLOSEPLUGIN, FCTL_SETPANELDIR
    std::vector<bool> selection;      // FCTL_SETSELECTION: each item's PPIF_SELECTED
};

struct TextUpdate {
    int item = 0;
    std::string text;
};

struct RunningDialogCall {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::vector<far::FarDialogItem> items;
    far::intptr param = 0;
    int result = -1;
    std::vector<TextUpdate> textUpdates;  // every DM_SETTEXTPTR, in order
    int idleMessages = 0;                 // DN_ENTERIDLE sent
    // When the user's first and second stop reached the procedure, and when
    // the dialog closed, counted from its start.
    std::optional<std::chrono::milliseconds> firstStopAt, secondStopAt;
    std::chrono::milliseconds closedAt{0};

    // The texts item was given, in order.
    std::vector<std::string> TextsOf(int item) const;
};

// What the running dialog (DialogEx with a procedure) does while it is open:
// Break or Esc after a time, and optionally again (both from its start).
struct RunningDialogScript {
    enum class Action { WaitForClose, Break, Escape } action = Action::WaitForClose;
    std::chrono::milliseconds after{0};  // for Break and Escape
    std::optional<std::chrono::milliseconds> againAfter;
};

// The host sends DN_ENTERIDLE at least this often while a dialog waits.
inline constexpr std::chrono::milliseconds kIdleInterval{100};

struct PanelItemSpec {
    std::string name;
    bool directory = false;
    bool selected = false;
    std::uint64_t size = 0;
    far::DWORD extraAttributes = 0;
    // A plugin panel's item as the plugin gave it in GetFindData (name is its
    // cFileName), with copies of the texts it pointed to.
    struct Given {
        far::PluginPanelItem item{};
        std::optional<std::string> description, owner;
        std::vector<std::optional<std::string>> columns;
    };
    std::optional<Given> given = std::nullopt;
};

struct PanelState {
    int type = far::PTYPE_FILEPANEL;
    // Set by TestHost::ShowPluginPanel only: a plugin panel's items are the
    // plugin's own, never made up by a test.
    bool plugin = false;
    std::string curDir;
    std::vector<PanelItemSpec> items;
    int currentItem = 0;
    int viewMode = 2;

    // The folder as a file panel shows it: ".." first, then folders, then
    // files, each sorted by name; nothing selected, the cursor on "..".
    static PanelState OfFolder(const std::string& folder);
    int IndexOf(const std::string& name) const;  // -1 when absent
    PanelState& Select(std::initializer_list<const char*> names);
    PanelState& CursorOn(const std::string& name);
};

using PluginExports = far::PluginExports;

class TestHost {
public:
    static TestHost& Get();

    // The startup record this host gives plugins: every service of this host.
    far::PluginStartupInfo StartupInfo(const std::string& moduleName = "quibel");

    // Loads a plugin (the built quibel.so by default), reads its language file
    // (quibel_en.lng beside it) and calls SetStartupInfo. Fails the test when
    // an export is missing.
    void Load(const std::string& pluginPath = DefaultPluginPath());
    static std::string DefaultPluginPath();
    // Reads the language file for GetMsg without loading a plugin (for tests
    // that link the plugin's code directly).
    void LoadLanguageFile(const std::string& path);
    const PluginExports& Plugin() const { return exports_; }

    // The active file panel; setting it also makes its folder the current
    // folder, as the host keeps them equal, and closes a plugin panel shown.
    void SetActivePanel(PanelState panel);
    // The active panel: the plugin panel while one is shown.
    PanelState& ActivePanel() { return pluginPanel ? *pluginPanel : activePanel_; }

    // Shows the plugin's panel as the host does: its items exactly as
    // GetFindData gave them (after "..", which OPIF_ADDDOTS asks the host to
    // add), its folder the CurDir of GetOpenPluginInfo. A re-read of the same
    // panel keeps the selection and the cursor by name. inspect sees the
    // plugin's own array before FreeFindData; GetFindData (asked with opMode)
    // gives the result returned.
    using FindDataInspector = std::function<void(const far::PluginPanelItem* items, int count)>;
    int ShowPluginPanel(far::HANDLE plugin, const FindDataInspector& inspect = {}, int opMode = 0);

    // --- Scripts: consumed in call order; an unscripted call answers Esc. ---
    std::deque<std::function<int(const MenuCall&)>> menuScript;
    std::deque<std::function<int(std::span<far::FarDialogItem>)>> dialogScript;
    std::deque<int> messageScript;
    std::deque<std::function<int(const std::string& path)>> editorScript;
    std::deque<RunningDialogScript> runningScript;

    void ChooseMenuIndex(int index);
    // Picks the entry whose text is exactly text; fails the test when absent.
    void ChooseMenuText(const std::string& text);
    void EscapeMenu();
    // The next menu is closed by its break key number index.
    void PressMenuBreakKey(int index);
    int pendingMenuBreak = -1;
    void AnswerMessage(int button);
    // Presses the given button; fill edits/check boxes through the function first.
    void AnswerDialog(int button, std::function<void(std::span<far::FarDialogItem>)> fill = {});
    // Types text as a new first line and saves (EEC_MODIFIED), or leaves unsaved.
    void EditorTypeFirstLineAndSave(const std::string& text);
    void EditorLeaveUnsaved();
    void BreakRunningDialogAfter(std::chrono::milliseconds delay);
    // Break, then Break again: the second stop is to end svn at once.
    void BreakRunningDialogTwice(std::chrono::milliseconds first, std::chrono::milliseconds second);
    void EscapeRunningDialogAfter(std::chrono::milliseconds delay);

    // --- What the plugin did ---
    std::vector<std::string> callLog;  // service names, in call order
    std::vector<MenuCall> menus;
    std::vector<DialogCall> dialogs;
    std::vector<MessageCall> messages;
    std::vector<EditorCall> editors;
    std::vector<ViewerCall> viewers;
    std::vector<ControlCall> controls;
    std::vector<RunningDialogCall> runningDialogs;
    std::vector<std::vector<far::DWORD>> postedKeys;
    std::string commandLineText;  // what FCTL_INSERTCMDLINE inserted

    // The plugin panel shown (ShowPluginPanel), until the plugin closes it or
    // a file panel is set: FCTL_GETPANELINFO describes it, with the plugin's
    // handle or with INVALID_HANDLE_VALUE.
    std::optional<PanelState> pluginPanel;
    // The passive panel for FCTL_GETANOTHERPANELINFO; the call fails when unset.
    std::optional<PanelState> anotherPanel;

    // Services a host may not offer, to test the plugin's fallbacks.
    bool offerDialogEx = true;
    bool offerStandardFunctions = true;

    // The safety net of the running dialog: a run that neither ends nor is
    // broken within this time fails the test instead of hanging it.
    std::chrono::milliseconds runningDialogLimit{60000};

    // --- Service implementations (public for the function table) ---
    struct Services;

private:
    TestHost() = default;

    struct RunningDialog;
    int RunDialogEx(int x1, int y1, int x2, int y2, far::FarDialogItem* items, int count, far::FarDialogProc proc,
                    far::intptr param);
    // A DialogEx with input items: scripted like Dialog, its procedure told of
    // the edits the script changed.
    int RunScriptedDialogEx(int x1, int y1, int x2, int y2, far::FarDialogItem* items, int count,
                            far::FarDialogProc proc, far::intptr param);
    far::intptr AnswerDialogMessage(int message, int param1, far::intptr param2);
    int AnswerControl(far::HANDLE panel, int command, void* param);
    void FillPanelInfo(const PanelState& state, far::PanelInfo& info);

    platform::OwnedLibrary library_;
    PluginExports exports_;
    std::vector<std::string> messages_;
    far::FarStandardFunctions standardFunctions_{};
    PanelState activePanel_;
    // Kept alive until the next FCTL_GETPANELINFO, as a host keeps its arrays.
    std::vector<far::PluginPanelItem> panelItems_;
    std::vector<far::PluginPanelItem> selectedItems_;
    std::deque<std::string> panelTexts_;           // the texts the items point to
    std::deque<std::vector<char*>> panelColumns_;  // each item's column array
    std::vector<std::unique_ptr<RunningDialog>> runningDialogObjects_;
    // The open scripted DialogEx: its handle and its items.
    far::HANDLE scriptedDialog_ = nullptr;
    std::span<far::FarDialogItem> scriptedDialogItems_;
};

// Parses a language file: its messages, escapes translated.
std::vector<std::string> ReadLanguageFile(const std::string& path);

}  // namespace quibel::test
