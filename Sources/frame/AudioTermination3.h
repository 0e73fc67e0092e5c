#pragma once

#include <QObject>
#include <QPointer>

namespace quillmar::frame {

// Decides whether the application may quit now. The studio and the audio companion share it: a routing
// session that records or keeps takes attaches itself so that a quit cannot lose them. Every way of
// quitting asks it first: the Quit command, closing the last window and the session manager's request.
class AudioTermination3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded NOTIFY attachedChanged)

public:
    enum class Reply { now, cancel, later };
    Q_ENUM(Reply)

    explicit AudioTermination3(QObject* parent = nullptr);

    // Records the routing session that guards quitting (held weakly) and whether it runs inside the
    // studio; nothing detaches a session but attaching another or its end.
    Q_INVOKABLE void attach(QObject* session, bool embedded);
    QObject* session() const { return session_; }
    bool embedded() const { return embedded_; }

    // With no session attached the quit proceeds at once. The session's own checks (recording, takes to
    // keep) come with the audio companion; until then an attached session lets it proceed too.
    Reply shouldTerminate();
    // The same answer for QML: true when the quit may proceed now.
    Q_INVOKABLE bool mayQuit() { return shouldTerminate() == Reply::now; }

    // Asks, then quits the application when the answer is `now`; true when it quits.
    Q_INVOKABLE bool requestQuit();

    // Makes the application's quit paths ask this object: closing the last window no longer quits on its
    // own, and the session manager's commit request is cancelled unless the answer is `now`.
    void install();

signals:
    void attachedChanged();

private:
    QPointer<QObject> session_;
    bool embedded_ = false;
};

}  // namespace quillmar::frame
