/*
 * Finds a text in a run of bytes by one of three searches, picked once in the Matcher constructor:
 * the C library's on raw bytes, a Horspool scan through a byte fold table, or a comparison
 * character by character. FindFirst turns the caller's limits into a bound on start positions and
 * hands over to the chosen search; FindLast repeats FindFirst. A candidate counts only when
 * WordBoundariesHold agrees. A Matcher does not change after construction, so one can serve many
 * searches.
 */
#include "host/text_search.hpp"

#include <string.h>

#include <algorithm>

#include "host/grid.hpp"
#include "host/text_width.hpp"

namespace quibel::console {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A character compared without its case: invalid bytes as they are.
char32_t FoldedAt(std::string_view bytes, std::size_t at, std::size_t& size) {
    const Glyph glyph = DecodeGlyph(bytes, at);
    size = glyph.bytes;
    // Adding 0x110000 lifts an invalid byte above the last code point, so the raw byte 0xE9 never
    // equals the character U+00E9.
    return glyph.invalid ? 0x110000 + glyph.ch : LowerCharacter(glyph.ch);
}

}  // namespace

bool IsWordByte(unsigned char byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
           byte == '_' || byte >= 0x80;
}

Matcher::Matcher(const SearchRequest& request) : needle_(request.text), wholeWords_(request.wholeWords) {
    for (std::size_t i = 0; i < fold_.size(); ++i) {
        const auto byte = static_cast<unsigned char>(i);
        fold_[i] =
            !request.matchCase && byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
    }
    const bool hasLetters = std::any_of(needle_.begin(), needle_.end(), IsAsciiLetter);
    const bool beyondAscii = std::any_of(needle_.begin(), needle_.end(), [](char c) { return (c & 0x80) != 0; });
    // With the case ignored, "123" is still searched as raw bytes, "Cat" becomes "cat" and goes
    // through the fold table, and a needle holding "É" is compared by characters.
    exact_ = request.matchCase || (!hasLetters && !beyondAscii);
    foldCharacters_ = !request.matchCase && beyondAscii;
    for (char& c : needle_) c = static_cast<char>(fold_[static_cast<unsigned char>(c)]);
    // Horspool's table: how far the window may move when its last byte is b.
    shift_.fill(needle_.size());
    // The last byte is left out, or its shift would be 0 and the scan would stand still. For
    // "abcab" the table gives a 1, b 3, c 2 and every other byte 5.
    for (std::size_t i = 0; i + 1 < needle_.size(); ++i)
        shift_[static_cast<unsigned char>(needle_[i])] = needle_.size() - 1 - i;
}

bool Matcher::MatchesAt(std::string_view bytes, std::size_t at) const {
    for (std::size_t i = 0; i < needle_.size(); ++i)
        if (fold_[static_cast<unsigned char>(bytes[at + i])] != static_cast<unsigned char>(needle_[i])) return false;
    return true;
}

bool Matcher::MatchesFoldedAt(std::string_view bytes, std::size_t at) const {
    for (std::size_t i = 0; i < needle_.size();) {
        std::size_t wanted = 0, got = 0;
        // The bounds test must come first, since FoldedAt reads the byte. Equal sizes are required
        // so that a match spans exactly Length() bytes.
        if (at + i >= bytes.size() || FoldedAt(needle_, i, wanted) != FoldedAt(bytes, at + i, got) || wanted != got)
            return false;
        i += wanted;
    }
    return true;
}

// Letters beyond ASCII change case within their own byte length, so a match
// is as long as the needle; it starts only where a character starts.
std::size_t Matcher::FindFolded(std::string_view bytes, std::size_t from, std::size_t lastStart) const {
    for (std::size_t at = from; at < lastStart; ++at) {
        if ((static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80) continue;
        if (MatchesFoldedAt(bytes, at) && WordBoundariesHold(bytes, at)) return at;
    }
    return std::string_view::npos;
}

// Each side is checked only if the needle has a word byte there: "(x" may follow a letter, "x" may
// not. The needle must not be empty; FindFirst sees to that.
bool Matcher::WordBoundariesHold(std::string_view bytes, std::size_t at) const {
    if (!wholeWords_) return true;
    const auto first = static_cast<unsigned char>(needle_.front());
    const auto last = static_cast<unsigned char>(needle_.back());
    const std::size_t end = at + needle_.size();
    if (IsWordByte(first) && at > 0 && IsWordByte(static_cast<unsigned char>(bytes[at - 1]))) return false;
    if (IsWordByte(last) && end < bytes.size() && IsWordByte(static_cast<unsigned char>(bytes[end]))) return false;
    return true;
}

std::size_t Matcher::FindFirst(std::string_view bytes, std::size_t from, std::size_t startsBefore) const {
    const std::size_t n = needle_.size();
    if (n == 0 || bytes.size() < n) return std::string_view::npos;
    // An exclusive bound on starts: 10 bytes and a needle of 3 give 8, so the last start tried is
    // 7 and no comparison reads past the end.
    const std::size_t lastStart = std::min(startsBefore, bytes.size() - n + 1);
    if (exact_) return FindExact(bytes, from, lastStart);
    if (foldCharacters_) return FindFolded(bytes, from, lastStart);
    const auto lastByte = static_cast<unsigned char>(needle_.back());
    for (std::size_t at = from; at < lastStart;) {
        const unsigned char tail = fold_[static_cast<unsigned char>(bytes[at + n - 1])];
        if (tail == lastByte && MatchesAt(bytes, at) && WordBoundariesHold(bytes, at)) return at;
        at += shift_[tail];
    }
    return std::string_view::npos;
}

// The C library's search is the fastest where bytes compare as they are.
std::size_t Matcher::FindExact(std::string_view bytes, std::size_t from, std::size_t lastStart) const {
    const std::size_t n = needle_.size();
    while (from < lastStart) {
        // The length covers just the starts still allowed: from 2, lastStart 5 and n 3 give 5
        // bytes, enough for starts 2, 3 and 4.
        const void* found = ::memmem(bytes.data() + from, lastStart - from + n - 1, needle_.data(), n);
        if (!found) break;
        const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
        if (WordBoundariesHold(bytes, at)) return at;
        from = at + 1;
    }
    return std::string_view::npos;
}

// Walks forward through the matches and keeps the last. Stepping one byte past each start also
// finds overlaps: "aa" in "aaa" gives 1.
std::size_t Matcher::FindLast(std::string_view bytes, std::size_t from, std::size_t startsBefore) const {
    std::size_t found = std::string_view::npos;
    for (std::size_t at = FindFirst(bytes, from, startsBefore); at != std::string_view::npos;
         at = FindFirst(bytes, at + 1, startsBefore))
        found = at;
    return found;
}

}  // namespace quibel::console
