// Path rules of the system the build is for: separator, root, joining.
// Pure text functions; no file system access.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

#if defined(_WIN32)
inline constexpr char kPathSeparator = '\\';
inline constexpr bool kCaseInsensitivePaths = true;
#else
inline constexpr char kPathSeparator = '/';
inline constexpr bool kCaseInsensitivePaths = false;
#endif

// '/' everywhere, and '\' too on Windows.
bool IsPathSeparator(char c);

// The part after the last separator (the whole text when there is none).
std::string_view FileNamePart(std::string_view path);

// Everything up to and including the last separator ("" when there is none).
std::string_view FolderPart(std::string_view path);

// path without the separators it ends with, which name the same folder; a
// text of one character (the root "/") keeps it.
std::string_view WithoutTrailingSeparators(std::string_view path);

// The folder above path, written so that it names that folder by itself:
// "/" on POSIX and a drive's root ("C:\") on Windows at the top; nullopt when
// path is a root or has no folder part.
std::optional<std::string> ParentFolder(std::string_view path);

// A path that names the same file whatever the current folder is: "/..." on
// POSIX; "X:\...", "X:/..." or "\\server\..." on Windows.
bool IsAbsolutePath(std::string_view path);

// A name without any folder part (nor, on Windows, a drive).
bool IsBareFileName(std::string_view path);

// folder joined with relative, relative's "." and ".." steps resolved as text
// (".." at the root stays at the root).
std::string JoinResolved(std::string_view folder, std::string_view relative);

// folder + separator + name, without doubling a separator that folder ends with.
std::string JoinPath(std::string_view folder, std::string_view name);

// Compares two path prefixes the way the system compares file names.
bool PathTextEqual(std::string_view a, std::string_view b);

// What follows folder in path when path lies inside folder ("/wc/sub/a.c" in
// "/wc" gives "sub/a.c"); nullopt for any other path, the folder itself too.
std::optional<std::string_view> PathInsideFolder(std::string_view path, std::string_view folder);

}  // namespace platform
