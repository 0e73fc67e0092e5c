#pragma once

#include <QObject>
#include <QQmlEngine>

namespace quillmar::frame {

// The open and save panels Qt draws itself keep one light look in every skin: their path bar is white
// whatever the palette says, so a dark palette would put white names on it; and the stock palette they
// otherwise fall back to writes the current file's name in white on a pale tint.
class FilePanelLook3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Gives the drawn panels in the window of `dialog` (a FileDialog, once opened) the light palette of
    // the program's controls. False when there is none (not opened yet, or a native panel).
    Q_INVOKABLE bool dress(QObject* dialog) const;
};

}  // namespace quillmar::frame
