#include "frame/AudioTermination3.h"

#include <QGuiApplication>
#include <QSessionManager>

namespace quillmar::frame {

AudioTermination3::AudioTermination3(QObject* parent) : QObject(parent) {}

void AudioTermination3::attach(QObject* session, bool embedded) {
    session_ = session;
    embedded_ = embedded;
    emit attachedChanged();
}

AudioTermination3::Reply AudioTermination3::shouldTerminate() { return Reply::now; }

bool AudioTermination3::requestQuit() {
    if (shouldTerminate() != Reply::now) return false;
    QCoreApplication::quit();
    return true;
}

void AudioTermination3::install() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return;
    app->setQuitOnLastWindowClosed(false);
    connect(app, &QGuiApplication::lastWindowClosed, this, [this] { requestQuit(); });
    connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) {
        if (shouldTerminate() != Reply::now && manager.allowsInteraction()) manager.cancel();
    });
}

}  // namespace quillmar::frame
