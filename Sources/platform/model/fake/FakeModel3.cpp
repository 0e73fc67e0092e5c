/*
 * Stores questions and their callbacks until a test answers them. Asking only records; an answer
 * or a failure takes the oldest callback and runs it on the calling thread.
 */
#include "platform/model/fake/FakeModel3.h"

#include "core/Failure.h"

namespace quillmar::platform {

void FakeModel3::setAvailable(bool available) {
    std::lock_guard guard(lock_);
    available_ = available;
}

bool FakeModel3::available() {
    std::lock_guard guard(lock_);
    return available_;
}

void FakeModel3::respond(const std::string& instructions, const std::string& prompt, Reply reply) {
    std::lock_guard guard(lock_);
    // Kept after the answer too, so this list holds the full history while the other shrinks.
    asked_.push_back({instructions, prompt});
    waiting_.push_back(std::move(reply));
}

bool FakeModel3::answer(std::string text) { return deliver(std::move(text), nullptr); }

bool FakeModel3::fail() { return deliver({}, std::make_exception_ptr(OpusError("model failed"))); }

bool FakeModel3::deliver(std::string text, std::exception_ptr error) {
    Reply reply;
    {
        std::lock_guard guard(lock_);
        if (waiting_.empty()) return false;
        // Taken off the queue before it runs, so a reply that triggers another answer gets the
        // next question, not itself again.
        reply = std::move(waiting_.front());
        waiting_.pop_front();
    }
    // Outside the lock: the reply may ask again.
    reply(std::move(text), error);
    return true;
}

std::vector<FakeModel3::Question> FakeModel3::asked() const {
    std::lock_guard guard(lock_);
    return asked_;
}

int FakeModel3::waiting() const {
    std::lock_guard guard(lock_);
    return static_cast<int>(waiting_.size());
}

}  // namespace quillmar::platform
