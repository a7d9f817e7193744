/*
 * Decides whether a typed line is a bare `cd` and works out which folder it leads to.
 * PlainChangeFolderArgument trims the line and hands the rest to UnquotedWord, and its result is
 * what ChangeFolderTarget then resolves against the folders in the context. Nothing here touches
 * the disk or keeps state, so a target may name a folder that does not exist. ExpandHome serves
 * paths that come from a field instead of a `cd` line.
 */
#include "host/change_folder.hpp"

#include <vector>

#include "platform/path.hpp"

namespace quibel::console {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Characters that make a shell do more than take a word literally.
bool IsShellSpecial(char c) {
    static constexpr std::string_view kSpecial = "|&;<>()$`*?[]{}!#\n";
    return kSpecial.find(c) != std::string_view::npos;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// One shell word without its quotes; nullopt when it is more than one word or
// needs an expansion.
std::optional<std::string> UnquotedWord(std::string_view text) {
    std::string word;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '\'') {
            const std::size_t end = text.find('\'', at + 1);
            if (end == std::string_view::npos) return std::nullopt;
            // Quoted and bare pieces build one word: `a'b c'"d"` gives `ab cd`.
            word.append(text.substr(at + 1, end - at - 1));
            at = end;
        } else if (c == '"') {
            std::size_t end = at + 1;
            for (; end < text.size() && text[end] != '"'; ++end) {
                if (text[end] == '$' || text[end] == '`') return std::nullopt;
                // Within double quotes a backslash escapes only these four characters; before
                // others it stays, so `"a\nb"` keeps its backslash.
                if (text[end] == '\\' && end + 1 < text.size() &&
                    std::string_view("\"\\$`").find(text[end + 1]) != std::string_view::npos)
                    ++end;
                word += text[end];
            }
            // An unclosed quote means the line is unfinished, which is left to the shell.
            if (end >= text.size()) return std::nullopt;
            at = end;
        } else if (c == '\\') {
            if (at + 1 >= text.size()) return std::nullopt;
            word += text[++at];
        } else if (IsBlank(c) || IsShellSpecial(c)) {
            return std::nullopt;
        } else {
            word += c;
        }
    }
    return word;
}

}  // namespace

std::optional<std::string> PlainChangeFolderArgument(std::string_view line) {
    line = Trimmed(line);
    if (line.substr(0, 2) != "cd") return std::nullopt;
    if (line.size() == 2) return std::string();
    // Without a blank after the two letters it is another command, such as `cdrom`.
    if (!IsBlank(line[2])) return std::nullopt;
    const std::string_view argument = Trimmed(line.substr(2));
    // `cd ~user` and options are the shell's business.
    if (argument.starts_with('-') && argument != "-") return std::nullopt;
    if (argument.starts_with('~') && argument != "~" && !argument.starts_with("~/")) return std::nullopt;
    return UnquotedWord(argument);
}

std::string ExpandHome(std::string_view path, std::string_view home) {
    if (home.empty() || !(path == "~" || path.starts_with("~/"))) return std::string(path);
    if (path == "~") return std::string(home);
    return platform::JoinPath(home, path.substr(2));
}

std::optional<std::string> ChangeFolderTarget(std::string_view argument, const ChangeFolderContext& context) {
    std::string target;
    if (argument.empty() || argument == "~" || argument.starts_with("~/")) {
        if (context.home.empty()) return std::nullopt;
        // `~/src` loses its tilde but keeps the slash, so home `/home/u` gives `/home/u//src`
        // before JoinResolved.
        target = context.home + "/" + std::string(argument.empty() ? "" : argument.substr(1));
    } else if (argument == "-") {
        if (context.previous.empty()) return std::nullopt;
        target = context.previous;
    } else if (argument.starts_with('/')) {
        target = argument;
    } else {
        target = context.current + "/" + std::string(argument);
    }
    return platform::JoinResolved("/", target);
}

}  // namespace quibel::console
