#pragma once

// The room panel: the two hall reverb returns and the room scenes of return A. It keeps no copy of the
// project: every read goes to the desk's current project and every change installs a whole new one.

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>

#include "desk/Desk3.h"
#include "document/Opus.h"

#include "frame/Links3.h"

namespace quillmar::panels {

struct Room3 {
    // "Bar N  ·  P%" / "第 N 小节  ·  P%": P is the cue's mix in percent, cut toward zero.
    static std::string cueLabel(std::int64_t bar, double mix, bool english);
    // Replaces any cue within 1e-5 beat of t by a copy of return A, keeping the cues sorted (stably).
    static void writeA(document::Opus& opus, double t);
    // Drops every cue at exactly this beat.
    static void remove(document::Opus& opus, double beat);
    // A hall preset for return i, with its impulse response emptied.
    static void preset(document::Opus& opus, int i, std::size_t preset);
};

class RoomState3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* desk READ deskObject WRITE setDeskObject NOTIFY changed)
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY changed)
    Q_PROPERTY(QVariantList returns READ returns NOTIFY changed)
    Q_PROPERTY(QVariantList cues READ cues NOTIFY changed)
    Q_PROPERTY(QStringList presets READ presets NOTIFY changed)
    Q_PROPERTY(bool hallIRAvailable READ hallIRAvailable CONSTANT)

public:
    explicit RoomState3(QObject* parent = nullptr);

    QObject* deskObject() const { return desk_.data(); }
    void setDeskObject(QObject* desk);
    bool english() const { return english_; }
    void setEnglish(bool value);
    QVariantList returns() const;
    QVariantList cues() const;
    QStringList presets() const;
    bool hallIRAvailable() const;

    Q_INVOKABLE void setEnabled(int i, bool on);
    // key: "mix", "decay", "damping" or "predelay".
    Q_INVOKABLE void setValue(int i, const QString& key, double value);
    Q_INVOKABLE void choosePreset(int i, int preset);
    Q_INVOKABLE void importIR(int i);
    Q_INVOKABLE void clearIR(int i);
    // Our own hall response, read with a size check and passed through the import's check first.
    Q_INVOKABLE void hallIR(int i);
    Q_INVOKABLE void writeA();
    Q_INVOKABLE void pressCue(double beat);
    Q_INVOKABLE void removeCue(double beat);

signals:
    void changed();

private:
    template <class Edit>
    void install(Edit&& change);

    QPointer<desk::Desk3> desk_;
    frame::Links3 watch_;
    bool english_ = false;
};

}  // namespace quillmar::panels
