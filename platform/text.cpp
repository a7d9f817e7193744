#include "platform/text.hpp"

namespace platform {

namespace {

constexpr std::string_view kEllipsis = "...";

// Whether a character may begin at text[at]. Texts are UTF-8 except on
// Windows, where they are in the ANSI code page and every byte may begin one.
bool StartsACharacter(std::string_view text, std::size_t at) {
#if defined(_WIN32)
    (void)text;
    (void)at;
    return true;
#else
    return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
#endif
}

}  // namespace

std::string KeepEnd(std::string_view text, std::size_t maxLength) {
    if (text.size() <= maxLength) return std::string(text);
    if (maxLength <= kEllipsis.size()) return std::string(kEllipsis.substr(0, maxLength));
    std::size_t cut = text.size() - (maxLength - kEllipsis.size());
    while (!StartsACharacter(text, cut)) ++cut;
    std::string shortened(kEllipsis);
    shortened += text.substr(cut);
    return shortened;
}

std::string Shortened(std::string_view text, std::size_t maxLength) {
    if (text.size() <= maxLength) return std::string(text);
    if (maxLength <= kEllipsis.size()) return std::string(kEllipsis.substr(0, maxLength));
    std::size_t head = (maxLength - kEllipsis.size()) / 2;
    std::size_t tail = text.size() - (maxLength - kEllipsis.size() - head);
    while (!StartsACharacter(text, head)) --head;
    while (!StartsACharacter(text, tail)) ++tail;
    std::string shortened(text.substr(0, head));
    shortened += kEllipsis;
    shortened += text.substr(tail);
    return shortened;
}

}  // namespace platform
