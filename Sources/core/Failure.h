#pragma once

#include <exception>
#include <string>

namespace quillmar {

// The one error type the program throws: it carries the text the user sees. Engine code that refuses
// input without words of its own throws `Failure::invalid()`, and the caller words it.
class Failure : public std::exception {
public:
    enum class Kind { message, invalid, cancelled };

    explicit Failure(std::string message) : kind_(Kind::message), message_(std::move(message)) {}

    static Failure invalid() { return Failure(Kind::invalid, {}); }
    static Failure cancelled() { return Failure(Kind::cancelled, "已取消"); }

    Kind kind() const noexcept { return kind_; }
    bool isInvalid() const noexcept { return kind_ == Kind::invalid; }
    bool isCancelled() const noexcept { return kind_ == Kind::cancelled; }
    const std::string& message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

protected:
    Failure(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

private:
    Kind kind_;
    std::string message_;
};

// A project error: its description is its message.
class OpusError : public Failure {
public:
    explicit OpusError(std::string message) : Failure(std::move(message)) {}
};

}  // namespace quillmar
