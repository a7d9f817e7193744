// Finding a text in bytes: exact or ignoring case, optionally as a whole word,
// the way the viewer's and the editor's search asks for it.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace quibel::console {

struct SearchRequest {
    std::string text;
    bool matchCase = false;
    bool wholeWords = false;
    bool backwards = false;
};

class Matcher {
public:
    explicit Matcher(const SearchRequest& request);

    std::size_t Length() const { return needle_.size(); }
    bool Empty() const { return needle_.empty(); }

    // The first match that starts in [from, startsBefore) and ends inside
    // bytes; npos for none. The edges of bytes count as word boundaries, so a
    // caller searching a piece of a larger text passes a byte of context on
    // each side.
    std::size_t FindFirst(std::string_view bytes, std::size_t from, std::size_t startsBefore) const;
    // The last such match.
    std::size_t FindLast(std::string_view bytes, std::size_t from, std::size_t startsBefore) const;

private:
    bool MatchesAt(std::string_view bytes, std::size_t at) const;
    bool WordBoundariesHold(std::string_view bytes, std::size_t at) const;
    std::size_t FindExact(std::string_view bytes, std::size_t from, std::size_t lastStart) const;
    bool MatchesFoldedAt(std::string_view bytes, std::size_t at) const;
    std::size_t FindFolded(std::string_view bytes, std::size_t from, std::size_t lastStart) const;

    std::string needle_;  // folded when the case does not matter
    bool wholeWords_;
    bool exact_;           // no byte of the needle folds to another: compare as they are
    bool foldCharacters_;  // letters beyond ASCII, case ignored: compare character by character
    std::array<unsigned char, 256> fold_{};
    std::array<std::size_t, 256> shift_{};
};

// Letters, digits, '_' and every byte of a non-ASCII character.
bool IsWordByte(unsigned char byte);

}  // namespace quibel::console
