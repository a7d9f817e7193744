#include "operations/confirm.hpp"

#include "services/host_services.hpp"

namespace quibel {

namespace {

// Room for a title and a folder or file name of the longest path the host has.
constexpr std::size_t kHeaderLength = 1023;
constexpr std::size_t kListedTargets = 10;

std::string Header(const char* title, const std::vector<std::string>& names, const std::string& folderName) {
    if (names.empty()) return FormatMessage(kHeaderLength, MessageId::ConfirmWholeFolder, title, folderName.c_str());
    if (names.size() == 1) return FormatMessage(kHeaderLength, MessageId::ConfirmOneItem, title, names[0].c_str());
    return FormatMessage(kHeaderLength, MessageId::ConfirmItems, title, static_cast<int>(names.size()));
}

int ShowAllInOne(far::DWORD flags, const std::string& text) {
    // With FMSG_ALLINONE the items pointer is the one text itself.
    return ShowMessage(flags | far::FMSG_ALLINONE, reinterpret_cast<const char* const*>(text.c_str()), 0, 0);
}

}  // namespace

bool ConfirmOperation(const char* title, const std::vector<std::string>& names, const std::string& folderName) {
    std::string text = Header(title, names, folderName);
    if (names.size() > 1) {
        for (std::size_t i = 0; i < names.size() && i < kListedTargets; ++i) text += names[i] + "\n";
        if (names.size() > kListedTargets) text += "...\n";
    }
    return ShowAllInOne(far::FMSG_MB_OKCANCEL | far::FMSG_LEFTALIGN, text) == 0;
}

void RefuseOperation(const char* operation, const std::string& what, bool wholeFolder) {
    const MessageId id = wholeFolder ? MessageId::RefusedWholeFolder : MessageId::RefusedFolder;
    ShowAllInOne(far::FMSG_WARNING | far::FMSG_MB_OK, FormatMessage(kHeaderLength, id, operation, what.c_str()));
}

}  // namespace quibel
