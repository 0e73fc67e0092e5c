#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ideas/Idea3.h"
#include "platform/model/LanguageModel3.h"

namespace quillmar::ideas {

// Turns a typed request ("give the zheng more space", "渐强") into one direction: fixed word rules, and
// the on-device model where the system has one. Holds no state.
class PhrasePlanner3 {
public:
    // What `inspect` finds: a direction's raw value 0…3, or one of these.
    struct Kind {
        static constexpr int manual = 4;    // nothing typed: the direction picked by hand applies
        static constexpr int unknown = 5;   // no direction word
        static constexpr int clarify = 6;   // negated, over 256 characters, or more than one direction
    };

    static constexpr std::size_t longest = 256;

    static int inspect(std::string_view text);

    // "Use one positive direction, or clear the request and pick one." (interface language of the moment)
    static std::string clarify();
    // "Unrecognized request. Rephrase it or clear the text and select a direction."
    static std::string unknown();

    // The three lines the model is instructed with.
    static const std::string& instructions();

    struct Choice {
        Idea3 idea = Idea3::space;
        bool byModel = false;
        std::exception_ptr error;   // the clarify or unknown refusal; then `idea` means nothing
    };

    // The direction for `text`: the fallback for an empty text, else the rules' result, which the model
    // (asked only with `model` and when it is available) may fill in when the rules found nothing or
    // confirm. `done` runs once, on the caller's thread: at once when the model is not asked, else when
    // it answers.
    static void choose(const std::string& text, bool model, Idea3 fallback, std::function<void(Choice)> done,
                       std::shared_ptr<platform::LanguageModel3> system = platform::systemModel());
};

}  // namespace quillmar::ideas
