// Thin wrappers over the host's services. Each passes ModuleNumber where the
// service takes one, and answers with the service's failure value when the
// host did not provide it.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "api/host_api.hpp"

namespace quibel {

enum class MessageId : int {
    ConfirmHeader = 0,  // format: operation title (string), target count (int)
    ExitCodeLine = 1,   // format: exit code (int)
    SuccessLine = 2,    // also the second button of the result box
    ResultTitle = 3,
    ShowOutputButton = 4,
    PluginMenuString = 5,
    CleanupOfferText = 6,
    CleanupButton = 7,
    CancelButton = 8,
    RepeatCommandText = 9,
    RepeatButton = 10,
    RevertWholeFolder = 11,
    RevertItems = 12,
    NothingToRevert = 13,
    ChangeModified = 14,
    ChangeAdded = 15,
    ChangeDeleted = 16,
    ChangeReplaced = 17,
    ChangeMissing = 18,
    ChangeConflicted = 19,
    ChangeProperties = 20,
    MoveTitle = 21,
    CopyTitle = 22,
    MoveOneTo = 23,
    CopyOneTo = 24,
    MoveSomeTo = 25,
    CopySomeTo = 26,
    DestinationExists = 27,
    DestinationNotFolder = 28,
    WholeFolderRefused = 29,
    OkButton = 30,
    IgnoreTitle = 31,
    UnignoreTitle = 32,
    PatternName = 33,
    PatternExtension = 34,
    PatternNames = 35,
    PatternExtensions = 36,
    AlreadyIgnored = 37,
    NotIgnored = 38,
    NotAPattern = 39,
    InfoTitle = 40,
    ConflictMenuTitle = 41,
    AcceptMineFull = 42,
    AcceptTheirsFull = 43,
    AcceptMineConflict = 44,
    AcceptTheirsConflict = 45,
    AcceptBase = 46,
    AcceptWorking = 47,
    EditConflicted = 48,
    AskResolvedAfterEdit = 49,
    NoConflicts = 50,
    TreeConflictBottom = 51,
    LogTitle = 52,
    LogLimit = 53,
    LogRevisions = 54,
    LogChangedPaths = 55,
    LogStopOnCopy = 56,
    LogSearch = 57,
    LogNewer = 58,
    LimitInvalid = 59,
    NotInRepository = 60,
    MenuRevert = 61,
    MenuCleanup = 62,
    MenuMove = 63,
    MenuCopy = 64,
    MenuIgnore = 65,
    MenuUnignore = 66,
    MenuInfo = 67,
    MenuLogOptions = 68,
};

const char* MessageText(MessageId id);
// The message used as a printf-style format, cut at maxLength characters.
std::string FormatMessage(std::size_t maxLength, MessageId id, ...);

int ShowMenu(far::DWORD flags, const char* title, const char* bottom, const far::FarMenuItem* items, int count);
int ShowDialog(int width, int height, far::FarDialogItem* items, int count);
int ShowDialogEx(int width, int height, far::FarDialogItem* items, int count, far::FarDialogProc proc,
                 far::intptr param);
far::intptr SendDialogMessage(far::HANDLE dialog, int message, int param1, far::intptr param2);
far::intptr DefaultDialogProc(far::HANDLE dialog, int message, int param1, far::intptr param2);
int ShowMessage(far::DWORD flags, const char* const* items, int itemsNumber, int buttonsNumber);
int ControlPanel(far::HANDLE panel, int command, void* param);
int OpenEditor(const std::string& file, const char* title, far::DWORD flags);
int OpenViewer(const std::string& file, const char* title, far::DWORD flags);
far::intptr AdvancedControl(int command, void* param);
int CharTable(int command, char* buffer, int bufferSize);

// The part of path after its last separator, found with the host's PointToName
// where the host gave standard functions.
std::size_t NameOffset(const std::string& path);

}  // namespace quibel
