#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <optional>
#include <span>
#include <vector>

#include "core/Song.h"
#include "engine/Resources.h"
#include "frame/StudioSkin.h"

class QPainter;

namespace quillmar::stage {
class Studio;
}

// The thin faces of the classic song views for QML: each reads the stage model, hands geometry and texts
// to its view and turns a press into one stage edit (an undo step, then the whole song written back).
namespace quillmar::performance {

// Watches a stage model and says `changed` whenever anything it shows may have changed.
class ClassicFace3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* studio READ studioObject WRITE setStudioObject NOTIFY studioChanged)
    // Counts the stage's changes: a binding over an invokable reads it to be evaluated again.
    Q_PROPERTY(int tick READ tick NOTIFY changed)

public:
    explicit ClassicFace3(QObject* parent = nullptr);
    int tick() const { return tick_; }
    QObject* studioObject() const;
    void setStudioObject(QObject* studio);
    stage::Studio* studio() const;

signals:
    void studioChanged();
    void changed();

protected:
    int tick_ = 0;
    QPointer<stage::Studio> studio_;
    std::vector<QMetaObject::Connection> watching_;
};

// The song panel and its note details.
class ClassicPanel3 : public ClassicFace3 {
    Q_OBJECT
    QML_ELEMENT
    // "none", "full", "tone", "note", "loop", "bars", "text" or "load".
    Q_PROPERTY(QString face READ face NOTIFY changed)
    Q_PROPERTY(bool english READ english NOTIFY changed)
    Q_PROPERTY(int barCount READ barCount NOTIFY changed)
    Q_PROPERTY(int lo READ lo NOTIFY changed)
    Q_PROPERTY(int hi READ hi NOTIFY changed)
    Q_PROPERTY(QString textLabel READ textLabel NOTIFY changed)
    Q_PROPERTY(QString question READ question NOTIFY changed)
    Q_PROPERTY(QString current READ current NOTIFY changed)
    Q_PROPERTY(QString noteTitle READ noteTitle NOTIFY changed)
    Q_PROPERTY(bool noteInSong READ noteInSong NOTIFY changed)
    Q_PROPERTY(QVariantList noteValues READ noteValues NOTIFY changed)
    Q_PROPERTY(QVariantList noteRanges READ noteRanges NOTIFY changed)
    Q_PROPERTY(QString warning READ warning WRITE setWarning NOTIFY warningChanged)

public:
    explicit ClassicPanel3(QObject* parent = nullptr);

    QString face() const;
    bool english() const;
    int barCount() const;
    int lo() const;
    int hi() const;
    QString textLabel() const;
    QString question() const;
    QString current() const;
    QString noteTitle() const;
    bool noteInSong() const;
    // Pitch, start, duration and velocity of the note shown, and their ranges as [lo, hi] pairs.
    QVariantList noteValues() const;
    QVariantList noteRanges() const;
    QString warning() const { return warning_; }
    void setWarning(const QString& value);

    // Where "jade" is looked up; the program's resources unless a test sets a folder of its own.
    void setResources(engine::Resources resources) { resources_ = std::move(resources); }

    Q_INVOKABLE void close();
    Q_INVOKABLE void confirmLoop(int from, int to);
    Q_INVOKABLE void insertBar();
    Q_INVOKABLE void deleteBar();
    Q_INVOKABLE void confirmBars(int amount);
    Q_INVOKABLE void confirmText();
    Q_INVOKABLE void confirmLoad();
    // Field 0 … 3 (pitch, start, duration, velocity) of the note shown.
    Q_INVOKABLE void setNoteValue(int field, int value);
    Q_INVOKABLE void deleteNote();
    Q_INVOKABLE void listen();
    Q_INVOKABLE void apply();

signals:
    void warningChanged();

private:
    void stopForEdit();
    void finish();
    QString warning_;
    std::optional<engine::Resources> resources_;
};

// The piano roll of the selected track.
class ClassicRoll3 : public ClassicFace3 {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
    Q_PROPERTY(double areaWidth READ areaWidth WRITE setAreaWidth NOTIFY zoomChanged)
    Q_PROPERTY(double step READ step NOTIFY zoomChanged)
    Q_PROPERTY(int track READ track NOTIFY changed)
    Q_PROPERTY(int bar READ bar NOTIFY changed)
    Q_PROPERTY(int barCount READ barCount NOTIFY changed)
    Q_PROPERTY(int low READ low NOTIFY changed)
    Q_PROPERTY(int high READ high NOTIFY changed)
    Q_PROPERTY(double gridHeight READ gridHeight NOTIFY changed)
    Q_PROPERTY(bool voice READ voice NOTIFY changed)
    Q_PROPERTY(QString position READ position NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(QString keyTitle READ keyTitle NOTIFY changed)

public:
    explicit ClassicRoll3(QObject* parent = nullptr);

    double zoom() const { return zoom_; }
    void setZoom(double value);
    double areaWidth() const { return width_; }
    void setAreaWidth(double value);
    double step() const;
    int track() const;
    int bar() const;
    int barCount() const;
    int low() const;
    int high() const;
    double gridHeight() const;
    bool voice() const { return track() == 4; }
    QString position() const;
    QString hint() const;
    QString keyTitle() const;

    Q_INVOKABLE QString keyLabel(int pitch) const;
    Q_INVOKABLE bool blackKey(int pitch) const;
    Q_INVOKABLE QColor keyColor(int pitch, const QString& skin) const;
    // The y of the middle of the row the roll first centres.
    Q_INVOKABLE double centreY() const;
    Q_INVOKABLE void previous();
    Q_INVOKABLE void next();
    Q_INVOKABLE void zoomIn();
    Q_INVOKABLE void zoomOut();
    Q_INVOKABLE void press(int pitch);
    Q_INVOKABLE void tap(int bar, double x, double y);

    // One bar's grid.
    static void draw(QPainter& painter, const Song& song, std::int64_t track, std::int64_t bar, double step,
                     bool running, double pos, frame::StudioSkin skin);

signals:
    void zoomChanged();

private:
    double zoom_ = 1.0;
    double width_ = 0;
};

// The track timeline, its heads and its controls row.
class ClassicTimeline3 : public ClassicFace3 {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY layoutChanged)
    Q_PROPERTY(bool small READ small WRITE setSmall NOTIFY layoutChanged)
    Q_PROPERTY(int rows READ rows WRITE setRows NOTIFY layoutChanged)
    Q_PROPERTY(double h READ h NOTIFY changed)
    Q_PROPERTY(double w READ w NOTIFY changed)
    Q_PROPERTY(double headWidth READ headWidth NOTIFY layoutChanged)
    Q_PROPERTY(int barCount READ barCount NOTIFY changed)
    Q_PROPERTY(int chunkCount READ chunkCount NOTIFY changed)
    Q_PROPERTY(QVariantList tracks READ tracks NOTIFY changed)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
    Q_PROPERTY(QStringList ruler READ ruler NOTIFY changed)
    Q_PROPERTY(bool paging READ paging NOTIFY changed)
    Q_PROPERTY(QString pageText READ pageText NOTIFY changed)
    Q_PROPERTY(QString percentText READ percentText NOTIFY changed)
    Q_PROPERTY(QString position READ position NOTIFY changed)
    Q_PROPERTY(bool mergeHere READ mergeHere NOTIFY changed)
    Q_PROPERTY(bool classical READ classical NOTIFY changed)
    Q_PROPERTY(double zoomPosition READ zoomPosition NOTIFY changed)

public:
    explicit ClassicTimeline3(QObject* parent = nullptr);

    double width() const { return width_; }
    void setWidth(double value);
    bool small() const { return small_; }
    void setSmall(bool value);
    int rows() const { return rows_; }
    void setRows(int value);
    double h() const;
    double w() const;
    double headWidth() const;
    int barCount() const;
    int chunkCount() const;
    QVariantList tracks() const;
    // One map per section: number ("01"), name, start, end, width.
    QVariantList sections() const;
    QStringList ruler() const;
    bool paging() const;
    QString pageText() const;
    QString percentText() const;
    QString position() const;
    bool mergeHere() const;
    bool classical() const;
    double zoomPosition() const;

    Q_INVOKABLE QString trackName(int track) const;
    Q_INVOKABLE QString icon(int track) const;
    Q_INVOKABLE bool muted(int track) const;
    Q_INVOKABLE bool soloed(int track) const;
    Q_INVOKABLE double volume(int track) const;
    Q_INVOKABLE void beginVolume();
    Q_INVOKABLE void setVolume(int track, double value);
    Q_INVOKABLE void toggleMute(int track);
    Q_INVOKABLE void toggleSolo(int track);
    Q_INVOKABLE void selectTrack(int track);
    Q_INVOKABLE void tapSection(int index);
    Q_INVOKABLE void tapRuler(int bar);
    Q_INVOKABLE void tapLane(int track, int chunk, double x);
    Q_INVOKABLE void pageUp();
    Q_INVOKABLE void pageDown();
    Q_INVOKABLE void openBars();
    Q_INVOKABLE void previous();
    Q_INVOKABLE void next();
    Q_INVOKABLE void toggleFollow();
    Q_INVOKABLE void setZoomPosition(double value);
    Q_INVOKABLE void splitOrMerge();
    Q_INVOKABLE void openSection();
    Q_INVOKABLE void openChord();
    Q_INVOKABLE void duplicate();
    Q_INVOKABLE void clearCell();

    // The notes of a lane, filtered from the song once per song.
    const std::vector<Note>& laneNotes(std::int64_t track) const;

    struct Chunk {
        const Song* song = nullptr;
        std::span<const Note> notes;
        std::int64_t track = 0, chunk = 0;
        double w = 58, h = 41;
        std::int64_t bar = 0, selected = 0;
        bool running = false;
        double pos = 0;
        frame::StudioSkin skin = frame::defaultSkin;
    };
    static void draw(QPainter& painter, const Chunk& chunk);

signals:
    void layoutChanged();

private:
    double width_ = 800;
    bool small_ = false;
    int rows_ = 5;
    mutable std::map<std::int64_t, std::vector<Note>> lanes_;
    QMetaObject::Connection songWatch_;
};

// One bar of the roll, drawn and tapped in its own coordinates.
class ClassicRollBar3 : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* roll READ rollObject WRITE setRollObject NOTIFY rollChanged)
    Q_PROPERTY(int bar MEMBER bar_ NOTIFY rollChanged)
    Q_PROPERTY(QString skin MEMBER skin_ NOTIFY rollChanged)

public:
    explicit ClassicRollBar3(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
    QObject* rollObject() const { return roll_; }
    void setRollObject(QObject* roll);

signals:
    void rollChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<ClassicRoll3> roll_;
    QMetaObject::Connection watch_;
    int bar_ = 0;
    QString skin_;
};

// Up to six bars of one timeline lane.
class ClassicLaneChunk3 : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* timeline READ timelineObject WRITE setTimelineObject NOTIFY timelineChanged)
    Q_PROPERTY(int track MEMBER track_ NOTIFY timelineChanged)
    Q_PROPERTY(int chunk MEMBER chunk_ NOTIFY timelineChanged)
    Q_PROPERTY(QString skin MEMBER skin_ NOTIFY timelineChanged)

public:
    explicit ClassicLaneChunk3(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
    QObject* timelineObject() const { return timeline_; }
    void setTimelineObject(QObject* timeline);

signals:
    void timelineChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<ClassicTimeline3> timeline_;
    QMetaObject::Connection watch_;
    int track_ = 0;
    int chunk_ = 0;
    QString skin_;
};

// Registers "Panel", "Roll" and "Timeline" in the frame's view registry.
void registerClassicViews();

}  // namespace quillmar::performance
