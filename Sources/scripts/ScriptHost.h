#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "engine/Resources.h"
#include "platform/script/ScriptContext.h"

// The steps both script entries share: a fresh context per run, JSON globals, the shipped libraries, one
// message per failure and the answer as one JSON text. The two entries differ only in the values of
// `ScriptFlavour`.
namespace quillmar::scripts {

// How long one evaluation of a score or production script may run.
inline constexpr std::chrono::seconds scriptAllowance{20};
// The largest source text, in UTF-8 bytes.
inline constexpr std::size_t maxSourceBytes = 1'048'576;

// What a caller may change about a run; the defaults are the program's.
struct ScriptSettings {
    // Where the libraries are looked up ("<name>.js"); none: the "scripts" folder of every resource folder.
    const engine::Resources* libraries = nullptr;
    std::chrono::duration<double> allowance = scriptAllowance;
    // Ends a running evaluation early, with the time-out message.
    std::stop_token stop;
};

// The "scripts" folder of each of the program's resource folders.
const engine::Resources& shippedLibraries();

struct ScriptFlavour {
    // A text in both languages; the interface language picks one when it is shown.
    struct Words {
        std::string_view zh, en;
        std::string text() const;
    };
    enum class Error { score, production };
    Error error;
    bool lineText;        // the exception text is followed by " · line " and its line
    Words defaultText;    // an evaluation failed with nothing in the message box
    Words missingPrefix;  // a library is missing
    std::size_t resultCap;  // largest result text in UTF-8 bytes
    Words timedOut;

    static const ScriptFlavour& score();
    static const ScriptFlavour& production();

    [[noreturn]] void fail(std::string message) const;
    // A source over the size limit, or no engine.
    [[noreturn]] void oversize() const;
    // A result that is missing or too large.
    [[noreturn]] void invalidResult() const;
};

// One run. Creating it checks the source size and makes the context, with the global
// `interfaceLanguage` ("zh" or "en"); every step throws the flavour's error for its failure, and the
// first failure ends the run.
class ScriptHost {
public:
    ScriptHost(const ScriptFlavour& flavour, std::string_view source, const ScriptSettings& settings);

    // `name` = JSON.parse of `json`, through the global "payload" (left undefined afterwards).
    void bind(std::string_view name, std::string_view json);
    // Evaluates the library "<name>.js".
    void load(std::string_view name);
    // A global string, set directly.
    void text(std::string_view name, std::string_view value);
    // Evaluates a text; returns the string value of its result, when it has one.
    std::optional<std::string> eval(std::string_view source);
    // The string value of the final evaluation within the flavour's cap.
    std::string result(std::string_view wrapper);

private:
    // The message the engine's report of a failed evaluation becomes.
    std::string handle(const platform::script::Evaluation& e) const;

    const ScriptFlavour& flavour_;
    const engine::Resources& libraries_;
    platform::script::ScriptContext context_;
    // Written by each failed evaluation, never cleared: a run ends at its first failure.
    std::optional<std::string> box_;
};

}  // namespace quillmar::scripts
