/*
 * Builds lists of glob patterns and matches bare names against them. The configuration sources are
 * asked in order until one sets a value, which is split at white space; a property value is split
 * at line ends instead. Patterns of both kinds can share one list, which IsIgnored tries until one
 * matches. Nothing is kept between calls, so ConfiguredGlobalIgnores reads the configuration anew
 * each time.
 */
#include "svn/ignore_rules.hpp"

#include <cstring>
#include <functional>

#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "platform/registry.hpp"

namespace quibel {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Folds ASCII letters only, so the answer does not depend on the locale.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Separators in a row yield no empty pieces: "a  b" split at spaces gives "a" and "b", and an
// empty value adds nothing.
void SplitInto(std::string_view value, const char* separators, std::vector<std::string>& out) {
    std::size_t start = 0;
    while (start < value.size()) {
        const std::size_t stop = value.find_first_of(separators, start);
        const std::size_t end = stop == std::string_view::npos ? value.size() : stop;
        if (end > start) out.emplace_back(value.substr(start, end - start));
        start = end + 1;
    }
}

// Where svn's configuration may set global-ignores, the first that does
// standing: the user's file, then (on Windows) the user's registry, the
// system's file, the system's registry.
using ConfigurationSource = std::function<std::optional<std::string>()>;

// A file that cannot be read counts as one that sets nothing, so the search goes on to the next
// source.
std::optional<std::string> FromFile(const std::string& path) {
    auto text = platform::ReadWholeFile(path);
    if (!text) return std::nullopt;
    return GlobalIgnoresIn(text.value());
}

// Only the environment is read here; a source reads its file or registry key when called, so those
// after the first answer are left untouched.
std::vector<ConfigurationSource> ConfigurationSources() {
    std::vector<ConfigurationSource> sources;
#if defined(_WIN32)
    const auto registry = [](platform::RegistryRoot root) {
        return [root] {
            return platform::ReadRegistryText(root, "Software\\Tigris.org\\Subversion\\Config\\miscellany",
                                              "global-ignores");
        };
    };
    const std::string appData = platform::GetEnvironment("APPDATA").value_or("");
    const std::string allUsers = platform::GetEnvironment("ALLUSERSPROFILE").value_or("");
    if (!appData.empty()) sources.emplace_back([appData] { return FromFile(appData + "\\Subversion\\config"); });
    sources.emplace_back(registry(platform::RegistryRoot::User));
    if (!allUsers.empty())
        sources.emplace_back([allUsers] { return FromFile(allUsers + "\\Application Data\\Subversion\\config"); });
    sources.emplace_back(registry(platform::RegistryRoot::Machine));
#else
    if (auto home = platform::GetEnvironment("HOME"); home && !home->empty()) {
        const std::string user = platform::JoinPath(*home, ".subversion/config");
        sources.emplace_back([user] { return FromFile(user); });
    }
    sources.emplace_back([] { return FromFile("/etc/subversion/config"); });
#endif
    return sources;
}

// '[' at pattern: whether c is in the set; pattern moves past it. nullopt
// for a set without its closing bracket, which matches '[' itself.
std::optional<bool> InSet(std::string_view& pattern, char c) {
    std::size_t i = 1;
    const bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
    if (negated) ++i;
    bool found = false;
    bool first = true;
    // A ']' in first place is a member, not the end: "[]a]" holds ']' and 'a'.
    while (i < pattern.size() && (first || pattern[i] != ']')) {
        first = false;
        char low = pattern[i];
        if (low == '\\' && i + 1 < pattern.size()) low = pattern[++i];
        char high = low;
        // In "[a-c]" low is 'a' at 1, high is 'c' at 3, and i moves on to the bracket at 4. A '-'
        // just before the closing bracket is no range but a member itself.
        if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
            high = pattern[i + 2];
            if (high == '\\' && i + 3 < pattern.size()) high = pattern[++i + 2];
            i += 2;
        }
        // Compared unsigned, so that bytes above 127 sort after ASCII where char is signed. A
        // range whose ends are reversed holds nothing.
        const auto u = static_cast<unsigned char>(c);
        if (u >= static_cast<unsigned char>(low) && u <= static_cast<unsigned char>(high)) found = true;
        ++i;
    }
    if (i >= pattern.size()) return std::nullopt;
    pattern.remove_prefix(i + 1);
    return found != negated;
}

}  // namespace

std::optional<std::string> GlobalIgnoresIn(std::string_view configuration) {
    std::optional<std::string> found;
    bool inMiscellany = false;
    bool continuing = false;  // the last option was global-ignores: its value goes on
    std::size_t start = 0;
    // The last line sets start to size + 1, which ends the loop even when the text has no final
    // line break.
    while (start <= configuration.size()) {
        std::size_t stop = configuration.find('\n', start);
        if (stop == std::string_view::npos) stop = configuration.size();
        std::string_view line = configuration.substr(start, stop - start);
        start = stop + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Empty lines and comments leave continuing as it is, so a value may go on after them.
        if (line.empty()) continue;
        if (line[0] == '#') continue;
        // An indented line is never an option of its own: "global-ignores = *.o" followed by "
        // *.tmp" gives "*.o *.tmp". found holds a value whenever continuing is true.
        if (IsBlank(line[0])) {
            if (continuing && !Trimmed(line).empty()) found->append(" ").append(Trimmed(line));
            continue;
        }
        continuing = false;
        if (line[0] == '[') {
            const std::size_t close = line.find(']');
            inMiscellany = close != std::string_view::npos && SameIgnoringCase(line.substr(1, close - 1), "miscellany");
            continue;
        }
        const std::size_t separator = line.find_first_of(":=");
        if (separator == std::string_view::npos || !inMiscellany) continue;
        if (!SameIgnoringCase(Trimmed(line.substr(0, separator)), "global-ignores")) continue;
        // A later setting replaces an earlier one. An empty value still counts as set, unlike
        // nullopt.
        found = std::string(Trimmed(line.substr(separator + 1)));
        continuing = true;
    }
    return found;
}

std::optional<std::vector<std::string>> ConfiguredGlobalIgnores() {
    std::optional<std::string> value;
    for (const ConfigurationSource& source : ConfigurationSources())
        if ((value = source())) break;
    std::vector<std::string> patterns;
    // A value set to nothing stands as well: it ends the search and yields no patterns, not the
    // default ones.
    const std::string_view chosen = value ? std::string_view(*value) : kDefaultGlobalIgnores;
    // A value built from others ("%(name)s") is svn's to expand.
    if (chosen.find("%(") != std::string_view::npos) return std::nullopt;
    SplitInto(chosen, "\n\r\t\v ", patterns);
    return patterns;
}

// Spaces stay part of a pattern: "my file.txt" on one line is one pattern, where the
// configuration's value would give two.
void AddPropertyPatterns(std::string_view value, std::vector<std::string>& patterns) {
    SplitInto(value, "\n\r", patterns);
}

// Consumes pattern and name together, one character per round, and calls itself for what follows a
// '*'.
bool MatchesGlob(std::string_view pattern, std::string_view name) {
    while (!pattern.empty()) {
        const char p = pattern.front();
        if (p == '*') {
            while (!pattern.empty() && pattern.front() == '*') pattern.remove_prefix(1);
            if (pattern.empty()) return true;
            // Tries each length the star could take: for "*.o" and "a.o", ".o" fails against "a.o"
            // and then matches once one character is skipped.
            for (std::size_t skip = 0; skip <= name.size(); ++skip)
                if (MatchesGlob(pattern, name.substr(skip))) return true;
            return false;
        }
        if (name.empty()) return false;
        if (p == '?') {
            pattern.remove_prefix(1);
        } else if (p == '[') {
            std::string_view rest = pattern;
            const std::optional<bool> in = InSet(rest, name.front());
            // Without a closing bracket the '[' stands for itself and the rest is matched as
            // usual, so "[ab" matches the name "[ab".
            if (!in) {
                if (name.front() != '[') return false;
                pattern.remove_prefix(1);
            } else {
                if (!*in) return false;
                pattern = rest;
            }
        } else {
            char literal = p;
            // A backslash that ends the pattern has nothing to escape and is matched as a
            // backslash.
            if (p == '\\' && pattern.size() > 1) {
                pattern.remove_prefix(1);
                literal = pattern.front();
            }
            if (literal != name.front()) return false;
            pattern.remove_prefix(1);
        }
        name.remove_prefix(1);
    }
    // The whole name must be used up: "a" does not match "ab".
    return name.empty();
}

bool IsIgnored(const std::vector<std::string>& patterns, std::string_view name) {
    for (const std::string& pattern : patterns)
        if (MatchesGlob(pattern, name)) return true;
    return false;
}

}  // namespace quibel
