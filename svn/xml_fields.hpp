// Small readings shared by the readers of svn's XML answers.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/xml_reader.hpp"

namespace quibel {

// A whole decimal number of zero or more; nullopt for any other text.
inline std::optional<std::int64_t> WholeNumberFrom(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

// The value of the attribute named name, "" when there is none.
inline std::string_view AttributeValue(std::span<const platform::XmlAttribute> attributes, std::string_view name) {
    for (const auto& attribute : attributes)
        if (attribute.name == name) return attribute.value;
    return {};
}

}  // namespace quibel
