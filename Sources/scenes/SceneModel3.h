#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

#include "scenes/RigCues3.h"

namespace quillmar::stage {
class Studio;
}

namespace quillmar::scenes {

// The rig cue panel for QML: `RigCues3` over the stage model handed in as `studio`.
class SceneModel3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* studio READ studioObject WRITE setStudioObject NOTIFY studioChanged)
    Q_PROPERTY(bool english READ english NOTIFY changed)
    Q_PROPERTY(bool automation READ automation NOTIFY changed)
    Q_PROPERTY(int step READ step NOTIFY changed)
    Q_PROPERTY(int bar READ bar NOTIFY changed)
    Q_PROPERTY(int barCount READ barCount NOTIFY changed)
    Q_PROPERTY(QStringList barItems READ barItems NOTIFY changed)
    Q_PROPERTY(QString location READ location NOTIFY changed)
    // The sixteen cells of the bar of `step`: step, occupied, current, label.
    Q_PROPERTY(QVariantList cells READ cells NOTIFY changed)
    Q_PROPERTY(bool chosen READ chosen NOTIFY changed)
    Q_PROPERTY(bool collision READ collision NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString countText READ countText NOTIFY changed)
    // One map per cue: id, location, name, source, chain, selected.
    Q_PROPERTY(QVariantList cues READ cues NOTIFY changed)
    Q_PROPERTY(QString source READ source NOTIFY changed)
    // The live rig's chain: "bypass", "dry" or chips (title, colour, on).
    Q_PROPERTY(QVariantMap chain READ chain NOTIFY changed)
    Q_PROPERTY(QString asking READ asking NOTIFY changed)
    Q_PROPERTY(QString askingText READ askingText NOTIFY changed)
    Q_PROPERTY(bool focusEditor READ focusEditor NOTIFY changed)
    Q_PROPERTY(QString reveal READ reveal NOTIFY changed)

public:
    explicit SceneModel3(QObject* parent = nullptr);
    ~SceneModel3() override;

    QObject* studioObject() const;
    void setStudioObject(QObject* studio);

    bool english() const;
    bool automation() const;
    int step() const;
    int bar() const;
    int barCount() const;
    QStringList barItems() const;
    QString location() const;
    QVariantList cells() const;
    bool chosen() const;
    bool collision() const;
    bool canSave() const;
    bool canAdd() const;
    QString name() const;
    void setName(const QString& name);
    QString message() const;
    QString countText() const;
    QVariantList cues() const;
    QString source() const;
    QVariantMap chain() const;
    QString asking() const;
    QString askingText() const;
    bool focusEditor() const;
    QString reveal() const;

    Q_INVOKABLE void setAutomation(bool on);
    Q_INVOKABLE void close();
    Q_INVOKABLE void activate(int step);
    Q_INVOKABLE void chooseBar(int bar);
    Q_INVOKABLE void newCue();
    Q_INVOKABLE void save();
    Q_INVOKABLE void askReplace();
    Q_INVOKABLE void askRemove(const QString& id);
    Q_INVOKABLE void confirm(bool yes);
    Q_INVOKABLE void select(const QString& id);
    Q_INVOKABLE void test();
    Q_INVOKABLE void preview(const QString& id);
    Q_INVOKABLE void load(const QString& id);
    Q_INVOKABLE void scrolled();
    // The panel was taken away: an audition of its own ends while the stage is not playing.
    Q_INVOKABLE void leave();

signals:
    void studioChanged();
    void changed();

private:
    void refresh();
    void songChanged();
    std::optional<RigScene> cue(const QString& id) const;

    QPointer<stage::Studio> studio_;
    std::unique_ptr<RigCues3> panel_;
    std::size_t bars_ = 0;
};

// A rig's chain as the cue rows and the live card show it.
QVariantMap chainOf(const GuitarRig& rig, bool english);

}  // namespace quillmar::scenes
