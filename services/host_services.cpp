/*
 * Wraps the host's function table so that callers need not check whether the host supplied a
 * function. Each wrapper looks its pointer up in the record FillHostContext copied, adds the
 * module number where the host wants one, and gives a fixed answer where the pointer is null.
 * Until FillHostContext has run, the pointers are null and those answers are what callers get. The
 * text, menu, message and refresh helpers build on these wrappers.
 */
#include "services/host_services.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/path.hpp"
#include "services/host_context.hpp"

namespace quibel {

namespace {
const far::PluginStartupInfo& Info() { return Host().Info; }
}  // namespace

// Never gives null, so the result can go straight into a format call or a string.
const char* MessageText(MessageId id) {
    const char* text = Info().GetMsg ? Info().GetMsg(Host().ModuleNumber, static_cast<int>(id)) : nullptr;
    return text ? text : "";
}

// Formats into a buffer of maxLength characters and a terminator; a longer text is cut, so with
// 1024 a text of 2000 keeps its first 1024. The arguments must match the placeholders of the
// message in type and order, which the compiler cannot check here. A failed format gives an empty
// string.
std::string FormatMessage(std::size_t maxLength, MessageId id, ...) {
    std::vector<char> buffer(maxLength + 1);
    va_list arguments;
    va_start(arguments, id);
    // The format is the plugin's own language file.
    const int length = std::vsnprintf(buffer.data(), buffer.size(), MessageText(id), arguments);
    va_end(arguments);
    if (length < 0) return {};
    return std::string(buffer.data());
}

int ShowMenu(far::DWORD flags, const char* title, const char* bottom, const far::FarMenuItem* items, int count) {
    return ShowMenu(flags, title, bottom, items, count, nullptr, nullptr);
}

int ShowMenu(far::DWORD flags, const char* title, const char* bottom, const far::FarMenuItem* items, int count,
             const int* breakKeys, int* breakCode) {
    // Set before the host is asked, so a caller reads -1, no break key, even where there is no
    // menu function.
    if (breakCode) *breakCode = -1;
    if (!Info().Menu) return -1;
    return Info().Menu(Host().ModuleNumber, -1, -1, 0, flags, title, bottom, nullptr, breakKeys, breakCode, items,
                       count);
}

int ShowDialog(int width, int height, far::FarDialogItem* items, int count) {
    if (!Info().Dialog) return -1;
    return Info().Dialog(Host().ModuleNumber, -1, -1, width, height, nullptr, items, count);
}

int ShowDialogEx(int width, int height, far::FarDialogItem* items, int count, far::FarDialogProc proc,
                 far::intptr param) {
    if (!Info().DialogEx) return -1;
    return Info().DialogEx(Host().ModuleNumber, -1, -1, width, height, nullptr, items, count, 0, 0, proc, param);
}

// Without DialogEx the dialog is still shown, but proc is never called. A dialog shown this way
// must also work without what its procedure adds.
int ShowDialogWithProcedure(int width, int height, far::FarDialogItem* items, int count, far::FarDialogProc proc) {
    if (!Info().DialogEx) return ShowDialog(width, height, items, count);
    return ShowDialogEx(width, height, items, count, proc, 0);
}

far::intptr SendDialogMessage(far::HANDLE dialog, int message, int param1, far::intptr param2) {
    return Info().SendDlgMessage ? Info().SendDlgMessage(dialog, message, param1, param2) : 0;
}

far::intptr DefaultDialogProc(far::HANDLE dialog, int message, int param1, far::intptr param2) {
    if (Info().DefDlgProc) return Info().DefDlgProc(dialog, message, param1, param2);
    // Stands in for the host's default: 1 lets the dialog close, where 0 would refuse it.
    return message == far::DN_CLOSE ? 1 : 0;
}

int ShowMessage(far::DWORD flags, const char* const* items, int itemsNumber, int buttonsNumber) {
    if (!Info().Message) return -1;
    return Info().Message(Host().ModuleNumber, flags, nullptr, items, itemsNumber, buttonsNumber);
}

int ControlPanel(far::HANDLE panel, int command, void* param) {
    return Info().Control ? Info().Control(panel, command, param) : 0;
}

int OpenEditor(const std::string& file, const char* title, far::DWORD flags) {
    // The host's own code for a failed opening, so callers need no separate case for a missing
    // editor.
    if (!Info().Editor) return far::EEC_OPEN_ERROR;
    return Info().Editor(file.c_str(), title, -1, -1, -1, -1, flags, 0, 1);
}

int OpenViewer(const std::string& file, const char* title, far::DWORD flags) {
    if (!Info().Viewer) return 0;
    return Info().Viewer(file.c_str(), title, -1, -1, -1, -1, flags);
}

far::intptr AdvancedControl(int command, void* param) {
    return Info().AdvControl ? Info().AdvControl(Host().ModuleNumber, command, param) : 0;
}

int CharTable(int command, char* buffer, int bufferSize) {
    return Info().CharTable ? Info().CharTable(command, buffer, bufferSize) : -1;
}

void RefreshBothPanels() {
    // Any pointer that is not null asks the host to keep the selection.
    int keepSelection = 1;
    // INVALID_HANDLE_VALUE stands for the active panel here. Both panels are updated before either
    // is redrawn, so the redraw shows the new contents.
    ControlPanel(far::INVALID_HANDLE_VALUE, far::FCTL_UPDATEPANEL, &keepSelection);
    ControlPanel(far::INVALID_HANDLE_VALUE, far::FCTL_UPDATEANOTHERPANEL, &keepSelection);
    // No redraw record: the cursor stays where the update left it.
    ControlPanel(far::INVALID_HANDLE_VALUE, far::FCTL_REDRAWPANEL, nullptr);
    ControlPanel(far::INVALID_HANDLE_VALUE, far::FCTL_REDRAWANOTHERPANEL, nullptr);
}

// Where the file name starts in the path: 7 for "C:\dir\a.txt". An offset is returned because the
// host's pointer leads into a copy that is gone after the call. A pointer that is null or outside
// the copy is passed over, and the offset is then the path's length less that of its name part.
std::size_t NameOffset(const std::string& path) {
    const HostContext& host = Host();
    if (host.HasStandardFunctions && host.StandardFunctions.PointToName) {
        // PointToName takes a modifiable text; hand it a copy.
        std::string copy = path;
        const char* name = host.StandardFunctions.PointToName(copy.data());
        if (name && name >= copy.data() && name <= copy.data() + copy.size())
            return static_cast<std::size_t>(name - copy.data());
    }
    return path.size() - platform::FileNamePart(path).size();
}

int ShowText(far::DWORD flags, const std::string& text) {
    // With FMSG_ALLINONE the items pointer is the one text itself.
    return ShowMessage(flags | far::FMSG_ALLINONE, reinterpret_cast<const char* const*>(text.c_str()), 0, 0);
}

// Shows a box with one item per line of the text, followed by the buttons. The host takes the last
// items, as many as the button count says, for the buttons, so they must come after the lines.
int AskWithButtons(far::DWORD flags, const std::string& text, std::initializer_list<MessageId> buttons) {
    std::vector<std::string> lines;
    // The <= keeps a last empty line: "a\n" gives "a" and "", and an empty text gives one empty
    // line. Without a further line feed, end is the text's size, and start then passes it and ends
    // the loop.
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::vector<const char*> items;
    items.reserve(lines.size() + buttons.size());
    // The pointers are taken only once lines is complete, as a growing vector may move its strings
    // and leave them dangling.
    for (const std::string& line : lines) items.push_back(line.c_str());
    for (MessageId button : buttons) items.push_back(MessageText(button));
    return ShowMessage(flags, items.data(), static_cast<int>(items.size()), static_cast<int>(buttons.size()));
}

}  // namespace quibel
