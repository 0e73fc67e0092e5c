#pragma once

#include <QObject>
#include <QVariant>

#include <optional>

namespace quillmar::frame {

// Counts undo and redo steps so that views can play their feedback on each one; the counters only grow
// and each has a signal of its own.
class HistoryFeedback3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(int undo READ undo NOTIFY undoChanged)
    Q_PROPERTY(int redo READ redo NOTIFY redoChanged)

public:
    explicit HistoryFeedback3(QObject* parent = nullptr) : QObject(parent) {}

    int undo() const noexcept { return undo_; }
    int redo() const noexcept { return redo_; }

    // One step was taken: a redo when `forward`, else an undo.
    Q_INVOKABLE void moved(bool forward);

signals:
    void undoChanged();
    void redoChanged();

private:
    int undo_ = 0;
    int redo_ = 0;
};

// When playback got under way, on the media clock, so that views can play the start of playback.
// `pending` is plain state of the owner that views do not watch.
class PlaybackFeedback3 : public QObject {
    Q_OBJECT
    // Seconds, or undefined while nothing plays.
    Q_PROPERTY(QVariant startedAt READ startedAtValue WRITE setStartedAtValue NOTIFY startedAtChanged)

public:
    explicit PlaybackFeedback3(QObject* parent = nullptr) : QObject(parent) {}

    bool pending = false;

    std::optional<double> startedAt() const noexcept { return startedAt_; }
    // Observers hear a change only (none to a time, a time to none, another time).
    void setStartedAt(std::optional<double> seconds);

    QVariant startedAtValue() const;
    void setStartedAtValue(const QVariant& seconds);

signals:
    void startedAtChanged();

private:
    std::optional<double> startedAt_;
};

}  // namespace quillmar::frame
