#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <QQmlEngine>
#include <QQuickItem>

namespace quillmar::frame {

// The open and save panels Qt draws itself keep one light look in every skin: their path bar is white
// whatever the palette says, so a dark palette would put white names on it; and the stock palette they
// otherwise fall back to writes the current file's name in white on a pale tint.
class FilePanelLook3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The studio's language, for the panel's own buttons.
    Q_PROPERTY(bool english READ english NOTIFY englishChanged)

public:
    explicit FilePanelLook3(QObject* parent = nullptr);
    bool english() const;

    // Gives the drawn panels in the window of `dialog` (a FileDialog, once opened) the light palette of
    // the program's controls. False when there is none (not opened yet, or a native panel).
    Q_INVOKABLE bool dress(QObject* dialog) const;
    // The file-name field of the drawn save panel of `dialog` while it is shown; none for a native panel.
    Q_INVOKABLE QQuickItem* nameField(QObject* dialog) const;
    // Makes `file` the chosen file of the drawn panel of `dialog` while it is shown, as picking it in the
    // list would (which also enables its Save button).
    Q_INVOKABLE void choose(QObject* dialog, const QUrl& file) const;
    // The file a name typed into that field stands for: the name in `folder` (a name that is a whole path
    // stays one). Empty when the name is.
    Q_INVOKABLE QUrl fileIn(const QUrl& folder, const QString& name) const;
    // The item above the shown drawn panel's file list that holds its path bar, where the open panel's
    // location field goes; none for a native panel.
    Q_INVOKABLE QQuickItem* locationHost(QObject* dialog) const;
    // Where a location typed into an open panel leads, read against `folder` (the one the panel shows):
    // "~" is home, a file URL its file. `kind` is "file" (with `file`), "folder" (with `file`), "missing",
    // "refused" (a file none of `globs` takes) or "none" (nothing typed).
    Q_INVOKABLE QVariantMap locate(const QUrl& folder, const QString& typed, const QStringList& globs) const;
    // What `typed` leads to in the shown drawn panel of `dialog`, read against the folder it shows and the
    // file type chosen in it (whose name comes as `filter`). A file becomes the panel's chosen file, so its
    // Open button opens that and nothing else; anything else leaves the panel with no file chosen. With
    // `go`, a folder is shown in the panel.
    Q_INVOKABLE QVariantMap take(QObject* dialog, const QString& typed, bool go) const;
    // While the panel of `dialog` shows `field`, the keys a person types into the panel go into it: a
    // character typed anywhere in the panel outside another text field lands in the field, and the field
    // keeps the keys the panel's own list takes as it fills, until the person moves on with the mouse or Tab.
    Q_INVOKABLE void keepKeys(QObject* dialog, QQuickItem* field) const;
    // Gives the drawn panel's own labels (its file name and file type) the studio's language.
    Q_INVOKABLE void speak(QObject* dialog) const;
    // Keeps the dialog's window that of the item holding it. Qt looks for it only once, when the dialog is
    // made; a view made before it is put in a window (a registered view's loader) leaves it with none, and
    // a dialog without a window never opens.
    Q_INVOKABLE void follow(QObject* dialog) const;
    // Where a panel opens unless told otherwise: the user's documents folder, else home (never the
    // folder the program happened to be started from).
    Q_INVOKABLE QUrl startFolder() const;

signals:
    void englishChanged();
};

}  // namespace quillmar::frame
