// Temporary capture files.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace quibel {

// A new, empty, owner-only file "quibel..." in the temporary folder; nullopt
// when none can be made.
std::optional<std::string> NewCapturePath();

// Deletes its file when it goes, on every way out of an operation.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    ~TemporaryFile();
    TemporaryFile(TemporaryFile&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& Path() const { return path_; }

    static std::optional<TemporaryFile> Create();

private:
    std::string path_;
};

}  // namespace quibel
