// svn's normal form of a working file: what svn compares with the pristine
// copy to tell whether a file whose size or time changed is modified. Its
// svn:keywords are contracted ("$Rev: 12 $" to "$Rev$") and, with an
// svn:eol-style, every line end is written as the style's repository form.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quibel {

struct Translation {
    std::vector<std::string> keywords;   // every name a keyword may be written as
    std::optional<std::string> lineEnd;  // none: line ends stay as they are
    bool Needed() const { return !keywords.empty() || lineEnd.has_value(); }
};

// From a file's svn:keywords and svn:eol-style (nullopt where unset); nullopt
// for a line-end style svn does not know, whose files svn cannot compare.
std::optional<Translation> TranslationOf(const std::optional<std::string>& keywords,
                                         const std::optional<std::string>& lineEndStyle);

// The whole text in normal form.
std::string ToNormalForm(std::string_view text, const Translation& translation);

}  // namespace quibel
