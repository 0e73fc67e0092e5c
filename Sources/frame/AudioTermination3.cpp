/*
 * Answers a quit request with `now` or `cancel` by combining the rules, the held session and,
 * where the rules ask, an alert that blocks in a nested event loop. quitIfAllowed and
 * sessionEnding both go through applicationShouldTerminate, so the quit command and the session
 * manager share one decision. Window code must register a presenter before an alert can be shown.
 * The session and the alert loop are held through weak pointers, so either may vanish while the
 * guard waits.
 */
#include "frame/AudioTermination3.h"

#include <QGuiApplication>
#include <QSessionManager>

namespace quillmar::frame {

namespace {
// A function-local static exists from its first use, so it does not depend on the initialisation
// order of other statics.
std::function<std::shared_ptr<AudioTermination3::Rules>()>& defaultRules() {
    static std::function<std::shared_ptr<AudioTermination3::Rules>()> make;
    return make;
}
}  // namespace

void AudioTermination3::setDefaultRules(std::function<std::shared_ptr<Rules>()> make) { defaultRules() = std::move(make); }

AudioTermination3::AudioTermination3(QObject* parent) : QObject(parent) {
    if (defaultRules()) rules_ = defaultRules()();
}

void AudioTermination3::setRules(std::shared_ptr<Rules> rules) {
    rules_ = std::move(rules);
    // Passes on actions stored earlier, as setWindowActions does for later ones, so rules and
    // actions may be set in either order.
    if (rules_) rules_->windowActions(activate_, reopen_);
}

void AudioTermination3::setWindowActions(std::function<void()> activate, std::function<void()> reopen) {
    activate_ = std::move(activate);
    reopen_ = std::move(reopen);
    if (rules_) rules_->windowActions(activate_, reopen_);
}

void AudioTermination3::attach(QObject* session, bool embedded) {
    // Without rules the newest session takes over. `flagOnly` passes both tests below and changes
    // just embedded_, while `keep` leaves session and flag alone and emits nothing.
    const auto take = rules_ ? rules_->attach(session_, session) : Rules::Take::replace;
    if (take == Rules::Take::keep) return;
    if (take == Rules::Take::replace) session_ = session;
    embedded_ = embedded;
    emit attachedChanged();
}

void AudioTermination3::setPresenter(Presenter present) { presenter_ = std::move(present); }

void AudioTermination3::presentIn(QObject* host) {
    QPointer<QObject> shown(host);
    // The host is captured weakly: if it is already gone when the alert is due, the result is -1
    // and no loop starts.
    setPresenter([this, shown]() -> int {
        if (!shown) return -1;
        QEventLoop loop;
        // The weak pointer clears itself when this local loop is destroyed, so a late answerAlert
        // does nothing.
        alertLoop_ = &loop;
        // A window that goes while the alert waits takes the alert with it: dismissed.
        const auto gone = connect(shown.data(), &QObject::destroyed, &loop, [&loop] { loop.exit(-1); });
        emit alertRequested();
        const int button = loop.exec();
        disconnect(gone);
        return button;
    });
}

void AudioTermination3::answerAlert(int button) {
    if (alertLoop_) alertLoop_->exit(button);
}

int AudioTermination3::present() {
    if (!presenter_) return -1;
    // Must be set before the presenter runs: its event loop can deliver another quit request,
    // which applicationShouldTerminate then cancels because of this flag.
    alerting_ = true;
    emit alertingChanged();
    const int button = presenter_();
    alerting_ = false;
    emit alertingChanged();
    return button;
}

AudioTermination3::Reply AudioTermination3::applicationShouldTerminate() {
    if (alerting_) return Reply::cancel;
    // A destroyed session reads as null here, so it no longer holds up the quit.
    if (!rules_ || !session_) return Reply::now;
    switch (rules_->decide(session_, embedded_)) {
        case Rules::Decision::now: return Reply::now;
        case Rules::Decision::cancel: return Reply::cancel;
        case Rules::Decision::ask: break;
    }
    // No way to show the alert: nothing is decided for the user.
    if (!presenter_ || !mayAsk_) {
        // The rules hear the same -1 as for a dismissed alert, but their reply is dropped and the
        // quit is cancelled whatever they return.
        rules_->answer(session_, embedded_, -1);
        return Reply::cancel;
    }
    const int button = present();
    // The session may have gone while the alert was open; the rules judge what is left.
    return rules_->answer(session_, embedded_, button);
}

AudioTermination3::Reply AudioTermination3::sessionEnding(bool mayAsk) {
    // Holds for this one request; it goes back to true below so that a later quit command can show
    // the alert again.
    mayAsk_ = mayAsk;
    const Reply reply = applicationShouldTerminate();
    mayAsk_ = true;
    return reply;
}

bool AudioTermination3::quitIfAllowed() {
    if (applicationShouldTerminate() != Reply::now) return false;
    quit();
    return true;
}

void AudioTermination3::quit() {
    emit quitting();
    QCoreApplication::quit();
}

void AudioTermination3::install(bool lastWindowQuits) {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return;
    // Qt would otherwise quit by itself when the last window closes, without asking the rules.
    app->setQuitOnLastWindowClosed(false);
    if (lastWindowQuits) connect(app, &QGuiApplication::lastWindowClosed, this, [this] { quitIfAllowed(); });
    connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        // The alert is shown only where the session manager lets the application interact.
        const bool interact = manager.allowsInteraction();
        // The alert may run inside sessionEnding, so the interaction permission is given back only
        // after the answer is known.
        if (sessionEnding(interact) != Reply::now) manager.cancel();
        if (interact) manager.release();
    });
}

}  // namespace quillmar::frame
