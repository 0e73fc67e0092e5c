#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/Lang.h"

// A bare JavaScript engine for running one script job: text in, text out, nothing else. No native
// function is bound (no print, file, process, timer or network access) and `console` does nothing, so a
// script can only compute. The engine runs in a worker process of its own with a memory limit, so a
// script cannot take the program's memory either. Every top-level evaluation has an allowance of running
// time: the worker's watchdog ends plain loops at it, and what the watchdog cannot end (a promise chain,
// a WebAssembly loop) is ended by killing the worker, as is an evaluation whose caller asks to stop.
namespace quillmar::platform::script {

// What one evaluation gave.
struct Evaluation {
    enum class Status {
        value,      // it completed; `text` holds the value when that is a string
        exception,  // it threw (a syntax error included)
        timedOut,     // the allowance was spent or the caller asked to stop; no text of the engine's is kept
        outOfMemory,  // the worker reached its memory limit
        failed,       // the worker ended or answered out of turn; the context is gone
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
    // The clock this side counts its waits on: the steady clock unless a test drives one of its own.
    using Now = std::function<std::chrono::steady_clock::time_point()>;

    // `allowance` is the running time each top-level evaluation may take; `stop` ends any evaluation
    // early when it is requested.
    explicit ScriptContext(Allowance allowance, std::stop_token stop = {}, Now now = {});
    ~ScriptContext();
    ScriptContext(const ScriptContext&) = delete;
    ScriptContext& operator=(const ScriptContext&) = delete;

    // False when the engine gave no context (or its console could not be replaced); nothing else works then.
    // After an evaluation that ended the worker (a time-out it had to be killed for, its memory limit),
    // the context is gone: every later call fails.
    bool ready() const noexcept;

    // Sets a global string property (UTF-8 in; invalid sequences become U+FFFD, NUL is kept).
    bool setString(std::string_view name, std::string_view text);
    // Sets a global property to the value of JSON text; false when the text is not JSON.
    bool setJson(std::string_view name, std::string_view json);

    // Evaluates a script as global code; line numbers count from 1.
    Evaluation evaluate(std::string_view source);

    // The message the program shows for `outOfMemory` and for `failed`, in the interface language.
    static std::string outOfMemoryMessage() { return tr2("脚本内存超出限制", "Script exceeded its memory limit"); }
    static std::string failedMessage() { return tr2("脚本进程意外结束", "The script worker stopped unexpectedly"); }

    // What the worker may hold: the limit of its private writable memory, in bytes.
    static constexpr std::size_t memoryLimit = 2ull << 30;
    // The largest text an evaluation may give back, in UTF-8 bytes; a larger one is no text.
    static constexpr std::size_t textCap = 64'000'000;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace quillmar::platform::script
