// The buttons the tests press in the plugin's dialogs and boxes, as each
// dialog numbers its items.
#pragma once

namespace quibel::test {

inline constexpr int kUpdateOk = 1, kUpdateCancel = 2;
inline constexpr int kDiffOk = 10, kDiffCancel = 11;
inline constexpr int kAddOk = 1, kAddCancel = 2;
// The confirmation box: OK is the host's first button.
inline constexpr int kConfirmOk = 0, kConfirmCancel = 1;
inline constexpr int kDialogOk = 4, kDialogCancel = 5;  // destination and pattern dialogs
inline constexpr int kLogOk = 11, kLogCancel = 12;
inline constexpr int kYes = 0, kNo = 1;

}  // namespace quibel::test
