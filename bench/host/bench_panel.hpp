// What the console host's benchmarks share: a folder of many files, and the
// benchmark plugin's panel opened as F11 and Enter open it.
#pragma once

#include <cstdio>
#include <functional>
#include <random>
#include <string>

#include "host/app.hpp"
#include "platform/files.hpp"
#include "platform/folder_removal.hpp"
#include "platform/path.hpp"

namespace quibel::bench {

// A new folder of count empty files named by name(i), removed with them at the end.
class FolderOfFiles {
public:
    FolderOfFiles(const std::string& prefix, int count, const std::function<std::string(int)>& name) {
        std::random_device random;
        const std::string base = platform::TemporaryFolder().empty() ? "." : platform::TemporaryFolder();
        path_ = platform::JoinPath(base, prefix + std::to_string(random()));
        (void)platform::MakeFolder(path_);
        for (int i = 0; i < count; ++i) (void)platform::File::CreateExclusive(platform::JoinPath(path_, name(i)));
    }
    ~FolderOfFiles() {
        if (auto entries = platform::ListFolder(path_))
            for (const auto& entry : entries.value()) (void)platform::RemoveFile(platform::JoinPath(path_, entry.name));
        (void)platform::RemoveEmptyFolder(path_);
    }
    FolderOfFiles(const FolderOfFiles&) = delete;
    FolderOfFiles& operator=(const FolderOfFiles&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

inline bool OpenBenchPluginPanel(console::App& app, console::Console& console) {
    console.PostKeys({console::Key{far::VK_RETURN, 0, 0}});  // the only entry of the plugins menu
    app.RunPluginsMenu();
    if (!app.ActivePanel().IsPlugin()) {
        std::printf("the benchmark plugin did not open its panel\n");
        return false;
    }
    console.Redraw();
    return true;
}

}  // namespace quibel::bench
