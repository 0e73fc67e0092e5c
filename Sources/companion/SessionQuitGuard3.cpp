/*
 * Decides whether the program may quit while a routing session is held, and whether another
 * session may take its place. Facts are read through a QuitSubject3, the rule functions turn them
 * into an outcome, and the guard carries that out on the session and its window. When decide()
 * returns ask, the take ids are kept until answer() compares them with the current ones, so the
 * two calls belong together. An object that yields no subject does not hold up quitting.
 */
#include "companion/SessionQuitGuard3.h"

#include "core/Lang.h"

namespace quillmar::companion {
namespace {

using Pane = routing::LoopSession3::Pane;

// Holds a plain reference, so the session must outlive it; the guard makes a new one for each call
// and drops it at the end.
class LoopSubject3 final : public QuitSubject3 {
public:
    explicit LoopSubject3(routing::LoopSession3& session) : s_(session) {}

    QuitFacts3 facts(bool embedded) const override {
        QuitFacts3 f;
        f.session = true;
        f.embedded = embedded;
        f.phase = s_.phase();
        f.appRoutes = !s_.playback().states().empty();
        f.holdsTakes = !s_.takes().empty();
        // With no takes this stays false, so an empty list is never reported as all saved.
        f.allTakesSaved = f.holdsTakes && s_.allTakesSaved();
        f.checkingExports = s_.checkingExports();
        return f;
    }
    std::vector<std::string> takeIds() const override {
        std::vector<std::string> ids;
        for (const auto& take : s_.takes()) ids.push_back(take.id.text());
        return ids;
    }
    void activate() override { s_.reveal(); }
    void show(Pane pane) override { s_.setPane(pane); }
    void reopen() override { s_.reveal(); }
    void tell(const Words3& words) override { s_.tell(std::string(words.zh), std::string(words.en)); }
    void discard() override { s_.discard(); }

private:
    routing::LoopSession3& s_;
};

using Button3 = quitAlert::Button3;

}  // namespace

std::unique_ptr<QuitSubject3> loopSubject(QObject* session) {
    auto* loop = qobject_cast<routing::LoopSession3*>(session);
    if (!loop) return nullptr;
    return std::make_unique<LoopSubject3>(*loop);
}

// A message is told only with a cancel; when quitting goes ahead it is dropped.
void SessionQuitGuard3::apply(QuitSubject3& subject, const QuitAnswer3& answer) {
    if (answer.reply == QuitReply3::cancel && answer.message) subject.tell(*answer.message);
}

SessionQuitGuard3::Decision SessionQuitGuard3::decide(QObject* session, bool embedded) {
    auto subject = subjects_(session);
    if (!subject) return Decision::now;
    const QuitDecision3 d = applicationShouldTerminate(subject->facts(embedded));
    if (d.activate) {
        subject->activate();
        if (activate_) activate_();
    }
    if (d.pane) subject->show(*d.pane);
    if (d.reopen) {
        subject->reopen();
        if (reopen_) reopen_();
    }
    // The window steps above come first, so the alert opens over the right pane. This branch
    // returns before apply(), leaving d.answer unused while the user is being asked.
    if (d.alert) {
        before_ = subject->takeIds();
        return Decision::ask;
    }
    apply(*subject, d.answer);
    return d.answer.reply == QuitReply3::now ? Decision::now : Decision::cancel;
}

// A button outside the list, such as -1, leaves the response empty for the rules to judge. The
// session is looked up again because it may have gone while the alert was open; the rules then get
// default facts and no takes.
SessionQuitGuard3::Reply SessionQuitGuard3::answer(QObject* session, bool embedded, int button) {
    std::optional<Button3> response;
    if (button >= 0 && button < int(quitAlert::buttons.size())) response = quitAlert::buttons[std::size_t(button)];
    auto subject = subjects_(session);
    const QuitFacts3 now = subject ? subject->facts(embedded) : QuitFacts3{};
    const auto outcome = quitAlert::outcome(response, before_, now, subject ? subject->takeIds() : std::vector<std::string>{});
    // Cleared once compared, so the ids of one alert cannot leak into the next.
    before_.clear();
    if (subject) {
        if (outcome.discard) subject->discard();
        if (outcome.pane) subject->show(*outcome.pane);
        if (outcome.reopen) {
            subject->reopen();
            if (reopen_) reopen_();
        }
    }
    return outcome.reply == QuitReply3::now ? Reply::now : Reply::cancel;
}

// A held session is worth keeping when it is busy or holds takes; attachRule() weighs that against
// whether the incoming object is the same one.
SessionQuitGuard3::Take SessionQuitGuard3::attach(QObject* held, QObject* incoming) {
    auto subject = subjects_(held);
    bool keeps = false;
    if (subject) {
        const QuitFacts3 f = subject->facts(false);
        keeps = f.busy() || f.holdsTakes;
    }
    switch (attachRule(subject != nullptr, keeps, held == incoming)) {
        case Attach3::keep: return Take::keep;
        case Attach3::flagOnly: return Take::flagOnly;
        case Attach3::replace: break;
    }
    return Take::replace;
}

void SessionQuitGuard3::windowActions(std::function<void()> activate, std::function<void()> reopen) {
    activate_ = std::move(activate);
    reopen_ = std::move(reopen);
}

void installQuitGuard() {
    // The factory builds a separate guard on each call, so saved take ids and window callbacks are
    // not shared between guards.
    frame::AudioTermination3::setDefaultRules([] { return std::make_shared<SessionQuitGuard3>(); });
}

}  // namespace quillmar::companion
