#include "operations/move_copy.hpp"

#include <cstring>

#include "operations/svn_run.hpp"
#include "operations/targets.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "services/dialog_items.hpp"
#include "services/host_services.hpp"
#include "svn/log_message.hpp"
#include "svn/log_reader.hpp"

namespace quibel {

namespace {

constexpr std::size_t kTextLength = 1023;
constexpr const char kDestinationHistory[] = "svnmovecopy";

struct TransferTexts {
    MessageId title, oneTo, someTo;
    const char* subcommand;
    // svn move takes its destination as it is; svn copy reads a peg revision in it.
    PegRevisions destinationPeg;
};

const TransferTexts& TextsOf(Transfer transfer) {
    static const TransferTexts kMove{MessageId::MoveTitle, MessageId::MoveOneTo, MessageId::MoveSomeTo, "move",
                                     PegRevisions::Literal};
    static const TransferTexts kCopy{MessageId::CopyTitle, MessageId::CopyOneTo, MessageId::CopySomeTo, "copy",
                                     PegRevisions::Parsed};
    return transfer == Transfer::Move ? kMove : kCopy;
}

// The destination the dialog opens with: the other panel's folder, or the
// item's own name to be edited into the new one.
std::string ProposedDestination(const std::string& folder, const std::vector<std::string>& names) {
    std::string other = OtherPanelFolder(folder, OtherPanels::WithRepositories);
    if (!other.empty() || names.size() > 1) return other;
    return names.front();
}

std::optional<std::string> AskDestination(Transfer transfer, const std::string& folder,
                                          const std::vector<std::string>& names) {
    const TransferTexts& texts = TextsOf(transfer);
    const std::string label = names.size() == 1
                                  ? FormatMessage(kTextLength, texts.oneTo, names.front().c_str())
                                  : FormatMessage(kTextLength, texts.someTo, static_cast<int>(names.size()));
    enum : int { kBox, kLabel, kDestination, kRule, kOk, kCancel };
    far::FarDialogItem items[] = {
        MakeDialogItem(far::DI_DOUBLEBOX, 3, 1, 68, 6, 0, 0, 0, MessageText(texts.title)),
        MakeDialogItem(far::DI_TEXT, 5, 2, 0, 0, 0, 0, 0, label.c_str()),
        MakeHistoryEdit(5, 3, 66, far::DIF_SELECTONENTRY, kDestinationHistory),
        MakeDialogItem(far::DI_TEXT, 4, 4, 0, 0, 0, far::DIF_SEPARATOR, 0, ""),
        MakeDialogItem(far::DI_BUTTON, 0, 5, 0, 0, 0, far::DIF_CENTERGROUP, 1, MessageText(MessageId::OkButton)),
        MakeDialogItem(far::DI_BUTTON, 0, 5, 0, 0, 0, far::DIF_CENTERGROUP, 0, MessageText(MessageId::CancelButton)),
    };
    SetDialogItemText(items[kDestination], ProposedDestination(folder, names));
    const int result = ShowDialog(72, 8, items, static_cast<int>(std::size(items)));
    if (result != kOk) return std::nullopt;
    std::string destination = DialogItemText(items[kDestination]);
    if (destination.empty()) return std::nullopt;
    return destination;
}

void Refuse(MessageId id, const std::string& name) {
    ShowText(far::FMSG_WARNING | far::FMSG_MB_OK, FormatMessage(kTextLength, id, name.c_str()));
}

// svn moves into an existing folder and would replace nothing there only by
// chance of its own checks: every path that would be written must be free.
// destination as the user typed it, which svn reads in folder; the boxes
// name it so.
bool DestinationIsFree(const std::string& folder, const std::vector<std::string>& names,
                       const std::string& destination) {
    const auto onDisk = [&](const std::string& path) {
        return platform::IsAbsolutePath(path) ? path : platform::JoinPath(folder, path);
    };
    const bool isFolder = platform::IsDirectory(onDisk(destination));
    if (names.size() > 1 && !isFolder) {
        Refuse(MessageId::DestinationNotFolder, destination);
        return false;
    }
    if (!isFolder) {
        if (!platform::PathExists(onDisk(destination))) return true;
        Refuse(MessageId::DestinationExists, destination);
        return false;
    }
    for (const std::string& name : names) {
        const std::string target = platform::JoinPath(destination, platform::FileNamePart(name));
        if (!platform::PathExists(onDisk(target))) continue;
        Refuse(MessageId::DestinationExists, target);
        return false;
    }
    return true;
}

bool IsUrlTarget(const std::string& destination) {
    return destination.find("://") != std::string::npos || destination.rfind("^/", 0) == 0;
}

// To a URL: a branch or a tag, committed at once with a message from the
// editor. svn moves nothing between a working copy and the repository, so a
// move moves the items' URLs.
bool TransferToUrl(Transfer transfer, const std::string& folder, const std::vector<std::string>& names,
                   const std::string& destination) {
    const TransferTexts& texts = TextsOf(transfer);
    SvnCommand command(texts.subcommand, folder);
    for (const std::string& name : names) {
        if (transfer == Transfer::Copy) {
            command.AddPath(name);
            continue;
        }
        const std::optional<RepositoryPlace> place = FindRepositoryPlace(platform::JoinPath(folder, name), folder);
        if (!place) return false;
        command.AddOperand(place->url);
    }
    const auto message = EditLogMessage();
    if (!message) return false;
    command.AddOption("-F", message->Path());
    command.AddOperand(destination);
    return RunAndShowResult(command);
}

}  // namespace

bool MoveOrCopy(Transfer transfer, const std::string& folder, const std::vector<std::string>& names) {
    // The operations table refuses the whole folder before this.
    if (names.empty()) return false;
    const TransferTexts& texts = TextsOf(transfer);
    const auto destination = AskDestination(transfer, folder, names);
    if (destination && IsUrlTarget(*destination)) return TransferToUrl(transfer, folder, names, *destination);
    if (!destination || !DestinationIsFree(folder, names, *destination)) return false;
    SvnCommand command(texts.subcommand, folder);
    for (const std::string& name : names) command.AddPath(name);
    if (texts.destinationPeg == PegRevisions::Literal) command.AddLiteralPath(*destination);
    else command.AddPath(*destination);
    return RunAndShowResult(command);
}

}  // namespace quibel
