// Dialog items, filled in place for the host's dialog records.
#pragma once

#include <string>
#include <string_view>

#include "api/host_api.hpp"

namespace quibel {

far::FarDialogItem MakeDialogItem(int type, int x1, int y1, int x2, int y2, int selected, far::DWORD flags,
                                  int isDefault, const char* text);

// An edit field with a history list; the name must outlive the dialog.
far::FarDialogItem MakeHistoryEdit(int x1, int y1, int x2, far::DWORD flags, const char* history);

// The text of an edit field, up to its end within Data.
std::string DialogItemText(const far::FarDialogItem& item);
void SetDialogItemText(far::FarDialogItem& item, std::string_view text);

}  // namespace quibel
