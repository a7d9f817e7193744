// Errors as values: every platform call that can fail returns a Result.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace platform {

struct Error {
    int code = 0;         // errno on POSIX, GetLastError() on Windows
    std::string context;  // what was being done, e.g. "open /tmp/x"

    // "context: system's reason", the text shown to users.
    std::string Describe() const;
};

// The system's own text for an error code.
std::string SystemErrorText(int code);

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::move(value)) {}
    Result(Error error) : state_(std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Error& error() const { return std::get<1>(state_); }

private:
    std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return error_; }

private:
    Error error_;
    bool failed_ = false;
};

}  // namespace platform
