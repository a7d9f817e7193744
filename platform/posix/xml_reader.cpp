#include "platform/xml_reader.hpp"

#include <expat.h>

#include <array>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/files.hpp"

namespace platform {

namespace {

constexpr std::size_t kChunkSize = std::size_t{64} * 1024;

struct ParserDeleter {
    void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};
using UniqueParser = std::unique_ptr<XML_ParserStruct, ParserDeleter>;

// What the expat callbacks reach through their user data.
struct Session {
    XmlEvents& events;
    std::vector<XmlAttribute> attributes;
};

void StartElement(void* data, const XML_Char* name, const XML_Char** pairs) {
    auto& session = *static_cast<Session*>(data);
    session.attributes.clear();
    for (const XML_Char** pair = pairs; pair[0] != nullptr; pair += 2) session.attributes.push_back({pair[0], pair[1]});
    session.events.OnStartElement(name, session.attributes);
}

void EndElement(void* data, const XML_Char* name) { static_cast<Session*>(data)->events.OnEndElement(name); }

void CharacterData(void* data, const XML_Char* text, int length) {
    static_cast<Session*>(data)->events.OnText({text, static_cast<std::size_t>(length)});
}

Error ParseError(XML_Parser parser, const std::string& path) {
    return Error{0, "read XML " + path + " at line " + std::to_string(XML_GetCurrentLineNumber(parser)) + ": " +
                        XML_ErrorString(XML_GetErrorCode(parser))};
}

bool IsSet(const std::atomic<bool>* flag) { return flag && flag->load(std::memory_order_acquire); }

// Feeds expat the file's pieces until its end; with writerDone, an end seen
// before the writer has finished is waited out; with stop, the pieces end
// once it is set.
Result<void> ReadXml(const std::string& path, XmlEvents& events, const std::atomic<bool>* writerDone,
                     const std::atomic<bool>* stop) {
    auto file = File::OpenForReading(path);
    if (!file) return file.error();
    UniqueParser parser(XML_ParserCreate("UTF-8"));
    if (!parser) return Error{0, "read XML " + path + ": no parser"};
    Session session{events, {}};
    XML_SetUserData(parser.get(), &session);
    XML_SetElementHandler(parser.get(), StartElement, EndElement);
    XML_SetCharacterDataHandler(parser.get(), CharacterData);

    std::array<char, kChunkSize> buffer{};
    while (true) {
        if (IsSet(stop)) return Error{0, kXmlReadStopped};
        // Read before the read: what the writer wrote before it was done is
        // then in the file when this read finds its end.
        const bool writerFinished = !writerDone || writerDone->load(std::memory_order_acquire);
        auto got = file->Read(buffer.data(), buffer.size());
        if (!got) return got.error();
        if (got.value() == 0 && !writerFinished) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        const bool last = got.value() == 0;
        ReadForbiddenCharacters(buffer.data(), got.value());
        // At the last piece expat also reports a document that is cut off.
        if (XML_Parse(parser.get(), buffer.data(), static_cast<int>(got.value()), last ? 1 : 0) != XML_STATUS_OK)
            return ParseError(parser.get(), path);
        if (last) return {};
    }
}

}  // namespace

Result<void> ReadXmlFile(const std::string& path, XmlEvents& events) { return ReadXml(path, events, nullptr, nullptr); }

Result<void> ReadXmlFileAsWritten(const std::string& path, XmlEvents& events, const std::atomic<bool>& writerDone,
                                  const std::atomic<bool>* stop) {
    return ReadXml(path, events, &writerDone, stop);
}

}  // namespace platform
