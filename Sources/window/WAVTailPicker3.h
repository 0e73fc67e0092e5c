#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include "desk/Desk3.h"
#include "frame/PreferenceHistory3.h"

namespace quillmar::window {

// The silent tail that WAV exports get: "Off" or 1 … 12 seconds, each tail only while the project and
// the tail stay within 15 minutes. With a preference history each choice is one undoable step of it;
// without one the desk takes the choice directly.
class WAVTailPicker3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* desk READ deskObject WRITE setDeskObject NOTIFY changed)
    Q_PROPERTY(quillmar::frame::PreferenceHistory3* preferences READ preferences WRITE setPreferences NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    // {title, seconds, enabled, checked} for each choice.
    Q_PROPERTY(QVariantList choices READ choices NOTIFY changed)
    Q_PROPERTY(int value READ value WRITE choose NOTIFY changed)

public:
    explicit WAVTailPicker3(QObject* parent = nullptr);

    QObject* deskObject() const { return desk_.data(); }
    void setDeskObject(QObject* desk);
    frame::PreferenceHistory3* preferences() const { return preferences_.data(); }
    void setPreferences(frame::PreferenceHistory3* history);
    QString label() const;
    QVariantList choices() const;
    int value() const { return desk_ ? desk_->wavTail() : 0; }
    // Checked against the project as it is now: a tail past 15 minutes, or one outside the choices,
    // changes nothing.
    void choose(int seconds);

    // The same rule for a caller without a picker object.
    static bool choose(desk::Desk3& desk, int seconds, frame::PreferenceHistory3* history);

signals:
    void changed();

private:
    QPointer<desk::Desk3> desk_;
    QPointer<frame::PreferenceHistory3> preferences_;
    QMetaObject::Connection watch_;
    QMetaObject::Connection sessionWatch_;
};

}  // namespace quillmar::window
