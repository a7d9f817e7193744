// The working copy's database keeps properties, conflicts and inherited
// properties as skels: nested lists of atoms, "(name 5 value (more))". An
// atom that starts with a digit gives its length, a blank, then its bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quibel {

struct Skel {
    bool isList = false;
    std::string_view atom;  // into the parsed text
    std::vector<Skel> items;
};

// nullopt where the text is not one well-formed skel.
std::optional<Skel> ParseSkel(std::string_view text);

// A property list "(name value name value ...)" as name and value pairs;
// nullopt where it is not one.
using PropertyList = std::vector<std::pair<std::string, std::string>>;
std::optional<PropertyList> ParsePropertyList(std::string_view text);
std::optional<PropertyList> PropertyListOf(const Skel& skel);

const std::string* FindProperty(const PropertyList& properties, std::string_view name);

}  // namespace quibel
