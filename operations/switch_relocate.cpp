/*
 * Runs two dialogs that each end in an svn command: one points a target at another URL, the other
 * replaces the repository root URL a working copy is bound to. Both first ask svn info for the
 * present values and stop when it gives none. They then repeat the dialog until IsUrlText accepts
 * the text, ask for confirmation, and only after that build the command. Each dialog is an array
 * indexed by a local enum, so the two must keep the same order.
 */
#include "operations/switch_relocate.hpp"

#include <algorithm>
#include <cctype>

#include "operations/svn_run.hpp"
#include "operations/targets.hpp"
#include "platform/path.hpp"
#include "services/dialog_items.hpp"
#include "services/host_services.hpp"
#include "svn/show_result.hpp"
#include "svn/svn_command.hpp"

namespace quibel {

namespace {

constexpr std::size_t kTextLength = 2047;
constexpr const char kSwitchHistory[] = "svnswitchurl";
constexpr const char kRelocateHistory[] = "svnrelocateurl";
constexpr const char kRevisionHistory[] = "revision";

constexpr far::DWORD kWarningFlags = far::FMSG_WARNING | far::FMSG_MB_OK;

far::FarDialogItem Text(int x, int y, MessageId id) {
    return MakeDialogItem(far::DI_TEXT, x, y, 0, 0, 0, 0, 0, MessageText(id));
}

// Pass first for the opening button of a group: DIF_GROUP starts a new group there, and the same
// button begins as the selected one.
far::FarDialogItem Radio(int x, int y, MessageId id, bool first) {
    return MakeDialogItem(far::DI_RADIOBUTTON, x, y, 0, 0, first ? 1 : 0,
                          first ? far::DWORD{far::DIF_GROUP} : far::DWORD{0}, 0, MessageText(id));
}

// The column is 0 because DIF_CENTERGROUP makes the host centre the buttons that share a row.
far::FarDialogItem Button(int y, MessageId id, bool isDefault) {
    return MakeDialogItem(far::DI_BUTTON, 0, y, 0, 0, 0, far::DIF_CENTERGROUP, isDefault ? 1 : 0, MessageText(id));
}

far::FarDialogItem Rule(int y) { return MakeDialogItem(far::DI_TEXT, 4, y, 0, 0, 0, far::DIF_SEPARATOR, 0, ""); }

// Only button 0, OK, counts as yes; every other result is a no.
bool Ask(const std::string& text) { return ShowText(far::FMSG_MB_OKCANCEL, text) == 0; }

void Warn(const std::string& text) { ShowText(kWarningFlags, text); }

// The depth choices of the switch dialog, in the order of their buttons;
// nullptr keeps the working copy's own depth.
constexpr const char* kDepths[] = {nullptr, "infinity", "immediates", "files", "empty"};

}  // namespace

bool IsUrlText(const std::string& text, bool relative) {
    if (relative && text.rfind("^/", 0) == 0) return true;
    const std::size_t scheme = text.find("://");
    if (scheme == std::string::npos || scheme == 0) return false;
    return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(scheme),
                       [](char c) {
                           // The cast is needed because isalnum is undefined for negative values,
                           // which a plain char can hold for non-ASCII bytes.
                           return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
                       }) &&
           std::isalpha(static_cast<unsigned char>(text[0])) != 0;
}

std::optional<std::string> InfoItem(const std::string& folder, const std::string& target, const char* item) {
    SvnCommand command("info", folder);
    command.AddOption("--show-item", item);
    // The value goes into dialogs and back onto command lines as it is, so a trailing line end
    // would become part of it.
    command.AddOption("--no-newline");
    command.AddPath(target);
    auto output = RunForOutput(command);
    if (!output) return std::nullopt;
    if (output->code != 0) {
        ShowResult(output->code, output->capture, false);
        return std::nullopt;
    }
    return std::move(output->text);
}

bool SwitchTarget(const std::string& folder, const std::vector<std::string>& names) {
    // Only the first name is used. Without names svn gets ".", the folder it runs in, and the
    // questions show the folder's own name instead.
    const std::string target = names.empty() ? std::string(".") : names.front();
    const std::string label = names.empty() ? std::string(platform::FileNamePart(folder)) : target;
    const auto current = InfoItem(folder, target, "url");
    if (!current) return false;

    // Each value is the index of its item in the array below. kAsIs to kEmpty must stay adjacent
    // and in the order of kDepths, since the command's depth is looked up by the distance from
    // kAsIs: kFiles is 3 past it, which gives "files".
    enum : int {
        kBox,
        kUrlLabel,
        kUrl,
        kRevisionLabel,
        kRevision,
        kDepthLabel,
        kAsIs,
        kInfinity,
        kImmediates,
        kFiles,
        kEmpty,
        kIgnoreAncestry,
        kRule,
        kOk,
        kCancel
    };
    far::FarDialogItem items[] = {
        MakeDialogItem(far::DI_DOUBLEBOX, 3, 1, 72, 12, 0, 0, 0, MessageText(MessageId::SwitchTitle)),
        Text(5, 2, MessageId::SwitchUrl),
        MakeHistoryEdit(5, 3, 70, 0, kSwitchHistory),
        Text(5, 4, MessageId::SwitchRevision),
        MakeHistoryEdit(5, 5, 30, 0, kRevisionHistory),
        Text(5, 6, MessageId::SwitchDepth),
        Radio(5, 7, MessageId::DepthAsIs, true),
        Radio(17, 7, MessageId::DepthInfinity, false),
        Radio(31, 7, MessageId::DepthImmediates, false),
        Radio(47, 7, MessageId::DepthFiles, false),
        Radio(58, 7, MessageId::DepthEmpty, false),
        MakeDialogItem(far::DI_CHECKBOX, 5, 9, 0, 0, 0, 0, 0, MessageText(MessageId::SwitchIgnoreAncestry)),
        Rule(10),
        Button(11, MessageId::OkButton, true),
        Button(11, MessageId::CancelButton, false),
    };
    // A repository panel opposite is where the user picked the branch.
    const std::string picked = RepositoryPanelOpposite(folder);
    SetDialogItemText(items[kUrl], picked.empty() ? *current : picked);
    while (true) {
        const int chosen = ShowDialog(76, 14, items, static_cast<int>(std::size(items)));
        if (chosen != kOk) return false;
        // Relative URLs such as "^/branches/x" are allowed, as svn resolves them against the
        // working copy's repository root.
        if (IsUrlText(DialogItemText(items[kUrl]), true)) break;
        Warn(FormatMessage(kTextLength, MessageId::NotAUrl, DialogItemText(items[kUrl]).c_str()));
    }
    const std::string url = DialogItemText(items[kUrl]);
    const std::string revision = DialogItemText(items[kRevision]);
    const bool ignoreAncestry = items[kIgnoreAncestry].Selected != 0;

    if (!Ask(FormatMessage(kTextLength, MessageId::SwitchConfirm, label.c_str(), url.c_str()))) return false;
    // Ignoring ancestry needs a second yes, because it lifts svn's refusal to switch to a URL that
    // shares no history with the target.
    if (ignoreAncestry && ShowText(far::FMSG_WARNING | far::FMSG_MB_OKCANCEL,
                                   FormatMessage(kTextLength, MessageId::SwitchAncestryConfirm, label.c_str())) != 0)
        return false;

    SvnCommand command("switch", folder);
    // Without -r svn switches to the newest revision.
    if (!revision.empty()) command.AddOption("-r", revision);
    // The first button maps to nullptr and so adds no option, which leaves the depth alone.
    for (int button = kAsIs; button <= kEmpty; ++button)
        if (items[button].Selected && kDepths[button - kAsIs])
            command.AddOption("--set-depth", kDepths[button - kAsIs]);
    if (ignoreAncestry) command.AddOption("--ignore-ancestry");
    command.AddOperand(url);
    command.AddPath(target);
    return RunAndShowResult(command);
}

void RelocateWorkingCopy(const std::string& folder) {
    // svn relocates a working copy from its root only.
    const auto root = InfoItem(folder, ".", "wc-root");
    if (!root) return;
    // This is the repository's root rather than the folder's own URL, because relocate replaces
    // the beginning of the recorded URLs.
    const auto from = InfoItem(folder, ".", "repos-root-url");
    if (!from) return;

    enum : int { kBox, kFromLabel, kFrom, kToLabel, kTo, kRule, kOk, kCancel };
    far::FarDialogItem items[] = {
        MakeDialogItem(far::DI_DOUBLEBOX, 3, 1, 72, 8, 0, 0, 0, MessageText(MessageId::RelocateTitle)),
        Text(5, 2, MessageId::RelocateFrom),
        MakeDialogItem(far::DI_EDIT, 5, 3, 70, 0, 0, 0, 0, ""),
        Text(5, 4, MessageId::RelocateTo),
        MakeHistoryEdit(5, 5, 70, 0, kRelocateHistory),
        Rule(6),
        Button(7, MessageId::OkButton, true),
        Button(7, MessageId::CancelButton, false),
    };
    SetDialogItemText(items[kFrom], *from);
    // Both fields start out equal, so the user edits only the part that changed; leaving them
    // equal is caught in the loop.
    SetDialogItemText(items[kTo], *from);
    std::string oldRoot, newRoot;
    while (true) {
        const int chosen = ShowDialog(76, 10, items, static_cast<int>(std::size(items)));
        if (chosen != kOk) return;
        oldRoot = DialogItemText(items[kFrom]);
        newRoot = DialogItemText(items[kTo]);
        // Picks the text still to be judged: the old root if it is no URL, else the new one. With
        // both valid this is the new root, and the test below passes.
        const std::string& wrong = IsUrlText(oldRoot, false) ? newRoot : oldRoot;
        // "^/" is refused here, since it stands for the very root being replaced.
        if (!IsUrlText(wrong, false)) {
            Warn(FormatMessage(kTextLength, MessageId::NotAUrl, wrong.c_str()));
            continue;
        }
        if (oldRoot != newRoot) break;
        Warn(MessageText(MessageId::RelocateSame));
    }
    if (!Ask(FormatMessage(kTextLength, MessageId::RelocateConfirm, root->c_str(), oldRoot.c_str(), newRoot.c_str())))
        return;
    SvnCommand command("relocate", folder);
    // The order matters: svn relocate takes the old prefix, the new prefix, then the path.
    command.AddOperand(oldRoot);
    command.AddOperand(newRoot);
    command.AddPath(*root);
    auto output = RunForOutput(command);
    if (!output) return;
    // svn relocate says nothing when it succeeds.
    if (output->code == 0 && output->text.empty() && output->errorText.empty()) {
        ShowText(far::FMSG_MB_OK, FormatMessage(kTextLength, MessageId::RelocateDone, root->c_str(), newRoot.c_str()));
        return;
    }
    // Reached on a failure code, but also on code 0 with any output, so that svn's words are not
    // lost.
    ShowResult(output->code, output->capture, true);
}

}  // namespace quibel
