#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame/PreferenceHistory3.h"

#include "frame/Links3.h"

namespace quillmar::stage {
class Studio;
}

// The stage toolbar's rules as plain values, so the tests and the QML read one set: which controls show
// at which width, their titles in both languages, and when the octave arrows stop.
namespace quillmar::instrument {

// The computer-keyboard octaves a track can reach: its lowest note's octave up to two octaves below its
// highest, never below the first (1 … 7 on the piano).
struct OctaveRange3 {
    std::int64_t low = 0;
    std::int64_t high = 0;
};
OctaveRange3 octaveRange(std::int64_t track);

// Where a step of the piano window lands: the window clamped to 0 … 5 and the computer octave that puts
// the 25 playable keys inside it.
struct PianoMove3 {
    std::int64_t oct = 0;
    std::int64_t computerOctave = 4;
};
PianoMove3 movedPiano(std::int64_t oct, std::int64_t step);

// The row of piano size controls.
struct PianoSize3 {
    bool large = false;
    bool full = false;  // all 88 keys show: the arrows have nothing to move
    std::string range;  // "A0–C8"
    bool rangeShown = true;
    double spacing = 5;
    std::string rowsTitle, rowsLabel;
    bool rowsOn = false;
    std::string sizeTitle, sizeSymbol, sizeLabel;
    bool downEnabled = false, upEnabled = false;
};
struct PianoSizeInputs3 {
    bool twoRows = false;
    double width = 1;
    bool icons = false;
    bool doubleLarge = true;
    bool singleLarge = false;
    std::int64_t oct = 2;
    std::int64_t computerOctave = 4;
    bool english = false;
};
PianoSize3 pianoSize(const PianoSizeInputs3& in);

// The instrument group's key-mode buttons and what the wide option group holds for a track.
struct KeyMode3 {
    bool surfaceSwitch = false;  // keys or strings, for the instruments with a string board
    std::string surfaceTitle;
    bool magnify = false;
};
KeyMode3 keyMode(std::int64_t track, bool strings, bool english);

struct OptionGroup3 {
    enum class Lead { strings, keyMode, none };
    Lead lead = Lead::keyMode;
    bool octave = true;
    bool velocity = true;
};
OptionGroup3 optionGroup(std::int64_t track);

// The toolbar's layout over a surface W wide.
struct ToolbarInputs3 {
    std::int64_t track = 0;
    bool practice = false;
    std::int64_t practiceLength = 0;
    bool practiceHigh = false;
    bool strum = false;
    bool compactStage = false;
    bool full = false;
    double width = 1;
};
struct StageToolbar3 {
    bool narrowPiano = false;
    bool compact = false;
    double spacing = 7;
    double buttonHeight = 28;
    bool midi = true;
    bool midiCompact = false;
    // The instrument group: narrow piano, wide piano (or a game), compact, or the nameplate.
    enum class Group { narrowPiano, piano, compact, nameplate };
    Group group = Group::nameplate;
    // The trailing group: the game's range, nothing, or the options (and the pin on the piano).
    enum class Trailing { practiceRange, none, options };
    Trailing trailing = Trailing::options;
    std::string practiceRange;
};
StageToolbar3 stageToolbar(const ToolbarInputs3& in);

// The floating pedalboard's width beside a surface W wide.
double pedalboardWidth(double W);

// The view of those rules over the live stage, with the actions of the buttons. The four stored switches
// are read and written through the same settings the stage's QML tracks, so a change from here shows
// there at once.
class StageControls3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* stage READ stage WRITE setStage NOTIFY changed)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY changed)
    Q_PROPERTY(bool twoRows READ twoRows WRITE setTwoRows NOTIFY changed)
    Q_PROPERTY(bool compactStage READ compactStage WRITE setCompactStage NOTIFY changed)
    Q_PROPERTY(bool floatingPedals READ floatingPedals WRITE setFloatingPedals NOTIFY floatingPedalsChanged)
    Q_PROPERTY(int computerOctave READ computerOctave WRITE setComputerOctave NOTIFY changed)
    Q_PROPERTY(bool options READ options WRITE setOptions NOTIFY changed)
    Q_PROPERTY(bool pedals READ pedals WRITE setPedals NOTIFY changed)

    Q_PROPERTY(bool english READ english NOTIFY changed)
    Q_PROPERTY(int track READ track NOTIFY changed)
    Q_PROPERTY(double buttonHeight READ buttonHeight NOTIFY changed)
    Q_PROPERTY(double spacing READ spacing NOTIFY changed)
    Q_PROPERTY(bool midiShown READ midiShown NOTIFY changed)
    Q_PROPERTY(bool midiCompact READ midiCompact NOTIFY changed)
    Q_PROPERTY(QString group READ group NOTIFY changed)
    Q_PROPERTY(QString trailing READ trailing NOTIFY changed)
    Q_PROPERTY(QString practiceRange READ practiceRange NOTIFY changed)
    Q_PROPERTY(bool practiceRunning READ practiceRunning NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

    // Voice menu.
    Q_PROPERTY(QString voiceTitle READ voiceTitle NOTIFY changed)
    Q_PROPERTY(QStringList voiceTitles READ voiceTitles NOTIFY changed)
    Q_PROPERTY(int voice READ voice NOTIFY changed)
    // Size controls.
    Q_PROPERTY(bool sizeIcons READ sizeIcons NOTIFY changed)
    Q_PROPERTY(QString rowsTitle READ rowsTitle NOTIFY changed)
    Q_PROPERTY(QString rowsLabel READ rowsLabel NOTIFY changed)
    Q_PROPERTY(bool rowsOn READ rowsOn NOTIFY changed)
    Q_PROPERTY(QString sizeTitle READ sizeTitle NOTIFY changed)
    Q_PROPERTY(QString sizeSymbol READ sizeSymbol NOTIFY changed)
    Q_PROPERTY(QString sizeLabel READ sizeLabel NOTIFY changed)
    Q_PROPERTY(bool downEnabled READ downEnabled NOTIFY changed)
    Q_PROPERTY(bool upEnabled READ upEnabled NOTIFY changed)
    Q_PROPERTY(QString range READ range NOTIFY changed)
    Q_PROPERTY(bool rangeShown READ rangeShown NOTIFY changed)
    Q_PROPERTY(double sizeSpacing READ sizeSpacing NOTIFY changed)
    // Octave control.
    Q_PROPERTY(QString octaveText READ octaveText NOTIFY changed)
    Q_PROPERTY(bool lowerEnabled READ lowerEnabled NOTIFY changed)
    Q_PROPERTY(bool raiseEnabled READ raiseEnabled NOTIFY changed)
    // Key-mode buttons and the option group.
    Q_PROPERTY(bool surfaceSwitchShown READ surfaceSwitchShown NOTIFY changed)
    Q_PROPERTY(QString surfaceTitle READ surfaceTitle NOTIFY changed)
    Q_PROPERTY(bool magnifyShown READ magnifyShown NOTIFY changed)
    Q_PROPERTY(bool magnify READ magnify NOTIFY changed)
    Q_PROPERTY(bool sustain READ sustain NOTIFY changed)
    Q_PROPERTY(int velocity READ velocity NOTIFY changed)
    Q_PROPERTY(QString groupLead READ groupLead NOTIFY changed)
    Q_PROPERTY(bool groupOctave READ groupOctave NOTIFY changed)
    Q_PROPERTY(bool groupVelocity READ groupVelocity NOTIFY changed)
    // Switches owned by the toolbar.
    Q_PROPERTY(bool keyHints READ keyHints NOTIFY changed)
    Q_PROPERTY(bool pinDials READ pinDials NOTIFY changed)
    Q_PROPERTY(bool pedalsOn READ pedalsOn NOTIFY changed)
    Q_PROPERTY(double pedalboardWidth READ pedalboardWidth NOTIFY changed)

public:
    explicit StageControls3(QObject* parent = nullptr);

    QObject* stage() const;
    void setStage(QObject* stage);
    double width() const { return width_; }
    void setWidth(double value);
    bool twoRows() const { return twoRows_; }
    void setTwoRows(bool value);
    bool compactStage() const { return compactStage_; }
    void setCompactStage(bool value);
    bool floatingPedals() const { return floatingPedals_; }
    void setFloatingPedals(bool value);
    int computerOctave() const { return computerOctave_; }
    void setComputerOctave(int value);
    bool options() const { return options_; }
    void setOptions(bool value);
    bool pedals() const { return pedals_; }
    void setPedals(bool value);

    bool english() const;
    int track() const;
    double buttonHeight() const { return compactStage_ ? 44 : 28; }
    double spacing() const { return toolbar().spacing; }
    bool midiShown() const { return toolbar().midi; }
    bool midiCompact() const { return toolbar().midiCompact; }
    QString group() const;
    QString trailing() const;
    QString practiceRange() const { return QString::fromStdString(toolbar().practiceRange); }
    bool practiceRunning() const;
    bool busy() const;  // recording or playing: no practice starts

    QString voiceTitle() const;
    QStringList voiceTitles() const;
    int voice() const;

    bool sizeIcons() const;
    bool large() const { return size().large; }
    QString rowsTitle() const { return QString::fromStdString(size().rowsTitle); }
    QString rowsLabel() const { return QString::fromStdString(size().rowsLabel); }
    bool rowsOn() const { return size().rowsOn; }
    QString sizeTitle() const { return QString::fromStdString(size().sizeTitle); }
    QString sizeSymbol() const { return QString::fromStdString(size().sizeSymbol); }
    QString sizeLabel() const { return QString::fromStdString(size().sizeLabel); }
    bool downEnabled() const { return size().downEnabled; }
    bool upEnabled() const { return size().upEnabled; }
    QString range() const { return QString::fromStdString(size().range); }
    bool rangeShown() const { return size().rangeShown; }
    double sizeSpacing() const { return size().spacing; }

    QString octaveText() const;
    bool lowerEnabled() const;
    bool raiseEnabled() const;

    bool surfaceSwitchShown() const;
    QString surfaceTitle() const;
    bool magnifyShown() const;
    bool magnify() const;
    bool sustain() const;
    int velocity() const;
    QString groupLead() const;
    bool groupOctave() const { return optionGroup(track()).octave; }
    bool groupVelocity() const { return optionGroup(track()).velocity; }

    bool keyHints() const;
    bool pinDials() const;
    bool pedalsOn() const;
    double pedalboardWidth() const { return instrument::pedalboardWidth(width_); }

    // The voice menu: choosing the current voice does nothing; another releases the held notes and
    // changes the song's piano as one undo step.
    Q_INVOKABLE void chooseVoice(int index);
    Q_INVOKABLE void movePiano(int step);
    Q_INVOKABLE void toggleRows();
    Q_INVOKABLE void autoRows();
    Q_INVOKABLE void toggleSize();
    Q_INVOKABLE void stepDown();
    Q_INVOKABLE void stepUp();
    // The octave control: moves the computer keyboard only, holding the notes that sound.
    Q_INVOKABLE void lowerOctave();
    Q_INVOKABLE void raiseOctave();
    Q_INVOKABLE void startPractice();
    Q_INVOKABLE void openPractice();
    Q_INVOKABLE void toggleKeyHints();
    Q_INVOKABLE void togglePin();
    Q_INVOKABLE void toggleSustain();
    Q_INVOKABLE void toggleStrings();
    Q_INVOKABLE void toggleMagnify();
    // The fader's 0 … 1 as a velocity of at least 1; the slider's 1 … 127 cut to a whole number.
    Q_INVOKABLE void setVelocityFraction(double fraction);
    Q_INVOKABLE void setVelocityValue(double value);
    Q_INVOKABLE void openTone();
    Q_INVOKABLE void pressPedals();

signals:
    void changed();
    void floatingPedalsChanged();
    // The computer octave lives with the desk; the host writes it back through its binding.
    void computerOctaveRequested(int octave);

private:
    stage::Studio* studio() const;
    StageToolbar3 toolbar() const;
    PianoSize3 size() const;
    void requestOctave(std::int64_t octave);

    QPointer<QObject> stage_;
    frame::Links3 links_;
    double width_ = 1;
    bool twoRows_ = false;
    bool compactStage_ = false;
    bool floatingPedals_ = false;
    int computerOctave_ = 4;
    bool options_ = false;
    bool pedals_ = false;
    frame::TrackedSetting3 keyHints_, doubleLarge_, singleLarge_, pinDials_;
};

}  // namespace quillmar::instrument
