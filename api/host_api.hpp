// Records, constants and service signatures of the host's ANSI plugin
// interface (version 1.70), laid out as a 64-bit Windows host lays them out.
//
// Windows' int, LONG, DWORD and BOOL are 32 bits wide everywhere, also inside
// RECT and FILETIME, so every such field is declared with a fixed-width type:
// the Linux build then has exactly the same layout as the Windows one.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
// C linkage switches off C++ name mangling, so the symbol in the library is the bare function
// name, and a host can look it up with the strings in kExportNames.
#define QUIBEL_EXPORT extern "C" __declspec(dllexport)
#else
// Default visibility keeps the symbol in the shared object's dynamic table even when the rest is
// built with -fvisibility=hidden; without it a lookup by name would find nothing.
#define QUIBEL_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace far {

using DWORD = std::uint32_t;
using LONG = std::int32_t;
using BOOL = std::int32_t;
using HANDLE = void*;
using intptr = std::intptr_t;
using uintptr = std::uintptr_t;

// All bits set, so it differs from null: a test such as "if (handle)" takes a failed OpenPlugin
// for a success. Compare with this constant instead. It is const and not constexpr because
// reinterpret_cast is not allowed in a constant expression.
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr>(-1));

// The minor number takes the low byte, the major the next one, the build the upper half: (1, 70,
// 2) gives 256 + 70 + 131072 = 131398. A minor above 255 would run into the major. As the build
// sits highest, comparing two results as plain integers weighs the build before the major version.
constexpr int MakeFarVersion(int major, int minor, int build) { return (major << 8) | minor | (build << 16); }

// --- OpenPlugin sources -----------------------------------------------------
enum : int {
    OPEN_DISKMENU = 0,
    OPEN_PLUGINSMENU = 1,
    OPEN_FINDLIST = 2,
    OPEN_SHORTCUT = 3,
    // With this source, OpenPlugin's item is a pointer to the command text cast to intptr; the
    // history benchmark passes "log URL" that way.
    OPEN_COMMANDLINE = 4,
    OPEN_EDITOR = 5,
    OPEN_VIEWER = 6,
};

// --- Message flags ----------------------------------------------------------
enum : DWORD {
    FMSG_WARNING = 0x1,
    FMSG_ERRORTYPE = 0x2,
    FMSG_KEEPBACKGROUND = 0x4,
    FMSG_DOWN = 0x8,
    FMSG_LEFTALIGN = 0x10,
    FMSG_ALLINONE = 0x20,
    // The button sets are values of one four-bit field, not separate bits: 0x50000 (YESNOCANCEL)
    // contains both 0x40000 (YESNO) and 0x10000 (OK). Pick just one, and compare (flags &
    // FMSG_MB_MASK) with the constant instead of testing a bit.
    FMSG_MB_OK = 0x10000,
    FMSG_MB_OKCANCEL = 0x20000,
    FMSG_MB_ABORTRETRYIGNORE = 0x30000,
    FMSG_MB_YESNO = 0x40000,
    FMSG_MB_YESNOCANCEL = 0x50000,
    FMSG_MB_RETRYCANCEL = 0x60000,
    FMSG_MB_MASK = 0xF0000,
};

// --- Menu flags -------------------------------------------------------------
enum : DWORD {
    FMENU_SHOWAMPERSAND = 0x1,
    FMENU_WRAPMODE = 0x2,
    FMENU_AUTOHIGHLIGHT = 0x4,
    FMENU_REVERSEAUTOHIGHLIGHT = 0x8,
};

// --- Dialog item types and flags -----------------------------------------------
enum : int {
    DI_TEXT = 0,
    DI_VTEXT = 1,
    DI_SINGLEBOX = 2,
    DI_DOUBLEBOX = 3,
    DI_EDIT = 4,
    DI_PSWEDIT = 5,
    DI_FIXEDIT = 6,
    DI_BUTTON = 7,
    DI_CHECKBOX = 8,
    DI_RADIOBUTTON = 9,
    DI_COMBOBOX = 10,
    DI_LISTBOX = 11,
};

// The underlying type has to be unsigned: DIF_DISABLE is the top bit, 0x80000000, which does not
// fit a 32-bit int.
enum : DWORD {
    DIF_BOXCOLOR = 0x200,
    DIF_GROUP = 0x400,
    DIF_LEFTTEXT = 0x800,
    DIF_MOVESELECT = 0x1000,
    DIF_SHOWAMPERSAND = 0x2000,
    DIF_CENTERGROUP = 0x4000,
    DIF_NOBRACKETS = 0x8000,
    DIF_SEPARATOR = 0x10000,
    DIF_SEPARATOR2 = 0x20000,
    DIF_HISTORY = 0x40000,
    DIF_EDITEXPAND = 0x80000,
    DIF_DROPDOWNLIST = 0x100000,
    DIF_USELASTHISTORY = 0x200000,
    DIF_MASKEDIT = 0x400000,
    DIF_SELECTONENTRY = 0x800000,
    DIF_HIDDEN = 0x10000000,
    DIF_READONLY = 0x20000000,
    DIF_NOFOCUS = 0x40000000,
    DIF_DISABLE = 0x80000000,
};

// --- Dialog messages ----------------------------------------------------------
enum : int {
    // DM_ messages go to the dialog and DN_ ones come to its procedure. CLOSE and KEY have the
    // same number in both directions, so a switch cannot have a case for both names: the labels
    // would be duplicates.
    DM_CLOSE = 1,
    DN_CLOSE = 1,
    DM_ENABLE = 2,
    DM_KEY = 9,
    DN_KEY = 9,
    DM_GETDLGITEM = 5,   // Param1: the item; Param2: a FarDialogItem filled with it
    DM_SETDLGITEM = 12,  // Param1: the item; Param2: a FarDialogItem that replaces it
    DM_SETTEXTPTR = 22,
    DM_ADDHISTORY = 24,  // Param1: the edit item; Param2: the text its history list gets first
    DN_BTNCLICK = 0x1001,
    DN_EDITCHANGE = 0x1007,  // Param1: the edit item whose text changed
    DN_ENTERIDLE = 0x1008,
    DN_INITDIALOG = 0x100C,
};

// --- Control commands -----------------------------------------------------------
enum : int {
    // The command decides what Control's untyped param has to point to, so the compiler cannot
    // notice an argument of the wrong type.
    FCTL_CLOSEPLUGIN = 0,
    FCTL_GETPANELINFO = 1,
    FCTL_GETANOTHERPANELINFO = 2,
    FCTL_UPDATEPANEL = 3,
    FCTL_UPDATEANOTHERPANEL = 4,
    FCTL_REDRAWPANEL = 5,
    FCTL_REDRAWANOTHERPANEL = 6,
    FCTL_SETANOTHERPANELDIR = 7,
    FCTL_GETCMDLINE = 8,
    FCTL_SETCMDLINE = 9,
    FCTL_SETSELECTION = 10,
    FCTL_SETANOTHERSELECTION = 11,
    FCTL_SETVIEWMODE = 12,
    FCTL_SETANOTHERVIEWMODE = 13,
    FCTL_INSERTCMDLINE = 14,
    FCTL_SETUSERSCREEN = 15,
    FCTL_SETPANELDIR = 16,
};

enum : int {
    PTYPE_FILEPANEL = 0,
    PTYPE_TREEPANEL = 1,
    PTYPE_QVIEWPANEL = 2,
    PTYPE_INFOPANEL = 3,
};

enum : DWORD {
    PPIF_USERDATA = 0x20000000,
    PPIF_SELECTED = 0x40000000,
    PPIF_PROCESSDESCR = 0x80000000,
};

enum : DWORD {
    OPIF_USEFILTER = 0x1,
    OPIF_USESORTGROUPS = 0x2,
    OPIF_USEHIGHLIGHTING = 0x4,
    OPIF_ADDDOTS = 0x8,
    OPIF_RAWSELECTION = 0x10,
    OPIF_REALNAMES = 0x20,
    OPIF_SHOWNAMESONLY = 0x40,
    OPIF_SHOWRIGHTALIGNNAMES = 0x80,
    OPIF_SHOWPRESERVECASE = 0x100,
};

// The panel's sort modes (OpenPluginInfo::StartSortMode, PanelInfo::SortMode).
enum : int {
    SM_DEFAULT = 0,
    SM_UNSORTED = 1,
    SM_NAME = 2,
    SM_EXT = 3,
    SM_MTIME = 4,
    SM_CTIME = 5,
    SM_ATIME = 6,
    SM_SIZE = 7,
    SM_DESCR = 8,
    SM_OWNER = 9,
};

// The OpMode of GetFindData and SetDirectory: why the host asks. With
// OPM_SILENT the plugin shows nothing (the host reads on its own, unasked).
enum : int {
    OPM_SILENT = 0x1,
    OPM_FIND = 0x2,
};

// --- Editor and viewer ------------------------------------------------------------
enum : DWORD {
    // These are for Editor, the VF_ flags below for Viewer. Both are plain DWORD and overlap
    // without agreeing: 0x2 is EF_CREATENEW here but VF_DELETEONCLOSE there, and deleting on close
    // is 0x10 here. A mix-up compiles.
    EF_NONMODAL = 0x1,
    EF_CREATENEW = 0x2,
    EF_ENABLE_F6 = 0x4,
    EF_DISABLEHISTORY = 0x8,
    EF_DELETEONCLOSE = 0x10,
};

enum : DWORD {
    VF_NONMODAL = 0x1,
    VF_DELETEONCLOSE = 0x2,
    VF_ENABLE_F6 = 0x4,
    VF_DISABLEHISTORY = 0x8,
};

enum : int {
    // Zero is the failure to open, but an interrupted load is non-zero like the two normal
    // results, so compare with the named value and do not test for true.
    EEC_OPEN_ERROR = 0,
    EEC_MODIFIED = 1,
    EEC_NOT_MODIFIED = 2,
    EEC_LOADING_INTERRUPTED = 3,
};

// --- AdvControl -------------------------------------------------------------------
enum : int {
    // The numbers go to the host as they are, so the gaps have to stay: renumbering would ask for
    // a different service.
    ACTL_GETFARVERSION = 0,
    ACTL_WAITKEY = 3,
    ACTL_POSTKEYSEQUENCE = 8,
};

enum : DWORD {
    KSFLAGS_DISABLEOUTPUT = 0x1,
    KSFLAGS_NOSENDKEYSTOPLUGINS = 0x2,
};

// --- Keys ---------------------------------------------------------------------------
enum : unsigned {
    // ProcessKey gets the modifiers apart from the key, as bits of controlState. PKF_PREPROCESS
    // lies far above the VK_ codes below, the highest of which is 0x7B, so it can be told apart
    // from them.
    PKF_CONTROL = 0x1,
    PKF_ALT = 0x2,
    PKF_SHIFT = 0x4,
    PKF_PREPROCESS = 0x80000,
};

// Windows virtual-key codes, as ProcessKey receives them.
enum : int {
    // Letters and digits need no names here: Windows gives them the codes of the ASCII capitals
    // and digits, so the R key is 'R', or 0x52, whether or not Shift is down.
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    // The function keys run without a gap, so key number n is VK_F1 + n - 1: for F5 that is 0x70 +
    // 4 = 0x74.
    VK_F1 = 0x70,
    VK_F2 = 0x71,
    VK_F3 = 0x72,
    VK_F4 = 0x73,
    VK_F5 = 0x74,
    VK_F6 = 0x75,
    VK_F7 = 0x76,
    VK_F8 = 0x77,
    VK_F9 = 0x78,
    VK_F10 = 0x79,
    VK_F11 = 0x7A,
    VK_F12 = 0x7B,
};

// Key codes of the host's own (posted key sequences): a character code plus these.
enum : DWORD {
    // For example, Ctrl with 'R' is 0x01000000 | 0x52 = 0x01000052. These are not the PKF_ bits,
    // and a modifier has to be translated when it moves from ProcessKey to a posted sequence.
    KEY_CTRL = 0x01000000,
    KEY_ALT = 0x02000000,
    KEY_SHIFT = 0x04000000,
};

// --- File attributes used by listings -------------------------------------------
enum : DWORD {
    FILE_ATTRIBUTE_READONLY = 0x1,
    FILE_ATTRIBUTE_HIDDEN = 0x2,
    FILE_ATTRIBUTE_DIRECTORY = 0x10,
    FILE_ATTRIBUTE_ARCHIVE = 0x20,
    FILE_ATTRIBUTE_NORMAL = 0x80,
    FILE_ATTRIBUTE_COMPRESSED = 0x800,
    FILE_ATTRIBUTE_ENCRYPTED = 0x4000,
};

// --- Records ------------------------------------------------------------------------

struct FILETIME {
    // The two halves form one count of 100-nanosecond steps since the start of 1601 (UTC). Widen
    // the high half to 64 bits before shifting it by 32: high 1 and low 0 are 4294967296 steps,
    // about 429.5 seconds. Two separate halves also keep the alignment at 4, so FindDataA has no
    // gap after its attributes.
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

// The terminating zero is counted, leaving 259 bytes for a name. The value is part of the layout:
// changing it would move the fields behind the arrays in FindDataA, PanelInfo and
// PluginStartupInfo.
constexpr int MAX_PATH = 260;

struct FindDataA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    // The high half comes first here, the reverse of FILETIME. A file of exactly 4 GiB has high 1
    // and low 0, so reading the low half alone would show it as empty.
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    char cFileName[MAX_PATH];
    char cAlternateFileName[14];
};

// On a 64-bit build one item takes 400 bytes: 320 for FindData, 16 for the four numbers after it,
// and the rest for pointers and their padding. A list of 10,000 items is therefore about 4 MB
// before any text it points to.
struct PluginPanelItem {
    FindDataA FindData;
    DWORD PackSizeHigh;
    DWORD PackSize;
    DWORD Flags;
    DWORD NumberOfLinks;
    // This and the next two fields are bare pointers. The text behind them has to stay alive as
    // long as the item array, which the host gives back through FreeFindData.
    char* Description;
    char* Owner;
    // An array of CustomColumnNumber string pointers; the two fields have to be set together.
    char** CustomColumnData;
    int CustomColumnNumber;
    // Wide enough for an index or a pointer, so an item can be led back to the plugin's own
    // record.
    uintptr UserData;
    DWORD CRC32;
    uintptr Reserved[2];
};

struct FarMenuItem {
    // The text lies inside the record: at most 127 bytes and the terminating zero.
    char Text[128];
    int Selected;
    int Checked;
    int Separator;
};

struct FarListItem;
// Used here just as a pointer inside FarDialogItem, so the declaration is enough: the pointer's
// size does not depend on what the list contains.
struct FarList;

struct FarDialogItem {
    int Type;
    int X1;
    int Y1;
    int X2;
    int Y2;
    int Focus;
    // The item's type and flags decide which member counts: Selected for check boxes and radio
    // buttons, History with DIF_HISTORY, Mask with DIF_MASKEDIT, ListItems for lists and combo
    // boxes. Plain brace initialisation sets the first member, Selected; a pointer has to be
    // assigned afterwards. The pointers make the union 8 bytes wide.
    union {
        int Selected;
        const char* History;
        const char* Mask;
        FarList* ListItems;
        void* VBuf;
    };
    DWORD Flags;
    int DefaultButton;
    // An inline buffer of 511 bytes and the terminating zero, not a pointer, so longer text has to
    // be cut before it is stored.
    char Data[512];
};

struct KeySequence {
    DWORD Flags;
    // The number of DWORD codes at Sequence, not their size in bytes.
    int Count;
    DWORD* Sequence;
};

struct CharTableSet {
    // Each table has one entry per byte value. Index it with an unsigned char: where plain char is
    // signed, a byte above 127 would become a negative index.
    unsigned char DecodeTable[256];
    unsigned char EncodeTable[256];
    unsigned char UpperTable[256];
    unsigned char LowerTable[256];
    char TableName[128];
};

struct PanelInfo {
    int PanelType;
    int Plugin;
    RECT PanelRect;
    PluginPanelItem* PanelItems;
    int ItemsNumber;
    PluginPanelItem* SelectedItems;
    int SelectedItemsNumber;
    // An index into PanelItems, not into SelectedItems. Check ItemsNumber first, since an empty
    // panel has no item for it to name.
    int CurrentItem;
    int TopPanelItem;
    int Visible;
    int Focus;
    int ViewMode;
    char ColumnTypes[80];
    char ColumnWidths[80];
    char CurDir[MAX_PATH];
    int ShortNames;
    int SortMode;
    DWORD Flags;
    DWORD Reserved;
};

struct PanelMode {
    const char* ColumnTypes;
    const char* ColumnWidths;
    const char* const* ColumnTitles;
    int FullScreen;
    int DetailedStatus;
    int AlignExtensions;
    int CaseConversion;
    const char* StatusColumnTypes;
    const char* StatusColumnWidths;
    DWORD Reserved[2];
};

struct KeyBarTitles {
    // Each row holds F1 to F12 from index 0, so F5 is Titles[4].
    char* Titles[12];
    char* CtrlTitles[12];
    char* AltTitles[12];
    char* ShiftTitles[12];
    char* CtrlShiftTitles[12];
    char* AltShiftTitles[12];
    char* CtrlAltTitles[12];
};

struct InfoPanelLine;

// The record carries its texts and arrays as pointers, so what GetOpenPluginInfo stores here has
// to outlive the call: a pointer to one of its local buffers would dangle as soon as it returns.
struct OpenPluginInfo {
    int StructSize;
    DWORD Flags;
    const char* HostFile;
    const char* CurDir;
    const char* Format;
    const char* PanelTitle;
    const InfoPanelLine* InfoLines;
    int InfoLinesNumber;
    const char* const* DescrFiles;
    int DescrFilesNumber;
    const PanelMode* PanelModesArray;
    int PanelModesNumber;
    int StartPanelMode;
    int StartSortMode;
    int StartSortOrder;
    const KeyBarTitles* KeyBar;
    const char* ShortcutData;
    DWORD Reserved;
};

struct PluginInfo {
    int StructSize;
    DWORD Flags;
    const char* const* DiskMenuStrings;
    // Runs parallel to DiskMenuStrings, and DiskMenuStringsNumber is the one count for both, so
    // the two arrays need the same length.
    int* DiskMenuNumbers;
    int DiskMenuStringsNumber;
    const char* const* PluginMenuStrings;
    int PluginMenuStringsNumber;
    const char* const* PluginConfigStrings;
    int PluginConfigStringsNumber;
    const char* CommandPrefix;
    DWORD Reserved;
};

// --- Service signatures -----------------------------------------------------------------

using FarDialogProc = intptr (*)(HANDLE dialog, int msg, int param1, intptr param2);

using FarApiMenu = int (*)(intptr pluginNumber, int x, int y, int maxHeight, DWORD flags, const char* title,
                           const char* bottom, const char* helpTopic, const int* breakKeys, int* breakCode,
                           const FarMenuItem* items, int itemsNumber);
using FarApiDialog = int (*)(intptr pluginNumber, int x1, int y1, int x2, int y2, const char* helpTopic,
                             FarDialogItem* items, int itemsNumber);
using FarApiMessage = int (*)(intptr pluginNumber, DWORD flags, const char* helpTopic, const char* const* items,
                              int itemsNumber, int buttonsNumber);
using FarApiGetMsg = const char* (*)(intptr pluginNumber, int msgId);
using FarApiControl = int (*)(HANDLE plugin, int command, void* param);
using FarApiSaveScreen = HANDLE (*)(int x1, int y1, int x2, int y2);
using FarApiRestoreScreen = void (*)(HANDLE screen);
using FarApiGetDirList = int (*)(const char* dir, PluginPanelItem** items, int* itemsNumber);
using FarApiGetPluginDirList = int (*)(intptr pluginNumber, HANDLE plugin, const char* dir, PluginPanelItem** items,
                                       int* itemsNumber);
using FarApiFreeDirList = void (*)(const PluginPanelItem* items);
using FarApiViewer = int (*)(const char* fileName, const char* title, int x1, int y1, int x2, int y2, DWORD flags);
using FarApiEditor = int (*)(const char* fileName, const char* title, int x1, int y1, int x2, int y2, DWORD flags,
                             int startLine, int startChar);
using FarApiCmpName = int (*)(const char* pattern, const char* string, int skipPath);
using FarApiCharTable = int (*)(int command, char* buffer, int bufferSize);
using FarApiText = void (*)(int x, int y, int color, const char* text);
using FarApiEditorControl = int (*)(int command, void* param);
using FarApiShowHelp = int (*)(const char* moduleName, const char* topic, DWORD flags);
using FarApiAdvControl = intptr (*)(intptr moduleNumber, int command, void* param);
using FarApiInputBox = int (*)(const char* title, const char* subTitle, const char* historyName, const char* srcText,
                               char* destText, int destLength, const char* helpTopic, DWORD flags);
using FarApiDialogEx = int (*)(intptr pluginNumber, int x1, int y1, int x2, int y2, const char* helpTopic,
                               FarDialogItem* items, int itemsNumber, DWORD reserved, DWORD flags,
                               FarDialogProc dlgProc, intptr param);
using FarApiSendDlgMessage = intptr (*)(HANDLE dialog, int msg, int param1, intptr param2);
using FarApiDefDlgProc = intptr (*)(HANDLE dialog, int msg, int param1, intptr param2);
using FarApiViewerControl = int (*)(int command, void* param);

// Standard functions. The plugin calls PointToName; the rest are declared so
// that hosts can fill every slot.
using FarStdQSortCompare = int (*)(const void*, const void*);
using FarStdQSortExCompare = int (*)(const void*, const void*, void*);
using FarStdRecursiveFunc = int (*)(const PluginPanelItem* item, const char* fullName, void* param);

// A table of addresses that both sides find by offset: inserting, removing or reordering a member
// would make each later call land in the wrong function, with no error from the compiler.
struct FarStandardFunctions {
    int StructSize;
    int (*atoi)(const char* s);
    std::int64_t (*atoi64)(const char* s);
    char* (*itoa)(int value, char* buffer, int radix);
    char* (*itoa64)(std::int64_t value, char* buffer, int radix);
    int (*sprintf)(char* buffer, const char* format, ...);
    int (*sscanf)(const char* buffer, const char* format, ...);
    void (*qsort)(void* base, std::size_t count, std::size_t width, FarStdQSortCompare compare);
    void* (*bsearch)(const void* key, const void* base, std::size_t count, std::size_t width,
                     FarStdQSortCompare compare);
    void (*qsortex)(void* base, std::size_t count, std::size_t width, FarStdQSortExCompare compare, void* user);
    int (*snprintf)(char* buffer, std::size_t size, const char* format, ...);
    // Holds the place of eight pointers, 64 bytes, so that LIsLower lands at offset 152 on a
    // 64-bit build.
    uintptr Reserved[8];
    // Pass a character through unsigned char first: a signed char 0xE9 would otherwise widen to
    // 0xFFFFFFE9.
    int (*LIsLower)(unsigned ch);
    int (*LIsUpper)(unsigned ch);
    int (*LIsAlpha)(unsigned ch);
    int (*LIsAlphanum)(unsigned ch);
    unsigned (*LUpper)(unsigned ch);
    unsigned (*LLower)(unsigned ch);
    void (*LUpperBuf)(char* buffer, int length);
    void (*LLowerBuf)(char* buffer, int length);
    void (*LStrupr)(char* s);
    void (*LStrlwr)(char* s);
    int (*LStricmp)(const char* a, const char* b);
    int (*LStrnicmp)(const char* a, const char* b, int n);
    char* (*Unquote)(char* s);
    DWORD (*ExpandEnvironmentStr)(const char* src, char* dest, std::size_t size);
    char* (*LTrim)(char* s);
    char* (*RTrim)(char* s);
    char* (*Trim)(char* s);
    char* (*TruncStr)(char* s, int maxLength);
    char* (*TruncPathStr)(char* s, int maxLength);
    char* (*QuoteSpaceOnly)(char* s);
    char* (*PointToName)(char* path);
    void (*GetPathRoot)(const char* path, char* root);
    int (*AddEndSlash)(char* path);
    int (*CopyToClipboard)(const char* data);
    char* (*PasteFromClipboard)();
    int (*FarKeyToName)(int key, char* keyText, int size);
    int (*FarNameToKey)(const char* name);
    int (*FarInputRecordToKey)(const void* record);
    char* (*XLat)(char* line, int startPos, int endPos, const CharTableSet* table, DWORD flags);
    int (*GetFileOwner)(const char* computer, const char* name, char* owner);
    int (*GetNumberOfLinks)(const char* name);
    void (*FarRecursiveSearch)(const char* initDir, const char* mask, FarStdRecursiveFunc func, DWORD flags,
                               void* param);
    char* (*MkTemp)(char* dest, const char* prefix);
    // Releases the buffers the host allocates, such as the one from PasteFromClipboard; they do
    // not belong to the plugin's own heap.
    void (*DeleteBuffer)(char* buffer);
    int (*ProcessName)(const char* param1, char* param2, DWORD flags);
    int (*MkLink)(const char* source, const char* dest, DWORD flags);
    int (*ConvertNameToReal)(const char* src, char* dest, int destSize);
    int (*GetReparsePointInfo)(const char* src, char* dest, int destSize);
};

struct PluginStartupInfo {
    int StructSize;
    char ModuleName[MAX_PATH];
    // The plugin's identity for the host, passed back as the first argument of Menu, Dialog,
    // Message and GetMsg.
    intptr ModuleNumber;
    const char* RootKey;
    FarApiMenu Menu;
    FarApiDialog Dialog;
    FarApiMessage Message;
    FarApiGetMsg GetMsg;
    FarApiControl Control;
    FarApiSaveScreen SaveScreen;
    FarApiRestoreScreen RestoreScreen;
    FarApiGetDirList GetDirList;
    FarApiGetPluginDirList GetPluginDirList;
    FarApiFreeDirList FreeDirList;
    FarApiViewer Viewer;
    FarApiEditor Editor;
    FarApiCmpName CmpName;
    FarApiCharTable CharTable;
    FarApiText Text;
    FarApiEditorControl EditorControl;
    // Copying the startup record copies this pointer but not the table behind it; a plugin that
    // keeps the functions for later copies the table as well.
    FarStandardFunctions* FSF;
    FarApiShowHelp ShowHelp;
    FarApiAdvControl AdvControl;
    FarApiInputBox InputBox;
    FarApiDialogEx DialogEx;
    FarApiSendDlgMessage SendDlgMessage;
    FarApiDefDlgProc DefDlgProc;
    uintptr Reserved;
    FarApiViewerControl ViewerControl;
};

// --- Entry points the plugin exports ------------------------------------------------------
using ExportSetStartupInfo = void (*)(const PluginStartupInfo* info);
using ExportGetMinFarVersion = int (*)();
using ExportGetPluginInfo = void (*)(PluginInfo* info);
using ExportOpenPlugin = HANDLE (*)(int openFrom, intptr item);
using ExportClosePlugin = void (*)(HANDLE plugin);
using ExportGetFindData = int (*)(HANDLE plugin, PluginPanelItem** items, int* itemsNumber, int opMode);
using ExportFreeFindData = void (*)(HANDLE plugin, PluginPanelItem* items, int itemsNumber);
using ExportGetOpenPluginInfo = void (*)(HANDLE plugin, OpenPluginInfo* info);
using ExportSetDirectory = int (*)(HANDLE plugin, const char* dir, int opMode);
using ExportProcessKey = int (*)(HANDLE plugin, int key, unsigned controlState);

// The ten exports of a loaded plugin, as hosts keep them.
struct PluginExports {
    // Every slot starts as null, so an export that was not found can be recognised before it is
    // called.
    ExportSetStartupInfo SetStartupInfo = nullptr;
    ExportGetMinFarVersion GetMinFarVersion = nullptr;
    ExportGetPluginInfo GetPluginInfo = nullptr;
    ExportOpenPlugin OpenPlugin = nullptr;
    ExportClosePlugin ClosePlugin = nullptr;
    // GetFindData and FreeFindData work as a pair: the plugin makes the array and takes the same
    // pointer and count back, so its memory is freed by the module that allocated it.
    ExportGetFindData GetFindData = nullptr;
    ExportFreeFindData FreeFindData = nullptr;
    ExportGetOpenPluginInfo GetOpenPluginInfo = nullptr;
    ExportSetDirectory SetDirectory = nullptr;
    ExportProcessKey ProcessKey = nullptr;
};

// The names stand in the order of the fields of PluginExports: index 3 is OpenPlugin in both. Keep
// the two in step, and spell each name exactly as the exported function.
inline constexpr const char* kExportNames[] = {
    "SetStartupInfo", "GetMinFarVersion", "GetPluginInfo",     "OpenPlugin",   "ClosePlugin",
    "GetFindData",    "FreeFindData",     "GetOpenPluginInfo", "SetDirectory", "ProcessKey",
};

}  // namespace far

#include "api/host_api_layout.hpp"
