/*
 * Asks one question about new and vanished entries, then runs svn add and svn delete on them. Ask
 * builds the message from the lists that hold names, and Run starts svn once per list with all its
 * names. The caller learns whether the user agreed, not whether svn succeeded.
 */
#include "panel/folder_changes.hpp"

#include <string>
#include <vector>

#include "panel/command_output.hpp"
#include "services/host_services.hpp"
#include "svn/capture.hpp"
#include "svn/svn_command.hpp"

namespace quibel {

namespace {

constexpr std::size_t kLineLength = 200;

// A single entry is named in the message; several are only counted.
std::string AskLine(const std::vector<std::string>& names, MessageId one, MessageId some) {
    if (names.size() == 1) return FormatMessage(kLineLength, one, names.front().c_str());
    return FormatMessage(kLineLength, some, static_cast<int>(names.size()));
}

enum class Answer { Record, Leave };

Answer Ask(const FolderChanges& changes) {
    std::vector<std::string> lines;
    if (!changes.added.empty()) lines.push_back(AskLine(changes.added, MessageId::AddNewOne, MessageId::AddNewSome));
    if (!changes.gone.empty())
        lines.push_back(AskLine(changes.gone, MessageId::RemoveGoneOne, MessageId::RemoveGoneSome));
    // The button names just what will be done: with two added and none gone it is AddButton.
    const MessageId record = changes.gone.empty()    ? MessageId::AddButton
                             : changes.added.empty() ? MessageId::RemoveButton
                                                     : MessageId::AddAndRemoveButton;
    std::vector<const char*> items{MessageText(MessageId::FolderChangedTitle)};
    // The items point into lines, so lines must be complete by now and outlive the message.
    for (const std::string& line : lines) items.push_back(line.c_str());
    items.push_back(MessageText(record));
    items.push_back(MessageText(MessageId::LeaveButton));
    // The final 2 makes the last two items buttons. Button 0 records; any other result, including
    // closing the message, leaves things as they are.
    const int chosen = ShowMessage(0, items.data(), static_cast<int>(items.size()), 2);
    return chosen == 0 ? Answer::Record : Answer::Leave;
}

// svn subcommand on the names in folder; its output shown only where it failed.
void Run(const std::string& folder, const char* subcommand, const std::vector<std::string>& names) {
    // An empty list must not reach svn, as add and delete need at least one target.
    if (names.empty()) return;
    auto capture = Capture::Create();
    if (!capture) return;
    SvnCommand command(subcommand, folder);
    for (const std::string& name : names) command.AddPath(name);
    const RunResult result = command.Run(*capture);
    if (!result.Succeeded()) ShowCommandOutput(result, HostCode(result), *capture);
}

}  // namespace

bool OfferToRecordChanges(const std::string& folder, const FolderChanges& changes) {
    if (changes.Empty() || Ask(changes) != Answer::Record) return false;
    Run(folder, "add", changes.added);
    Run(folder, "delete", changes.gone);
    return true;
}

}  // namespace quibel
