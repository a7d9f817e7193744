#include "operations/confirm.hpp"

#include "services/host_services.hpp"

namespace quibel {

namespace {

const char* OperationTitle(int operation) {
    switch (operation) {
        case kCommit: return "Commit";
        case kResolved: return "Resolved";
        case kLog: return "Show log for";
        case kStat: return "Show stat for";
        case kRemove: return "Remove";
        default: return "";
    }
}

}  // namespace

int ConfirmOperation(int operation, const std::vector<std::string>& targets) {
    constexpr std::size_t kHeaderLength = 303;
    constexpr std::size_t kListedTargets = 10;
    const int count = static_cast<int>(targets.size());
    std::string text = FormatMessage(kHeaderLength, MessageId::ConfirmHeader, OperationTitle(operation), count);
    for (std::size_t i = 0; i < targets.size() && i < kListedTargets; ++i) text += targets[i] + "\n";
    if (targets.size() > kListedTargets) text += "...\n";
    // With FMSG_ALLINONE the items pointer is the one text itself.
    return ShowMessage(far::FMSG_MB_OKCANCEL | far::FMSG_ALLINONE | far::FMSG_LEFTALIGN,
                       reinterpret_cast<const char* const*>(text.c_str()), 0, 0);
}

}  // namespace quibel
