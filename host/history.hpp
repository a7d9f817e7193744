// The history lists of dialog fields, kept between runs in one file written
// atomically.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.hpp"

namespace quibel::console {

class HistoryStore {
public:
    static constexpr std::size_t kMaxEntries = 50;

    // path "" keeps the lists in memory only.
    explicit HistoryStore(std::string path = {}) : path_(std::move(path)) {}

    // $XDG_STATE_HOME/quibel/history, else ~/.local/state/quibel/history;
    // "" when neither variable is set.
    static std::string DefaultPath();

    // A missing file is an empty history.
    platform::Result<void> Load();
    platform::Result<void> Save() const;

    // Newest first.
    const std::vector<std::string>& Entries(const std::string& list) const;
    // Puts entry first (an earlier copy of it goes) and saves.
    void Add(const std::string& list, const std::string& entry);

    std::string Serialize() const;
    static std::map<std::string, std::vector<std::string>> Parse(std::string_view text);

    const std::optional<platform::Error>& LastSaveError() const { return lastSaveError_; }

private:
    std::string path_;
    std::map<std::string, std::vector<std::string>> lists_;
    std::optional<platform::Error> lastSaveError_;
};

}  // namespace quibel::console
