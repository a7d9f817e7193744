// A stream reader for XML files: the document is read in pieces and handed
// over as events, so a large document is never held whole in memory.
#pragma once

#include <atomic>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace platform {

// XML allows no control character but tab, line feed and carriage return.
constexpr bool IsForbiddenInXml(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

// svn writes a name's characters into its XML as they are, a control
// character XML forbids too, which would make the whole answer unreadable.
// The reader reads each such character as DEL (U+007F), which XML allows:
// a reader of the answer takes a name holding it for one that names nothing.
inline constexpr char kForbiddenCharacterRead = '\x7F';

// Replaces, in place, each character XML forbids by kForbiddenCharacterRead.
constexpr void ReadForbiddenCharacters(char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        if (IsForbiddenInXml(bytes[i])) bytes[i] = kForbiddenCharacterRead;
}

// Names and values are UTF-8 with the character references resolved; they
// are valid only during the call that receives them.
struct XmlAttribute {
    std::string_view name;
    std::string_view value;
};

class XmlEvents {
public:
    virtual void OnStartElement(std::string_view name, std::span<const XmlAttribute> attributes) = 0;
    virtual void OnEndElement(std::string_view name) = 0;
    // The text of an element may come in several pieces.
    virtual void OnText(std::string_view text) = 0;

protected:
    ~XmlEvents() = default;
};

// Reads the document in the file at path from its start to its end. An error
// when the file cannot be read, when it is not well-formed XML, or when it
// ends before its root element does; events delivered before the error are
// then not a whole document.
Result<void> ReadXmlFile(const std::string& path, XmlEvents& events);

// The same for a file that another thread's writer is still adding to: at
// the file's end the reader waits for more, and takes the end as the
// document's only once writerDone is set and nothing more is there. Where
// the system's reader cannot follow a growing file, it waits for writerDone
// and reads the file whole. Once stop is set (where given) the reader ends
// soon, with the error kXmlReadStopped, whatever is left to read.
Result<void> ReadXmlFileAsWritten(const std::string& path, XmlEvents& events, const std::atomic<bool>& writerDone,
                                  const std::atomic<bool>* stop = nullptr);

inline constexpr char kXmlReadStopped[] = "the reading was stopped";

}  // namespace platform
