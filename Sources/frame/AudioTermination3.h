#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace quillmar::frame {

// Decides whether the application may quit now. The studio and the audio companion share it: a routing
// session that records or keeps takes attaches itself so that a quit cannot lose them. Every way of
// quitting asks it first: the Quit command, closing the last window and the session manager's request.
class AudioTermination3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded NOTIFY attachedChanged)
    Q_PROPERTY(bool alerting READ alerting NOTIFY alertingChanged)

public:
    enum class Reply { now, cancel, later };
    Q_ENUM(Reply)

    // How a session under the guard is judged; the routing side supplies it, so the frame knows no session.
    class Rules {
    public:
        virtual ~Rules() = default;
        // The answer for the held session; `later` when the quit alert must ask the user.
        virtual Reply decide(QObject* session, bool embedded) = 0;
        // The alert's response: the index of its button, or -1 when it was dismissed.
        virtual Reply answer(QObject* session, bool embedded, int button) = 0;
        enum class Take { replace, flagOnly, keep };
        // Whether `incoming` takes the guard over from `held` (which may be gone).
        virtual Take attach(QObject* held, QObject* incoming) = 0;
        // How the window that shows the held session is brought forward (`activate`) and shown again
        // where the user closed it (`reopen`); either may be empty.
        virtual void windowActions(std::function<void()> activate, std::function<void()> reopen) {
            (void)activate;
            (void)reopen;
        }
    };

    // Every guard made afterwards starts with the rules `make` returns; the program sets it once at start.
    static void setDefaultRules(std::function<std::shared_ptr<Rules>()> make);

    explicit AudioTermination3(QObject* parent = nullptr);

    void setRules(std::shared_ptr<Rules> rules);
    // The companion's routing window: raised on activation, shown again by `reopen`.
    void setWindowActions(std::function<void()> activate, std::function<void()> reopen);

    // Records the routing session that guards quitting (held weakly) and whether it runs inside the
    // studio. A held session that is busy or keeps takes stays held; only it may change the flag.
    Q_INVOKABLE void attach(QObject* session, bool embedded);
    QObject* session() const { return session_; }
    bool embedded() const { return embedded_; }
    bool alerting() const { return alerting_; }

    // With no session or no rules the quit proceeds at once. While the alert is open a second request
    // is cancelled rather than stacking a second alert.
    Reply shouldTerminate();
    // The same answer for QML: true when the quit may proceed now.
    Q_INVOKABLE bool mayQuit() { return shouldTerminate() == Reply::now; }

    // Asks, then quits the application when the answer is `now`; true when it quits.
    Q_INVOKABLE bool requestQuit();
    // The open alert's response (a button index, -1 dismissed); quits when the answer is `now`.
    Q_INVOKABLE bool answerAlert(int button);

    // Makes the application's quit paths ask this object: closing the last window no longer quits on its
    // own, and the session manager's commit request is cancelled unless the answer is `now`. With
    // `lastWindowQuits` false (the companion with a tray icon) closing the last window keeps the process
    // and only the commit request is asked here.
    void install(bool lastWindowQuits = true);

signals:
    void attachedChanged();
    void alertingChanged();
    // The quit alert must be shown; `answerAlert` takes its response.
    void alertRequested();
    // Emitted just before the application is told to quit.
    void quitting();

private:
    void quit();

    std::shared_ptr<Rules> rules_;
    std::function<void()> activate_;
    std::function<void()> reopen_;
    QPointer<QObject> session_;
    bool embedded_ = false;
    bool alerting_ = false;
};

}  // namespace quillmar::frame
