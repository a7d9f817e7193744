// Layout checks: every size and offset of the 64-bit Windows host records.
// A mismatch here means the plugin would misread the real host's data.
#pragma once

#include <cstddef>

namespace far::layout_checks {

// Fails the build with a message such as "PanelInfo::Flags" when a field has moved. The offset is
// put in parentheses because some checks below pass a sum such as 8 + 8 * 9.
#define QUIBEL_AT(type, field, offset) static_assert(offsetof(type, field) == (offset), #type "::" #field)

// On a 32-bit target many checks below would fail as well; this one states the actual cause in
// words.
static_assert(sizeof(void*) == 8, "the host interface is laid out for 64-bit pointers");
static_assert(MakeFarVersion(1, 70, 0) == 326);

static_assert(sizeof(FILETIME) == 8);
static_assert(sizeof(RECT) == 16);

// The last field, ViewerControl, starts at 472 and takes 8 bytes: 472 + 8 = 480.
static_assert(sizeof(PluginStartupInfo) == 480);
QUIBEL_AT(PluginStartupInfo, StructSize, 0);
QUIBEL_AT(PluginStartupInfo, ModuleName, 4);
// ModuleName ends at 4 + 260 = 264, already a multiple of 8, so no padding comes in between.
QUIBEL_AT(PluginStartupInfo, ModuleNumber, 264);
QUIBEL_AT(PluginStartupInfo, RootKey, 272);
QUIBEL_AT(PluginStartupInfo, Menu, 280);
QUIBEL_AT(PluginStartupInfo, Dialog, 288);
QUIBEL_AT(PluginStartupInfo, Message, 296);
QUIBEL_AT(PluginStartupInfo, GetMsg, 304);
QUIBEL_AT(PluginStartupInfo, Control, 312);
QUIBEL_AT(PluginStartupInfo, SaveScreen, 320);
QUIBEL_AT(PluginStartupInfo, RestoreScreen, 328);
QUIBEL_AT(PluginStartupInfo, GetDirList, 336);
QUIBEL_AT(PluginStartupInfo, GetPluginDirList, 344);
QUIBEL_AT(PluginStartupInfo, FreeDirList, 352);
QUIBEL_AT(PluginStartupInfo, Viewer, 360);
QUIBEL_AT(PluginStartupInfo, Editor, 368);
QUIBEL_AT(PluginStartupInfo, CmpName, 376);
QUIBEL_AT(PluginStartupInfo, CharTable, 384);
QUIBEL_AT(PluginStartupInfo, Text, 392);
QUIBEL_AT(PluginStartupInfo, EditorControl, 400);
QUIBEL_AT(PluginStartupInfo, FSF, 408);
QUIBEL_AT(PluginStartupInfo, ShowHelp, 416);
QUIBEL_AT(PluginStartupInfo, AdvControl, 424);
QUIBEL_AT(PluginStartupInfo, InputBox, 432);
QUIBEL_AT(PluginStartupInfo, DialogEx, 440);
QUIBEL_AT(PluginStartupInfo, SendDlgMessage, 448);
QUIBEL_AT(PluginStartupInfo, DefDlgProc, 456);
QUIBEL_AT(PluginStartupInfo, Reserved, 464);
QUIBEL_AT(PluginStartupInfo, ViewerControl, 472);

// A 4-byte StructSize, 4 bytes of padding and 56 slots of 8 bytes: 8 + 56 * 8 = 456.
static_assert(sizeof(FarStandardFunctions) == 456);
QUIBEL_AT(FarStandardFunctions, atoi, 8);
// From here offsets are written as 8 + 8 * slot, with slots counted from zero; snprintf is slot 9,
// at 80.
QUIBEL_AT(FarStandardFunctions, snprintf, 8 + 8 * 9);
QUIBEL_AT(FarStandardFunctions, Reserved, 8 + 8 * 10);
// The reserved slots are 10 to 17, so the character functions begin at slot 18, at 8 + 144 = 152.
QUIBEL_AT(FarStandardFunctions, LIsLower, 8 + 8 * 18);
QUIBEL_AT(FarStandardFunctions, LStricmp, 8 + 8 * 28);
QUIBEL_AT(FarStandardFunctions, Unquote, 8 + 8 * 30);
QUIBEL_AT(FarStandardFunctions, QuoteSpaceOnly, 8 + 8 * 37);
// Slot 38: 8 + 8 * 38 = 312.
QUIBEL_AT(FarStandardFunctions, PointToName, 312);
QUIBEL_AT(FarStandardFunctions, GetPathRoot, 8 + 8 * 39);
QUIBEL_AT(FarStandardFunctions, XLat, 8 + 8 * 46);
QUIBEL_AT(FarStandardFunctions, MkTemp, 8 + 8 * 50);
QUIBEL_AT(FarStandardFunctions, GetReparsePointInfo, 8 + 8 * 55);

// Each int that precedes a pointer costs 4 more bytes of padding, and Reserved at 72 is padded to
// fill the last 8: 80 in total.
static_assert(sizeof(PluginInfo) == 80);
QUIBEL_AT(PluginInfo, Flags, 4);
QUIBEL_AT(PluginInfo, DiskMenuStrings, 8);
QUIBEL_AT(PluginInfo, DiskMenuNumbers, 16);
QUIBEL_AT(PluginInfo, DiskMenuStringsNumber, 24);
QUIBEL_AT(PluginInfo, PluginMenuStrings, 32);
QUIBEL_AT(PluginInfo, PluginMenuStringsNumber, 40);
QUIBEL_AT(PluginInfo, PluginConfigStrings, 48);
QUIBEL_AT(PluginInfo, PluginConfigStringsNumber, 56);
QUIBEL_AT(PluginInfo, CommandPrefix, 64);
QUIBEL_AT(PluginInfo, Reserved, 72);

static_assert(sizeof(OpenPluginInfo) == 120);
QUIBEL_AT(OpenPluginInfo, Flags, 4);
QUIBEL_AT(OpenPluginInfo, HostFile, 8);
QUIBEL_AT(OpenPluginInfo, CurDir, 16);
QUIBEL_AT(OpenPluginInfo, Format, 24);
QUIBEL_AT(OpenPluginInfo, PanelTitle, 32);
QUIBEL_AT(OpenPluginInfo, InfoLines, 40);
QUIBEL_AT(OpenPluginInfo, InfoLinesNumber, 48);
QUIBEL_AT(OpenPluginInfo, DescrFiles, 56);
QUIBEL_AT(OpenPluginInfo, DescrFilesNumber, 64);
QUIBEL_AT(OpenPluginInfo, PanelModesArray, 72);
QUIBEL_AT(OpenPluginInfo, PanelModesNumber, 80);
// Four ints in a row fill 80 to 95, so KeyBar follows at 96 without padding.
QUIBEL_AT(OpenPluginInfo, StartPanelMode, 84);
QUIBEL_AT(OpenPluginInfo, StartSortMode, 88);
QUIBEL_AT(OpenPluginInfo, StartSortOrder, 92);
QUIBEL_AT(OpenPluginInfo, KeyBar, 96);
QUIBEL_AT(OpenPluginInfo, ShortcutData, 104);
QUIBEL_AT(OpenPluginInfo, Reserved, 112);

// Four ints fill 24 to 39 between the pointers, so this record has no padding at all.
static_assert(sizeof(PanelMode) == 64);
QUIBEL_AT(PanelMode, ColumnTypes, 0);
QUIBEL_AT(PanelMode, ColumnWidths, 8);
QUIBEL_AT(PanelMode, ColumnTitles, 16);
QUIBEL_AT(PanelMode, FullScreen, 24);
QUIBEL_AT(PanelMode, DetailedStatus, 28);
QUIBEL_AT(PanelMode, AlignExtensions, 32);
QUIBEL_AT(PanelMode, CaseConversion, 36);
QUIBEL_AT(PanelMode, StatusColumnTypes, 40);
QUIBEL_AT(PanelMode, StatusColumnWidths, 48);
QUIBEL_AT(PanelMode, Reserved, 56);

// Seven groups of 12 pointers: 7 * 12 * 8 = 672. With nothing but pointers inside, the size alone
// fixes the layout.
static_assert(sizeof(KeyBarTitles) == 672);

// Reserved ends at 508; the pointers inside demand 8-byte alignment, which rounds the size up to
// 512.
static_assert(sizeof(PanelInfo) == 512);
QUIBEL_AT(PanelInfo, Plugin, 4);
QUIBEL_AT(PanelInfo, PanelRect, 8);
QUIBEL_AT(PanelInfo, PanelItems, 24);
QUIBEL_AT(PanelInfo, ItemsNumber, 32);
QUIBEL_AT(PanelInfo, SelectedItems, 40);
QUIBEL_AT(PanelInfo, SelectedItemsNumber, 48);
QUIBEL_AT(PanelInfo, CurrentItem, 52);
QUIBEL_AT(PanelInfo, TopPanelItem, 56);
QUIBEL_AT(PanelInfo, Visible, 60);
QUIBEL_AT(PanelInfo, Focus, 64);
QUIBEL_AT(PanelInfo, ViewMode, 68);
QUIBEL_AT(PanelInfo, ColumnTypes, 72);
QUIBEL_AT(PanelInfo, ColumnWidths, 152);
QUIBEL_AT(PanelInfo, CurDir, 232);
// CurDir ends at 232 + 260 = 492, a multiple of 4, so the int follows directly.
QUIBEL_AT(PanelInfo, ShortNames, 492);
QUIBEL_AT(PanelInfo, SortMode, 496);
QUIBEL_AT(PanelInfo, Flags, 500);
QUIBEL_AT(PanelInfo, Reserved, 504);

static_assert(sizeof(FindDataA) == 320);
// This alignment depends on FILETIME being two 32-bit halves. A single 64-bit field would need
// offset 8 and move ftCreationTime and what follows it.
static_assert(alignof(FindDataA) == 4);
QUIBEL_AT(FindDataA, ftCreationTime, 4);
QUIBEL_AT(FindDataA, ftLastAccessTime, 12);
QUIBEL_AT(FindDataA, ftLastWriteTime, 20);
QUIBEL_AT(FindDataA, nFileSizeHigh, 28);
QUIBEL_AT(FindDataA, nFileSizeLow, 32);
QUIBEL_AT(FindDataA, dwReserved0, 36);
QUIBEL_AT(FindDataA, dwReserved1, 40);
QUIBEL_AT(FindDataA, cFileName, 44);
QUIBEL_AT(FindDataA, cAlternateFileName, 304);
// The short name ends at 318 and two bytes of padding bring the size to 320, where PackSizeHigh
// begins in a panel item.
static_assert(offsetof(FindDataA, cAlternateFileName) + sizeof(FindDataA::cAlternateFileName) == 318);

// CRC32 ends at 380, Reserved is aligned to 384, and its two 8-byte entries end at 400. Items lie
// side by side in an array, so a wrong size would misplace every item after the first.
static_assert(sizeof(PluginPanelItem) == 400);
QUIBEL_AT(PluginPanelItem, PackSizeHigh, 320);
QUIBEL_AT(PluginPanelItem, PackSize, 324);
QUIBEL_AT(PluginPanelItem, Flags, 328);
QUIBEL_AT(PluginPanelItem, NumberOfLinks, 332);
QUIBEL_AT(PluginPanelItem, Description, 336);
QUIBEL_AT(PluginPanelItem, Owner, 344);
QUIBEL_AT(PluginPanelItem, CustomColumnData, 352);
QUIBEL_AT(PluginPanelItem, CustomColumnNumber, 360);
QUIBEL_AT(PluginPanelItem, UserData, 368);
QUIBEL_AT(PluginPanelItem, CRC32, 376);
QUIBEL_AT(PluginPanelItem, Reserved, 384);

// 128 bytes of text and three ints: 128 + 12 = 140, with no pointer to force further padding.
static_assert(sizeof(FarMenuItem) == 140);
QUIBEL_AT(FarMenuItem, Selected, 128);
QUIBEL_AT(FarMenuItem, Checked, 132);
QUIBEL_AT(FarMenuItem, Separator, 136);

// The text starts at 40 and takes 512 bytes: 552, a multiple of 8.
static_assert(sizeof(FarDialogItem) == 552);
QUIBEL_AT(FarDialogItem, X1, 4);
QUIBEL_AT(FarDialogItem, Y1, 8);
QUIBEL_AT(FarDialogItem, X2, 12);
QUIBEL_AT(FarDialogItem, Y2, 16);
QUIBEL_AT(FarDialogItem, Focus, 20);
QUIBEL_AT(FarDialogItem, Selected, 24);
// The same offset as Selected, because both are members of the union.
QUIBEL_AT(FarDialogItem, History, 24);
QUIBEL_AT(FarDialogItem, Flags, 32);
QUIBEL_AT(FarDialogItem, DefaultButton, 36);
QUIBEL_AT(FarDialogItem, Data, 40);

static_assert(sizeof(KeySequence) == 16);
QUIBEL_AT(KeySequence, Count, 4);
QUIBEL_AT(KeySequence, Sequence, 8);

// Four tables of 256 bytes and a name of 128: 1024 + 128 = 1152.
static_assert(sizeof(CharTableSet) == 1152);
QUIBEL_AT(CharTableSet, EncodeTable, 256);
QUIBEL_AT(CharTableSet, UpperTable, 512);
QUIBEL_AT(CharTableSet, LowerTable, 768);
QUIBEL_AT(CharTableSet, TableName, 1024);

#undef QUIBEL_AT

}  // namespace far::layout_checks
