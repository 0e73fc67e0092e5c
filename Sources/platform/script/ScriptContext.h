#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

// A bare JavaScript engine for running one script job: text in, text out, nothing else. No native
// function is bound (no print, file, process, timer or network access) and `console` does nothing, so a
// script can only compute. Every top-level evaluation runs under a watchdog that ends it when its
// allowance is spent or the caller asks to stop, so a looping script cannot hold its thread for good.
namespace quillmar::platform::script {

// What one evaluation gave.
struct Evaluation {
    enum class Status {
        value,      // it completed; `text` holds the value when that is a string
        exception,  // it threw (a syntax error included)
        timedOut,   // the watchdog ended it; no text of the engine's is kept
    };
    Status status = Status::value;
    std::optional<std::string> text;
    // For an exception: String(exception), and String(exception.line), each absent when the conversion
    // itself failed.
    std::optional<std::string> exceptionText;
    std::optional<std::string> exceptionLine;

    bool ok() const noexcept { return status == Status::value; }
};

// One context in a context group of its own, for the calling thread alone. It is released, with its
// group, when the object goes.
class ScriptContext {
public:
    using Allowance = std::chrono::duration<double>;

    // `allowance` is the running time each top-level evaluation may take; `stop` ends any evaluation
    // early when it is requested.
    explicit ScriptContext(Allowance allowance, std::stop_token stop = {});
    ~ScriptContext();
    ScriptContext(const ScriptContext&) = delete;
    ScriptContext& operator=(const ScriptContext&) = delete;

    // False when the engine gave no context (or its console could not be replaced); nothing else works then.
    bool ready() const noexcept;

    // Sets a global string property (UTF-8 in; invalid sequences become U+FFFD, NUL is kept).
    bool setString(std::string_view name, std::string_view text);
    // Sets a global property to the value of JSON text; false when the text is not JSON.
    bool setJson(std::string_view name, std::string_view json);

    // Evaluates a script as global code; line numbers count from 1.
    Evaluation evaluate(std::string_view source);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace quillmar::platform::script
