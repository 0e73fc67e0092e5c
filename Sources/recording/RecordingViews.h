#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quillmar::recording {

// The views' registration is `registerRecordingViews()` (recording/InsertPanel3.h): "InsertPanel3" and
// "CapturePanel3" for the capture sheet.

// What the views make of their hosts' objects, for QML.
class RecordingViews : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // A recording panel over the project desk `desk` (a Desk3), owned by `owner`; null for anything else.
    Q_INVOKABLE QObject* capture(QObject* desk, QObject* owner) const;
};

}  // namespace quillmar::recording
