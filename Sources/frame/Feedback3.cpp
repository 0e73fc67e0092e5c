/*
 * Holds undo and redo counters and the playback start time, signalling views when they change.
 */
#include "frame/Feedback3.h"

#include <cmath>

namespace quillmar::frame {

void HistoryFeedback3::moved(bool forward) {
    if (forward) {
        ++redo_;
        emit redoChanged();
    } else {
        ++undo_;
        emit undoChanged();
    }
}

void PlaybackFeedback3::setStartedAt(std::optional<double> seconds) {
    // NaN never equals itself, so storing it would signal a change on every repeat; non-finite
    // times count as none.
    if (seconds && !std::isfinite(*seconds)) seconds.reset();
    if (seconds == startedAt_) return;
    startedAt_ = seconds;
    emit startedAtChanged();
}

QVariant PlaybackFeedback3::startedAtValue() const { return startedAt_ ? QVariant(*startedAt_) : QVariant(); }

void PlaybackFeedback3::setStartedAtValue(const QVariant& seconds) {
    bool ok = false;
    const double s = seconds.toDouble(&ok);
    // Undefined, null or non-numeric input from QML clears the time.
    setStartedAt(seconds.isValid() && !seconds.isNull() && ok ? std::optional<double>(s) : std::nullopt);
}

}  // namespace quillmar::frame
