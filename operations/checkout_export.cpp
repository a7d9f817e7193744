/*
 * Asks for a URL, a destination and a revision in one dialog, then runs svn checkout or svn export
 * with the answers. Both operations share one static array of dialog items, so entries last from
 * call to call, except that title, destination and revision are set anew before each showing. The
 * fields are copied out, turned into options and operands, and the command goes to
 * RunAndShowResult.
 */
#include "operations/checkout_export.hpp"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "operations/svn_run.hpp"
#include "services/dialog_items.hpp"
#include "services/host_services.hpp"
#include "svn/svn_command.hpp"

namespace quibel {

namespace {

// Indexes into the array in CheckoutDialog, whose initializers must keep this order; kCancel is
// also compared with ShowDialog's result.
enum DialogItem : int {
    kTitle = 0,
    kOk = 1,
    kCancel = 2,
    kUrlLabel = 3,
    kUrl = 4,
    kDestinationLabel = 5,
    kDestination = 6,
    kRevisionLabel = 7,
    kRevision = 8,
    kRecursive = 9,
    kUpperSeparator = 10,
    kLowerSeparator = 11,
    kDialogItemCount = 12,
};

// The box covers columns 3 to 72 and rows 1 to 10, which leaves a margin of three columns and one
// row on every side.
constexpr int kDialogWidth = 76;
constexpr int kDialogHeight = 12;

far::FarDialogItem MakeItem(int type, int x1, int y1, int x2, int y2, far::DWORD flags, const char* text) {
    return MakeDialogItem(type, x1, y1, x2, y2, 0, flags, 0, text);
}

// X1 stays 0 because DIF_CENTERGROUP has the host place the row's buttons itself.
far::FarDialogItem Button(const char* text, bool isDefault) {
    return MakeDialogItem(far::DI_BUTTON, 0, 9, 0, 0, 0, far::DIF_CENTERGROUP, isDefault ? 1 : 0, text);
}

far::FarDialogItem HistoryEdit(int x1, int y, int x2, far::DWORD flags, const char* history) {
    return MakeHistoryEdit(x1, y, x2, far::DIF_SELECTONENTRY | flags, history);
}

far::FarDialogItem Checked(far::FarDialogItem item) {
    item.Selected = 1;
    return item;
}

// The host writes the user's entries back into these items, so the URL, the
// revision and Recursive reopen as the user left them.
far::FarDialogItem* CheckoutDialog() {
    // Initialized on the first call only; later calls return the same array with whatever it holds
    // by then.
    static far::FarDialogItem items[kDialogItemCount] = {
        MakeItem(far::DI_DOUBLEBOX, 3, 1, 72, 10, 0, ""),
        Button("OK", true),
        Button("Cancel", false),
        MakeItem(far::DI_TEXT, 5, 2, 70, 0, 0, "Subversion &Repository URL:"),
        HistoryEdit(5, 3, 70, far::DIF_USELASTHISTORY, "svnurl"),
        MakeItem(far::DI_TEXT, 5, 5, 17, 0, 0, "Destinatio&n:"),
        HistoryEdit(18, 5, 50, 0, "destination"),
        MakeItem(far::DI_TEXT, 5, 7, 17, 0, 0, "Revision:"),
        HistoryEdit(18, 7, 50, 0, "revision"),
        Checked(MakeItem(far::DI_CHECKBOX, 55, 7, 65, 0, 0, "R&ecursive")),
        MakeItem(far::DI_TEXT, 4, 4, 71, 6, far::DIF_SEPARATOR, ""),
        MakeItem(far::DI_TEXT, 4, 8, 71, 10, far::DIF_SEPARATOR, ""),
    };
    return items;
}

// The revision last typed for each: an old revision exported is not
// proposed for the next checkout.
std::string& LastRevision(RepositoryCopy kind) {
    static std::string checkout;
    static std::string exported;
    return kind == RepositoryCopy::Checkout ? checkout : exported;
}

std::string FieldText(const far::FarDialogItem& item) {
    return std::string(item.Data, strnlen(item.Data, sizeof item.Data));
}

}  // namespace

void CheckoutOrExport(RepositoryCopy kind, const std::string& folder) {
    const bool checkout = kind == RepositoryCopy::Checkout;
    far::FarDialogItem* items = CheckoutDialog();
    std::snprintf(items[kTitle].Data, sizeof items[kTitle].Data, "%s", checkout ? "Checkout" : "Export");
    // Unlike the URL, the destination starts empty each time, so the previous one is not reused by
    // accident.
    items[kDestination].Data[0] = '\0';
    std::snprintf(items[kRevision].Data, sizeof items[kRevision].Data, "%s", LastRevision(kind).c_str());

    const int chosen = ShowDialog(kDialogWidth, kDialogHeight, items, kDialogItemCount);
    // Leaving here keeps LastRevision as it was, so a revision typed and then cancelled is not
    // proposed later.
    if (chosen == -1 || chosen == kCancel) return;

    const std::string url = FieldText(items[kUrl]);
    const std::string destination = FieldText(items[kDestination]);
    const std::string revision = FieldText(items[kRevision]);
    // Stored before svn runs, so it is proposed again even after a failure; an emptied field is
    // remembered as empty.
    LastRevision(kind) = revision;
    const bool recursive = items[kRecursive].Selected != 0;

    SvnCommand command(checkout ? "checkout" : "export", folder);
    if (!revision.empty()) command.AddOption("-r", revision);
    if (!recursive) command.AddOption("-N");
    // svn tells the operands apart by position, so the URL goes first. Without a destination svn
    // names the folder after the URL's last part, such as "trunk".
    if (!url.empty()) command.AddOperand(url);
    if (!destination.empty()) command.AddPath(destination);

    // A failure's box shows svn's own first lines, and a locked working copy
    // gets the offer to clean up.
    RunAndShowResult(command);
}

}  // namespace quibel
