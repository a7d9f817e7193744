// Output of a known shape, so that a test can tell each byte's place.
#pragma once

#include <cstddef>
#include <string>

namespace quibel::test {

inline std::string Pattern(std::size_t count) {
    static const std::string kPattern = "0123456789abcdefghijklmnopqrstuvwxyz\n";
    std::string text;
    text.reserve(count);
    for (std::size_t i = 0; i < count; ++i) text += kPattern[i % kPattern.size()];
    return text;
}

}  // namespace quibel::test
