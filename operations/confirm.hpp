// The OK/Cancel box before an operation, naming what it will act on.
#pragma once

#include <string>
#include <vector>

namespace quibel {

// "TITLE NAME?", "TITLE N items?" followed by the names, or, for no names,
// "TITLE the whole folder FOLDER?". True when the user confirmed.
bool ConfirmOperation(const char* title, const std::vector<std::string>& names, const std::string& folderName);

// A warning box with the message formatted from the operation's name and
// what it was pointed at.
void RefuseOperation(const char* operation, const std::string& what, bool wholeFolder);

}  // namespace quibel
