// The history lists of dialog fields, kept between runs in one file written
// atomically.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.hpp"
#include "platform/user_files.hpp"

namespace quibel::console {

// The text the console shows for a private folder or file it cannot use.
std::string DescribeProblem(const platform::PrivateProblem& problem);

class HistoryStore {
public:
    static constexpr std::size_t kMaxEntries = 50;
    // A longer file is not a history this store wrote: it is not read.
    static constexpr std::size_t kMaxFileBytes = 4 << 20;

    // path "" keeps the lists in memory only.
    explicit HistoryStore(std::string path = {}) : path_(std::move(path)) {}

    // "history" in the user's private state folder ($XDG_STATE_HOME/quibel
    // when absolute, else ~/.local/state/quibel), or why there is none.
    static platform::Private<std::string> DefaultPath();

    // A missing file is an empty history; a link, anything but a regular
    // file, or a file over kMaxFileBytes is an error and nothing is read.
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
