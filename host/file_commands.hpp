// The file panel's operations on their keys: F5 copy, F6 move or rename,
// Shift+F6 rename in place, F7 make folder, F8 delete; their dialogs and the
// progress window.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "host/console.hpp"
#include "host/file_operations.hpp"

namespace quibel::console {

class App;

// Runs the operation a key stands for; false for any other key. A plugin panel
// (which had the key first) is worked on as a file panel when its items are
// real names (OPIF_REALNAMES), relative to its folder or full paths in it;
// any other says that the panel cannot do it.
bool HandleFileOperationKey(App& app, const Key& key);

// What a running operation shows while it works.
class ProgressWindow : public Layer {
public:
    explicit ProgressWindow(std::string title) : title_(std::move(title)) {}
    void Update(const OperationProgress& progress) { progress_ = progress; }
    void Draw(Grid& grid) override;

private:
    std::string title_;
    OperationProgress progress_;
};

// The questions answered with message boxes, the progress shown once the work
// has taken half a second, and Esc asking whether to stop.
class ConsoleQuestions : public OperationQuestions {
public:
    ConsoleQuestions(Console& console, std::string title);

    ExistsAnswer TargetExists(const std::string& target, const platform::NodeStatus& source,
                              const platform::NodeStatus& existing) override;
    ErrorAnswer Failed(const platform::Error& error) override;
    FolderAnswer DeleteFolderWithContents(const std::string& folder) override;
    bool Continue(const OperationProgress& progress) override;

private:
    bool StopWanted();

    using Clock = std::chrono::steady_clock;
    Console& console_;
    ProgressWindow window_;
    std::optional<LayerScope> shown_;
    Clock::time_point start_;
    Clock::time_point lastDraw_;
    Clock::time_point lastPoll_;
};

}  // namespace quibel::console
