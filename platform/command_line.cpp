#include "platform/command_line.hpp"

namespace platform {

#if defined(_WIN32)
std::string QuoteCommandLineArgument(std::string_view value) {
    if (value.find_first_of(" \t\"") == std::string_view::npos) return std::string(value);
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
#else
std::string QuoteCommandLineArgument(std::string_view value) {
    if (value.find(' ') == std::string_view::npos) return std::string(value);
    std::string quoted = "\"";
    quoted += value;
    quoted += '"';
    return quoted;
}
#endif

}  // namespace platform
