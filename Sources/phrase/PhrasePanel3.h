#pragma once

#include <QObject>
#include <QPointF>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "devices/Keyboard3.h"
#include "phrase/PhraseSelection3.h"
#include "phrase/PhraseSession3.h"
#include "strings/Zone.h"

namespace quillmar::desk {
class Desk3;
}
namespace quillmar::platform {
class MIDIInput3;
}

namespace quillmar::phrase {

// What a phrase panel is made with; tests hand in fakes.
struct PhraseServices3 {
    PhraseSession3::MakePlayer makePlayer;                   // default: a `PhrasePlayer3` per play
    std::shared_ptr<devices::KeyboardClock3> clock;          // default: the system clock
    PhraseSession3::Renderer renderer;                       // default: `PhrasePlayer3::render`
    std::shared_ptr<platform::MIDIInput3> midi;              // default: the system MIDI input
};

// The phrase recorder's panel: setup (bars, instrument of the new track, input, octave), the live take
// with its count-in, progress and key strip, the review with Listen, Retry, Discard and Insert, and the
// bottom bar. It drives a `PhraseSession3` and a MIDI keyboard of its own; QML shows what it publishes.
// Main thread only. `busy` tells the host to keep its page picker and dismissal disabled.
class PhrasePanel3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(quillmar::phrase::PhraseSession3* session READ sessionObject CONSTANT)
    Q_PROPERTY(quillmar::devices::Keyboard3* keyboard READ keyboardObject CONSTANT)
    Q_PROPERTY(bool busy READ busy WRITE setBusy NOTIFY busyChanged)
    Q_PROPERTY(int port READ port WRITE setPort NOTIFY portChanged)
    Q_PROPERTY(int instrument READ instrument WRITE setInstrument NOTIFY instrumentChanged)
    Q_PROPERTY(int root READ root WRITE setRoot NOTIFY rootChanged)
    // "refusal", "live", "waiting", "review" or "setup".
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(QString refusal READ refusal NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QString bars READ barsText NOTIFY changed)
    Q_PROPERTY(QVariantList instruments READ instruments NOTIFY changed)
    Q_PROPERTY(QVariantList inputs READ inputs NOTIFY changed)
    Q_PROPERTY(QString midiIssue READ midiIssue NOTIFY changed)
    Q_PROPERTY(QString midiLabel READ midiLabel NOTIFY changed)
    Q_PROPERTY(bool octaveShown READ octaveShown NOTIFY changed)
    Q_PROPERTY(bool octaveDownEnabled READ octaveDownEnabled NOTIFY changed)
    Q_PROPERTY(bool octaveUpEnabled READ octaveUpEnabled NOTIFY changed)
    Q_PROPERTY(QString range READ rangeText NOTIFY changed)
    Q_PROPERTY(bool recordOffered READ recordOffered NOTIFY changed)
    Q_PROPERTY(bool recordEnabled READ recordEnabled NOTIFY changed)
    Q_PROPERTY(bool insertEnabled READ insertEnabled NOTIFY changed)
    Q_PROPERTY(QString reviewName READ reviewName NOTIFY changed)
    Q_PROPERTY(QString reviewLine READ reviewLine NOTIFY changed)
    Q_PROPERTY(QString reviewHint READ reviewHint NOTIFY changed)
    // The live readouts, redrawn every 50 ms from the host clock.
    Q_PROPERTY(QString status READ status NOTIFY ticked)
    Q_PROPERTY(bool counting READ counting NOTIFY ticked)
    Q_PROPERTY(QString noteCount READ noteCount NOTIFY ticked)
    Q_PROPERTY(double progress READ progress NOTIFY ticked)
    Q_PROPERTY(QVariantList pressed READ pressedList NOTIFY ticked)

public:
    static constexpr int refresh = 50;  // ms between redraws of the live readouts

    PhrasePanel3(desk::Desk3& desk, PhraseSelection3 selection, PhraseServices3 services = {},
                 QObject* parent = nullptr);
    ~PhrasePanel3() override;

    PhraseSession3& session() noexcept { return *session_; }
    devices::Keyboard3& keyboard() noexcept { return *keyboard_; }
    PhraseSession3* sessionObject() noexcept { return session_.get(); }
    devices::Keyboard3* keyboardObject() noexcept { return keyboard_.get(); }
    const PhraseSelection3& selection() const noexcept { return selection_; }

    bool busy() const noexcept { return busy_; }
    void setBusy(bool busy);
    int port() const noexcept { return static_cast<int>(port_); }
    void setPort(int port);
    int instrument() const noexcept { return static_cast<int>(instrument_); }
    void setInstrument(int instrument);
    int root() const noexcept { return static_cast<int>(root_); }
    void setRoot(int root);

    // Lifecycle: shown, gone, and the window's scene phase (0 active, 1 inactive, 2 background).
    Q_INVOKABLE void appear();
    Q_INVOKABLE void disappear();
    Q_INVOKABLE void setPhase(int phase);

    // Actions of the buttons.
    Q_INVOKABLE void record();
    Q_INVOKABLE void listen();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void discard();
    Q_INVOKABLE void insert();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void octaveDown();
    Q_INVOKABLE void octaveUp();
    // Ends a running take now: back to what was shown before during the count-in, else the review of
    // what was played.
    Q_INVOKABLE void endTake();
    Q_INVOKABLE void resetRoot();

    // The key strip: its pitches, its zones over a size, and the pointer contacts on it.
    std::vector<std::int64_t> stripPitches() const;
    std::vector<strings::Zone> zones(double width, double height) const;
    // A contact down or moving at (x, y) over a strip of width × height.
    Q_INVOKABLE void contact(int id, double x, double y, bool began, double width, double height);
    Q_INVOKABLE void lift(int id);
    Q_INVOKABLE void releaseKeys();
    bool drums() const noexcept { return instrument_ == 3; }

    QString view() const;
    QString refusal() const;
    QString heading() const;
    QString barsText() const;
    std::string bars() const;
    QVariantList instruments() const;
    QVariantList inputs() const;
    QString midiIssue() const;
    QString midiLabel() const;
    bool octaveShown() const { return !drums(); }
    bool octaveDownEnabled() const;
    bool octaveUpEnabled() const;
    QString rangeText() const;
    bool recordOffered() const;
    bool recordEnabled() const;
    bool insertEnabled() const;
    QString reviewName() const;
    QString reviewLine() const;
    QString reviewHint() const;
    QString status() const;
    bool counting() const;
    QString noteCount() const;
    double progress() const;
    QVariantList pressedList() const;

signals:
    void busyChanged();
    void portChanged();
    void instrumentChanged();
    void rootChanged();
    void changed();
    void ticked();
    // Asks the host to close the panel.
    void dismissRequested();

private:
    std::optional<PhraseTiming3> timing() const;
    void watchBusy();
    void portsChanged();
    std::int64_t low() const;
    std::int64_t high() const;
    double elapsed() const;

    desk::Desk3* desk_;
    PhraseSelection3 selection_;
    std::shared_ptr<devices::KeyboardClock3> clock_;
    std::unique_ptr<PhraseSession3> session_;
    std::unique_ptr<devices::Keyboard3> keyboard_;
    bool busy_ = false;
    std::uint32_t port_ = 0;
    std::int64_t instrument_ = 0;
    std::int64_t root_ = 60;
    strings::SurfaceContacts3 contacts_;
    QTimer refresh_;
};

}  // namespace quillmar::phrase
