#include <string>

#include "platform/result.hpp"
#include "platform/win32/windows_api.hpp"

namespace platform {

std::string SystemErrorText(int code) {
    char* text = nullptr;
    const DWORD length =
        ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                         nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    if (length == 0 || !text) return "error " + std::to_string(static_cast<unsigned long>(code));
    std::string message(text, length);
    ::LocalFree(text);
    // The system's texts end in a line break, which would split the one line
    // they are shown in.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message;
}

std::string Error::Describe() const {
    // Code 0: the context alone says what went wrong (a malformed file, say).
    if (code == 0) return context;
    return context.empty() ? SystemErrorText(code) : context + ": " + SystemErrorText(code);
}

}  // namespace platform
