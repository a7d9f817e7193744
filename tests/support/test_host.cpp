/*
 * Plays the Far Manager host for a plugin under test. Load opens the plugin library, resolves its
 * exports and hands it a table of static service functions, which reach the single TestHost
 * through Get(). Calls that need a user's answer take the next entry from a script queue, and the
 * interface calls are recorded with copies of their arguments for the test to check. Tests
 * therefore queue answers and set up panels before they call the plugin. Panel state flows both
 * ways: Control shows it to the plugin and writes selections back, and ShowPluginPanel reads it
 * from the plugin's own exports.
 */
#include "tests/support/test_host.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/files.hpp"
#include "platform/path.hpp"

namespace quibel::test {

namespace {

// Keeps a null pointer apart from an empty string, so a test can tell "no title" from a blank one.
// The text is copied because records are read after the call that passed the pointer has ended.
std::optional<std::string> OptionalText(const char* text) {
    if (!text) return std::nullopt;
    return std::string(text);
}

// existed tells whether the read succeeded, so a file that is there but cannot be read counts as
// missing. The returned text is empty both then and for an empty file; callers need the flag to
// tell them apart.
std::string FileContent(const std::string& path, bool& existed) {
    auto content = platform::ReadWholeFile(path);
    existed = content.ok();
    return existed ? content.value() : std::string();
}

}  // namespace

// Keeps one text per item in menu order, because ChooseMenuText uses a position in this list as
// the menu's return value.
std::vector<std::string> MenuCall::Texts() const {
    std::vector<std::string> texts;
    for (const auto& item : items) texts.emplace_back(item.Text);
    return texts;
}

// --- Panel state -------------------------------------------------------------------

PanelState PanelState::OfFolder(const std::string& folder) {
    // The ".." entry goes in first and the sorted entries are appended behind it, so it stays at
    // index 0 whatever the names are. A folder that cannot be listed gives a panel with ".." alone
    // and no failure.
    PanelState state;
    state.curDir = folder;
    state.items.push_back({"..", true});
    auto entries = platform::ListFolder(folder);
    if (entries) {
        std::vector<PanelItemSpec> found;
        for (const auto& entry : entries.value())
            found.push_back({entry.name, entry.status.isDirectory, false, entry.status.size});
        // Folders come before files, then names compare byte by byte, so "Zed" sorts before "abc".
        // This makes item positions independent of the order in which the folder was listed.
        std::sort(found.begin(), found.end(), [](const PanelItemSpec& a, const PanelItemSpec& b) {
            if (a.directory != b.directory) return a.directory;
            return a.name < b.name;
        });
        state.items.insert(state.items.end(), found.begin(), found.end());
    }
    return state;
}

// Exact, case-sensitive match. With duplicate names the first position wins; -1 means no such
// item, and callers must test for it before indexing.
int PanelState::IndexOf(const std::string& name) const {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].name == name) return static_cast<int>(i);
    return -1;
}

// Adds to the selection already there and clears nothing. An unknown name records a test failure
// but the other names are still selected. Returning the object lets calls be chained with
// CursorOn.
PanelState& PanelState::Select(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const int index = IndexOf(name);
        EXPECT_GE(index, 0) << "no panel item " << name;
        if (index >= 0) items[static_cast<std::size_t>(index)].selected = true;
    }
    return *this;
}

PanelState& PanelState::CursorOn(const std::string& name) {
    const int index = IndexOf(name);
    EXPECT_GE(index, 0) << "no panel item " << name;
    if (index >= 0) currentItem = index;
    return *this;
}

// --- Language file ---------------------------------------------------------------------

std::vector<std::string> ReadLanguageFile(const std::string& path) {
    std::vector<std::string> messages;
    std::ifstream file(path, std::ios::binary);
    std::string line;
    bool first = true;
    while (std::getline(file, line)) {
        // The file is opened in binary mode, so a Windows line end leaves its carriage return on
        // the line and it has to be removed here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (first) {
            first = false;
            continue;  // .Language=...
        }
        // The message runs from the first quote to the last one on the line, so inner quotes
        // belong to it. Lines with no quote or just one are skipped and take no message number: a
        // message's id is its position among the accepted lines.
        const auto open = line.find('"');
        const auto close = line.rfind('"');
        if (open == std::string::npos || close == open) continue;
        std::string message;
        for (std::size_t i = open + 1; i < close; ++i) {
            if (line[i] == '\\' && i + 1 < close) {
                const char next = line[++i];
                message += next == 'n' ? '\n' : next == 't' ? '\t' : next;
            } else {
                message += line[i];
            }
        }
        messages.push_back(message);
    }
    return messages;
}

std::string LanguageFileFor(const std::string& folder, const std::string& language) {
    auto entries = platform::ListFolder(folder);
    if (!entries) return {};
    for (const platform::FolderEntry& entry : entries.value()) {
        const std::string& name = entry.name;
        // The size test comes first because substr would throw if size() - 4 wrapped round on a
        // shorter name.
        if (name.rfind("quibel_", 0) != 0 || name.size() < 4 || name.substr(name.size() - 4) != ".lng") continue;
        std::ifstream file(platform::JoinPath(folder, name), std::ios::binary);
        std::string first;
        std::getline(file, first);
        // rfind with position 0 is a starts-with test. The comma in the prefix makes the language
        // name match as a whole: "Eng" does not find a file that begins with ".Language=English,".
        // If several files match, the first one listed is used.
        if (first.rfind(".Language=" + language + ",", 0) == 0) return platform::JoinPath(folder, name);
    }
    return {};
}

// --- The running dialog ------------------------------------------------------------------

struct TestHost::RunningDialog {
    // Guards closeRequests and textUpdates. SendDlgMessage may fill them from another thread while
    // the loop in RunDialogEx reads them.
    std::mutex mutex;
    std::condition_variable posted;
    std::deque<int> closeRequests;  // Param1 of each DM_CLOSE sent
    std::vector<TextUpdate> textUpdates;
};

// Keeps the order in which the texts were set and keeps repeats, so a test can follow how one
// item's text progressed.
std::vector<std::string> RunningDialogCall::TextsOf(int item) const {
    std::vector<std::string> texts;
    for (const TextUpdate& update : textUpdates)
        if (update.item == item) texts.push_back(update.text);
    return texts;
}

// --- Services ------------------------------------------------------------------------------

struct TestHost::Services {
    // The service table holds plain function pointers with no room for an object, so these
    // functions are static and find their state through Get(). With no scripted answer left the
    // menu returns -1, the same as EscapeMenu.
    static int Menu(far::intptr, int x, int y, int maxHeight, far::DWORD flags, const char* title, const char* bottom,
                    const char* helpTopic, const int* breakKeys, int* breakCode, const far::FarMenuItem* items,
                    int count) {
        TestHost& host = Get();
        host.callLog.push_back("Menu");
        MenuCall call{x,
                      y,
                      maxHeight,
                      flags,
                      OptionalText(title),
                      OptionalText(bottom),
                      OptionalText(helpTopic),
                      breakKeys != nullptr,
                      breakCode != nullptr,
                      std::vector<far::FarMenuItem>(items, items + std::max(count, 0))};
        int result = -1;
        if (!host.menuScript.empty()) {
            // The answer is moved out and removed from the queue before it runs. It can then queue
            // further answers or lead to another menu without disturbing the function being
            // executed.
            auto answer = std::move(host.menuScript.front());
            host.menuScript.pop_front();
            result = answer(call);
        }
        // Read after the answer has run, because PressMenuBreakKey sets pendingMenuBreak from
        // inside its answer. Resetting it to -1 afterwards keeps one break key from showing up in
        // the next menu.
        if (breakCode) *breakCode = host.pendingMenuBreak;
        host.pendingMenuBreak = -1;
        host.menus.push_back(std::move(call));
        return result;
    }

    static int Dialog(far::intptr, int x1, int y1, int x2, int y2, const char* helpTopic, far::FarDialogItem* items,
                      int count) {
        TestHost& host = Get();
        host.callLog.push_back("Dialog");
        // The record takes its "before" copy here, ahead of the answer, because the answer edits
        // the caller's items in place. The "after" copy is taken once it has returned.
        DialogCall call = DialogCallOf(x1, y1, x2, y2, helpTopic, items, count);
        if (!host.dialogScript.empty()) {
            auto answer = std::move(host.dialogScript.front());
            host.dialogScript.pop_front();
            call.result = answer(std::span<far::FarDialogItem>(items, static_cast<std::size_t>(std::max(count, 0))));
        }
        call.after.assign(items, items + std::max(count, 0));
        host.dialogs.push_back(std::move(call));
        return host.dialogs.back().result;
    }

    static DialogCall DialogCallOf(int x1, int y1, int x2, int y2, const char* helpTopic,
                                   const far::FarDialogItem* items, int count) {
        DialogCall call;
        call.x1 = x1, call.y1 = y1, call.x2 = x2, call.y2 = y2;
        call.helpTopic = OptionalText(helpTopic);
        call.before.assign(items, items + std::max(count, 0));
        // Gives one entry per item so that histories and before share the same index. History is
        // read just for edit fields with DIF_HISTORY set; other items get nullopt.
        for (const auto& item : call.before)
            call.histories.push_back((item.Flags & far::DIF_HISTORY) && item.Type == far::DI_EDIT
                                         ? OptionalText(item.History)
                                         : std::nullopt);
        return call;
    }

    static int Message(far::intptr, far::DWORD flags, const char* helpTopic, const char* const* items, int itemsNumber,
                       int buttonsNumber) {
        TestHost& host = Get();
        host.callLog.push_back("Message");
        MessageCall call;
        call.flags = flags;
        call.helpTopic = OptionalText(helpTopic);
        call.itemsNumber = itemsNumber;
        call.buttonsNumber = buttonsNumber;
        // With FMSG_ALLINONE the items pointer is really one string holding the whole message, so
        // it is recorded as a single item. itemsNumber and buttonsNumber are still recorded as
        // passed.
        if (flags & far::FMSG_ALLINONE) {
            call.items.emplace_back(reinterpret_cast<const char*>(items));
        } else {
            for (int i = 0; i < itemsNumber; ++i) call.items.emplace_back(items[i] ? items[i] : "");
        }
        if (!host.messageScript.empty()) {
            call.result = host.messageScript.front();
            host.messageScript.pop_front();
        }
        host.messages.push_back(call);
        return call.result;
    }

    // The returned pointer goes into messages_ and holds until the next LoadLanguageFile replaces
    // that list. An id outside the list gives an empty string instead of null. These calls are
    // left out of callLog.
    static const char* GetMsg(far::intptr, int id) {
        const TestHost& host = Get();
        if (id < 0 || static_cast<std::size_t>(id) >= host.messages_.size()) return "";
        return host.messages_[static_cast<std::size_t>(id)].c_str();
    }

    static int Control(far::HANDLE panel, int command, void* param) {
        return Get().AnswerControl(panel, command, param);
    }

    static int Editor(const char* file, const char* title, int x1, int y1, int x2, int y2, far::DWORD flags,
                      int startLine, int startChar) {
        TestHost& host = Get();
        host.callLog.push_back("Editor");
        EditorCall call;
        call.path = file ? file : "";
        call.title = OptionalText(title);
        call.x1 = x1, call.y1 = y1, call.x2 = x2, call.y2 = y2;
        call.flags = flags;
        call.startLine = startLine;
        call.startChar = startChar;
        // The content is read before the scripted answer runs, so the record shows what the plugin
        // wrote for the user, not what the user saved.
        call.content = FileContent(call.path, call.fileExisted);
        if (!call.fileExisted) call.result = far::EEC_OPEN_ERROR;
        // A scripted answer replaces the result, even the open error set for a missing file.
        // Without a script that error is what the plugin sees.
        if (!host.editorScript.empty()) {
            auto answer = std::move(host.editorScript.front());
            host.editorScript.pop_front();
            call.result = answer(call.path);
        }
        host.editors.push_back(call);
        return call.result;
    }

    static int Viewer(const char* file, const char* title, int, int, int, int, far::DWORD flags) {
        TestHost& host = Get();
        host.callLog.push_back("Viewer");
        ViewerCall call{file ? file : "", OptionalText(title), flags, {}};
        bool existed = false;
        call.content = FileContent(call.path, existed);
        host.viewers.push_back(call);
        return existed ? 1 : 0;
    }

    static far::intptr AdvControl(far::intptr, int command, void* param) {
        TestHost& host = Get();
        host.callLog.push_back("AdvControl");
        if (command == far::ACTL_GETFARVERSION) return far::MakeFarVersion(1, 75, 0);
        if (command == far::ACTL_POSTKEYSEQUENCE && param) {
            const auto* sequence = static_cast<const far::KeySequence*>(param);
            // The keys are copied because the sequence belongs to the caller. A negative count is
            // treated as zero.
            host.postedKeys.emplace_back(sequence->Sequence, sequence->Sequence + std::max(sequence->Count, 0));
            return 1;
        }
        return 0;
    }

    // Linux hosts have no character tables.
    static int CharTable(int, char*, int) {
        Get().callLog.push_back("CharTable");
        return -1;
    }

    static int DialogEx(far::intptr, int x1, int y1, int x2, int y2, const char*, far::FarDialogItem* items, int count,
                        far::DWORD, far::DWORD, far::FarDialogProc proc, far::intptr param) {
        // The help topic and the two flag arguments are not passed on to either path, so a test
        // cannot check them for these dialogs.
        const far::FarDialogItem* end = items + std::max(count, 0);
        // A dialog that asks for input is answered from the dialog script; the
        // running dialog (a box and a button) runs as the running script says.
        if (std::any_of(static_cast<const far::FarDialogItem*>(items), end, [](const far::FarDialogItem& item) {
                return item.Type == far::DI_EDIT || item.Type == far::DI_CHECKBOX || item.Type == far::DI_RADIOBUTTON;
            }))
            return Get().RunScriptedDialogEx(x1, y1, x2, y2, items, count, proc, param);
        return Get().RunDialogEx(x1, y1, x2, y2, items, count, proc, param);
    }

    // DM_CLOSE comes from the plugin's watcher thread: posts, never waits.
    static far::intptr SendDlgMessage(far::HANDLE dialog, int message, int param1, far::intptr param2) {
        TestHost& host = Get();
        // Must come before the cast below: the scripted dialog's handle is the address of
        // scriptedDialogItems_, not a RunningDialog.
        if (dialog && dialog == host.scriptedDialog_) return host.AnswerDialogMessage(message, param1, param2);
        if (!dialog) return 0;
        auto* running = static_cast<RunningDialog*>(dialog);
        if (message == far::DM_SETTEXTPTR) {
            std::lock_guard lock(running->mutex);
            const char* text = reinterpret_cast<const char*>(param2);
            running->textUpdates.push_back({param1, text ? text : ""});
            return 1;
        }
        if (message != far::DM_CLOSE) return 0;
        {
            std::lock_guard lock(running->mutex);
            running->closeRequests.push_back(param1);
        }
        // Notifies after the lock is released, so the waiting loop can take the mutex as soon as
        // it wakes.
        running->posted.notify_all();
        return 1;
    }

    // A dialog procedure that passes DN_CLOSE on to this default agrees to close, since both
    // dialog loops end when the procedure returns nonzero for it.
    static far::intptr DefDlgProc(far::HANDLE, int message, int, far::intptr) {
        return message == far::DN_CLOSE ? 1 : 0;
    }

    // Returns a pointer into the caller's own buffer: for "a/b/c.txt" it points at "c.txt". A path
    // that ends in a separator gives the empty string at its end, and a path without one comes
    // back whole.
    static char* PointToName(char* path) {
        if (!path) return path;
        char* name = path;
        for (char* c = path; *c; ++c)
            if (platform::IsPathSeparator(*c)) name = c + 1;
        return name;
    }
};

TestHost& TestHost::Get() {
    static TestHost host;
    return host;
}

// The offer flags are read here, so a test that wants a host without DialogEx or standard
// functions must set them before Load. FSF points at a member, not a local, because the plugin may
// use the table long after this returns.
far::PluginStartupInfo TestHost::StartupInfo(const std::string& moduleName) {
    standardFunctions_ = {};
    standardFunctions_.StructSize = sizeof(far::FarStandardFunctions);
    standardFunctions_.PointToName = &Services::PointToName;

    far::PluginStartupInfo info{};
    info.StructSize = sizeof(far::PluginStartupInfo);
    std::snprintf(info.ModuleName, sizeof info.ModuleName, "%s", moduleName.c_str());
    info.ModuleNumber = 0x5157;
    info.Menu = &Services::Menu;
    info.Dialog = &Services::Dialog;
    info.Message = &Services::Message;
    info.GetMsg = &Services::GetMsg;
    info.Control = &Services::Control;
    info.Editor = &Services::Editor;
    info.Viewer = &Services::Viewer;
    info.AdvControl = &Services::AdvControl;
    info.CharTable = &Services::CharTable;
    info.DialogEx = offerDialogEx ? &Services::DialogEx : nullptr;
    info.SendDlgMessage = &Services::SendDlgMessage;
    info.DefDlgProc = &Services::DefDlgProc;
    info.FSF = offerStandardFunctions ? &standardFunctions_ : nullptr;
    return info;
}

std::string TestHost::DefaultPluginPath() { return QUIBEL_TEST_PLUGIN; }

std::string TestHost::LanguageFile(const std::string& language) {
    return LanguageFileFor(std::string(platform::FolderPart(DefaultPluginPath())), language);
}

// A file that cannot be opened yields no messages, so the size check reports that case too. It is
// an EXPECT: the failure is recorded and the test goes on with the messages it has.
void TestHost::LoadLanguageFile(const std::string& path) {
    messages_ = ReadLanguageFile(path);
    EXPECT_GE(messages_.size(), 6u) << "language file " << path;
}

// The ASSERT lines return from this function alone; a caller that must stop has to check for a
// fatal failure itself. A missing export leaves its slot null and is reported without ending the
// load.
void TestHost::Load(const std::string& pluginPath, const std::string& language) {
    auto library = platform::OwnedLibrary::Open(pluginPath);
    ASSERT_TRUE(library.ok()) << library.error().Describe();
    // The library is kept in a member because the function pointers in exports_ are valid only
    // while it stays open.
    library_ = std::move(library).value();
    auto resolve = [&](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(library_.Symbol(name));
        EXPECT_NE(slot, nullptr) << "missing export " << name;
    };
    resolve(exports_.SetStartupInfo, "SetStartupInfo");
    resolve(exports_.GetMinFarVersion, "GetMinFarVersion");
    resolve(exports_.GetPluginInfo, "GetPluginInfo");
    resolve(exports_.OpenPlugin, "OpenPlugin");
    resolve(exports_.ClosePlugin, "ClosePlugin");
    resolve(exports_.GetFindData, "GetFindData");
    resolve(exports_.FreeFindData, "FreeFindData");
    resolve(exports_.GetOpenPluginInfo, "GetOpenPluginInfo");
    resolve(exports_.SetDirectory, "SetDirectory");
    resolve(exports_.ProcessKey, "ProcessKey");
    const std::string languageFile = LanguageFileFor(std::string(platform::FolderPart(pluginPath)), language);
    EXPECT_FALSE(languageFile.empty()) << "no language file for " << language << " beside " << pluginPath;
    // Messages are loaded before SetStartupInfo is called, so GetMsg can answer from the plugin's
    // very first call.
    LoadLanguageFile(languageFile);
    ASSERT_NE(exports_.SetStartupInfo, nullptr);
    const far::PluginStartupInfo info = StartupInfo(pluginPath);
    exports_.SetStartupInfo(&info);
}

// Drops any plugin panel and moves the whole process to the panel's folder, so relative paths in
// later code resolve there. An empty curDir leaves the current folder as it was.
void TestHost::SetActivePanel(PanelState panel) {
    EXPECT_FALSE(panel.plugin) << "a plugin panel shows the plugin's own items: ShowPluginPanel";
    pluginPanel.reset();
    activePanel_ = std::move(panel);
    if (!activePanel_.curDir.empty()) {
        auto changed = platform::ChangeFolder(activePanel_.curDir);
        EXPECT_TRUE(changed.ok()) << changed.error().Describe();
    }
}

namespace {

std::optional<std::string> TextCopy(const char* text) {
    if (!text) return std::nullopt;
    return std::string(text);
}

PanelItemSpec GivenItem(const far::PluginPanelItem& item) {
    PanelItemSpec shown;
    shown.name = item.FindData.cFileName;
    shown.directory = (item.FindData.dwFileAttributes & far::FILE_ATTRIBUTE_DIRECTORY) != 0;
    // The high half is widened to 64 bits before the shift. With high 1 and low 5 the size is
    // 4294967296 + 5 = 4294967301.
    shown.size = (std::uint64_t{item.FindData.nFileSizeHigh} << 32) | item.FindData.nFileSizeLow;
    // The raw item is kept together with copies of its texts. Its text and column pointers may not
    // be followed once FreeFindData has run; FillPanelInfo puts pointers to the copies in their
    // place.
    PanelItemSpec::Given given;
    given.item = item;
    given.description = TextCopy(item.Description);
    given.owner = TextCopy(item.Owner);
    for (int k = 0; k < item.CustomColumnNumber && item.CustomColumnData; ++k)
        given.columns.push_back(TextCopy(item.CustomColumnData[k]));
    shown.given = std::move(given);
    return shown;
}

}  // namespace

int TestHost::ShowPluginPanel(far::HANDLE plugin, const FindDataInspector& inspect, int opMode) {
    far::OpenPluginInfo info{};
    exports_.GetOpenPluginInfo(plugin, &info);
    PanelState state;
    state.plugin = true;
    state.curDir = info.CurDir ? info.CurDir : "";
    if (info.Flags & far::OPIF_ADDDOTS) state.items.push_back({"..", true});
    far::PluginPanelItem* items = nullptr;
    int count = 0;
    const int result = exports_.GetFindData(plugin, &items, &count, opMode);
    // The inspector sees the plugin's raw items while they are still allocated, and it is called
    // even when GetFindData failed, so it must cope with null and a count of 0.
    if (inspect) inspect(items, count);
    for (int i = 0; result && items && i < count; ++i) state.items.push_back(GivenItem(items[i]));
    // The items are handed back with the same pointer and count, after GivenItem has copied what
    // is kept. After a failed GetFindData there is nothing to free.
    if (result) exports_.FreeFindData(plugin, items, count);
    // A re-read keeps what the user selected and where the cursor was.
    if (pluginPanel && pluginPanel->curDir == state.curDir) {
        const PanelState& before = *pluginPanel;
        for (PanelItemSpec& item : state.items) {
            // Items are matched by name because positions can shift between reads. A name that is
            // new stays unselected.
            const int was = before.IndexOf(item.name);
            item.selected = was >= 0 && before.items[static_cast<std::size_t>(was)].selected;
        }
        if (before.currentItem >= 0 && static_cast<std::size_t>(before.currentItem) < before.items.size())
            state.currentItem =
                std::max(0, state.IndexOf(before.items[static_cast<std::size_t>(before.currentItem)].name));
        // The sort of view carries over too. When the folder has changed, this block is skipped
        // and selection, cursor and view mode start from their defaults.
        state.viewMode = before.viewMode;
    }
    pluginPanel = std::move(state);
    return result;
}

// --- Script helpers ---------------------------------------------------------------------------

void TestHost::ChooseMenuIndex(int index) {
    menuScript.push_back([index](const MenuCall&) { return index; });
}

void TestHost::ChooseMenuText(const std::string& text) {
    // The entry is looked up when the menu opens, not when the answer is queued. A missing text
    // records a failure and leaves the menu with -1, as Escape would.
    menuScript.push_back([text](const MenuCall& call) {
        const auto texts = call.Texts();
        const auto found = std::find(texts.begin(), texts.end(), text);
        EXPECT_NE(found, texts.end()) << "menu has no entry " << text;
        return found == texts.end() ? -1 : static_cast<int>(found - texts.begin());
    });
}

void TestHost::EscapeMenu() {
    menuScript.push_back([](const MenuCall&) { return -1; });
}

void TestHost::PressMenuBreakKey(int index) {
    // A break key returns the item the cursor is on along with the key's index. The first item
    // marked Selected stands for the cursor, or position 0 if none is marked.
    menuScript.push_back([this, index](const MenuCall& call) {
        pendingMenuBreak = index;
        for (std::size_t i = 0; i < call.items.size(); ++i)
            if (call.items[i].Selected) return static_cast<int>(i);
        return 0;
    });
}

void TestHost::AnswerMessage(int button) { messageScript.push_back(button); }

void TestHost::AnswerDialog(int button, std::function<void(std::span<far::FarDialogItem>)> fill) {
    dialogScript.push_back([button, fill](std::span<far::FarDialogItem> items) {
        if (fill) fill(items);
        return button;
    });
}

void TestHost::EditorTypeFirstLineAndSave(const std::string& text) {
    // The old content is read before the file is opened again, since opening with trunc empties
    // it. The text goes in front unchanged, so it must bring its own line end: "Fix\n" before
    // "rest" gives two lines.
    editorScript.push_back([text](const std::string& path) {
        auto content = platform::ReadWholeFile(path);
        EXPECT_TRUE(content.ok());
        if (!content) return int{far::EEC_OPEN_ERROR};
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << text << content.value();
        return int{far::EEC_MODIFIED};
    });
}

void TestHost::EditorLeaveUnsaved() {
    editorScript.push_back([](const std::string&) { return int{far::EEC_NOT_MODIFIED}; });
}

void TestHost::BreakRunningDialogAfter(std::chrono::milliseconds delay) {
    runningScript.push_back({RunningDialogScript::Action::Break, delay, std::nullopt});
}

// Both times count from the opening of the dialog, not from each other: 50 ms and 200 ms stop it
// at 50 and again at 200, a gap of 150. They must be given in ascending order, as only the front
// of the queue is looked at.
void TestHost::BreakRunningDialogTwice(std::chrono::milliseconds first, std::chrono::milliseconds second) {
    runningScript.push_back({RunningDialogScript::Action::Break, first, second});
}

void TestHost::EscapeRunningDialogAfter(std::chrono::milliseconds delay) {
    runningScript.push_back({RunningDialogScript::Action::Escape, delay, std::nullopt});
}

// --- DialogEx: the running dialog -----------------------------------------------------------

int TestHost::RunDialogEx(int x1, int y1, int x2, int y2, far::FarDialogItem* items, int count, far::FarDialogProc proc,
                          far::intptr param) {
    callLog.push_back("DialogEx");
    RunningDialogCall call;
    call.x1 = x1, call.y1 = y1, call.x2 = x2, call.y2 = y2;
    call.items.assign(items, items + std::max(count, 0));
    call.param = param;
    RunningDialogScript script;
    if (!runningScript.empty()) {
        script = runningScript.front();
        runningScript.pop_front();
    }
    // Dialog objects live as long as the host: a late message must find its target.
    runningDialogObjects_.push_back(std::make_unique<RunningDialog>());
    RunningDialog& dialog = *runningDialogObjects_.back();
    // The object's address serves as the dialog handle, which SendDlgMessage casts back.
    far::HANDLE handle = &dialog;

    proc(handle, far::DN_INITDIALOG, 0, param);

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto sinceStart = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start); };
    // The user's stops still to come, as (time from start, button).
    std::deque<std::pair<std::chrono::milliseconds, int>> stops;
    if (script.action != RunningDialogScript::Action::WaitForClose) {
        // A break is reported to the procedure as item 1, Escape as -1.
        const int id = script.action == RunningDialogScript::Action::Break ? 1 : -1;
        stops.emplace_back(script.after, id);
        if (script.againAfter) stops.emplace_back(*script.againAfter, id);
    }
    // The first stop fills firstStopAt and later ones fill secondStopAt, whether or not the
    // procedure agrees to close. A refusal leaves the dialog running.
    auto userStops = [&](int id) {
        (call.firstStopAt ? call.secondStopAt : call.firstStopAt) = sinceStart();
        if (proc(handle, far::DN_CLOSE, id, 0)) {
            call.result = id;
            return true;
        }
        return false;
    };
    bool overLimit = false;
    while (true) {
        std::unique_lock lock(dialog.mutex);
        // Sleeps until the next idle message or the next scripted stop, whichever is sooner, so a
        // stop is not delayed by a full idle interval.
        auto wake = Clock::now() + kIdleInterval;
        if (!stops.empty()) wake = std::min(wake, start + stops.front().first);
        // The predicate is checked before sleeping, so a request posted before the wait began is
        // not lost. False means the time ran out with nothing posted.
        const bool posted = dialog.posted.wait_until(lock, wake, [&] { return !dialog.closeRequests.empty(); });
        if (posted) {
            const int id = dialog.closeRequests.front();
            dialog.closeRequests.pop_front();
            // The lock must go before the procedure is called: it may send a message to this
            // dialog, and SendDlgMessage would then lock the same mutex on the same thread.
            lock.unlock();
            if (proc(handle, far::DN_CLOSE, id, 0)) {
                call.result = id;
                break;
            }
            continue;
        }
        lock.unlock();
        if (!stops.empty() && sinceStart() >= stops.front().first) {
            const int id = stops.front().second;
            stops.pop_front();
            if (userStops(id)) break;
            continue;
        }
        if (!overLimit && sinceStart() >= runningDialogLimit) {
            ADD_FAILURE() << "the running dialog stayed open longer than the test allows";
            // Stop the run twice so that the test ends instead of hanging.
            overLimit = true;
            // The second stop is sent only if the first is refused, for a procedure that needs
            // two. If both are refused the loop goes on until an accepted close request, and
            // overLimit keeps the failure from being reported again.
            if (userStops(1) || userStops(1)) break;
            continue;
        }
        ++call.idleMessages;
        proc(handle, far::DN_ENTERIDLE, 0, 0);
    }
    call.closedAt = sinceStart();
    {
        // The lock is still needed here because another thread may send a late text. Texts that
        // arrive after this copy are not in the record.
        std::lock_guard lock(dialog.mutex);
        call.textUpdates = dialog.textUpdates;
    }
    runningDialogs.push_back(call);
    return call.result;
}

// --- DialogEx: a dialog that asks for input -------------------------------------------------

int TestHost::RunScriptedDialogEx(int x1, int y1, int x2, int y2, far::FarDialogItem* items, int count,
                                  far::FarDialogProc proc, far::intptr param) {
    callLog.push_back("DialogEx");
    const std::span<far::FarDialogItem> span(items, static_cast<std::size_t>(std::max(count, 0)));
    DialogCall call = Services::DialogCallOf(x1, y1, x2, y2, nullptr, items, count);
    // The handle and items are set before DN_INITDIALOG so that the procedure can already read and
    // change items while it initializes.
    scriptedDialog_ = &scriptedDialogItems_;
    scriptedDialogItems_ = span;
    proc(scriptedDialog_, far::DN_INITDIALOG, 0, param);
    while (true) {
        // With no answer left the dialog is cancelled with -1. The procedure is told, but its
        // reply is ignored, so a refusal cannot keep the loop going.
        if (dialogScript.empty()) {
            call.result = -1;
            proc(scriptedDialog_, far::DN_CLOSE, -1, 0);
            break;
        }
        // A fresh copy for each round, so DN_EDITCHANGE is sent for edit fields whose text this
        // answer changed, and not for those filled in earlier.
        const std::vector<far::FarDialogItem> shown(span.begin(), span.end());
        auto answer = std::move(dialogScript.front());
        dialogScript.pop_front();
        call.result = answer(span);
        // What the user typed reaches the procedure as the host reports typing.
        for (std::size_t i = 0; i < span.size(); ++i)
            if (span[i].Type == far::DI_EDIT && std::strcmp(span[i].Data, shown[i].Data) != 0)
                proc(scriptedDialog_, far::DN_EDITCHANGE, static_cast<int>(i), 0);
        // If the procedure refuses to close, the next scripted answer is used on the same items. A
        // test of rejected input queues two: one the procedure refuses, then one it accepts. Both
        // rounds make a single DialogCall with the last result.
        if (proc(scriptedDialog_, far::DN_CLOSE, call.result, 0)) break;
    }
    scriptedDialog_ = nullptr;
    // Taken after the final DN_CLOSE, so it includes changes the procedure made to the items while
    // closing.
    call.after.assign(span.begin(), span.end());
    dialogs.push_back(std::move(call));
    return dialogs.back().result;
}

// param1 is the item's index and param2 the address of a whole FarDialogItem to fill or to copy
// from. The items are the plugin's own array, so a set is visible to the plugin at once.
far::intptr TestHost::AnswerDialogMessage(int message, int param1, far::intptr param2) {
    if (param1 < 0 || static_cast<std::size_t>(param1) >= scriptedDialogItems_.size() || param2 == 0) return 0;
    far::FarDialogItem& item = scriptedDialogItems_[static_cast<std::size_t>(param1)];
    switch (message) {
        case far::DM_GETDLGITEM: *reinterpret_cast<far::FarDialogItem*>(param2) = item; return 1;
        case far::DM_SETDLGITEM: item = *reinterpret_cast<const far::FarDialogItem*>(param2); return 1;
        default: return 0;
    }
}

// --- Control ------------------------------------------------------------------------------------

void TestHost::FillPanelInfo(const PanelState& state, far::PanelInfo& info) {
    info = far::PanelInfo{};
    info.PanelType = state.type;
    info.Plugin = state.plugin ? 1 : 0;
    info.PanelRect = {0, 1, 40, 20};
    panelItems_.assign(state.items.size(), far::PluginPanelItem{});
    // The item, text and column buffers are shared by both panels and refilled here, so pointers
    // from an earlier PanelInfo are dead after any new request, even one for the other panel.
    selectedItems_.clear();
    panelTexts_.clear();
    panelColumns_.clear();
    // Returns a pointer into the stored string, so panelTexts_ must leave earlier strings in place
    // as it grows. Null text stays null for the plugin.
    const auto hostCopy = [this](const std::optional<std::string>& text) -> char* {
        if (!text) return nullptr;
        return panelTexts_.emplace_back(*text).data();
    };
    for (std::size_t i = 0; i < state.items.size(); ++i) {
        const PanelItemSpec& itemSpec = state.items[i];
        far::PluginPanelItem& item = panelItems_[i];
        if (itemSpec.given) {
            // The plugin's item with the host's own copies of its texts.
            const PanelItemSpec::Given& given = *itemSpec.given;
            item = given.item;
            // Selection belongs to the panel state, so the flag the plugin set is cleared and set
            // again below from itemSpec.selected.
            item.Flags &= ~far::DWORD{far::PPIF_SELECTED};
            item.Description = hostCopy(given.description);
            item.Owner = hostCopy(given.owner);
            std::vector<char*>& columns = panelColumns_.emplace_back();
            for (const auto& column : given.columns) columns.push_back(hostCopy(column));
            item.CustomColumnData = columns.empty() ? nullptr : columns.data();
        } else {
            std::snprintf(item.FindData.cFileName, sizeof item.FindData.cFileName, "%s", itemSpec.name.c_str());
            item.FindData.dwFileAttributes =
                (itemSpec.directory ? far::FILE_ATTRIBUTE_DIRECTORY : far::FILE_ATTRIBUTE_ARCHIVE) |
                itemSpec.extraAttributes;
            // Splits the size into two 32-bit halves: 5368709120 gives high 1 and low 1073741824.
            item.FindData.nFileSizeLow = static_cast<far::DWORD>(itemSpec.size);
            item.FindData.nFileSizeHigh = static_cast<far::DWORD>(itemSpec.size >> 32);
        }
        if (itemSpec.selected) {
            item.Flags |= far::PPIF_SELECTED;
            // Copied after the flag is set, so the entry in the selected list carries
            // PPIF_SELECTED as well.
            selectedItems_.push_back(item);
        }
    }
    // With nothing selected, the item under the cursor is offered as the only selected one, but
    // without PPIF_SELECTED. That flag is how a plugin can tell the two cases apart.
    if (selectedItems_.empty() && !panelItems_.empty() && state.currentItem >= 0 &&
        static_cast<std::size_t>(state.currentItem) < panelItems_.size())
        selectedItems_.push_back(panelItems_[static_cast<std::size_t>(state.currentItem)]);
    info.PanelItems = panelItems_.data();
    info.ItemsNumber = static_cast<int>(panelItems_.size());
    info.SelectedItems = selectedItems_.data();
    info.SelectedItemsNumber = static_cast<int>(selectedItems_.size());
    info.CurrentItem = state.currentItem;
    info.Visible = 1;
    info.Focus = 1;
    info.ViewMode = state.viewMode;
    std::snprintf(info.CurDir, sizeof info.CurDir, "%s", state.curDir.c_str());
}

int TestHost::AnswerControl(far::HANDLE panel, int command, void* param) {
    callLog.push_back("Control");
    ControlCall call{panel, command, std::nullopt, {}};
    int result = 1;
    PanelState& target = ActivePanel();
    switch (command) {
        case far::FCTL_GETPANELINFO:
            if (param) FillPanelInfo(target, *static_cast<far::PanelInfo*>(param));
            break;
        case far::FCTL_GETANOTHERPANELINFO:
            // Without a second panel the answer is 0 and param is left untouched. A null param
            // with a panel present still returns 1, which serves as a test for its presence.
            if (!anotherPanel) result = 0;
            else if (param) FillPanelInfo(*anotherPanel, *static_cast<far::PanelInfo*>(param));
            break;
        case far::FCTL_SETSELECTION:
            if (param) {
                const auto* info = static_cast<const far::PanelInfo*>(param);
                // The host goes by position: the array must be the panel's own.
                EXPECT_EQ(static_cast<std::size_t>(info->ItemsNumber), target.items.size());
                for (int i = 0; i < info->ItemsNumber; ++i) {
                    if (static_cast<std::size_t>(i) < target.items.size()) {
                        EXPECT_EQ(std::string(info->PanelItems[i].FindData.cFileName),
                                  target.items[static_cast<std::size_t>(i)].name)
                            << "item " << i << " is not the panel's";
                    }
                    const bool selected = (info->PanelItems[i].Flags & far::PPIF_SELECTED) != 0;
                    call.selection.push_back(selected);
                    // The selection is written back to the panel state, so the next panel info
                    // shows it. Entries beyond the panel's items are recorded in call.selection
                    // but change nothing.
                    if (static_cast<std::size_t>(i) < target.items.size())
                        target.items[static_cast<std::size_t>(i)].selected = selected;
                }
            }
            break;
        case far::FCTL_INSERTCMDLINE:
            call.text = OptionalText(static_cast<const char*>(param));
            // Text is appended, so several inserts build up one command line.
            if (call.text) commandLineText += *call.text;
            break;
        case far::FCTL_CLOSEPLUGIN:
            call.text = OptionalText(static_cast<const char*>(param));
            // From here on the test sees the panel that was active before the plugin's own.
            pluginPanel.reset();
            break;
        case far::FCTL_SETPANELDIR: call.text = OptionalText(static_cast<const char*>(param)); break;
        case far::FCTL_REDRAWPANEL:
        case far::FCTL_REDRAWANOTHERPANEL:
        case far::FCTL_UPDATEPANEL:
        case far::FCTL_UPDATEANOTHERPANEL: break;
        // Unknown commands are refused with 0 but still recorded below, so a test can notice them.
        default: result = 0;
    }
    controls.push_back(std::move(call));
    return result;
}

}  // namespace quibel::test
