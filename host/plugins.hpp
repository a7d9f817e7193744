// Plugins of the ANSI interface 1.70: found in the plugins folder, loaded,
// checked, and given their language file.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "api/host_api.hpp"
#include "platform/dynamic_library.hpp"

namespace quibel::console {

inline constexpr int kHostVersion = far::MakeFarVersion(1, 70, 0);

using PluginExports = far::PluginExports;

struct LoadedPlugin {
    std::string path;  // the library
    std::string name;  // its file name without the extension
    int number = 0;    // ModuleNumber
    platform::OwnedLibrary library;
    PluginExports exports;
    std::vector<std::string> messages;  // the language file
    std::vector<std::string> menuStrings;
    std::vector<std::string> prefixes;  // CommandPrefix split at ':'
};

// The messages of a language file: every double-quoted line after the
// .Language line, with \n \t \" \\ translated.
std::vector<std::string> ParseLanguageFile(std::string_view text);

// The host's language, by the name language files give on their .Language
// line ("English", "Russian"): from the locale the environment names
// (LC_ALL, then LC_MESSAGES, then LANG); English for C, POSIX and languages
// this host does not know.
std::string HostLanguage();

// The language name a language file's first line gives (.Language=Russian,...),
// empty when it has none.
std::string LanguageOfFile(std::string_view text);

// The language file beside a library for the language: the <name>_*.lng whose
// .Language line names it, else <name>_en.lng.
std::string LanguageFilePath(const std::string& libraryPath, const std::string& language = "English");

// Does the version a plugin asks for fit this host? Only major and minor count.
bool VersionSupported(int requested);

struct PluginSet {
    std::vector<std::unique_ptr<LoadedPlugin>> plugins;
    std::vector<std::string> problems;  // one line per file that could not be used
};

// Every library (*.so) in the plugins folder and in its subfolders, one level
// deep, in name order, each with its language file for the language.
// Nothing is called yet but GetMinFarVersion.
PluginSet LoadPlugins(const std::string& pluginsFolder, const std::string& language = "English");

// The plugins folder beside an installed or built host: <exe dir>/../lib/quibel/plugins.
std::string DefaultPluginsFolder(const std::string& executablePath);

}  // namespace quibel::console
