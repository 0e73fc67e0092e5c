#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "scenes/PedalChain3.h"

namespace quillmar::stage {
class Studio;
}

namespace quillmar::scenes {

// The pedalboard for QML: the stage rig's pedals, the top row's faces and the edits of `PedalChain3`, over
// the stage model handed in as `studio` and the process's settings.
class PedalboardModel3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* studio READ studioObject WRITE setStudioObject NOTIFY studioChanged)
    Q_PROPERTY(bool english READ english NOTIFY changed)
    // One map per pedal in chain order: id, kind, title, colour, on, live, position, values, labels,
    // readouts, resets.
    Q_PROPERTY(QVariantList pedals READ pedals NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(bool linked READ linked NOTIFY changed)
    Q_PROPERTY(bool bypass READ bypass NOTIFY changed)
    Q_PROPERTY(double output READ output NOTIFY changed)
    Q_PROPERTY(QString outputText READ outputText NOTIFY changed)
    Q_PROPERTY(QString presetLabel READ presetLabel NOTIFY changed)
    Q_PROPERTY(int source READ source NOTIFY changed)
    Q_PROPERTY(QStringList sources READ sources NOTIFY changed)
    Q_PROPERTY(QStringList kinds READ kinds NOTIFY changed)
    Q_PROPERTY(QStringList factory READ factory NOTIFY changed)
    Q_PROPERTY(QStringList saved READ savedNames NOTIFY changed)
    // How many stored presets could not be read (they are kept as they are); empty when none.
    Q_PROPERTY(QString unreadNote READ unreadNote NOTIFY changed)
    // The most presets the library lists and saves.
    Q_PROPERTY(int presetLimit READ presetLimit CONSTANT)
    // The library lists as many presets as it may: only a name it holds can be saved.
    Q_PROPERTY(bool full READ full NOTIFY changed)
    // False while the stored library is not one JSON object: a save would write over it, so none is made.
    Q_PROPERTY(bool writable READ writable NOTIFY changed)
    Q_PROPERTY(int sceneCount READ sceneCount NOTIFY changed)
    Q_PROPERTY(bool scenesLit READ scenesLit NOTIFY changed)
    Q_PROPERTY(QString destination READ destination NOTIFY destinationChanged)

public:
    explicit PedalboardModel3(QObject* parent = nullptr);
    ~PedalboardModel3() override;

    QObject* studioObject() const;
    void setStudioObject(QObject* studio);

    bool english() const;
    QVariantList pedals() const;
    int count() const;
    bool linked() const;
    bool bypass() const;
    double output() const;
    QString outputText() const;
    QString presetLabel() const;
    int source() const;
    QStringList sources() const;
    QStringList kinds() const;
    QStringList factory() const;
    QStringList savedNames() const;
    QString unreadNote() const;
    bool writable() const;
    int presetLimit() const { return int(scenes::presetLimit); }
    bool full() const;
    int sceneCount() const;
    bool scenesLit() const;
    QString destination() const;

    // The texts of the interface language.
    Q_INVOKABLE QString t(const QString& zh, const QString& en) const;

    Q_INVOKABLE void openBlueprint();
    Q_INVOKABLE void openScenes();
    Q_INVOKABLE void test();
    Q_INVOKABLE void toggleBypass();
    Q_INVOKABLE void add(int kind);
    Q_INVOKABLE void setSource(int source);
    Q_INVOKABLE void applyFactory(int index);
    Q_INVOKABLE void applySaved(const QString& name);
    Q_INVOKABLE void deletePreset(const QString& name);
    // A typed name as the field keeps it: at most 28 characters.
    Q_INVOKABLE QString cutName(const QString& typed) const;
    Q_INVOKABLE QString trimmedName(const QString& typed) const;
    Q_INVOKABLE bool exists(const QString& typed) const;
    Q_INVOKABLE void savePreset(const QString& typed);
    Q_INVOKABLE void setOutput(double value);
    Q_INVOKABLE void endOutput();

    Q_INVOKABLE void remove(const QString& id);
    Q_INVOKABLE void toggle(const QString& id);
    Q_INVOKABLE void move(const QString& id, int offset);
    Q_INVOKABLE void drop(const QString& dropped, const QString& target);
    Q_INVOKABLE void begin();
    Q_INVOKABLE void setValue(const QString& id, int knob, double value);
    Q_INVOKABLE void clearDestination();
    // The pedal row's scroll to `destination`: the fraction done at `progress` of its half second.
    Q_INVOKABLE double scrollCurve(double progress) const;
    // The read-out of a knob at a value, for the dial while it moves.
    Q_INVOKABLE QString readout(int kind, int knob, double value) const;

signals:
    void studioChanged();
    void changed();
    void destinationChanged();

private:
    void refresh();
    void notify();
    // The library as the published values show it: looked up once after each change notice, as bindings
    // read it many times over (a copy of a large stored value each time otherwise).
    const StoredPresets& shown() const;

    QPointer<stage::Studio> studio_;
    std::unique_ptr<PedalChain3> chain_;
    QString destination_;
    mutable bool looked_ = false;
};

}  // namespace quillmar::scenes
