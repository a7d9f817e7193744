/*
 * Asks the user what svn lock and svn unlock need and turns the answers into options on a command
 * the caller supplies; svn itself is not run here. Both entry points ask through the same
 * one-checkbox dialog, and locking then opens the editor for a message. Options are added after
 * the last question is answered, so a false return leaves the command as it was.
 */
#include "operations/locks.hpp"

#include <string>

#include "api/host_api.hpp"
#include "platform/files.hpp"
#include "services/dialog_items.hpp"
#include "services/host_services.hpp"
#include "svn/capture.hpp"

namespace quibel {

namespace {

// Indexes into the items of AskOneChoice, so both must keep the same order.
enum : int { kBox, kChoice, kRule, kOk, kCancel };

// One checkbox and OK/Cancel; whether it is ticked, or nullopt for Cancel.
std::optional<bool> AskOneChoice(const char* title, MessageId choice) {
    far::FarDialogItem items[] = {
        MakeDialogItem(far::DI_DOUBLEBOX, 3, 1, 52, 5, 0, 0, 0, title),
        MakeDialogItem(far::DI_CHECKBOX, 5, 2, 50, 0, 0, 0, 0, MessageText(choice)),
        MakeDialogItem(far::DI_TEXT, 4, 3, 51, 0, 0, far::DIF_SEPARATOR, 0, ""),
        MakeDialogItem(far::DI_BUTTON, 0, 4, 0, 0, 0, far::DIF_CENTERGROUP, 1, MessageText(MessageId::OkButton)),
        MakeDialogItem(far::DI_BUTTON, 0, 4, 0, 0, 0, far::DIF_CENTERGROUP, 0, MessageText(MessageId::CancelButton)),
    };
    const int result = ShowDialog(56, 7, items, static_cast<int>(std::size(items)));
    if (result != kOk) return std::nullopt;
    return items[kChoice].Selected != 0;
}

// The message as the user saved it in the editor; nullopt when it was left
// unsaved or cannot be read.
std::optional<std::string> AskLockMessage() {
    auto file = TemporaryFile::Create();
    if (!file) return std::nullopt;
    // Closing the editor without saving counts as a refusal, even though the file exists and could
    // be read.
    if (OpenEditor(file->Path(), MessageText(MessageId::LockMessageTitle), far::EF_DISABLEHISTORY) != far::EEC_MODIFIED)
        return std::nullopt;
    auto text = platform::ReadWholeFile(file->Path());
    if (!text) return std::nullopt;
    std::string message = std::move(text.value());
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    // An empty text is still an answer: a file saved blank gives an empty message, while nullopt
    // stops the lock.
    return message;
}

}  // namespace

bool AskLockOptions(SvnCommand& command, const PanelTargets&) {
    const std::optional<bool> steal = AskOneChoice(MessageText(MessageId::LockTitle), MessageId::LockStealOption);
    // Tests for an answer, not for a tick: an unticked box is false inside the optional and goes
    // on.
    if (!steal) return false;
    const std::optional<std::string> message = AskLockMessage();
    if (!message) return false;
    if (*steal) command.AddOption("--force");
    // The message is the user's own text, whatever it looks like.
    command.AddOption("--force-log");
    command.AddOption("--message", *message);
    return true;
}

bool AskUnlockOptions(SvnCommand& command, const PanelTargets&) {
    const std::optional<bool> breakIt = AskOneChoice(MessageText(MessageId::UnlockTitle), MessageId::UnlockBreakOption);
    if (!breakIt) return false;
    if (*breakIt) command.AddOption("--force");
    return true;
}

}  // namespace quibel
