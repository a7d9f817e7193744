#include "operations/option_dialogs.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include "services/dialog_items.hpp"
#include "services/host_services.hpp"
#include "svn/svn_setup.hpp"

namespace quibel {

namespace {

// The fields of the update and diff dialogs (and checkout's) share this list.
constexpr const char kRevisionHistory[] = "revision";
constexpr far::DWORD kRevisionEditFlags = far::DIF_HISTORY | far::DIF_SELECTONENTRY;
// svn has no use for a longer revision, and one cut short would name another.
constexpr std::size_t kMaximumRevisionLength = 255;

constexpr far::DWORD kWarningFlags = far::FMSG_WARNING | far::FMSG_ALLINONE | far::FMSG_MB_OK;
constexpr const char kRevisionRequired[] = "Error\n Revision is required";
constexpr const char kRevisionTooLong[] = "Error\n Revision is longer than 255 characters";

far::FarDialogItem RevisionEdit(int x1, int y1, int x2) {
    return MakeHistoryEdit(x1, y1, x2, kRevisionEditFlags, kRevisionHistory);
}

template <std::size_t N>
int Show(int width, int height, far::FarDialogItem (&items)[N]) {
    return ShowDialog(width, height, items, static_cast<int>(N));
}

void Warn(const char* text) {
    // With FMSG_ALLINONE the items pointer is the one text itself.
    ShowMessage(kWarningFlags, reinterpret_cast<const char* const*>(text), 0, 0);
}

bool IsSelected(const far::FarDialogItem& item) { return item.Selected != 0; }

far::DWORD EnabledFlags(bool enabled) { return enabled ? far::DWORD{0} : far::DWORD{far::DIF_DISABLE}; }

// The host ends the text within the field; this does not rely on it.
std::string FieldText(const far::FarDialogItem& item) {
    const char* end = std::find(std::begin(item.Data), std::end(item.Data), '\0');
    return std::string(item.Data, end);
}

// The host writes the user's choices back into these arrays. The diff and
// add dialogs reopen as the user left them; the update dialog opens on HEAD
// and recursive each time, its revisions kept in the field's history only.
namespace update {
enum : int { kBox, kOk, kCancel, kCurrentBranch, kSpecificRevision, kRevision, kRecursive, kRule1, kRule2 };
far::FarDialogItem items[] = {
    MakeDialogItem(far::DI_DOUBLEBOX, 3, 1, 47, 9, 0, 0, 0, ""),
    MakeDialogItem(far::DI_BUTTON, 0, 8, 0, 0, 0, far::DIF_CENTERGROUP, 1, "OK"),
    MakeDialogItem(far::DI_BUTTON, 0, 8, 0, 0, 0, far::DIF_CENTERGROUP, 0, "Cancel"),
    MakeDialogItem(far::DI_RADIOBUTTON, 5, 2, 35, 0, 1, far::DIF_GROUP, 0, "to current branch (no options)"),
    MakeDialogItem(far::DI_RADIOBUTTON, 5, 3, 36, 0, 0, 0, 0, "to a specific revision (-r)"),
    RevisionEdit(6, 4, 22),
    MakeDialogItem(far::DI_CHECKBOX, 5, 6, 15, 0, 1, 0, 0, "R&ecursive"),
    MakeDialogItem(far::DI_TEXT, 4, 5, 28, 8, 0, far::DIF_SEPARATOR, 0, ""),
    MakeDialogItem(far::DI_TEXT, 4, 7, 28, 10, 0, far::DIF_SEPARATOR, 0, ""),
};
}  // namespace update

namespace diff {
enum : int {
    kBox,
    kWorkingCopy,
    kSpecificRevision,
    kRevision,
    kRule1,
    kRecursive,
    kRule2,
    kInternalDiff,
    kExternalDiff,
    kRule3,
    kOk,
    kCancel,
    kTitle
};
far::FarDialogItem items[] = {
    MakeDialogItem(far::DI_DOUBLEBOX, 3, 1, 47, 12, 0, 0, 0, ""),
    MakeDialogItem(far::DI_RADIOBUTTON, 5, 2, 35, 0, 1, far::DIF_GROUP, 0, "Working copy"),
    MakeDialogItem(far::DI_RADIOBUTTON, 5, 3, 36, 0, 0, 0, 0, "Specific revision (-r)"),
    RevisionEdit(6, 4, 22),
    MakeDialogItem(far::DI_TEXT, 4, 5, 28, 8, 0, far::DIF_SEPARATOR, 0, ""),
    MakeDialogItem(far::DI_CHECKBOX, 5, 6, 15, 0, 1, 0, 0, "R&ecursive"),
    MakeDialogItem(far::DI_TEXT, 4, 7, 28, 8, 0, far::DIF_SEPARATOR, 0, ""),
    MakeDialogItem(far::DI_RADIOBUTTON, 5, 8, 35, 0, 1, far::DIF_GROUP, 0, "Default SVN text diff"),
    MakeDialogItem(far::DI_RADIOBUTTON, 5, 9, 36, 0, 0, 0, 0, "External diff"),
    MakeDialogItem(far::DI_TEXT, 4, 10, 28, 8, 0, far::DIF_SEPARATOR, 0, ""),
    MakeDialogItem(far::DI_BUTTON, 0, 11, 0, 0, 0, far::DIF_CENTERGROUP, 1, "OK"),
    MakeDialogItem(far::DI_BUTTON, 0, 11, 0, 0, 0, far::DIF_CENTERGROUP, 0, "Cancel"),
    MakeDialogItem(far::DI_TEXT, 0, 1, 0, 0, 0, far::DIF_CENTERGROUP, 0, "Compare"),
};
}  // namespace diff

namespace add {
enum : int { kBox, kOk, kCancel, kForce, kRule };
far::FarDialogItem items[] = {
    MakeDialogItem(far::DI_DOUBLEBOX, 3, 1, 24, 5, 0, 0, 0, ""),
    MakeDialogItem(far::DI_BUTTON, 0, 4, 0, 0, 0, far::DIF_CENTERGROUP, 1, "OK"),
    MakeDialogItem(far::DI_BUTTON, 0, 4, 0, 0, 0, far::DIF_CENTERGROUP, 0, "Cancel"),
    MakeDialogItem(far::DI_CHECKBOX, 5, 2, 15, 0, 0, 0, 0, "Force"),
    MakeDialogItem(far::DI_TEXT, 4, 3, 25, 8, 0, far::DIF_SEPARATOR, 0, ""),
};
}  // namespace add

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

// The revision a dialog holds, or the warning that refuses it: with
// "specific revision" chosen an empty field would let the option take the
// next argument as its value.
const char* RevisionProblem(const far::FarDialogItem& specificRevision, const far::FarDialogItem& field) {
    if (!IsSelected(specificRevision)) return nullptr;
    const std::string revision = FieldText(field);
    if (IsBlank(revision)) return kRevisionRequired;
    if (revision.size() > kMaximumRevisionLength) return kRevisionTooLong;
    return nullptr;
}

void SetRadioButton(far::HANDLE dialog, int index, bool selected) {
    far::FarDialogItem item{};
    if (!SendDialogMessage(dialog, far::DM_GETDLGITEM, index, reinterpret_cast<far::intptr>(&item))) return;
    item.Selected = selected ? 1 : 0;
    SendDialogMessage(dialog, far::DM_SETDLGITEM, index, reinterpret_cast<far::intptr>(&item));
}

// A revision typed or taken from the history means "specific revision". The
// radio button before it is the other choice of the pair; a replaced item does
// not clear its group by itself, so both are set.
template <int SpecificRevision, int Field>
far::intptr ChooseRevisionOnEdit(far::HANDLE dialog, int message, int param1, far::intptr param2) {
    if (message == far::DN_EDITCHANGE && param1 == Field) {
        SetRadioButton(dialog, SpecificRevision - 1, false);
        SetRadioButton(dialog, SpecificRevision, true);
    }
    return DefaultDialogProc(dialog, message, param1, param2);
}

// Shows the dialog until it is left with an acceptable revision (true) or
// cancelled (false); each warning brings it back as the user left it.
template <int SpecificRevision, int Field, std::size_t N>
bool ShowUntilRevisionAccepted(int width, int height, far::FarDialogItem (&items)[N], int cancel) {
    while (true) {
        const int result = ShowDialogWithProcedure(width, height, items, static_cast<int>(N),
                                                   &ChooseRevisionOnEdit<SpecificRevision, Field>);
        if (result == -1 || result == cancel) return false;
        const char* problem = RevisionProblem(items[SpecificRevision], items[Field]);
        if (!problem) return true;
        Warn(problem);
    }
}

void ResetUpdateDialog() {
    update::items[update::kCurrentBranch].Selected = 1;
    update::items[update::kSpecificRevision].Selected = 0;
    update::items[update::kRevision].Data[0] = '\0';
    update::items[update::kRecursive].Selected = 1;
}

}  // namespace

bool AskUpdateOptions(SvnCommand& command, const PanelTargets&) {
    ResetUpdateDialog();
    if (!ShowUntilRevisionAccepted<update::kSpecificRevision, update::kRevision>(51, 11, update::items,
                                                                                 update::kCancel))
        return false;
    if (!IsSelected(update::items[update::kRecursive])) { command.AddOption("-N"); }
    if (IsSelected(update::items[update::kSpecificRevision]))
        command.AddOption("-r", FieldText(update::items[update::kRevision]));
    return true;
}

bool AskDiffOptions(SvnCommand& command, const PanelTargets& targets) {
    // Recursive applies where a folder is compared.
    const bool folders = targets.WholeFolder() || targets.AnyFolder();
    diff::items[diff::kRecursive].Flags = EnabledFlags(folders);
    diff::items[diff::kExternalDiff].Flags = EnabledFlags(Setup().ExternalDiffConfigured);

    if (!ShowUntilRevisionAccepted<diff::kSpecificRevision, diff::kRevision>(51, 14, diff::items, diff::kCancel))
        return false;
    if (IsSelected(diff::items[diff::kInternalDiff])) command.AddOption("--internal-diff");
    if (folders && !IsSelected(diff::items[diff::kRecursive])) command.AddOption("--depth", "immediates");
    if (IsSelected(diff::items[diff::kSpecificRevision]))
        command.AddOption("--revision", FieldText(diff::items[diff::kRevision]));
    return true;
}

bool AskAddOptions(SvnCommand& command, const PanelTargets&) {
    const int result = Show(28, 7, add::items);
    if (result == -1 || result == add::kCancel) return false;
    if (IsSelected(add::items[add::kForce])) command.AddOption("--force");
    return true;
}

}  // namespace quibel
