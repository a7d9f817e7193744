/*
 * Builds dialog item records by value and moves text in and out of their fixed Data array, leaving
 * it NUL-terminated after each write.
 */
#include "services/dialog_items.hpp"

#include <algorithm>
#include <cstdio>

namespace quibel {

far::FarDialogItem MakeDialogItem(int type, int x1, int y1, int x2, int y2, int selected, far::DWORD flags,
                                  int isDefault, const char* text) {
    far::FarDialogItem item{};
    item.Type = type;
    item.X1 = x1;
    item.Y1 = y1;
    item.X2 = x2;
    item.Y2 = y2;
    item.Selected = selected;
    item.Flags = flags;
    item.DefaultButton = isDefault;
    // Going through %s keeps a percent sign in text literal; what does not fit is cut.
    std::snprintf(item.Data, sizeof item.Data, "%s", text);
    return item;
}

far::FarDialogItem MakeHistoryEdit(int x1, int y1, int x2, far::DWORD flags, const char* history) {
    far::FarDialogItem item = MakeDialogItem(far::DI_EDIT, x1, y1, x2, 0, 0, far::DIF_HISTORY | flags, 0, "");
    item.History = history;
    return item;
}

std::string DialogItemText(const far::FarDialogItem& item) {
    // Without a NUL the search stops at the array's end, so a full Data is read whole.
    const char* end = std::find(std::begin(item.Data), std::end(item.Data), '\0');
    return std::string(item.Data, end);
}

void SetDialogItemText(far::FarDialogItem& item, std::string_view text) {
    // One byte is held back for the NUL.
    const std::size_t length = std::min(text.size(), sizeof item.Data - 1);
    std::copy_n(text.data(), length, item.Data);
    item.Data[length] = '\0';
}

}  // namespace quibel
