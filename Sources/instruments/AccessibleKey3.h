#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quillmar::instrument {

class KeyboardCanvas3;

// One piano key for assistive technology, laid over the key's zone by the accessible piano. Its accessible
// interface (a button named by pitch, solfège and computer key, with the mode's hint as description)
// offers the press action, which previews the key, and in answer mode the named action "Play as my answer",
// which plays it into the ear-practice game. Qt Quick's own accessibility has no named actions, so the
// interface is ours, from a factory installed when the first key is made.
class AccessibleKey3 : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* canvas READ canvasObject WRITE setCanvas NOTIFY canvasChanged)
    Q_PROPERTY(int zone MEMBER zone_ NOTIFY keyChanged)
    Q_PROPERTY(int pitch MEMBER pitch_ NOTIFY keyChanged)
    Q_PROPERTY(QString label MEMBER label_ NOTIFY keyChanged)

public:
    explicit AccessibleKey3(QQuickItem* parent = nullptr);

    QObject* canvasObject() const;
    void setCanvas(QObject* canvas);
    int zone() const noexcept { return zone_; }
    int pitch() const noexcept { return pitch_; }
    const QString& label() const noexcept { return label_; }
    // What the canvas says of every key now.
    QString hint() const;
    bool answerMode() const;
    bool keyEnabled() const;
    QString answerAction() const;

    // Previews the key; with `answer` plays it into the game as well.
    void preview(bool answer);

    // The name of the answer action in both languages, as assistive technology is told it.
    static QString answerActionName(bool english);

signals:
    void canvasChanged();
    void keyChanged();

private:
    QPointer<KeyboardCanvas3> canvas_;
    int zone_ = -1;
    int pitch_ = -1;
    QString label_;
};

}  // namespace quillmar::instrument
