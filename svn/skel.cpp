/*
 * Parses svn's skel text, nested lists in parentheses with bare or counted atoms, into a tree, and
 * turns a flat list of names and values into properties. A single position moves forward through
 * the text: Next picks the form by its first character and List calls Next again for its items.
 * Atoms are views into the given text, which must outlive the Skel, while PropertyListOf copies
 * them. Malformed text gives nullopt, without a partial tree.
 */
#include "svn/skel.hpp"

#include <cstring>

namespace quibel {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool Ends(char c) { return IsBlank(c) || c == '(' || c == ')'; }

class SkelParser {
public:
    explicit SkelParser(std::string_view text) : text_(text) {}

    std::optional<Skel> Whole() {
        auto skel = Next();
        SkipBlanks();
        // Blanks may follow the one skel, but anything else after it makes the whole text invalid.
        if (!skel || at_ != text_.size()) return std::nullopt;
        return skel;
    }

private:
    void SkipBlanks() {
        while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
    }

    std::optional<Skel> Next() {
        SkipBlanks();
        if (at_ >= text_.size()) return std::nullopt;
        if (text_[at_] == '(') return List();
        // A leading digit always announces a counted atom, so a bare atom can hold digits but not
        // start with one.
        if (IsDigit(text_[at_])) return CountedAtom();
        // List takes its own closing parenthesis, so one met here closes nothing.
        if (text_[at_] == ')') return std::nullopt;
        const std::size_t start = at_;
        while (at_ < text_.size() && !Ends(text_[at_])) ++at_;
        return Skel{false, text_.substr(start, at_ - start), {}};
    }

    std::optional<Skel> List() {
        ++at_;
        Skel list{true, {}, {}};
        for (;;) {
            SkipBlanks();
            if (at_ >= text_.size()) return std::nullopt;
            if (text_[at_] == ')') {
                ++at_;
                return list;
            }
            auto item = Next();
            if (!item) return std::nullopt;
            list.items.push_back(std::move(*item));
        }
    }

    std::optional<Skel> CountedAtom() {
        std::size_t length = 0;
        while (at_ < text_.size() && IsDigit(text_[at_])) {
            length = length * 10 + static_cast<std::size_t>(text_[at_] - '0');
            // Tested after each digit, so length never grows far past the text's size and cannot
            // wrap.
            if (length > text_.size()) return std::nullopt;
            ++at_;
        }
        if (at_ >= text_.size() || !IsBlank(text_[at_])) return std::nullopt;
        // Just one blank parts the length from the bytes; further ones belong to the atom. "3 a b"
        // gives "a b", and parentheses inside are plain bytes too.
        ++at_;
        // Subtracting is sound because at_ is at most the size here.
        if (text_.size() - at_ < length) return std::nullopt;
        Skel atom{false, text_.substr(at_, length), {}};
        at_ += length;
        return atom;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

std::optional<Skel> ParseSkel(std::string_view text) { return SkelParser(text).Whole(); }

std::optional<PropertyList> PropertyListOf(const Skel& skel) {
    // Names and values alternate: "(5 color 3 red)" gives the pair color and red, "()" gives an
    // empty list, and an odd count is refused.
    if (!skel.isList || skel.items.size() % 2 != 0) return std::nullopt;
    PropertyList properties;
    for (std::size_t i = 0; i < skel.items.size(); i += 2) {
        if (skel.items[i].isList || skel.items[i + 1].isList) return std::nullopt;
        properties.emplace_back(std::string(skel.items[i].atom), std::string(skel.items[i + 1].atom));
    }
    return properties;
}

std::optional<PropertyList> ParsePropertyList(std::string_view text) {
    auto skel = ParseSkel(text);
    if (!skel) return std::nullopt;
    return PropertyListOf(*skel);
}

const std::string* FindProperty(const PropertyList& properties, std::string_view name) {
    // The first of several equal names wins. The pointer reaches into the list and holds only
    // while the list lives unchanged.
    for (const auto& [key, value] : properties)
        if (key == name) return &value;
    return nullptr;
}

}  // namespace quibel
