#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace quillmar::platform {

// The system's on-device language model, asked only to classify short requests. Each question is a
// fresh session with the given instructions, no tools and default generation options.
class LanguageModel3 {
public:
    // The answer's text, or the error the model raised (and then no text).
    using Reply = std::function<void(std::string text, std::exception_ptr error)>;

    virtual ~LanguageModel3() = default;

    virtual bool available() = 0;
    // Asks once. `reply` runs exactly once, on the thread that called `respond`, and never inside it
    // while a model is thinking: the caller keeps running (its event loop, say) while it waits.
    virtual void respond(const std::string& instructions, const std::string& prompt, Reply reply) = 0;
};

// The model of this system. Linux offers no on-device model, so it is never available and never
// answers; tests hand in the fake instead.
std::shared_ptr<LanguageModel3> systemModel();

}  // namespace quillmar::platform
