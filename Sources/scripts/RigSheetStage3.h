#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <string>

#include "stage/Studio.h"

namespace quillmar::desk {
class Desk3;
}
namespace quillmar::platform {
class Defaults;
}

namespace quillmar::scripts {

// The rig sheet's own stage model: a fresh stage (no restored stage, no stage folder) made once per
// showing, whose live engine follows the desk's output device, and which is stopped before it goes
// away. The rig editor plays the edited rig through it, apart from the application's main stage.
class RigSheetStage3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* desk READ deskObject WRITE setDeskObject NOTIFY deskChanged)
    Q_PROPERTY(QObject* local READ localObject CONSTANT)

public:
    explicit RigSheetStage3(QObject* parent = nullptr);
    // Tests pass the stage's environment (a fake sound server) and settings.
    RigSheetStage3(stage::StageEnvironment environment, platform::Defaults& preferences, QObject* parent = nullptr);
    ~RigSheetStage3() override;

    QObject* deskObject() const;
    void setDeskObject(QObject* desk);
    void setDesk(desk::Desk3* desk);

    // Made on first use; lives as long as this object.
    stage::Studio& local();
    QObject* localObject() { return &local(); }

    // The sheet is shown: the local engine moves to the desk's device.
    Q_INVOKABLE void show();

signals:
    void deskChanged();

private:
    void follow();

    stage::StageEnvironment environment_;
    platform::Defaults* preferences_;
    QPointer<desk::Desk3> desk_;
    QMetaObject::Connection deviceConnection_;
    std::unique_ptr<stage::Studio> local_;
    bool shown_ = false;
};

// The name of the desk's focused track, for the rig editor's title.
class FocusedTrack3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* desk READ deskObject WRITE setDeskObject NOTIFY deskChanged)
    Q_PROPERTY(QString name READ name NOTIFY nameChanged)

public:
    using QObject::QObject;

    QObject* deskObject() const;
    void setDeskObject(QObject* desk);
    QString name() const;

signals:
    void deskChanged();
    void nameChanged();

private:
    QPointer<desk::Desk3> desk_;
    QMetaObject::Connection session_;
};

}  // namespace quillmar::scripts
