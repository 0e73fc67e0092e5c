#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "companion/AudioQuitRules3.h"
#include "frame/AudioTermination3.h"

namespace quillmar::companion {

// What the quit guard reads of, and does to, the session it holds.
class QuitSubject3 {
public:
    virtual ~QuitSubject3() = default;
    virtual QuitFacts3 facts(bool embedded) const = 0;
    virtual std::vector<std::string> takeIds() const = 0;
    // Brings the routing window forward.
    virtual void activate() = 0;
    virtual void show(routing::LoopSession3::Pane pane) = 0;
    // Shows the routing window again where the user closed it.
    virtual void reopen() = 0;
    virtual void tell(const Words3& words) = 0;
    virtual void discard() = 0;
};

// The subject over a held object: a LoopSession3, or null for anything else.
std::unique_ptr<QuitSubject3> loopSubject(QObject* session);

// Applies the quit rows and the quit alert to the session under the guard.
class SessionQuitGuard3 : public frame::AudioTermination3::Rules {
public:
    using Subjects = std::function<std::unique_ptr<QuitSubject3>(QObject*)>;
    explicit SessionQuitGuard3(Subjects subjects = loopSubject) : subjects_(std::move(subjects)) {}

    using Reply = frame::AudioTermination3::Reply;
    using Decision = frame::AudioTermination3::Rules::Decision;
    Decision decide(QObject* session, bool embedded) override;
    Reply answer(QObject* session, bool embedded, int button) override;
    Take attach(QObject* held, QObject* incoming) override;
    void windowActions(std::function<void()> activate, std::function<void()> reopen) override;

private:
    void apply(QuitSubject3& subject, const QuitAnswer3& answer);

    Subjects subjects_;
    std::vector<std::string> before_;  // the takes when the alert opened
    std::function<void()> activate_;
    std::function<void()> reopen_;
};

// Puts the session rules under every quit guard made from now on.
void installQuitGuard();

}  // namespace quillmar::companion
