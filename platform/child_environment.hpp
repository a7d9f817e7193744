// How the children svn runs as read file names: the encoding of the locale
// they are given.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text.hpp"
#include "platform/xml_reader.hpp"

namespace platform {

// Reads names as the children read them. svn writes every name of its XML
// output in UTF-8, whatever its locale; a name it cannot read in the
// children's encoding has to be kept out of its runs. The children's encoding
// is the user's: the one the panels, the editor and svn's operands take.
// Made once per listing or run; not for use by two threads at once.
class ChildNameReader {
public:
    ChildNameReader();
    ~ChildNameReader();
    ChildNameReader(const ChildNameReader&) = delete;
    ChildNameReader& operator=(const ChildNameReader&) = delete;

    // The name as svn writes it in its XML output, or nullopt when svn cannot
    // read it or cannot write it there (IsNameSvnCanWrite).
    std::optional<std::string> AsUtf8(std::string_view name);
    // The name svn wrote (UTF-8) as the user and the children write it, or
    // nullopt when their character set has no form of it.
    std::optional<std::string> FromUtf8(std::string_view name);
    // svn reads the names it is given as UTF-8, the form it writes them in.
    bool ReadsUtf8() const;

private:
    struct Converter;
    std::unique_ptr<Converter> converter_;  // none: the children read UTF-8
};

// ASCII reads the same in UTF-8 and in every character set the children
// may have.
constexpr bool IsAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

constexpr bool IsValidUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8SequenceLength(text, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

// A name (in UTF-8) that svn reads and writes back readably: svn writes
// names into its XML answers as they are.
constexpr bool IsNameSvnCanWrite(std::string_view name) {
    for (char c : name)
        if (IsForbiddenInXml(c)) return false;
    return IsValidUtf8(name);
}

}  // namespace platform
