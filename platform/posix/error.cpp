#include <cstring>

#include "platform/result.hpp"

namespace platform {

std::string SystemErrorText(int code) {
    char buffer[256];
    // GNU strerror_r returns the text, which may or may not be the buffer.
    return strerror_r(code, buffer, sizeof buffer);
}

std::string Error::Describe() const {
    return context.empty() ? SystemErrorText(code) : context + ": " + SystemErrorText(code);
}

}  // namespace platform
