/*
 * Turns the text of a working file into the form the repository keeps: expanded keywords are
 * contracted and line ends rewritten. TranslationOf reads the two property values into a
 * Translation, which holds the keyword names to look for and the line end to write. ToNormalForm
 * passes it to a Contractor, which walks the text and appends to the output. A possible keyword is
 * held back in keyword_ and a pending '\r' in newline_, and Run flushes both at the end.
 */
#include "svn/normal_form.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace quibel {

namespace {

// The longest keyword svn looks at, its dollar signs included.
constexpr std::size_t kKeywordMaxLength = 255;

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

struct KeywordFamily {
    std::string_view longName;
    std::string_view mediumName;  // "" where there is none
    std::string_view shortName;   // also taken in any case
};

// Each keyword and the names it is also written as.
constexpr std::array<KeywordFamily, 6> kFamilies = {{
    {"LastChangedRevision", "Revision", "Rev"},
    {"LastChangedDate", "", "Date"},
    {"LastChangedBy", "", "Author"},
    {"HeadURL", "", "URL"},
    {"", "", "Id"},
    {"", "", "Header"},
}};

// Adds all names of the family a token belongs to, so "Rev" in the property also contracts
// $Revision$ and $LastChangedRevision$. A custom definition such as "Mine=%r" gives the name
// before the '='; an unknown token adds nothing.
void AddFamily(std::string_view token, std::vector<std::string>& names) {
    const std::size_t definition = token.find('=');
    if (definition != std::string_view::npos) {
        names.emplace_back(token.substr(0, definition));
        return;
    }
    for (const KeywordFamily& family : kFamilies) {
        const bool named = (!family.longName.empty() && token == family.longName) ||
                           (!family.mediumName.empty() && token == family.mediumName) ||
                           SameIgnoringCase(token, family.shortName);
        if (!named) continue;
        for (std::string_view name : {family.longName, family.mediumName, family.shortName})
            if (!name.empty()) names.emplace_back(name);
    }
}

// strchr also finds the terminating zero, which is not a separator, hence the second test.
bool IsKeywordSeparator(char c) { return std::strchr(" \t\v\n\b\r\f", c) != nullptr && c != '\0'; }

class Contractor {
public:
    Contractor(const Translation& translation, std::string& out) : translation_(translation), out_(out) {}

    void Run(std::string_view text) {
        const char* p = text.data();
        const char* end = p + text.size();
        // Index in keyword_ of the first later '$' that completed no keyword, 0 for none. It may
        // open a keyword itself, so Run goes back to it when it gives the buffer up at a line
        // break or at the length limit.
        std::size_t nextSign = 0;
        while (p < end) {
            if (newline_) {
                if (*p == '\n') ++p;
                WriteLineEnd();
                continue;
            }
            if (!keyword_.empty() && *p == '$') {
                keyword_.push_back(*p++);
                const std::string* name = MatchedName();
                if (!name) {
                    --p;  // the closing sign may open the next keyword
                    keyword_.pop_back();
                }
                // A known name that does not contract stays in the buffer, as the value may hold a
                // '$' itself: "$Id: a$b $" fails at the second sign and becomes "$Id$" at the
                // third.
                if (!name || Contract(*name) || keyword_.size() >= kKeywordMaxLength) {
                    out_.append(keyword_);
                    keyword_.clear();
                    nextSign = 0;
                } else if (nextSign == 0) {
                    nextSign = keyword_.size() - 1;
                }
                continue;
            }
            // With 254 characters and no closing sign, or at a line break, the buffer can no
            // longer become a keyword. For "$Id$ x" before a line break nextSign is 3: "$Id" is
            // written and reading starts again at the second '$'.
            if (keyword_.size() == kKeywordMaxLength - 1 || (!keyword_.empty() && (*p == '\r' || *p == '\n'))) {
                if (nextSign > 0) {
                    p -= keyword_.size() - nextSign;
                    keyword_.resize(nextSign);
                    nextSign = 0;
                }
                out_.append(keyword_);
                keyword_.clear();
            } else if (!keyword_.empty()) {
                keyword_.push_back(*p++);
                continue;
            }
            const char* plain = p;
            while (p < end && !Interesting(*p)) ++p;
            out_.append(plain, static_cast<std::size_t>(p - plain));
            if (p == end) break;
            if (*p == '$') {
                keyword_.push_back(*p++);
            } else if (*p == '\r') {
                newline_ = true;
                ++p;
            } else {
                ++p;
                newline_ = true;
                WriteLineEnd();
            }
        }
        // A text that ends in '\r' still owes its line end here.
        if (newline_) WriteLineEnd();
        out_.append(keyword_);
    }

private:
    // A '$' or a line break is plain text where the translation does not ask for it. This also
    // keeps WriteLineEnd from being reached without a lineEnd.
    bool Interesting(char c) const {
        if (c == '$') return !translation_.keywords.empty();
        return (c == '\r' || c == '\n') && translation_.lineEnd.has_value();
    }

    // Called after a '\r', or a '\n' (consumed with any '\r' before it).
    void WriteLineEnd() {
        newline_ = false;
        out_.append(*translation_.lineEnd);
    }

    // The keyword name the buffer starts with, where it is one.
    const std::string* MatchedName() const {
        // The name ends at the first ':' or at the closing sign. The buffer has both its signs
        // here, so size() - 2 cannot wrap.
        std::size_t length = 0;
        while (length < keyword_.size() - 2 && keyword_[length + 1] != ':') ++length;
        const std::string_view name(keyword_.data() + 1, length);
        for (const std::string& keyword : translation_.keywords)
            if (keyword == name) return &keyword;
        return nullptr;
    }

    // The buffer "$name...$" in its contracted form; false where it is not
    // a keyword svn would write.
    bool Contract(const std::string& name) {
        std::string& buffer = keyword_;
        const std::size_t length = buffer.size();
        const std::size_t nameLength = name.size();
        if (length < nameLength + 2 || nameLength > kKeywordMaxLength - 5) return false;
        if (buffer.compare(1, nameLength, name) != 0) return false;
        const std::size_t after = 1 + nameLength;
        // A fixed-length keyword keeps its length: "$name::   $".
        if (buffer[after] == ':' && after + 1 < length && buffer[after + 1] == ':' && after + 2 < length &&
            buffer[after + 2] == ' ' && (buffer[length - 2] == ' ' || buffer[length - 2] == '#') &&
            6 + nameLength < length) {
            // In "$Id:: abc $" the letters become blanks, and the keyword has 11 characters before
            // and after. The closing sign ends the loop.
            for (std::size_t i = after + 2; buffer[i] != '$'; ++i) buffer[i] = ' ';
            return true;
        }
        if (buffer[after] == '$') return false;
        // Two forms are contracted to "$Id$": "$Id: x $", with a blank after the colon and before
        // the closing sign, and the empty "$Id:$".
        const bool expanded = (length >= 4 + nameLength && buffer[after] == ':' && buffer[after + 1] == ' ' &&
                               buffer[length - 2] == ' ') ||
                              (length == 3 + nameLength && buffer[after] == ':');
        if (!expanded) return false;
        buffer.resize(after);
        buffer.push_back('$');
        return true;
    }

    const Translation& translation_;
    std::string& out_;
    std::string keyword_;
    bool newline_ = false;
};

}  // namespace

std::optional<Translation> TranslationOf(const std::optional<std::string>& keywords,
                                         const std::optional<std::string>& lineEndStyle) {
    Translation translation;
    if (keywords) {
        std::size_t start = 0;
        const std::string& value = *keywords;
        while (start < value.size()) {
            while (start < value.size() && IsKeywordSeparator(value[start])) ++start;
            std::size_t stop = start;
            while (stop < value.size() && !IsKeywordSeparator(value[stop])) ++stop;
            if (stop > start) AddFamily(std::string_view(value).substr(start, stop - start), translation.keywords);
            start = stop;
        }
    }
    if (lineEndStyle) {
        // The repository keeps native files with LF, fixed styles as they are.
        constexpr std::pair<std::string_view, std::string_view> kStyles[] = {
            {"native", "\n"}, {"LF", "\n"}, {"CRLF", "\r\n"}, {"CR", "\r"}};
        for (const auto& [name, end] : kStyles)
            if (*lineEndStyle == name) translation.lineEnd.emplace(end.data(), end.size());
        // A style that is not in the table gives no translation at all; without the property
        // lineEnd stays empty and line breaks are kept.
        if (!translation.lineEnd) return std::nullopt;
    }
    return translation;
}

std::string ToNormalForm(std::string_view text, const Translation& translation) {
    std::string out;
    out.reserve(text.size());
    Contractor(translation, out).Run(text);
    return out;
}

}  // namespace quibel
