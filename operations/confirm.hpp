// The OK/Cancel box before an operation, naming what it will act on.
#pragma once

#include <string>
#include <vector>

namespace quibel {

// "TITLE NAME?", "TITLE N items?" followed by the names, or, for no names,
// "TITLE the whole folder FOLDER?". True when the user confirmed.
bool ConfirmOperation(const char* title, const std::vector<std::string>& names, const std::string& folderName);

// The warnings that refuse an operation the whole folder, or a folder item.
void RefuseWholeFolder(const char* operation);
void RefuseFolderItem(const char* operation, const std::string& name);

}  // namespace quibel
