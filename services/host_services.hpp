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
    StatusUnreadable = 6,  // format: the reader's reason (string)
    NothingToCommit = 7,
    NothingToAdd = 8,
    CommitMessageKept = 9,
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
