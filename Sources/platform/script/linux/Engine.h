#pragma once

#include <memory>
#include <string_view>

#include "platform/script/ScriptContext.h"

// The engine itself, in the calling process: what the script worker runs for each context it is asked
// for. Nothing in the studio uses it directly; only the worker and measurements of its cost do.
namespace quillmar::platform::script {

class Engine {
public:
    explicit Engine(ScriptContext::Allowance allowance);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Starts the engine itself (its heaps and address reservations) without making a context; false
    // when it gave none.
    static bool start();

    bool ready() const noexcept;
    bool setString(std::string_view name, std::string_view text);
    bool setJson(std::string_view name, std::string_view json);
    Evaluation evaluate(std::string_view source);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace quillmar::platform::script
