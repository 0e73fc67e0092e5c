#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "frame/Links3.h"

namespace quillmar::stage {
class Studio;
}

namespace quillmar::instrument {

// The built-in guitar chords: name → one character per string from the lowest string up, a digit for
// the fret and "x" for a muted one. Built on first use and never changed; a std::map keeps the names in
// code-point order, which is the order the chord menu lists them in.
const std::map<std::string, std::string>& shapes();

// A shape text as the stage's `shape`: read from the last character to the first, so index 0 is the
// highest string; anything that is not a number mutes its string.
std::vector<int> shapeFromText(std::string_view text);

// The guitar and bass controls of the stage: strum switch, chord menu, per-string editors and fret menu.
// They write the stage's fields directly; none records an undo step or releases held notes, since a
// player changes them while playing.
class StringControls3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* stage READ stage WRITE setStage NOTIFY changed)
    Q_PROPERTY(bool strumShown READ strumShown NOTIFY changed)
    Q_PROPERTY(bool chordShown READ chordShown NOTIFY changed)
    Q_PROPERTY(bool fretShown READ fretShown NOTIFY changed)
    Q_PROPERTY(bool strum READ strum NOTIFY changed)
    Q_PROPERTY(QString strumTitle READ strumTitle NOTIFY changed)
    Q_PROPERTY(QString chordTitle READ chordTitle NOTIFY changed)
    Q_PROPERTY(QString fretTitle READ fretTitle NOTIFY changed)
    Q_PROPERTY(QStringList chordNames READ chordNames CONSTANT)
    Q_PROPERTY(QStringList editorLabels READ editorLabels NOTIFY changed)

public:
    explicit StringControls3(QObject* parent = nullptr);

    QObject* stage() const;
    void setStage(QObject* stage);
    bool strumShown() const;
    bool chordShown() const;
    bool fretShown() const;
    bool strum() const;
    QString strumTitle() const;
    QString chordTitle() const;
    QString fretTitle() const;
    QStringList chordNames() const;
    // One label per string 0…5: "×" for a muted string (any negative fret, or an entry a shorter shape
    // lacks), else the fret.
    QStringList editorLabels() const;

    Q_INVOKABLE void toggleStrum();
    // Replaces all six strings with the named chord; an unknown name changes nothing.
    Q_INVOKABLE void chooseChord(const QString& name);
    // Sets string `index` to `fret` (−1 mutes); only that entry changes.
    Q_INVOKABLE void setString(int index, int fret);
    // The menu's n, 1…24, as the first fret shown, n − 1.
    Q_INVOKABLE void chooseFret(int n);

signals:
    void changed();

private:
    stage::Studio* studio() const;

    QPointer<QObject> stage_;
    frame::Links3 links_;
};

} // namespace quillmar::instrument
