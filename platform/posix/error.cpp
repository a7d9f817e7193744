#include <cstring>

#include "platform/result.hpp"

namespace platform {

std::string SystemErrorText(int code) {
    char buffer[256];
    // GNU strerror_r returns the text, which may or may not be the buffer.
    return strerror_r(code, buffer, sizeof buffer);
}

std::string Error::Describe() const {
    // Code 0: the context alone says what went wrong (a malformed file, say).
    if (code == 0) return context;
    return context.empty() ? SystemErrorText(code) : context + ": " + SystemErrorText(code);
}

}  // namespace platform
