#include "platform/command_line.hpp"

#include <algorithm>
#include <cstring>

namespace platform {

#if defined(_WIN32)
std::string QuoteCommandLineArgument(std::string_view value) {
    if (!value.empty() && value.find_first_of(" \t\"") == std::string_view::npos) return std::string(value);
    // Backslashes are literal except before a double quote, where 2n of them
    // give n, and 2n+1 give n and a literal quote.
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : value) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') quoted.append(backslashes * 2 + 1, '\\');
        else quoted.append(backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
}
std::optional<std::string> QuoteForCommandInterpreter(std::string_view name) {
    // Between double quotes cmd still expands %VAR% (and !VAR! where delayed
    // expansion is on), and a quote would end the quoted part; Windows file
    // names hold no quote anyway.
    if (name.find_first_of("%!\"") != std::string_view::npos) return std::nullopt;
    if (!name.empty() && name.find_first_of(" \t&|<>^()!,;=") == std::string_view::npos) return std::string(name);
    std::string quoted = "\"";
    quoted.append(name);
    quoted += '"';
    return quoted;
}
#else
std::optional<std::string> QuoteForCommandInterpreter(std::string_view name) {
    // A leading '-' would be read as an option by the command it follows:
    // "./-dash.c" names the same file.
    const std::string prefix = !name.empty() && name.front() == '-' ? "./" : "";
    // '=' stays quoted: "FOO=bar" first on a line is an assignment.
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::strchr("._-+/@%,:", c) != nullptr || static_cast<unsigned char>(c) >= 0x80;
    });
    if (plain) return prefix + std::string(name);
    std::string quoted = prefix + "'";
    for (char c : name) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string QuoteCommandLineArgument(std::string_view value) {
    if (!value.empty() && value.find(' ') == std::string_view::npos) return std::string(value);
    std::string quoted = "\"";
    quoted += value;
    quoted += '"';
    return quoted;
}
#endif

}  // namespace platform
