// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <random>
#include <string>

#include "platform/files.hpp"
#include "platform/folder_removal.hpp"
#include "platform/path.hpp"

namespace quibel::console::test {

class TempFolder {
public:
    TempFolder() {
        std::random_device random;
        std::string base = platform::TemporaryFolder();
        // Without a temporary folder the test folder is made in the current one.
        if (base.empty()) base = ".";
        path_ = platform::JoinPath(base, "quibel-host-test-" + std::to_string(random()) + std::to_string(random()));
        (void)platform::MakeFolder(path_);
    }
    ~TempFolder() { Remove(path_); }
    // A copy would hold the same path, and whichever object died first would delete the folder
    // under the other.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return platform::JoinPath(path_, name); }

private:
    static void Remove(const std::string& path) {
        // A folder that cannot be listed skips straight to its own removal.
        if (auto entries = platform::ListFolder(path)) {
            for (const platform::FolderEntry& entry : entries.value()) {
                const std::string child = platform::JoinPath(path, entry.name);
                // A link to a folder is removed as a file. Following it would delete the contents
                // of its target, which may lie outside the test folder.
                if (entry.status.isDirectory && !entry.status.isSymlink) Remove(child);
                else (void)platform::RemoveFile(child);
            }
        }
        (void)platform::RemoveEmptyFolder(path);
    }
    std::string path_;
};

}  // namespace quibel::console::test
