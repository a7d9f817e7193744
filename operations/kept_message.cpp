#include "operations/kept_message.hpp"

#include <cctype>
#include <cstdint>
#include <string_view>

#include "platform/files.hpp"
#include "platform/path.hpp"
#include "platform/user_files.hpp"
#include "services/host_services.hpp"
#include "svn/database_status.hpp"
#include "svn/show_result.hpp"

namespace quibel {

namespace {

// A draft longer than this is not one the plugin wrote.
constexpr std::size_t kMaxMessageBytes = 1 << 20;

std::string ReasonText(const platform::PrivateProblem& problem) {
    using platform::PrivateFault;
    switch (problem.fault) {
        case PrivateFault::NotAFolder: return MessageText(MessageId::ReasonNotAFolder);
        case PrivateFault::OtherOwner: return MessageText(MessageId::ReasonOtherOwner);
        case PrivateFault::OthersMayWrite: return MessageText(MessageId::ReasonOthersMayWrite);
        case PrivateFault::NotRegular: return MessageText(MessageId::ReasonNotRegular);
        case PrivateFault::TooLarge:
            return FormatMessage(256, MessageId::ReasonTooLarge, static_cast<int>(kMaxMessageBytes >> 10));
        case PrivateFault::System: return problem.error.Describe();
        case PrivateFault::None:
        case PrivateFault::NoBaseFolder:
        case PrivateFault::Missing: break;
    }
    return {};
}

void Say(MessageId id, const platform::PrivateProblem& problem) {
    ShowResultLine(far::FMSG_WARNING, FormatMessage(2048, id, problem.path.c_str(), ReasonText(problem).c_str()));
}

// FNV-1a: the same root gives the same name in every run and on every system.
std::uint64_t NameHash(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

// "commit-NAME-HASH-": the root's own name, so that the user can tell the
// drafts apart, and a hash of its whole path, so that two roots never share
// drafts.
std::string DraftPrefix(const std::string& root) {
    std::string key(platform::WithoutTrailingSeparators(root));
    if (platform::kCaseInsensitivePaths)
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string readable;
    for (const char c : platform::FileNamePart(key).substr(0, 40)) {
        const bool plain = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
        readable += plain ? c : '_';
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hash(16, '0');
    std::uint64_t value = NameHash(key);
    for (std::size_t i = hash.size(); i-- > 0; value >>= 4) hash[i] = kHex[value & 0xF];
    return "commit-" + readable + "-" + hash + "-";
}

// A name reserved by another Commit that has not yet written its text is an
// empty regular file; anything else under a draft's name is read (and said
// when it cannot be).
bool MayBeDraft(const platform::FolderEntry& entry, std::string_view prefix) {
    if (!entry.name.starts_with(prefix)) return false;
    const platform::FileStatus& status = entry.status;
    return !(status.isRegular && !status.isSymlink && status.size == 0);
}

}  // namespace

std::string WorkingCopyRootOf(const std::string& folder) {
    // The root as the drafts' names have always held it: a drive root as "C:".
    if (auto root = FindWorkingCopyRoot(folder)) return std::string(platform::WithoutTrailingSeparators(*root));
    return folder;
}

KeptMessage KeptMessage::For(const std::string& folder) {
    KeptMessage kept;
    auto state = platform::PrivateFolder(platform::UserFolder::State);
    if (!state) {
        if (state.problem.fault != platform::PrivateFault::NoBaseFolder)
            Say(MessageId::StateFolderRefused, state.problem);
        return kept;
    }
    kept.folder_ = std::move(state.value);
    kept.prefix_ = DraftPrefix(WorkingCopyRootOf(folder));
    auto entries = platform::ListFolder(kept.folder_);
    if (!entries) return kept;
    const platform::FolderEntry* newest = nullptr;
    for (const platform::FolderEntry& entry : entries.value())
        if (MayBeDraft(entry, kept.prefix_) && (!newest || entry.status.writeTime > newest->status.writeTime))
            newest = &entry;
    if (!newest) return kept;
    const std::string path = platform::JoinPath(kept.folder_, newest->name);
    auto text = platform::ReadPrivateFile(path, kMaxMessageBytes);
    if (text) {
        kept.startedFrom_ = path;
        kept.text_ = std::move(text.value);
    } else if (text.problem.fault != platform::PrivateFault::Missing) {
        Say(MessageId::KeptMessageNotUsed, text.problem);
    }
    return kept;
}

bool KeptMessage::Keep(const std::string& text) {
    if (folder_.empty()) return false;
    if (own_.empty()) {
        auto reserved = platform::CreateUniqueFile(folder_, prefix_);
        if (!reserved) {
            Say(MessageId::MessageNotKept, {platform::PrivateFault::System, folder_, reserved.error()});
            return false;
        }
        own_ = std::move(reserved.value());
    }
    if (const platform::PrivateProblem written = platform::WritePrivateFile(own_, text); !written.ok()) {
        Say(MessageId::MessageNotKept, written);
        // Nor is the empty file that reserved its name left behind.
        (void)platform::RemoveFile(own_);
        own_.clear();
        return false;
    }
    text_ = text;
    if (!startedFrom_.empty() && startedFrom_ != own_) (void)platform::RemoveFile(startedFrom_);
    startedFrom_.clear();
    return true;
}

void KeptMessage::Forget() {
    for (const std::string* path : {&own_, &startedFrom_})
        if (!path->empty()) (void)platform::RemoveFile(*path);
    own_.clear();
    startedFrom_.clear();
}

}  // namespace quibel
