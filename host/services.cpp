/*
 * Supplies the tables of functions through which plugins call the host, and the functions behind
 * them. MakeStartupInfo fills one PluginStartupInfo per plugin and points it at the shared table
 * of string and sorting helpers. Plain function pointers carry no object, so the services that
 * need the application reach it through the file-wide target, which SetServiceTarget has to set
 * first; without it they give an empty or failing answer or do nothing. A plugin is told apart by
 * its module number, which ServiceGetMsg uses to find its texts. The Std helpers work on what the
 * caller passes in and need no target.
 */
#include "host/services.hpp"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/dialog.hpp"
#include "host/editor.hpp"
#include "host/menu.hpp"
#include "host/message_box.hpp"
#include "platform/path.hpp"

namespace quibel::console {

using namespace far;

namespace {

// Not owned. One App serves the plugins at a time; the services test for null because a call may
// come while none is set.
App* target = nullptr;

// --- PluginStartupInfo services -----------------------------------------------------

int ServiceMenu(intptr, int x, int y, int maxHeight, DWORD flags, const char* title, const char* bottom, const char*,
                const int* breakKeys, int* breakCode, const FarMenuItem* items, int count) {
    // Written before the checks, so a refused call also leaves a defined value: -1, no break key.
    if (breakCode) *breakCode = -1;
    if (!target || !items || count <= 0) return -1;
    MenuSpec menuSpec;
    menuSpec.title = title ? title : "";
    menuSpec.bottom = bottom ? bottom : "";
    menuSpec.wrap = (flags & FMENU_WRAPMODE) != 0;
    menuSpec.autoHighlight = (flags & (FMENU_AUTOHIGHLIGHT | FMENU_REVERSEAUTOHIGHLIGHT)) != 0;
    menuSpec.showAmpersand = (flags & FMENU_SHOWAMPERSAND) != 0;
    menuSpec.x = x;
    menuSpec.y = y;
    menuSpec.maxHeight = maxHeight;
    for (int i = 0; i < count; ++i) {
        const FarMenuItem& item = items[i];
        // Text is a fixed array that a long text can fill without a terminator, so strnlen stops
        // at the array's size.
        menuSpec.entries.push_back(MenuEntry{std::string(item.Text, strnlen(item.Text, sizeof item.Text)),
                                             item.Separator != 0, item.Checked != 0, item.Selected != 0});
    }
    // Each break key: a virtual-key code with the PKF_* modifiers in the high word.
    for (int i = 0; breakKeys && breakKeys[i] != 0; ++i)
        menuSpec.breakKeys.push_back(Key{breakKeys[i] & 0xFFFF, static_cast<unsigned>(breakKeys[i]) >> 16, 0});
    const MenuResult result = RunMenu(target->TheConsole(), std::move(menuSpec));
    if (breakCode) *breakCode = result.breakCode;
    return result.index;
}

// Both dialog services end here; the plain one passes no procedure and a zero parameter. The
// DialogRun lives on this stack frame, so it is gone once Run has returned.
int RunDialogService(int x1, int y1, int x2, int y2, FarDialogItem* items, int count, FarDialogProc proc,
                     intptr param) {
    if (!target || !items || count <= 0) return -1;
    DialogRun run(target->TheConsole(), target->History(), DialogRequest{x1, y1, x2, y2, items, count, proc, param});
    return run.Run();
}

int ServiceDialog(intptr, int x1, int y1, int x2, int y2, const char*, FarDialogItem* items, int count) {
    return RunDialogService(x1, y1, x2, y2, items, count, nullptr, 0);
}

int ServiceDialogEx(intptr, int x1, int y1, int x2, int y2, const char*, FarDialogItem* items, int count, DWORD, DWORD,
                    FarDialogProc proc, intptr param) {
    return RunDialogService(x1, y1, x2, y2, items, count, proc, param);
}

intptr ServiceSendDlgMessage(HANDLE dialog, int message, int param1, intptr param2) {
    // A plugin holds just a handle; WithDialog finds the DialogRun behind it and runs the lambda
    // on it.
    return DialogRun::WithDialog(dialog, [&](DialogRun& run) { return run.Send(message, param1, param2); });
}

intptr ServiceDefDlgProc(HANDLE, int message, int, intptr) { return DefaultDialogAnswer(message); }

int ServiceMessage(intptr, DWORD flags, const char*, const char* const* items, int itemsNumber, int buttonsNumber) {
    if (!target || !items) return -1;
    return RunMessage(target->TheConsole(), MessageFromItems(flags, items, itemsNumber, buttonsNumber));
}

// Ids count from 0 in the order ParseLanguageFile found the texts. An unknown plugin or id gives
// an empty string, not null, so the result can be used as text at once. The pointer leads into the
// plugin's own message list and holds while that list is unchanged.
const char* ServiceGetMsg(intptr number, int id) {
    LoadedPlugin* plugin = target ? target->PluginByNumber(number) : nullptr;
    if (!plugin || id < 0 || id >= static_cast<int>(plugin->messages.size())) return "";
    return plugin->messages[static_cast<std::size_t>(id)].c_str();
}

int ServiceControl(HANDLE plugin, int command, void* param) {
    return target ? target->Control(plugin, command, param) : 0;
}

HANDLE ServiceSaveScreen(int, int, int, int) { return nullptr; }
// ServiceSaveScreen keeps no picture, so the handle is ignored and the console is asked to redraw
// itself instead.
void ServiceRestoreScreen(HANDLE) {
    if (target) target->TheConsole().Redraw();
}
int ServiceGetDirList(const char*, PluginPanelItem** items, int* count) {
    // Both results are cleared, so a caller that ignores the return value still sees an empty
    // list.
    if (items) *items = nullptr;
    if (count) *count = 0;
    return 0;
}
int ServiceGetPluginDirList(intptr, HANDLE, const char*, PluginPanelItem** items, int* count) {
    return ServiceGetDirList(nullptr, items, count);
}
void ServiceFreeDirList(const PluginPanelItem*) {}

int ServiceViewer(const char* file, const char* title, int, int, int, int, DWORD flags) {
    if (!target || !file) return 0;
    // The window coordinates are not used. The request carries a pointer to the application's
    // history, so the App has to outlive the viewer's run.
    ViewerRequest request{file, title ? title : "", (flags & VF_ENABLE_F6) != 0, (flags & VF_DELETEONCLOSE) != 0,
                          &target->History()};
    return RunViewer(target->TheConsole(), request) ? 1 : 0;
}

int ServiceEditor(const char* file, const char* title, int, int, int, int, DWORD flags, int startLine, int startChar) {
    if (!target || !file) return EEC_OPEN_ERROR;
    EditorRequest request{file,      title ? title : "", (flags & EF_ENABLE_F6) != 0, (flags & EF_DELETEONCLOSE) != 0,
                          startLine, startChar,          &target->History()};
    return RunEditor(target->TheConsole(), request);
}

int ServiceCmpName(const char* pattern, const char* name, int skipPath) {
    if (!pattern || !name) return 0;
    std::string_view text = name;
    // With skipPath, /home/a.txt is matched as a.txt, so the pattern is tested on the name alone.
    if (skipPath) text = platform::FileNamePart(text);
    return WildcardMatch(pattern, text) ? 1 : 0;
}

// No character tables on this system.
int ServiceCharTable(int, char*, int) { return -1; }

void ServiceText(int, int, int, const char*) {}
int ServiceEditorControl(int, void*) { return 0; }
int ServiceShowHelp(const char*, const char*, DWORD) { return 0; }

intptr ServiceAdvControl(intptr, int command, void* param) {
    switch (command) {
        case ACTL_GETFARVERSION: return kHostVersion;
        case ACTL_POSTKEYSEQUENCE: {
            const auto* sequence = static_cast<const KeySequence*>(param);
            // An absent or empty sequence is refused before Count is turned into an unsigned size,
            // where a negative one would become huge.
            if (!target || !sequence || !sequence->Sequence || sequence->Count <= 0) return 0;
            std::vector<Key> keys;
            keys.reserve(static_cast<std::size_t>(sequence->Count));
            for (int i = 0; i < sequence->Count; ++i) keys.push_back(KeyFromHostCode(sequence->Sequence[i]));
            target->TheConsole().PostKeys(keys);
            return 1;
        }
        case ACTL_WAITKEY: {
            if (!target) return 0;
            return static_cast<intptr>(HostKeyCode(target->TheConsole().ReadKey()));
        }
        default: return 0;
    }
}

int ServiceInputBox(const char*, const char*, const char*, const char*, char* dest, int destLength, const char*,
                    DWORD) {
    if (dest && destLength > 0) dest[0] = 0;
    return 0;
}

int ServiceViewerControl(int, void*) { return 0; }

// --- Standard functions ---------------------------------------------------------------

int StdSprintf(char* buffer, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // The plugin's own format and buffer, as the interface defines this function.
    const int length = std::vsprintf(buffer, format, arguments);
    va_end(arguments);
    return length;
}

int StdSscanf(const char* buffer, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int count = std::vsscanf(buffer, format, arguments);
    va_end(arguments);
    return count;
}

int StdSnprintf(char* buffer, std::size_t size, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    return length;
}

char* StdItoa(int value, char* buffer, int radix) {
    if (!buffer) return buffer;
    if (radix == 16) std::snprintf(buffer, 34, "%x", static_cast<unsigned>(value));
    else if (radix == 8) std::snprintf(buffer, 34, "%o", static_cast<unsigned>(value));
    else std::snprintf(buffer, 34, "%d", value);
    return buffer;
}

char* StdItoa64(std::int64_t value, char* buffer, int radix) {
    if (!buffer) return buffer;
    if (radix == 16) std::snprintf(buffer, 66, "%llx", static_cast<unsigned long long>(value));
    else std::snprintf(buffer, 66, "%lld", static_cast<long long>(value));
    return buffer;
}

// Grows a sorted front part by one element per round. With 3 1 2, round one lifts 1 out, shifts 3
// right and puts 1 in slot 0; round two lifts 2, shifts 3 and stops at 1, giving 1 2 3. With 0 or
// 1 elements the loop does not start.
void StdQsortEx(void* base, std::size_t count, std::size_t width, FarStdQSortExCompare compare, void* user) {
    // Insertion sort through a scratch element: qsort has no user argument.
    auto* bytes = static_cast<unsigned char*>(base);
    std::vector<unsigned char> scratch(width);
    for (std::size_t i = 1; i < count; ++i) {
        std::memcpy(scratch.data(), bytes + i * width, width);
        std::size_t j = i;
        // Strictly greater, so equal elements keep their order. compare sees the lifted element in
        // scratch, not in the array, because its slot may already be overwritten.
        while (j > 0 && compare(bytes + (j - 1) * width, scratch.data(), user) > 0) {
            std::memcpy(bytes + j * width, bytes + (j - 1) * width, width);
            --j;
        }
        std::memcpy(bytes + j * width, scratch.data(), width);
    }
}

// Values from 128 up pass through, so the bytes of a multi-byte UTF-8 character are not changed
// one by one; this also keeps toupper within the range it is defined for.
unsigned StdUpper(unsigned ch) { return ch < 128 ? static_cast<unsigned>(std::toupper(static_cast<int>(ch))) : ch; }
unsigned StdLower(unsigned ch) { return ch < 128 ? static_cast<unsigned>(std::tolower(static_cast<int>(ch))) : ch; }

char* StdTrimLeft(char* s) {
    if (!s) return s;
    std::size_t skip = 0;
    while (s[skip] == ' ' || s[skip] == '\t') ++skip;
    // The ranges can overlap, which memmove allows; the + 1 takes the terminator along.
    std::memmove(s, s + skip, std::strlen(s + skip) + 1);
    return s;
}

char* StdTrimRight(char* s) {
    if (!s) return s;
    std::size_t length = std::strlen(s);
    while (length > 0 && (s[length - 1] == ' ' || s[length - 1] == '\t')) s[--length] = 0;
    return s;
}

// The right end goes first, so StdTrimLeft has fewer bytes to move; a null passes through both.
char* StdTrim(char* s) { return StdTrimLeft(StdTrimRight(s)); }

// Removes each quote, inner ones too: "a"b" becomes ab. out does not get ahead of in, so the text
// can be rewritten in place.
char* StdUnquote(char* s) {
    if (!s) return s;
    char* out = s;
    for (char* in = s; *in; ++in)
        if (*in != '"') *out++ = *in;
    *out = 0;
    return s;
}

// Points into the given path, not to a copy: /usr/lib gives lib, /usr/lib/ gives the empty text at
// its end, and a path without a slash comes back whole.
char* StdPointToName(char* path) {
    if (!path) return path;
    char* name = path;
    for (char* at = path; *at; ++at)
        if (*at == '/') name = at + 1;
    return name;
}

// root needs room for two characters. /usr/bin gives /, while a relative or null path gives an
// empty string.
void StdGetPathRoot(const char* path, char* root) {
    if (!root) return;
    root[0] = path && path[0] == '/' ? '/' : '\0';
    root[1] = '\0';
}

// The buffer must have room for one more character. An empty path becomes /, and one that already
// ends in a slash is left as it is; both return 1.
int StdAddEndSlash(char* path) {
    if (!path) return 0;
    const std::size_t length = std::strlen(path);
    if (length == 0 || path[length - 1] != '/') {
        path[length] = '/';
        path[length + 1] = '\0';
    }
    return 1;
}

char* StdTruncStr(char* s, int maxLength) {
    if (s && maxLength >= 0 && static_cast<int>(std::strlen(s)) > maxLength) s[maxLength] = 0;
    return s;
}

char* StdQuoteSpaceOnly(char* s) { return s; }

DWORD StdExpandEnvironment(const char* source, char* dest, std::size_t size) {
    if (!source || !dest || size == 0) return 0;
    std::strncpy(dest, source, size - 1);
    dest[size - 1] = 0;
    return static_cast<DWORD>(std::strlen(dest));
}

// The library tests may return any nonzero value for yes; this and the next three settle on 1, and
// on 0 for values from 128 up.
int StdIsLower(unsigned ch) { return ch < 128 && std::islower(static_cast<int>(ch)) ? 1 : 0; }
int StdIsUpper(unsigned ch) { return ch < 128 && std::isupper(static_cast<int>(ch)) ? 1 : 0; }
int StdIsAlpha(unsigned ch) { return ch < 128 && std::isalpha(static_cast<int>(ch)) ? 1 : 0; }
int StdIsAlphanum(unsigned ch) { return ch < 128 && std::isalnum(static_cast<int>(ch)) ? 1 : 0; }
// Works by length, not by terminator, so a zero byte inside does not stop it. With a null buffer
// or a length of 0 or less it does nothing.
void StdUpperBuf(char* buffer, int length) {
    for (int i = 0; buffer && i < length; ++i)
        buffer[i] = static_cast<char>(StdUpper(static_cast<unsigned char>(buffer[i])));
}
void StdLowerBuf(char* buffer, int length) {
    for (int i = 0; buffer && i < length; ++i)
        buffer[i] = static_cast<char>(StdLower(static_cast<unsigned char>(buffer[i])));
}
void StdStrupr(char* s) { StdUpperBuf(s, s ? static_cast<int>(std::strlen(s)) : 0); }
void StdStrlwr(char* s) { StdLowerBuf(s, s ? static_cast<int>(std::strlen(s)) : 0); }
// Stops at the first difference or the shared end, so ab against abc gives 0 - 99 = -99. The casts
// to unsigned char make bytes from 128 up sort after ASCII.
int StdStricmp(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const int ca = static_cast<int>(StdLower(static_cast<unsigned char>(*a)));
        const int cb = static_cast<int>(StdLower(static_cast<unsigned char>(*b)));
        if (ca != cb || ca == 0) return ca - cb;
    }
}
// Reads at most n characters and stops earlier at a common end; an n of 0 or less counts as equal.
int StdStrnicmp(const char* a, const char* b, int n) {
    for (int i = 0; i < n; ++i) {
        const int ca = static_cast<int>(StdLower(static_cast<unsigned char>(a[i])));
        const int cb = static_cast<int>(StdLower(static_cast<unsigned char>(b[i])));
        if (ca != cb || ca == 0) return ca - cb;
    }
    return 0;
}

int StdCopyToClipboard(const char*) { return 0; }
char* StdPasteFromClipboard() { return nullptr; }
int StdFarKeyToName(int, char* text, int size) {
    if (text && size > 0) text[0] = 0;
    return 0;
}
int StdFarNameToKey(const char*) { return -1; }
int StdInputRecordToKey(const void*) { return 0; }
char* StdXLat(char* line, int, int, const CharTableSet*, DWORD) { return line; }
int StdGetFileOwner(const char*, const char*, char* owner) {
    if (owner) owner[0] = 0;
    return 0;
}
int StdGetNumberOfLinks(const char*) { return 1; }
void StdRecursiveSearch(const char*, const char*, FarStdRecursiveFunc, DWORD, void*) {}
char* StdMkTemp(char* dest, const char*) {
    if (dest) dest[0] = 0;
    return nullptr;
}
// free is the counterpart of malloc, so a buffer passed here has to come from malloc or its kin;
// null is allowed.
void StdDeleteBuffer(char* buffer) { std::free(buffer); }
int StdProcessName(const char*, char*, DWORD) { return 0; }
int StdMkLink(const char*, const char*, DWORD) { return 0; }
// Returns the size needed with the terminator: /tmp gives 5. The copy is made only when size is at
// least that, so a call with a null dest asks for the size alone.
int StdConvertNameToReal(const char* source, char* dest, int size) {
    if (!source) return 0;
    const int length = static_cast<int>(std::strlen(source));
    if (dest && size > length) std::memcpy(dest, source, static_cast<std::size_t>(length) + 1);
    return length + 1;
}
int StdGetReparsePointInfo(const char*, char* dest, int size) {
    if (dest && size > 0) dest[0] = 0;
    return 0;
}

FarStandardFunctions MakeStandardFunctions() {
    FarStandardFunctions f{};
    f.StructSize = sizeof f;
    f.atoi = [](const char* s) { return s ? std::atoi(s) : 0; };
    f.atoi64 = [](const char* s) -> std::int64_t { return s ? std::atoll(s) : 0; };
    f.itoa = StdItoa;
    f.itoa64 = StdItoa64;
    f.sprintf = StdSprintf;
    f.sscanf = StdSscanf;
    f.qsort = [](void* base, std::size_t count, std::size_t width, FarStdQSortCompare compare) {
        std::qsort(base, count, width, compare);
    };
    f.bsearch = [](const void* key, const void* base, std::size_t count, std::size_t width,
                   FarStdQSortCompare compare) { return std::bsearch(key, base, count, width, compare); };
    f.qsortex = StdQsortEx;
    f.snprintf = StdSnprintf;
    f.LIsLower = StdIsLower;
    f.LIsUpper = StdIsUpper;
    f.LIsAlpha = StdIsAlpha;
    f.LIsAlphanum = StdIsAlphanum;
    f.LUpper = StdUpper;
    f.LLower = StdLower;
    f.LUpperBuf = StdUpperBuf;
    f.LLowerBuf = StdLowerBuf;
    f.LStrupr = StdStrupr;
    f.LStrlwr = StdStrlwr;
    f.LStricmp = StdStricmp;
    f.LStrnicmp = StdStrnicmp;
    f.Unquote = StdUnquote;
    f.ExpandEnvironmentStr = StdExpandEnvironment;
    f.LTrim = StdTrimLeft;
    f.RTrim = StdTrimRight;
    f.Trim = StdTrim;
    f.TruncStr = StdTruncStr;
    f.TruncPathStr = StdTruncStr;
    f.QuoteSpaceOnly = StdQuoteSpaceOnly;
    f.PointToName = StdPointToName;
    f.GetPathRoot = StdGetPathRoot;
    f.AddEndSlash = StdAddEndSlash;
    f.CopyToClipboard = StdCopyToClipboard;
    f.PasteFromClipboard = StdPasteFromClipboard;
    f.FarKeyToName = StdFarKeyToName;
    f.FarNameToKey = StdFarNameToKey;
    f.FarInputRecordToKey = StdInputRecordToKey;
    f.XLat = StdXLat;
    f.GetFileOwner = StdGetFileOwner;
    f.GetNumberOfLinks = StdGetNumberOfLinks;
    f.FarRecursiveSearch = StdRecursiveSearch;
    f.MkTemp = StdMkTemp;
    f.DeleteBuffer = StdDeleteBuffer;
    f.ProcessName = StdProcessName;
    f.MkLink = StdMkLink;
    f.ConvertNameToReal = StdConvertNameToReal;
    f.GetReparsePointInfo = StdGetReparsePointInfo;
    return f;
}

}  // namespace

// The pointer is kept, not owned: set it before plugins call in, and set null before the App goes
// away.
void SetServiceTarget(App* app) { target = app; }

const FarStandardFunctions& StandardFunctions() {
    static const FarStandardFunctions functions = MakeStandardFunctions();
    return functions;
}

PluginStartupInfo MakeStartupInfo(const LoadedPlugin& plugin) {
    // Static, since info.FSF points to it and a plugin may keep that pointer after this call
    // returns; one table serves them all.
    static FarStandardFunctions shared = StandardFunctions();
    PluginStartupInfo info{};
    info.StructSize = sizeof info;
    // The zeroed info keeps the last byte 0, so a path too long for ModuleName is cut but still
    // terminated.
    std::strncpy(info.ModuleName, plugin.path.c_str(), sizeof info.ModuleName - 1);
    info.ModuleNumber = plugin.number;
    info.RootKey = "";
    info.Menu = ServiceMenu;
    info.Dialog = ServiceDialog;
    info.Message = ServiceMessage;
    info.GetMsg = ServiceGetMsg;
    info.Control = ServiceControl;
    info.SaveScreen = ServiceSaveScreen;
    info.RestoreScreen = ServiceRestoreScreen;
    info.GetDirList = ServiceGetDirList;
    info.GetPluginDirList = ServiceGetPluginDirList;
    info.FreeDirList = ServiceFreeDirList;
    info.Viewer = ServiceViewer;
    info.Editor = ServiceEditor;
    info.CmpName = ServiceCmpName;
    info.CharTable = ServiceCharTable;
    info.Text = ServiceText;
    info.EditorControl = ServiceEditorControl;
    info.FSF = &shared;
    info.ShowHelp = ServiceShowHelp;
    info.AdvControl = ServiceAdvControl;
    info.InputBox = ServiceInputBox;
    info.DialogEx = ServiceDialogEx;
    info.SendDlgMessage = ServiceSendDlgMessage;
    info.DefDlgProc = ServiceDefDlgProc;
    info.Reserved = 0;
    info.ViewerControl = ServiceViewerControl;
    return info;
}

}  // namespace quibel::console
