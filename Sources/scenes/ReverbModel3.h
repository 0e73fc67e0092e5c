/*
 * Declares the QML face of the reverb panel, where only studio, balancing and name can be written
 * as properties and all other edits go through invokables. Apart from studio and notice, the
 * properties share the one signal changed(), so a single emission makes every binding on them read
 * again. The studio has to be set first: until then the commands return without effect.
 */
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "scenes/HallScenes3.h"

namespace quillmar::stage {
// Enough for the QPointer member; the source file includes the full type, which the cast and the
// calls need.
class Studio;
}

namespace quillmar::scenes {

// The hall reverb panel for QML: `HallScenes3` over the stage model handed in as `studio`, its state and
// read-outs as properties, its operations as invokables.
class ReverbModel3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* studio READ studioObject WRITE setStudioObject NOTIFY studioChanged)
    Q_PROPERTY(bool english READ english NOTIFY changed)
    Q_PROPERTY(int bar READ bar NOTIFY changed)
    Q_PROPERTY(int barCount READ barCount NOTIFY changed)
    Q_PROPERTY(QString barTitle READ barTitle NOTIFY changed)
    Q_PROPERTY(QStringList barItems READ barItems NOTIFY changed)
    Q_PROPERTY(bool master READ master NOTIFY changed)
    Q_PROPERTY(bool listening READ listening NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(QString modeLine READ modeLine NOTIFY changed)
    Q_PROPERTY(QString presetName READ presetName NOTIFY changed)
    Q_PROPERTY(QStringList presets READ presets NOTIFY changed)
    // mix, decay, damping, predelay: value and read-out.
    Q_PROPERTY(QVariantList parameters READ parameters NOTIFY changed)
    Q_PROPERTY(bool balancing READ balancing WRITE setBalancing NOTIFY changed)
    // One map per track: track, label, value, readout.
    Q_PROPERTY(QVariantList tracks READ tracks NOTIFY changed)
    Q_PROPERTY(bool automation READ automation NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
    Q_PROPERTY(bool hasScene READ hasScene NOTIFY changed)
    Q_PROPERTY(bool full READ full NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    // One map per saved scene: id, bar, number, name, detail, current.
    Q_PROPERTY(QVariantList scenes READ scenes NOTIFY changed)
    // The confirmation asked for: "" for none, "remove" or "replace".
    Q_PROPERTY(QString asking READ asking NOTIFY changed)
    Q_PROPERTY(QString askingTitle READ askingTitle NOTIFY changed)

public:
    explicit ReverbModel3(QObject* parent = nullptr);
    ~ReverbModel3() override;

    QObject* studioObject() const;
    // The caller keeps ownership of the studio; the model holds only a guarded pointer to it.
    void setStudioObject(QObject* studio);

    bool english() const;
    int bar() const;
    int barCount() const;
    QString barTitle() const;
    QStringList barItems() const;
    bool master() const;
    bool listening() const;
    bool running() const;
    QString modeLine() const;
    QString presetName() const;
    // Works without a studio too, and then gives the cn names.
    QStringList presets() const;
    QVariantList parameters() const;
    bool balancing() const;
    void setBalancing(bool on);
    // The "value" entry is a send level, or, while balancing is on, the pan mapped to 0 to 1.
    QVariantList tracks() const;
    bool automation() const;
    QString name() const;
    void setName(const QString& name);
    QString notice() const;
    bool hasScene() const;
    bool full() const;
    QString countText() const;
    QVariantList scenes() const;
    QString asking() const;
    QString askingTitle() const;

    Q_INVOKABLE QString t(const QString& zh, const QString& en) const;
    Q_INVOKABLE void choose(int bar);
    Q_INVOKABLE void setMaster(bool on);
    Q_INVOKABLE void close();
    Q_INVOKABLE void preview();
    Q_INVOKABLE void choosePreset(int index);
    // `field` runs from 0 to 3; any other number is ignored.
    Q_INVOKABLE void setParameter(int field, double value);
    Q_INVOKABLE void setTrack(int track, double value);
    Q_INVOKABLE void endAdjust();
    Q_INVOKABLE void setAutomation(bool on);
    Q_INVOKABLE void store();
    Q_INVOKABLE void askReplace();
    Q_INVOKABLE void askRemove(const QString& id);
    Q_INVOKABLE void load(const QString& id);
    Q_INVOKABLE void confirm(bool yes);
    // The panel was taken away: a running audition of its own ends.
    Q_INVOKABLE void leave();

signals:
    void studioChanged();
    void changed();
    void noticeChanged();

private:
    void refresh();
    void stageRunning();

    // Turns null by itself when the studio is destroyed, which is why the getters test it on each
    // call.
    QPointer<stage::Studio> studio_;
    // Built anew for each studio, so the name, a pending question and the listening flag do not
    // carry over from the last one.
    std::unique_ptr<HallScenes3> panel_;
    // The notice last announced. notice() returns this and not the panel's field, so the property
    // and its signal agree.
    QString notice_;
    // The bar count last seen, used to tell an edit that adds or removes bars from any other. -1
    // equals no real count.
    int bars_ = -1;
};

}  // namespace quillmar::scenes
