// Temporary capture files.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/files.hpp"

namespace quibel {

// A new, empty, owner-only file "quibel..." in the temporary folder; nullopt
// when none can be made.
std::optional<std::string> NewCapturePath();

// Deletes its file when it goes, on every way out of an operation. Keeps the
// file open as it was created, for the first writer.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    TemporaryFile(std::string path, platform::File file) : path_(std::move(path)), file_(std::move(file)) {}
    ~TemporaryFile();
    TemporaryFile(TemporaryFile&& other) noexcept
        : path_(std::exchange(other.path_, {})), file_(std::move(other.file_)) {}
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& Path() const { return path_; }
    // Open (for reading and writing) until its first writer takes it; on
    // Windows closed from the start.
    platform::File& File() { return file_; }

    static std::optional<TemporaryFile> Create();

private:
    std::string path_;
    platform::File file_;
};

}  // namespace quibel
