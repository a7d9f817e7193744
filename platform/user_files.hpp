// The user's own folders (what a program keeps between runs, what it may lose)
// and their files, which only the user may have put there.
//
//   auto folder = platform::PrivateFolder(platform::UserFolder::State);
//   if (!folder) ... folder.problem says why (shown to the user)
//   auto text = platform::ReadPrivateFile(platform::JoinPath(folder.value, "history"), 1 << 20);
//
// A private folder is the program's folder under the user's base folder,
// made for its owner only when missing, and refused when it is not a folder,
// another user owns it or others may write to it. Its files are opened
// without following a link, must be regular files (a FIFO or a device is
// never opened for reading, so nothing hangs) and are read up to a limit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace platform {

enum class UserFolder {
    State,  // POSIX: XDG_STATE_HOME when absolute, else HOME/.local/state; Windows: LOCALAPPDATA
    Cache,  // POSIX: XDG_CACHE_HOME when absolute, else HOME/.cache; Windows: LOCALAPPDATA
};

// Why a private folder or file cannot be used.
enum class PrivateFault {
    None,
    NoBaseFolder,    // the environment names no absolute base folder
    NotAFolder,      // the folder's name is something else
    OtherOwner,      // another user owns the folder
    OthersMayWrite,  // its group or everybody may write to it
    Missing,         // the file is not there
    NotRegular,      // the file is a link, a folder, a FIFO, a device, ...
    TooLarge,        // the file holds more than the limit
    System,          // the system refused; error says why
};

struct PrivateProblem {
    PrivateFault fault = PrivateFault::None;
    std::string path;  // the folder or file it is about
    Error error;       // with System: the system's error

    bool ok() const { return fault == PrivateFault::None; }
};

template <class T>
struct Private {
    T value{};
    PrivateProblem problem;

    bool ok() const { return problem.ok(); }
    explicit operator bool() const { return ok(); }
};

// The base folder's "quibel" folder, made (with missing folders above it) and checked.
Private<std::string> PrivateFolder(UserFolder which);

// The file's whole content, at most maxBytes.
Private<std::string> ReadPrivateFile(const std::string& path, std::size_t maxBytes);

// Writes content under a new name beside path, then renames it over path, so
// that a reader sees the old content or the new one, never a part, and a
// link planted under path is replaced rather than followed.
PrivateProblem WritePrivateFile(const std::string& path, std::string_view content);

}  // namespace platform
