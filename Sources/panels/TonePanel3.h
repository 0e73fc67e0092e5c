#pragma once

// The tone panel: the sound of the focused track in three pages (performance, samples, scenes). It
// keeps no copy of the track: every read and every commit goes to the desk's current project, and each
// change hands one whole track to `Desk3::apply`, so the session names the step tone or rig.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>

#include "desk/Desk3.h"
#include "document/Opus.h"

#include "frame/Links3.h"

namespace quillmar::panels {

struct Tone3Rules {
    // "1 layer", "0 layers", "2 layers"; "N 层" in Chinese.
    static std::string layers(std::size_t n, bool english);
    // "Beat 2.00 · 3 pedals" / "2.00 拍 · 3 个效果器".
    static std::string cueLabel(double beat, std::size_t pedals, bool english);
    // The name (in English its label when the table has one), or the instrument's name when it is empty.
    static std::string partName(const std::string& name, std::int64_t instrument, bool english);
    static std::string instrumentName(std::int64_t instrument, bool english);
    // Replaces the cues within 1e-5 beat of c by one holding the track's rig, sorted stably by beat.
    static void writeRig(document::Part3& part, double c);
    static void removeCue(document::Part3& part, double beat);
};

class TonePanel3 : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ToneState3)
    Q_PROPERTY(QObject* desk READ deskObject WRITE setDeskObject NOTIFY changed)
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY changed)
    Q_PROPERTY(bool hasTrack READ hasTrack NOTIFY changed)
    Q_PROPERTY(int instrument READ instrument NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString instrumentName READ instrumentName NOTIFY changed)
    Q_PROPERTY(int voice READ voice NOTIFY changed)
    Q_PROPERTY(QStringList voices READ voices NOTIFY changed)
    Q_PROPERTY(QVariantList tone READ tone NOTIFY changed)
    Q_PROPERTY(bool plugged READ plugged NOTIFY changed)
    Q_PROPERTY(QString layers READ layers NOTIFY changed)
    Q_PROPERTY(bool bank READ bank NOTIFY changed)
    Q_PROPERTY(bool recorded READ recorded NOTIFY changed)
    Q_PROPERTY(QStringList rigPresets READ rigPresets NOTIFY changed)
    Q_PROPERTY(QVariantList cues READ cues NOTIFY changed)
    Q_PROPERTY(QString rootName READ rootName NOTIFY changed)

public:
    explicit TonePanel3(QObject* parent = nullptr);
    explicit TonePanel3(desk::Desk3* d, QObject* parent = nullptr);

    QObject* deskObject() const { return desk_.data(); }
    void setDeskObject(QObject* desk);
    bool english() const { return english_; }
    void setEnglish(bool value);

    bool hasTrack() const { return focused() != nullptr; }
    int instrument() const;
    QString title() const;
    QString instrumentName() const;
    int voice() const;
    QStringList voices() const;
    QVariantList tone() const;
    bool plugged() const;
    QString layers() const;
    bool bank() const;
    bool recorded() const;
    QStringList rigPresets() const;
    QVariantList cues() const;
    QString rootName() const;

    // The arrangement for a size: "single", "split" or "expanded"; whether a height is compact; the page
    // a layout shows for the chosen one ("performance", "samples", "scenes"); a page's tab title.
    Q_INVOKABLE QString layout(double width) const;
    Q_INVOKABLE bool compact(double height) const;
    Q_INVOKABLE QString shown(const QString& layout, const QString& page) const;
    Q_INVOKABLE QString pageTitle(const QString& page, bool english) const;

    Q_INVOKABLE void setVoice(int index);
    Q_INVOKABLE void setTone(int entry, double value);
    Q_INVOKABLE void loadRecorded();
    Q_INVOKABLE void addLayer();
    Q_INVOKABLE void resetBank();
    Q_INVOKABLE void choosePreset(int index);
    Q_INVOKABLE void writeRig();
    Q_INVOKABLE void pressCue(double beat);
    Q_INVOKABLE void removeCue(double beat);
    Q_INVOKABLE void audioUnits();
    Q_INVOKABLE void pedalGraph();
    Q_INVOKABLE void setRoot(int root);
    Q_INVOKABLE void setVelocity(int velocity);

signals:
    void changed();

private:
    const document::Part3* focused() const;
    template <class Edit>
    void commit(Edit&& change);

    QPointer<desk::Desk3> desk_;
    frame::Links3 watch_;
    bool english_ = false;
};

}  // namespace quillmar::panels
