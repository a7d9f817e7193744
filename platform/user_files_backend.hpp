// What the shared private-folder policy (user_files_common.cpp) asks of each
// backend. Internal to platform/.
#pragma once

#include <optional>
#include <string>

#include "platform/files.hpp"
#include "platform/user_files.hpp"

namespace platform::user_files_backend {

// The user's base folder of that kind, by the system's rules; nullopt when
// the environment names no absolute one.
std::optional<std::string> BaseFolder(UserFolder which);
// Makes path (and missing folders above it) for its owner only where missing,
// then checks that it is a folder this user owns and only this user may write.
PrivateProblem MakePrivateFolder(const std::string& path);
// Opens path for reading without following a link and without waiting on a
// FIFO; anything but a regular file is NotRegular.
Private<File> OpenRegularFile(const std::string& path);

}  // namespace platform::user_files_backend
