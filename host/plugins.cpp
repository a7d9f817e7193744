/*
 * Finds plugin libraries on disk, loads them and pairs each with the texts of its language file.
 * LoadPlugins drives the work: LibrariesIn collects the paths, then LoadOne opens one library,
 * checks its exports and version, asks LanguageFilePath which file to read and hands the text to
 * ParseLanguageFile. Trouble with one library or subfolder becomes a line in the problems list,
 * and the others are still tried. HostLanguage supplies a name in the form LanguageOfFile returns,
 * so the two can be compared.
 */
#include "host/plugins.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/files.hpp"
#include "platform/path.hpp"

namespace quibel::console {

// A message's position in the result is the id a plugin asks for, so the order of the quoted lines
// matters.
std::vector<std::string> ParseLanguageFile(std::string_view text) {
    std::vector<std::string> messages;
    bool first = true;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Drops a UTF-8 byte order mark, which would otherwise stand before the opening quote of
        // the first line; it is known by its first byte alone.
        if (first && line.size() >= 3 && static_cast<unsigned char>(line[0]) == 0xEF) line.remove_prefix(3);
        first = false;
        const std::size_t open = line.find_first_not_of(" \t");
        // Blank lines, comments and the .Language line do not begin with a quote, so they use up
        // no id.
        if (open == std::string_view::npos || line[open] != '"') continue;
        const std::size_t close = line.find_last_of('"');
        // The last quote closes the text, so quotes inside need no backslash: "say "hi" now" gives
        // say "hi" now. With a lone opening quote, close equals open and the rest of the line is
        // taken.
        std::string_view body = close > open ? line.substr(open + 1, close - open - 1) : line.substr(open + 1);
        std::string message;
        for (std::size_t i = 0; i < body.size(); ++i) {
            if (body[i] != '\\' || i + 1 == body.size()) {
                message += body[i];
                continue;
            }
            const char next = body[++i];
            switch (next) {
                case 'n': message += '\n'; break;
                case 't': message += '\t'; break;
                case '"': message += '"'; break;
                case '\\': message += '\\'; break;
                default: message += '\\', message += next; break;
            }
        }
        messages.push_back(std::move(message));
    }
    return messages;
}

namespace {

struct KnownLanguage {
    std::string_view code;  // ISO 639-1, as a locale name begins
    std::string_view name;  // as language files name it
};

constexpr KnownLanguage kKnownLanguages[] = {
    {"en", "English"},    {"ru", "Russian"}, {"de", "German"}, {"fr", "French"},  {"uk", "Ukrainian"},
    {"be", "Belarusian"}, {"pl", "Polish"},  {"cs", "Czech"},  {"es", "Spanish"}, {"it", "Italian"},
};

bool SameLetters(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

std::string HostLanguage() {
    std::string_view locale;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            locale = value;
            break;
        }
    }
    // ru_RU.UTF-8 is cut to ru, which the table turns into Russian; a locale without these marks
    // is taken whole, so C finds no entry and ends as English.
    const std::string_view code = locale.substr(0, locale.find_first_of("_.@"));
    for (const KnownLanguage& known : kKnownLanguages)
        if (SameLetters(code, known.code)) return std::string(known.name);
    return "English";
}

std::string LanguageOfFile(std::string_view text) {
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF) text.remove_prefix(3);
    constexpr std::string_view kKey = ".Language=";
    if (text.substr(0, kKey.size()) != kKey) return {};
    text.remove_prefix(kKey.size());
    return std::string(text.substr(0, text.find_first_of(",\r\n")));
}

std::string LanguageFilePath(const std::string& libraryPath, const std::string& language) {
    std::string name(platform::FileNamePart(libraryPath));
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
    const std::string folder(platform::FolderPart(libraryPath));
    // Also the answer when the folder cannot be read or no file names the language; whether this
    // file exists is left to the reader of the path.
    std::string english = folder + name + "_en.lng";
    auto entries = platform::ListFolder(folder.empty() ? std::string(".") : folder);
    if (!entries) return english;
    // Sorted by name, so with two files for one language the same one wins each time.
    std::sort(entries->begin(), entries->end(),
              [](const platform::FolderEntry& a, const platform::FolderEntry& b) { return a.name < b.name; });
    const std::string prefix = name + "_";
    for (const platform::FolderEntry& entry : entries.value()) {
        const std::string_view file = entry.name;
        // The size test leaves at least one character between prefix and ending: for arc.so,
        // arc_.lng has 8 characters and is passed over, while arc_r.lng has 9 and is read.
        if (entry.status.isDirectory || file.size() <= prefix.size() + 4 || file.substr(0, prefix.size()) != prefix ||
            file.substr(file.size() - 4) != ".lng")
            continue;
        std::string path = folder + entry.name;
        auto text = platform::ReadWholeFile(path);
        if (text && SameLetters(LanguageOfFile(text.value()), language)) return path;
    }
    return english;
}

// The low word holds major and minor, a byte each: 1.70 is 1 * 256 + 70 = 326, so a request for
// 1.75 (331) is refused and one for 1.65 (321) accepted.
bool VersionSupported(int requested) { return (requested & 0xFFFF) <= (kHostVersion & 0xFFFF); }

namespace {

// The length test asks for a name before .so; LoadOne counts on the ending when it cuts three
// characters off.
bool IsLibraryName(std::string_view name) { return name.size() > 3 && name.substr(name.size() - 3) == ".so"; }

// Each level down lowers depth by one; at 0 folders are passed over. A subfolder's libraries land
// where the folder's own name sorts.
std::vector<std::string> LibrariesIn(const std::string& folder, int depth, std::vector<std::string>& problems) {
    std::vector<std::string> found;
    auto entries = platform::ListFolder(folder);
    if (!entries) {
        problems.push_back("The plugins folder cannot be read: " + entries.error().Describe());
        return found;
    }
    std::sort(entries->begin(), entries->end(),
              [](const platform::FolderEntry& a, const platform::FolderEntry& b) { return a.name < b.name; });
    for (const platform::FolderEntry& entry : entries.value()) {
        const std::string path = platform::JoinPath(folder, entry.name);
        if (entry.status.isDirectory && depth > 0) {
            for (std::string& library : LibrariesIn(path, depth - 1, problems)) found.push_back(std::move(library));
        } else if (!entry.status.isDirectory && IsLibraryName(entry.name)) {
            found.push_back(path);
        }
    }
    return found;
}

// Null means the library was refused. A plugin together with a filled problem means it loaded, but
// without texts.
std::unique_ptr<LoadedPlugin> LoadOne(const std::string& path, const std::string& language, std::string& problem) {
    auto library = platform::OwnedLibrary::Open(path);
    if (!library) {
        problem = path + ": not a plugin (" + library.error().Describe() + ")";
        return nullptr;
    }
    auto plugin = std::make_unique<LoadedPlugin>();
    plugin->path = path;
    plugin->name = std::string(platform::FileNamePart(path));
    plugin->name.erase(plugin->name.size() - 3);
    plugin->library = std::move(library.value());
    // Filled in the order of kExportNames; the fixed indexes below depend on that order, and a
    // mismatch would cast a function to the wrong type.
    void* symbols[std::size(far::kExportNames)];
    std::string missing;
    for (std::size_t i = 0; i < std::size(far::kExportNames); ++i) {
        symbols[i] = plugin->library.Symbol(far::kExportNames[i]);
        if (!symbols[i]) missing += std::string(missing.empty() ? "" : ", ") + far::kExportNames[i];
    }
    if (!missing.empty()) {
        problem = path + ": not a plugin of this interface (missing " + missing + ")";
        return nullptr;
    }
    PluginExports& e = plugin->exports;
    e.SetStartupInfo = reinterpret_cast<far::ExportSetStartupInfo>(symbols[0]);
    e.GetMinFarVersion = reinterpret_cast<far::ExportGetMinFarVersion>(symbols[1]);
    e.GetPluginInfo = reinterpret_cast<far::ExportGetPluginInfo>(symbols[2]);
    e.OpenPlugin = reinterpret_cast<far::ExportOpenPlugin>(symbols[3]);
    e.ClosePlugin = reinterpret_cast<far::ExportClosePlugin>(symbols[4]);
    e.GetFindData = reinterpret_cast<far::ExportGetFindData>(symbols[5]);
    e.FreeFindData = reinterpret_cast<far::ExportFreeFindData>(symbols[6]);
    e.GetOpenPluginInfo = reinterpret_cast<far::ExportGetOpenPluginInfo>(symbols[7]);
    e.SetDirectory = reinterpret_cast<far::ExportSetDirectory>(symbols[8]);
    e.ProcessKey = reinterpret_cast<far::ExportProcessKey>(symbols[9]);
    const int requested = e.GetMinFarVersion();
    if (!VersionSupported(requested)) {
        problem = path + ": needs host version " + std::to_string((requested >> 8) & 0xFF) + "." +
                  std::to_string(requested & 0xFF) + ", this host is 1.70";
        return nullptr;
    }
    const std::string languageFile = LanguageFilePath(path, language);
    if (auto text = platform::ReadWholeFile(languageFile)) {
        plugin->messages = ParseLanguageFile(text.value());
    } else {
        problem = path + ": no language file (" + text.error().Describe() + "); its texts stay empty";
    }
    return plugin;
}

}  // namespace

PluginSet LoadPlugins(const std::string& pluginsFolder, const std::string& language) {
    PluginSet set;
    if (!platform::IsDirectory(pluginsFolder)) {
        set.problems.push_back("No plugins folder: " + pluginsFolder);
        return set;
    }
    for (const std::string& path : LibrariesIn(pluginsFolder, 1, set.problems)) {
        std::string problem;
        auto plugin = LoadOne(path, language, problem);
        if (!problem.empty()) set.problems.push_back(problem);
        if (!plugin) continue;
        // Numbers start at 1 and count loaded plugins alone: if the second of three libraries
        // fails, the third becomes number 2.
        plugin->number = static_cast<int>(set.plugins.size()) + 1;
        set.plugins.push_back(std::move(plugin));
    }
    return set;
}

std::string DefaultPluginsFolder(const std::string& executablePath) {
    std::string folder(platform::FolderPart(executablePath));
    return folder + "../lib/quibel/plugins";
}

}  // namespace quibel::console
