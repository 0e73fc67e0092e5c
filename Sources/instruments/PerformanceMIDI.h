#pragma once

#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

#include "devices/AudioPort3.h"
#include "devices/Keyboard3.h"
#include "devices/StageMIDIChoice3.h"

#include "frame/Links3.h"

namespace quillmar::stage {
class Studio;
}

namespace quillmar::instrument {

// The stage's MIDI keyboard and audio output: one `Keyboard3` per view, the panel's pickers, its status
// in the interface language, and the output choice. Its watchers keep the keyboard in step with the stage
// (acceptance, practice) and the window (leaving the active phase closes and disconnects).
class PerformanceMIDI : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* stage READ stage WRITE setStage NOTIFY stageChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool showing READ showing WRITE setShowing NOTIFY showingChanged)
    Q_PROPERTY(QObject* keyboard READ keyboardObject CONSTANT)
    Q_PROPERTY(bool engaged READ engaged NOTIFY stateChanged)
    Q_PROPERTY(bool connected READ connected NOTIFY stateChanged)
    Q_PROPERTY(bool pedal READ pedal NOTIFY stateChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY stateChanged)
    Q_PROPERTY(QString status READ status NOTIFY stateChanged)
    Q_PROPERTY(QString hint READ hint NOTIFY stateChanged)
    Q_PROPERTY(QString label READ label NOTIFY stateChanged)
    Q_PROPERTY(qint64 source READ source NOTIFY stateChanged)
    Q_PROPERTY(int channel READ channel NOTIFY stateChanged)
    Q_PROPERTY(QVariantList sources READ sources NOTIFY stateChanged)
    Q_PROPERTY(QVariantList channels READ channels NOTIFY stateChanged)
    Q_PROPERTY(QVariantList outputRows READ outputRows NOTIFY stateChanged)
    Q_PROPERTY(QString device READ device NOTIFY stateChanged)
    Q_PROPERTY(bool outputEnabled READ outputEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool hasDesk READ hasDesk NOTIFY stateChanged)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY stateChanged)

public:
    // The keyboard's MIDI input; the system's unless a test installs another before the view is made.
    static std::function<std::shared_ptr<platform::MIDIInput3>()>& inputFactory();

    explicit PerformanceMIDI(QObject* parent = nullptr);
    ~PerformanceMIDI() override;

    QObject* stage() const;
    void setStage(QObject* stage);
    bool active() const noexcept { return active_; }
    void setActive(bool active);
    bool showing() const noexcept { return showing_; }
    void setShowing(bool showing);
    devices::Keyboard3& keyboard() noexcept { return *keyboard_; }
    QObject* keyboardObject() { return keyboard_.get(); }

    bool engaged() const;
    bool connected() const;
    bool pedal() const;
    QString symbol() const;
    // The panel's status line, the first case that applies, in the interface language.
    QString status() const;
    // The keyboard's own status in the interface language (the button's accessibility value).
    QString label() const;
    // The port hint under the status, only while ports are listed and nothing is engaged.
    QString hint() const;
    qint64 source() const noexcept { return qint64(source_); }
    int channel() const noexcept { return channel_; }
    QVariantList sources() const;
    QVariantList channels() const;
    QVariantList outputRows() const;
    QString device() const;
    bool outputEnabled() const;
    bool hasDesk() const;
    QVariantMap texts() const;
    const devices::StageMIDIChoice3& choice() const noexcept { return choice_; }
    const std::vector<devices::AudioPort3>& outputs() const noexcept { return outputs_; }

    Q_INVOKABLE void open();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void connectInput(qint64 source, int channel);
    Q_INVOKABLE void chooseSource(qint64 source);
    Q_INVOKABLE void chooseChannel(int channel);
    Q_INVOKABLE void connectChosen();
    Q_INVOKABLE void disconnectInput();
    Q_INVOKABLE void allNotesOff();
    // The output switch: the empty string is the system default.
    Q_INVOKABLE void chooseOutput(const QString& id);
    void setOutputs(std::vector<devices::AudioPort3> outputs);

signals:
    void stageChanged();
    void activeChanged();
    void showingChanged();
    void stateChanged();

private:
    stage::Studio* studio() const;
    bool english() const;

    std::unique_ptr<devices::Keyboard3> keyboard_;
    QPointer<QObject> stage_;
    frame::Links3 links_;
    bool active_ = true;
    bool showing_ = false;
    bool hadPractice_ = false;
    std::uint32_t source_ = 0;
    int channel_ = 0;
    devices::StageMIDIChoice3 choice_ = [] {
        devices::StageMIDIChoice3 c;
        c.automatic = true;
        return c;
    }();
    std::vector<devices::AudioPort3> outputs_;
};

}  // namespace quillmar::instrument
