#include "svn/property_reader.hpp"

#include <optional>
#include <string_view>

#include "platform/xml_reader.hpp"

namespace quibel {

namespace {

std::optional<std::string_view> Attribute(std::span<const platform::XmlAttribute> attributes, std::string_view name) {
    for (const platform::XmlAttribute& attribute : attributes)
        if (attribute.name == name) return attribute.value;
    return std::nullopt;
}

int Base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

platform::Error Unreadable(std::string what) { return platform::Error{0, "svn proplist: " + std::move(what)}; }

class PropertyListEvents : public platform::XmlEvents {
public:
    void OnStartElement(std::string_view name, std::span<const platform::XmlAttribute> attributes) override {
        // A revision's properties come in one revprops element.
        if (name == "target" || name == "revprops") ++targets_;
        if (name != "property" || targets_ != 1) return;
        const auto propertyName = Attribute(attributes, "name");
        if (!propertyName) {
            Fail("a property without a name");
            return;
        }
        const auto encoding = Attribute(attributes, "encoding");
        if (encoding && *encoding != "base64") Fail("the encoding " + std::string(*encoding));
        base64_ = encoding.has_value();
        inProperty_ = true;
        current_ = Property{std::string(*propertyName), {}};
    }

    void OnEndElement(std::string_view name) override {
        if (name != "property" || !inProperty_) return;
        inProperty_ = false;
        if (base64_) {
            auto decoded = DecodeBase64(current_.value);
            if (!decoded) {
                Fail(decoded.error().context);
                return;
            }
            current_.value = std::move(decoded).value();
        }
        properties_.push_back(std::move(current_));
    }

    void OnText(std::string_view text) override {
        if (inProperty_) current_.value += text;
    }

    platform::Result<std::vector<Property>> Take() && {
        if (problem_) return Unreadable(*problem_);
        return std::move(properties_);
    }

private:
    void Fail(std::string problem) {
        if (!problem_) problem_ = std::move(problem);
    }

    int targets_ = 0;
    bool inProperty_ = false;
    bool base64_ = false;
    Property current_;
    std::vector<Property> properties_;
    std::optional<std::string> problem_;
};

}  // namespace

platform::Result<std::string> DecodeBase64(std::string_view text) {
    std::string bytes;
    unsigned group = 0;
    int digits = 0;
    int padding = 0;
    for (char c : text) {
        if (c == '\n' || c == '\r' || c == ' ' || c == '\t') continue;
        if (c == '=') {
            ++padding;
            group <<= 6;
            ++digits;
        } else {
            const int digit = Base64Digit(c);
            if (digit < 0 || padding > 0) return Unreadable("a value that is not base64");
            group = (group << 6) | static_cast<unsigned>(digit);
            ++digits;
        }
        if (digits < 4) continue;
        if (padding > 2) return Unreadable("a value that is not base64");
        const char decoded[] = {static_cast<char>((group >> 16) & 0xFF), static_cast<char>((group >> 8) & 0xFF),
                                static_cast<char>(group & 0xFF)};
        bytes.append(decoded, static_cast<std::size_t>(3 - padding));
        group = 0;
        digits = 0;
    }
    if (digits != 0) return Unreadable("a base64 value cut short");
    return bytes;
}

platform::Result<std::vector<Property>> ReadPropertyListFile(const std::string& path) {
    PropertyListEvents events;
    if (auto read = platform::ReadXmlFile(path, events); !read) return read.error();
    return std::move(events).Take();
}

}  // namespace quibel
