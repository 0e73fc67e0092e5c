/*
 * Keeps a live count of the observations running on an updater and supplies the menu command that
 * opens its window. Creating an observation raises the count, and cancelling or destroying it
 * lowers the count once. The menu title follows the language flag, so both share one change
 * signal.
 */
#include "frame/MacUpdates3.h"

namespace quillmar::frame {

UpdateObservation3::UpdateObservation3(MacUpdates3* updates, QObject* owner) : QObject(owner), updates_(updates) {
    // The updater is dereferenced here, so it must not be null; observe() passes itself.
    ++updates->observers_;
    emit updates->observersChanged();
}

UpdateObservation3::~UpdateObservation3() { cancel(); }

void UpdateObservation3::cancel() {
    if (!running_) return;
    // Cleared before any signal goes out, so a slot that calls cancel() again, or the destructor
    // later, cannot lower the count twice.
    running_ = false;
    // Null once the updater has been destroyed first; finished is still sent.
    if (updates_) {
        --updates_->observers_;
        emit updates_->observersChanged();
    }
    emit finished();
}

MacUpdates3::MacUpdates3(platform::Defaults& defaults, QObject* parent) : QObject(parent), defaults_(defaults) {}

QString MacUpdates3::installed() { return QStringLiteral(QUILLMAR_VERSION); }

void MacUpdates3::check(bool background) { (void)background; }

UpdateObservation3* MacUpdates3::observe(QObject* owner) { return new UpdateObservation3(this, owner); }

bool MacInstall3::installOnLaunch(platform::Defaults& defaults) {
    // Nothing can have been staged before the updater exists, so a stored record is left for it.
    (void)defaults.object(nextLaunchKey);
    return false;
}

MacUpdateCommands3::MacUpdateCommands3(MacUpdates3* updates, std::function<void()> openWindow, bool english,
                                       QObject* parent)
    : QObject(parent), updates_(updates), openWindow_(std::move(openWindow)), english_(english) {}

void MacUpdateCommands3::setEnglish(bool english) {
    if (english == english_) return;
    english_ = english;
    emit englishChanged();
}

QString MacUpdateCommands3::title() const {
    return english_ ? QStringLiteral("Check for Updates…") : QStringLiteral("检查更新…");
}

void MacUpdateCommands3::open() {
    if (openWindow_) openWindow_();
}

}  // namespace quillmar::frame
