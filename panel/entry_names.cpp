/*
 * Converts names between raw bytes and texts fit to show. EscapedName and UnescapedName are
 * inverses: the backslash itself is escaped, so one in the shown text always begins an escape.
 * ReadableProposal instead builds a new name and may lose bytes.
 */
#include "panel/entry_names.hpp"

#include <cstdio>

#include "platform/child_environment.hpp"

namespace quibel {

namespace {

void AppendEscaped(std::string& text, unsigned char byte) {
    // Holds a backslash, "x", two digits and the terminating null.
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    text += escaped;
}

bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string EscapedName(std::string_view name) {
    std::string text;
    text.reserve(name.size() + 12);
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t length = platform::Utf8SequenceLength(name, at);
        // Only one byte is escaped at a time, so reading resumes at the next byte and a valid
        // character after a stray byte survives.
        if (length == 0 || name[at] == '\\' || IsControl(name[at])) {
            AppendEscaped(text, static_cast<unsigned char>(name[at]));
            ++at;
            continue;
        }
        text.append(name.substr(at, length));
        at += length;
    }
    return text;
}

std::optional<std::string> UnescapedName(std::string_view text) {
    std::string name;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\\') {
            name += text[at];
            continue;
        }
        // All four characters of an escape must be present; a cut-off one makes the whole text
        // invalid.
        if (at + 3 >= text.size()) return std::nullopt;
        if (text[at + 1] != 'x') return std::nullopt;
        const int high = HexValue(text[at + 2]);
        const int low = HexValue(text[at + 3]);
        if (high < 0 || low < 0) return std::nullopt;
        name += static_cast<char>(high * 16 + low);
        // The loop's own step adds the fourth character.
        at += 3;
    }
    return name;
}

std::string Latin1Reading(std::string_view name) {
    std::string text;
    text.reserve(name.size() * 2);
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            // Bytes from 0x80 up become two: 0xE9 gives 0xC3 and 0xA9.
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

std::string ReadableProposal(std::string_view name) {
    std::string proposal = platform::IsValidUtf8(name) ? std::string(name) : Latin1Reading(name);
    // The result is empty when nothing but forbidden characters was there.
    std::erase_if(proposal, platform::IsForbiddenInXml);
    return proposal;
}

}  // namespace quibel
