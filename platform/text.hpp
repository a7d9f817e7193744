// Text rules shared by every layer: UTF-8 sequences and shortening a text to
// a length without cutting a character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The length of the UTF-8 sequence a lead byte starts; 0 for a byte that
// starts none (a continuation byte, an overlong lead, one beyond U+10FFFF).
constexpr std::size_t Utf8LeadLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The length of the well-formed UTF-8 sequence that starts at text[at], or 0
// when none does (a stray byte, an overlong form, a surrogate, a cut end).
constexpr std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = Utf8LeadLength(lead);
    if (length <= 1) return length;
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    if (at + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return 0;
    }
    return length;
}

// text when it has at most maxLength bytes; else "..." and as much of its end
// as fits, cut where a character begins.
std::string KeepEnd(std::string_view text, std::size_t maxLength);

// text when it has at most maxLength bytes; else its start and its end with
// "..." in place of the middle, each cut where a character begins.
std::string Shortened(std::string_view text, std::size_t maxLength);

}  // namespace platform
