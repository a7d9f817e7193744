// The log-in dialog's items by their place in it: the dialog and whoever
// answers it (the tests' scripted host) read the same numbers.
#pragma once

namespace quibel::login_dialog {

enum : int {
    kBox,
    kRepositoryLine,
    kRealmLine,
    kReasonLine,
    kUserNameLabel,
    kUserName,
    kPasswordLabel,
    kPassword,
    kSave,
    kAskedAgainLine,
    kOk,
    kCancel,
};

}  // namespace quibel::login_dialog
