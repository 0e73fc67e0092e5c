#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "performance/RackKeys3.h"
#include "performance/RackLayout3.h"
#include "performance/RackRules3.h"
#include "stage/Studio.h"

namespace quillmar::frame {
class TrackedSetting3;
}

namespace quillmar::stage {
class Studio;
}

namespace quillmar::performance {

// The keyboard over the stage model.
class StudioKeys3 : public KeyStage3 {
public:
    explicit StudioKeys3(stage::Studio& studio) : studio_(studio) {}
    std::int64_t track() const override;
    std::int64_t oct() const override;
    void setOct(std::int64_t value) override;
    bool holds(std::int64_t contact) const override;
    bool panelOpen() const override;
    std::optional<Game> practice() const override;
    bool running() const override;
    void hit(std::int64_t contact, std::int64_t pitch, double position) override;
    void release(std::int64_t contact) override;
    void play() override;
    void stop() override;
    void pausePractice(bool exit) override;
    void hearPhrase() override;

private:
    stage::Studio& studio_;
};

// The desk's face for QML: the layout of the current size and the keyboard.
class RackModel3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* studio READ studio WRITE setStudio NOTIFY studioChanged)
    Q_PROPERTY(double width MEMBER width_ WRITE setWidth NOTIFY layoutChanged)
    Q_PROPERTY(double height MEMBER height_ WRITE setHeight NOTIFY layoutChanged)
    Q_PROPERTY(bool keysOnly READ keysOnly WRITE setKeysOnly NOTIFY layoutChanged)
    Q_PROPERTY(bool stringsOnly READ stringsOnly WRITE setStringsOnly NOTIFY layoutChanged)
    Q_PROPERTY(bool canFocus READ canFocus NOTIFY layoutChanged)
    Q_PROPERTY(bool focusEnabled READ focusEnabled NOTIFY layoutChanged)
    Q_PROPERTY(bool shortLayout READ shortLayout NOTIFY layoutChanged)
    Q_PROPERTY(bool tight READ tight NOTIFY layoutChanged)
    Q_PROPERTY(bool shortFocus READ shortFocus NOTIFY layoutChanged)
    Q_PROPERTY(bool floatingPedals READ floatingPedals NOTIFY layoutChanged)
    Q_PROPERTY(QString clock READ clock NOTIFY transportChanged)
    Q_PROPERTY(QString tempo READ tempo NOTIFY transportChanged)
    Q_PROPERTY(QString loopRange READ loopRange NOTIFY transportChanged)
    Q_PROPERTY(bool undoEnabled READ undoEnabled NOTIFY transportChanged)
    Q_PROPERTY(bool redoEnabled READ redoEnabled NOTIFY transportChanged)
    Q_PROPERTY(double level READ level NOTIFY levelChanged)
    Q_PROPERTY(bool practising READ practising NOTIFY layoutChanged)
    Q_PROPERTY(bool inputMode READ inputMode NOTIFY layoutChanged)
    Q_PROPERTY(QString headingDesign READ headingDesign NOTIFY layoutChanged)
    Q_PROPERTY(QObject* playbackFeedback READ playbackFeedback NOTIFY studioChanged)
    Q_PROPERTY(QObject* historyFeedback READ historyFeedback NOTIFY studioChanged)
    Q_PROPERTY(QString skin READ skin WRITE setSkin NOTIFY skinChanged)
    Q_PROPERTY(bool demoCard READ demoCard NOTIFY layoutChanged)
    Q_PROPERTY(bool transportStacked READ transportStacked NOTIFY layoutChanged)
    Q_PROPERTY(bool meterShown READ meterShown NOTIFY layoutChanged)
    Q_PROPERTY(QString title READ title NOTIFY namesChanged)
    Q_PROPERTY(bool loop READ loop NOTIFY transportChanged)
    Q_PROPERTY(QVariantList tracks READ tracks NOTIFY namesChanged)
    Q_PROPERTY(QString trackLabel READ trackLabel NOTIFY namesChanged)
    Q_PROPERTY(QStringList trackNames READ trackNames NOTIFY namesChanged)
    Q_PROPERTY(QVariantList stems READ stems NOTIFY namesChanged)
    Q_PROPERTY(double t READ t NOTIFY layoutChanged)
    Q_PROPERTY(bool narrow READ narrow NOTIFY layoutChanged)
    Q_PROPERTY(bool compactFocus READ compactFocus NOTIFY layoutChanged)
    Q_PROPERTY(bool compactStage READ compactStage NOTIFY layoutChanged)
    Q_PROPERTY(bool fillHeight READ fillHeight NOTIFY layoutChanged)
    Q_PROPERTY(double stageHeight READ stageHeight NOTIFY layoutChanged)
    Q_PROPERTY(double topHeight READ topHeight NOTIFY layoutChanged)
    Q_PROPERTY(double boardHeight READ boardHeight NOTIFY layoutChanged)
    Q_PROPERTY(double lanesHeight READ lanesHeight NOTIFY layoutChanged)
    Q_PROPERTY(double columnWidth READ columnWidth NOTIFY layoutChanged)
    Q_PROPERTY(double columnPadding READ columnPadding NOTIFY layoutChanged)
    Q_PROPERTY(int rows READ rows NOTIFY layoutChanged)
    Q_PROPERTY(bool board READ board NOTIFY layoutChanged)
    Q_PROPERTY(bool classical READ classical NOTIFY layoutChanged)
    Q_PROPERTY(int computerOctave READ computerOctave WRITE setComputerOctave NOTIFY computerOctaveChanged)

public:
    explicit RackModel3(QObject* parent = nullptr);
    ~RackModel3() override;

    QObject* studio() const;
    void setStudio(QObject* studio);
    void setWidth(double value);
    void setHeight(double value);

    double t() const { return layout().t; }
    bool narrow() const { return layout().narrow; }
    bool compactFocus() const { return layout().compactFocus; }
    bool compactStage() const { return layout().compactStage; }
    bool fillHeight() const { return layout().fillHeight; }
    double stageHeight() const { return layout().stageHeight; }
    double topHeight() const { return layout().topHeight; }
    double boardHeight() const { return layout().boardHeight; }
    double lanesHeight() const { return layout().lanesHeight; }
    double columnWidth() const { return layout().columnWidth; }
    double columnPadding() const { return layout().columnPadding; }
    int rows() const { return static_cast<int>(layout().rows); }
    bool shortLayout() const { return layout().isShort; }
    bool tight() const { return layout().tight; }
    bool shortFocus() const { return layout().shortFocus; }
    bool floatingPedals() const { return layout().floatingPedals; }
    bool board() const;
    bool classical() const;
    RackLayout3 layout() const;

    bool keysOnly() const;
    void setKeysOnly(bool value);
    bool stringsOnly() const;
    void setStringsOnly(bool value);
    FocusState3 focusState() const;
    bool canFocus() const;
    bool focusEnabled() const;

    QString clock() const;
    QString tempo() const;
    QString loopRange() const;
    bool undoEnabled() const;
    bool redoEnabled() const;
    double level() const;
    QString skin() const;
    QObject* playbackFeedback() const;
    QObject* historyFeedback() const;
    bool practising() const;
    bool inputMode() const;
    // The desk's heading font design for the skin and the song's genre: "system", "rounded" or "serif".
    QString headingDesign() const;
    void setSkin(const QString& skin);
    bool demoCard() const;
    bool transportStacked() const { return performance::transportStacked(t()); }
    bool meterShown() const { return performance::meterShown(t()); }
    // The song's tracks in display order, named in the stage's language.
    QStringList trackNames() const;
    // The selected track's name.
    QString trackLabel() const { return trackName(studio_ ? studio_->track() : 0); }
    QString title() const;
    bool loop() const;
    QVariantList tracks() const;
    // One entry per track of the song: name, track and whether it has notes to export.
    QVariantList stems() const;

    int computerOctave() const;
    void setComputerOctave(int value);

    // A key event from the desk's focus scope; true when the desk used it.
    Q_INVOKABLE bool handleKey(const QString& text, int key, bool down, bool autoRepeat, int modifiers);
    Q_INVOKABLE void releaseKeyboard();
    // The desk lost focus, a panel opened, or the window left the active phase.
    Q_INVOKABLE void focusLost();
    Q_INVOKABLE void sceneLeft(bool background);
    // The stage layer left the instrument stage: practice mode ends.
    Q_INVOKABLE void leavePractice();
    // The desk left the screen: unless the studio window took over, the performance is finished.
    Q_INVOKABLE void disappeared();
    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void rewind();
    Q_INVOKABLE void backToStudio();

    // Transport: every stop keeps a checkpoint; every start is a plain run from the selected bar.
    Q_INVOKABLE void record();
    Q_INVOKABLE void toggleLoop();
    Q_INVOKABLE void toggleMetronome();
    Q_INVOKABLE void tempoBy(int change);
    Q_INVOKABLE void openTempo();
    Q_INVOKABLE void openLoop();
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    // The focus button: lets every note go, then turns the current track's stored flag over.
    Q_INVOKABLE void toggleFocus();
    Q_INVOKABLE void allNotesOff();
    // A mode button: lets every note go, then shows the layer.
    Q_INVOKABLE void chooseMode(int mode);
    // The track menu: selects the track at the current bar and scrolls the lanes to it.
    Q_INVOKABLE void chooseTrack(int track, int rows);
    // The audio warning: starts the engine again and shows whether it still runs silently.
    Q_INVOKABLE void reconnectAudio();

    // The name of track `k` in the stage's language; empty for an index without a name.
    Q_INVOKABLE QString trackName(int k) const;
    // Where the compact strip puts its controls at this width (strip, menu, clock, shortTransport,
    // trackMenuWidth, focusIcon).
    Q_INVOKABLE QVariantMap compact(double width) const;
    Q_INVOKABLE void switchGenre(bool rock);
    // The language control: the stage's language and the interface's switch together.
    Q_INVOKABLE void toggleLanguage();
    Q_INVOKABLE void save();
    // An export kind ("wav", "mid", "json"); a stem is a track index, -1 for none.
    Q_INVOKABLE void exportSong(const QString& kind, int stem);
    // A project-menu word: the studio panels stop the transport first; the guitar panels move to the guitar.
    Q_INVOKABLE void open(const QString& word);
    // The local agent switch; a failing start shows its words and leaves the agent off.
    Q_INVOKABLE void toggleAgent();

    // The file picked in the importer; the error's words go to the stage's alert.
    Q_INVOKABLE bool importFile(const QUrl& file);
    // The exporter's result: empty words for a saved file.
    Q_INVOKABLE void exportFinished(const QString& error);
    // The window's colour and label for the skin.
    Q_INVOKABLE void applyPalette(QQuickWindow* window, const QString& skin);

signals:
    void studioChanged();
    void layoutChanged();
    void computerOctaveChanged();
    void transportChanged();
    void levelChanged();
    void skinChanged();
    void namesChanged();

private:
    QPointer<stage::Studio> studio_;
    std::unique_ptr<StudioKeys3> stage_;
    std::unique_ptr<RackKeys3> keys_;
    double width_ = 0;
    double height_ = 0;
    std::unique_ptr<frame::TrackedSetting3> keysOnly_;
    std::unique_ptr<frame::TrackedSetting3> stringsOnly_;
    std::unique_ptr<frame::TrackedSetting3> skin_;
};

// Registers "Rack" in the frame's view registry.
void registerPerformanceViews();

}  // namespace quillmar::performance
