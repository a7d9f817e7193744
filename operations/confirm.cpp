/*
 * Words the question asked before an operation, and the warnings that refuse one, and shows them
 * through ShowText. An empty list of names stands for the whole folder, so the wording follows
 * from the size of the list. The two Refuse functions only inform the user; stopping the operation
 * is left to their caller.
 */
#include "operations/confirm.hpp"

#include "operations/svn_run.hpp"
#include "services/host_services.hpp"

namespace quibel {

namespace {

// Room for a title and a folder or file name of the longest path the host has.
constexpr std::size_t kHeaderLength = 1023;
// Keeps the box short: 10 names are all listed, while 12 give the first 10 and a line of dots.
constexpr std::size_t kListedTargets = 10;

std::string Header(const char* title, const std::vector<std::string>& names, const std::string& folderName) {
    if (names.empty()) return FormatMessage(kHeaderLength, MessageId::ConfirmWholeFolder, title, folderName.c_str());
    if (names.size() == 1) return FormatMessage(kHeaderLength, MessageId::ConfirmOneItem, title, names[0].c_str());
    return FormatMessage(kHeaderLength, MessageId::ConfirmItems, title, static_cast<int>(names.size()));
}

}  // namespace

bool ConfirmOperation(const char* title, const std::vector<std::string>& names, const std::string& folderName) {
    std::string text = Header(title, names, folderName);
    // A single name is already in the header. Nothing is put between the header and the first
    // listed name, so the ConfirmItems text has to end its own line.
    if (names.size() > 1) {
        for (std::size_t i = 0; i < names.size() && i < kListedTargets; ++i) text += names[i] + "\n";
        if (names.size() > kListedTargets) text += "...\n";
    }
    // Buttons count from 0, so only OK confirms; any other answer is taken as a no.
    return ShowText(far::FMSG_MB_OKCANCEL | far::FMSG_LEFTALIGN, text) == 0;
}

constexpr far::DWORD kWarningFlags = far::FMSG_WARNING | far::FMSG_MB_OK;

void RefuseWholeFolder(const char* operation) {
    ShowText(kWarningFlags, FormatMessage(kHeaderLength, MessageId::WholeFolderRefused, operation));
}

void RefuseFolderItem(const char* operation, const std::string& name) {
    ShowText(kWarningFlags, FormatMessage(kHeaderLength, MessageId::RefusedFolder, operation, name.c_str()));
}

}  // namespace quibel
