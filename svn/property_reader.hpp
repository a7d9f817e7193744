// The reader of `svn proplist -v --xml`: each property of one target with its
// value as svn stored it, bytes and all.
#pragma once

#include <string>
#include <vector>

#include "platform/result.hpp"

namespace quibel {

struct Property {
    std::string name;
    std::string value;  // svn's bytes: a value svn wrote in base64 is decoded
};

// The properties of the first target (or of the revision, with --revprop)
// in the file, in svn's order. An error
// for a document that is not svn's proplist answer, or a value in an
// encoding other than base64.
platform::Result<std::vector<Property>> ReadPropertyListFile(const std::string& path);

// Decodes base64, ignoring line breaks and blanks between the groups; an
// error for any other character or a group cut short.
platform::Result<std::string> DecodeBase64(std::string_view text);

}  // namespace quibel
