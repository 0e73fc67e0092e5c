#pragma once

#include <QEventLoop>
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
    // The answer every quit path gets: the guard never defers it.
    enum class Reply { now, cancel };
    Q_ENUM(Reply)

    // How a session under the guard is judged; the routing side supplies it, so the frame knows no session.
    class Rules {
    public:
        virtual ~Rules() = default;
        enum class Decision { now, cancel, ask };
        // The answer for the held session; `ask` when the quit alert must ask the user.
        virtual Decision decide(QObject* session, bool embedded) = 0;
        // The alert's response (the index of its button, -1 when it was dismissed), judged against what
        // holds once it closed.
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

    // Shows the quit alert and returns its response: a button index, -1 when it was dismissed or could
    // not be shown.
    using Presenter = std::function<int()>;
    // The window that shows the session registers how the alert is shown; without one the alert cannot
    // ask and the quit is cancelled, so no take is lost unasked.
    void setPresenter(Presenter present);
    // The presenter for a QML alert in `host`'s window: `alertRequested` shows it and a local event loop
    // waits for `answerAlert`, or for `host` to go (dismissed).
    Q_INVOKABLE void presentIn(QObject* host);
    // The shown alert's response, a button index or -1 when dismissed.
    Q_INVOKABLE void answerAlert(int button);

    // With no session or no rules the quit proceeds at once; where the rules ask, the alert runs before
    // this returns. A request made while the alert is open is cancelled rather than stacking a second one.
    Reply applicationShouldTerminate();
    // The same answer for QML: true when the quit may proceed now.
    Q_INVOKABLE bool mayQuit() { return applicationShouldTerminate() == Reply::now; }

    // The session manager's commit request: without interaction the alert cannot be shown.
    Reply sessionEnding(bool mayAsk);

    // Asks, then quits the application when the answer is `now`; true when it quits.
    Q_INVOKABLE bool quitIfAllowed();

    // Makes the application's quit paths ask this object: closing the last window no longer quits on its
    // own, and the session manager's commit request is cancelled unless the answer is `now`. With
    // `lastWindowQuits` false (the companion with a tray icon) closing the last window keeps the process
    // and only the commit request is asked here.
    void install(bool lastWindowQuits = true);

signals:
    void attachedChanged();
    void alertingChanged();
    // The QML alert must be shown now; `answerAlert` takes its response.
    void alertRequested();
    // Emitted just before the application is told to quit.
    void quitting();

private:
    void quit();
    int present();

    Presenter presenter_;
    QPointer<QEventLoop> alertLoop_;
    std::shared_ptr<Rules> rules_;
    std::function<void()> activate_;
    std::function<void()> reopen_;
    QPointer<QObject> session_;
    bool embedded_ = false;
    bool alerting_ = false;
    bool mayAsk_ = true;
};

}  // namespace quillmar::frame
