#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/model/LanguageModel3.h"

namespace quillmar::platform {

// A language model whose availability and answers a test writes. Questions wait until the test answers
// them, oldest first, on the test's thread.
class FakeModel3 final : public LanguageModel3 {
public:
    struct Question {
        std::string instructions;
        std::string prompt;
    };

    void setAvailable(bool available);
    // Answers the oldest waiting question with `text`, or with an error. False when none waits.
    bool answer(std::string text);
    bool fail();

    std::vector<Question> asked() const;  // every question, in order
    int waiting() const;

    bool available() override;
    void respond(const std::string& instructions, const std::string& prompt, Reply reply) override;

private:
    bool deliver(std::string text, std::exception_ptr error);

    mutable std::mutex lock_;
    bool available_ = true;
    std::vector<Question> asked_;
    std::deque<Reply> waiting_;
};

}  // namespace quillmar::platform
