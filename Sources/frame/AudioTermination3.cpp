#include "frame/AudioTermination3.h"

#include <QGuiApplication>
#include <QSessionManager>

namespace quillmar::frame {

namespace {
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
    if (rules_) rules_->windowActions(activate_, reopen_);
}

void AudioTermination3::setWindowActions(std::function<void()> activate, std::function<void()> reopen) {
    activate_ = std::move(activate);
    reopen_ = std::move(reopen);
    if (rules_) rules_->windowActions(activate_, reopen_);
}

void AudioTermination3::attach(QObject* session, bool embedded) {
    const auto take = rules_ ? rules_->attach(session_, session) : Rules::Take::replace;
    if (take == Rules::Take::keep) return;
    if (take == Rules::Take::replace) session_ = session;
    embedded_ = embedded;
    emit attachedChanged();
}

AudioTermination3::Reply AudioTermination3::shouldTerminate() {
    if (alerting_) return Reply::cancel;
    if (!rules_ || !session_) return Reply::now;
    const Reply reply = rules_->decide(session_, embedded_);
    if (reply == Reply::later) {
        alerting_ = true;
        emit alertingChanged();
        emit alertRequested();
    }
    return reply;
}

bool AudioTermination3::requestQuit() {
    if (shouldTerminate() != Reply::now) return false;
    quit();
    return true;
}

bool AudioTermination3::answerAlert(int button) {
    if (!alerting_) return false;
    alerting_ = false;
    emit alertingChanged();
    const Reply reply = rules_ ? rules_->answer(session_, embedded_, button) : Reply::now;
    if (reply != Reply::now) return false;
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
    app->setQuitOnLastWindowClosed(false);
    if (lastWindowQuits) connect(app, &QGuiApplication::lastWindowClosed, this, [this] { requestQuit(); });
    connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if (shouldTerminate() != Reply::now && manager.allowsInteraction()) manager.cancel();
    });
}

}  // namespace quillmar::frame
