/*
 * Collects the changes under the targets, has the user confirm them, and then runs one svn revert.
 * The list from ChangesUnder serves only the confirmation; the command is given the original
 * names, or "." for the whole folder, and covers the same changes through -R. Everything before
 * the confirmation only reads, so a cancel leaves the working copy alone.
 */
#include "operations/revert.hpp"

#include <algorithm>

#include "operations/svn_run.hpp"
#include "operations/working_copy_changes.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "services/host_services.hpp"

namespace quibel {

namespace {

constexpr std::size_t kTextLength = 1023;
// Limits the listed lines only. With 14 changes the heading still says 14, ten are listed and
// "..." stands for the other four.
constexpr std::size_t kListedChanges = 10;
// Column width that lines up the paths: a kind text of 8 characters gets 4 blanks. A text of 12 or
// more is not cut, but has no gap before the path.
constexpr std::size_t kKindWidth = 12;

MessageId KindText(ChangeKind kind) {
    switch (kind) {
        case ChangeKind::Modified: return MessageId::ChangeModified;
        case ChangeKind::Added: return MessageId::ChangeAdded;
        case ChangeKind::Deleted: return MessageId::ChangeDeleted;
        case ChangeKind::Replaced: return MessageId::ChangeReplaced;
        case ChangeKind::Missing: return MessageId::ChangeMissing;
        case ChangeKind::Conflicted: return MessageId::ChangeConflicted;
        case ChangeKind::Properties: return MessageId::ChangeProperties;
    }
    // Reached only by a value outside the cases above. The switch has no default, so compilers can
    // warn when a new kind is not handled.
    return MessageId::ChangeModified;
}

// Falls back to the full path when it has no last part to show, as with a root folder.
std::string FolderName(const std::string& folder) {
    const std::string_view name = platform::FileNamePart(folder);
    return name.empty() ? folder : std::string(name);
}

std::string ConfirmationText(const std::string& folder, const std::vector<std::string>& names,
                             const std::vector<WorkingCopyChange>& changes) {
    const int count = static_cast<int>(changes.size());
    std::string text = names.empty()
                           ? FormatMessage(kTextLength, MessageId::RevertWholeFolder, count, FolderName(folder).c_str())
                           : FormatMessage(kTextLength, MessageId::RevertItems, count);
    for (std::size_t i = 0; i < changes.size() && i < kListedChanges; ++i) {
        std::string kind = MessageText(KindText(changes[i].kind));
        if (kind.size() < kKindWidth) kind.resize(kKindWidth, ' ');
        text += kind + changes[i].path + "\n";
    }
    if (changes.size() > kListedChanges) text += "...\n";
    // svn removes a copied folder from the disk when it reverts its addition.
    std::vector<std::string> removed;
    // Goes through all changes, not just the listed ten, so that a folder about to vanish from the
    // disk is announced even when its own line was left out.
    for (const WorkingCopyChange& change : changes) {
        if (change.kind != ChangeKind::Added || !change.copied) continue;
        if (!platform::IsDirectory(platform::JoinPath(folder, change.path))) continue;
        // Skips folders inside one already announced. With "lib" in the list, "lib/sub" is
        // skipped, but "library" is not, because the character after the prefix is no separator.
        // An outer folder has to come before its contents in changes for this to work.
        const bool insideAnother = std::any_of(removed.begin(), removed.end(), [&](const std::string& outer) {
            return change.path.size() > outer.size() && change.path.compare(0, outer.size(), outer) == 0 &&
                   platform::IsPathSeparator(change.path[outer.size()]);
        });
        if (insideAnother) continue;
        removed.push_back(change.path);
        text += FormatMessage(kTextLength, MessageId::RevertRemovesCopy, change.path.c_str()) + "\n";
    }
    return text;
}

}  // namespace

bool RevertChanges(const std::string& folder, const std::vector<std::string>& names) {
    const auto changes = ChangesUnder(folder, names);
    if (!changes) return false;
    if (changes->empty()) {
        ShowText(far::FMSG_MB_OK, MessageText(MessageId::NothingToRevert));
        return false;
    }
    // OK is button 0; Cancel and leaving the box give other values and stop here.
    if (ShowText(far::FMSG_MB_OKCANCEL | far::FMSG_LEFTALIGN, ConfirmationText(folder, names, *changes)) != 0)
        return false;
    SvnCommand command("revert", folder);
    // A folder's changes are the changes inside it too, as the confirmation
    // listed them.
    command.AddOption("-R");
    if (names.empty()) command.AddPath(".");
    for (const std::string& name : names) command.AddPath(name);
    // The default options count this as a command that changes the working copy, so a broken-off
    // revert also brings the cleanup offer.
    return RunAndShowResult(command);
}

}  // namespace quibel
