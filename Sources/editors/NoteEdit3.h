#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/Uuid.h"
#include "document/BeatClock3.h"
#include "desk/Desk3.h"
#include "document/Opus.h"
#include "editors/BarSelection3.h"
#include "editors/NoteGeometry3.h"
#include "editors/NotePreview3.h"
#include "editors/ScaleGuide3.h"

namespace quillmar::editors {

class BarEditor3;

// One event of the canvas's drag: where it began, where it is now (canvas points).
struct Gesture3 {
    double startX = 0;
    double startY = 0;
    double x = 0;
    double y = 0;

    double tx() const { return x - startX; }
    double ty() const { return y - startY; }
};

// The piano-roll editor of one instrument track. It is given the track, the beat clock, the playhead
// and a commit closure (usually all taken from a desk: the studio's, or a lesson's exercise desk) and
// never changes the project itself: every edit hands a changed copy of the whole track to `apply`,
// which the desk records as one undo step. It also auditions single notes, rendered offline as a
// one-bar project on a worker and played through a preview player.
//
// Main thread only. `changed` is sent after every change of anything the views show.
class NoteEdit3 : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(NoteEditState3)
    Q_PROPERTY(QObject* desk READ deskObject WRITE setDeskObject NOTIFY deskChanged)
    Q_PROPERTY(double pianoHeight READ pianoHeight WRITE setPianoHeight NOTIFY changed)
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY changed)
    Q_PROPERTY(int instrument READ instrument NOTIFY changed)
    Q_PROPERTY(bool drums READ drums NOTIFY changed)
    Q_PROPERTY(bool audioTrack READ audioTrack NOTIFY changed)
    Q_PROPERTY(int rows READ rowsValue NOTIFY changed)
    Q_PROPERTY(int first READ firstValue NOTIFY changed)
    Q_PROPERTY(int low READ lowValue NOTIFY changed)
    Q_PROPERTY(int high READ highValue NOTIFY changed)
    Q_PROPERTY(double start READ start NOTIFY changed)
    Q_PROPERTY(double span READ span NOTIFY changed)
    Q_PROPERTY(double total READ total NOTIFY changed)
    Q_PROPERTY(double window READ window NOTIFY changed)
    Q_PROPERTY(bool following READ following NOTIFY changed)
    Q_PROPERTY(int barNumber READ barNumber NOTIFY changed)
    Q_PROPERTY(int grid READ grid WRITE setGrid NOTIFY changed)
    Q_PROPERTY(int drawLength READ drawLength WRITE setDrawLength NOTIFY changed)
    Q_PROPERTY(bool eraser READ eraser WRITE setEraser NOTIFY changed)
    Q_PROPERTY(bool audition READ audition WRITE setAudition NOTIFY changed)
    Q_PROPERTY(QString info READ infoValue NOTIFY changed)
    Q_PROPERTY(QString caption READ captionValue NOTIFY changed)
    Q_PROPERTY(bool hasSpans READ hasSpans NOTIFY changed)
    Q_PROPERTY(bool scaleOn READ scaleOn NOTIFY changed)
    Q_PROPERTY(bool scaleMenuShown READ scaleMenuShown NOTIFY changed)
    Q_PROPERTY(QVariantMap active READ activeValue NOTIFY changed)
    Q_PROPERTY(QObject* sheet READ sheetObject NOTIFY sheetChanged)

public:
    struct Draw { document::Tone3 note; };
    struct Move { document::Tone3 note; };
    struct Resize { document::Tone3 note; };
    struct Delete { Uuid id; };
    struct Key { std::int64_t pitch = 0; };
    // The gesture in progress, decided once at touch-down.
    using DragMode = std::variant<Draw, Move, Resize, Delete, Key>;

    struct GridRow {
        std::int64_t steps;
        std::string_view zh;
        std::string_view en;
    };
    static constexpr std::array<GridRow, 8> grids{{{1, "1/4", "1/4"},
                                                   {2, "1/8", "1/8"},
                                                   {3, "1/8 三连", "1/8 triplet"},
                                                   {4, "1/16", "1/16"},
                                                   {6, "1/16 三连", "1/16 triplet"},
                                                   {8, "1/32", "1/32"},
                                                   {12, "1/32 三连", "1/32 triplet"},
                                                   {16, "1/64", "1/64"}}};
    static constexpr std::array<std::int64_t, 8> drawLengths{1, 2, 3, 4, 6, 8, 12, 16};
    struct Style {
        std::string_view key;
        std::string_view zh;  // shown in English through the label table
    };
    static constexpr std::array<Style, 9> styles{{{"normal", "原音"},
                                                  {"legato", "连奏"},
                                                  {"staccato", "断奏"},
                                                  {"pizzicato", "拨奏"},
                                                  {"tremolo", "震奏"},
                                                  {"roll", "轮指"},
                                                  {"slide", "滑音"},
                                                  {"vibrato", "揉弦"},
                                                  {"bend", "推弦"}}};

    static constexpr std::string_view limitMessage = "已达音符上限";
    static constexpr std::string_view noRoomMessage = "工程末端没有空间";

    explicit NoteEdit3(QObject* parent = nullptr);
    ~NoteEdit3() override;

    // ---- Given values ----

    // Takes the focused track, the clock, the playhead and `apply` from the desk, now and after every
    // change of its session. Null lets go of it.
    void setDesk(desk::Desk3* desk);
    desk::Desk3* desk() const { return desk_; }
    void setPart(document::Part3 part);
    void setClock(document::BeatClock3 clock);
    void setAt(double at);
    void setApply(std::function<void(const document::Part3&)> apply);
    void setPianoHeight(double height);
    void setEnglish(bool english);
    // How auditions are played; the system's preview player unless a test hands in its own.
    void setPreviewMaker(NotePreview3::Maker maker);
    // The renderer of auditions when no desk gives one.
    void setRenderer(std::shared_ptr<desk::DeskRenderer3> renderer);

    const document::Part3& part() const { return part_; }
    const document::BeatClock3& clock() const { return clock_; }
    double at() const { return at_; }
    double pianoHeight() const { return pianoHeight_; }
    bool english() const { return english_; }

    // ---- Editor state ----

    const std::optional<BarSelection3>& rangeSheet() const { return rangeSheet_; }
    const ScaleGuide3& scaleGuide() const { return scaleGuide_; }
    void setScaleGuide(ScaleGuide3 guide);
    const ScaleGuide3::Page& reference() const { return reference_; }
    int grid() const { return static_cast<int>(grid_); }
    void setGrid(int grid);
    double window() const { return window_; }
    const std::optional<double>& page() const { return page_; }
    void setPage(std::optional<double> page);
    std::int64_t bottom() const { return bottom_; }
    const std::optional<Uuid>& chosen() const { return chosen_; }
    const std::optional<document::Tone3>& ghost() const { return ghost_; }
    const std::optional<DragMode>& drag() const { return drag_; }
    bool audition() const { return audition_; }
    // Turning it off ends any audition.
    void setAudition(bool on);
    const std::string& info() const { return info_; }
    void setInfo(std::string text);
    int drawLength() const { return static_cast<int>(drawLength_); }
    void setDrawLength(int steps);
    bool eraser() const { return eraser_; }
    void setEraser(bool on);
    bool auditioning() const { return loadSound_.has_value(); }
    bool playing() const { return preview_ != nullptr; }
    // Renders begun so far (for tests and the benchmark).
    std::int64_t renders() const { return renders_; }
    // Scale pages computed so far: a page is made only when the request changes.
    std::int64_t pages() const { return pages_; }

    // ---- Derived values ----

    std::int64_t low() const;
    std::int64_t high() const;
    std::int64_t rows() const;
    std::int64_t first() const;
    std::int64_t top() const { return first() + rows() - 1; }
    double total() const;
    double span() const;
    double start() const;
    std::optional<document::Tone3> active() const;
    std::string label(std::int64_t pitch) const;
    // The geometry of a canvas of `width` points.
    NoteGeometry3 geometry(double width) const;
    std::optional<ScaleGuide3::Request> scaleRequest() const;

    // ---- Operations ----

    double snap(double beat, bool nearest) const;
    void center(std::int64_t pitch);
    void focus();
    void pin(const document::Tone3& note);
    void reset();
    Q_INVOKABLE void stop();
    void commit(const document::Tone3& note, bool audition);
    void remove(const Uuid& id);
    void sound(const document::Tone3& note);
    // What an audition renders: a copy of the track with nothing but `note` (at 0, no lag, 0.33 … 1 beat)
    // and none of its clips, mute, solo, sidechain, insert, curves or rig cues, alone in one 2/4 bar at
    // a steady 150 BPM.
    static document::Opus auditionProject(const document::Part3& part, const document::Tone3& note);
    void gesture(const Gesture3& value, double width, bool ended);
    // A gesture the system took away (a cancelled touch): nothing of it is committed.
    void cancelGesture();

    // ---- Toolbar ----

    Q_INVOKABLE void previousPage();
    Q_INVOKABLE void followPlayhead();
    Q_INVOKABLE void nextPage();
    // Stops the audition and the desk's playback and opens the sheet over a snapshot of the project.
    Q_INVOKABLE void openBarEdits();
    Q_INVOKABLE void closeBarEdits();
    Q_INVOKABLE void rowsDown();
    Q_INVOKABLE void rowsUp();
    Q_INVOKABLE void zoomOut();
    Q_INVOKABLE void zoomIn();
    // kind 0 off, 1 follow, 2 manual (with tonic and pattern index).
    Q_INVOKABLE void chooseScale(int kind, int tonic, int pattern);
    Q_INVOKABLE bool scaleChosen(int kind, int tonic, int pattern) const;
    Q_INVOKABLE QString gridLabel() const;
    Q_INVOKABLE QStringList gridLabels() const;
    Q_INVOKABLE QString drawLabel(int steps) const;
    Q_INVOKABLE QString patternTitle(int pattern) const;
    Q_INVOKABLE QString tonicName(int pitchClass) const;
    Q_INVOKABLE QString scaleMenuValue() const;
    Q_INVOKABLE void clearInfo() { setInfo({}); }
    // `info` as the alert shows it.
    Q_INVOKABLE QString alertText() const;
    // The hooks of the view's lifetime.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void disappear() { stop(); }

    // ---- Note details (each edit of the chosen note is one commit) ----

    Q_INVOKABLE void deleteActive();
    Q_INVOKABLE void auditionActive();
    Q_INVOKABLE void stepPitch(int d);
    Q_INVOKABLE void stepStart(int d);
    Q_INVOKABLE void stepDuration(int d);
    Q_INVOKABLE void setVelocity(double x);
    Q_INVOKABLE void setStyle(const QString& key);
    Q_INVOKABLE void setBend(double x);
    Q_INVOKABLE void setLagMs(double x);
    Q_INVOKABLE void copyActive();
    Q_INVOKABLE void quantizeActive();
    Q_INVOKABLE QString styleTitle(const QString& key) const;
    Q_INVOKABLE QStringList styleKeys() const;
    Q_INVOKABLE QString pitchLabel(int pitch) const { return QString::fromStdString(label(pitch)); }
    // The scale at the chosen note's start, or empty.
    Q_INVOKABLE QString detailsScale() const;

    // The note details' formulas, on a note as shown; T the project length, g the grid.
    static document::Tone3 pitchStep(document::Tone3 t, int d, std::int64_t low, std::int64_t high);
    static document::Tone3 startStep(document::Tone3 t, int d, double T, std::int64_t g);
    static document::Tone3 durationStep(document::Tone3 t, int d, double T, std::int64_t g);
    static document::Tone3 bent(document::Tone3 t, double x);
    // The copy right after the note, or none when the project has no room for it.
    static std::optional<document::Tone3> copied(const document::Tone3& t, double T);
    document::Tone3 quantized(document::Tone3 t) const;

    // ---- QML faces ----

    QObject* deskObject() const;
    void setDeskObject(QObject* desk);
    BarEditor3* sheet() const { return sheet_; }
    QObject* sheetObject() const;
    int instrument() const { return static_cast<int>(part_.instrument); }
    bool drums() const { return part_.instrument == 3; }
    bool audioTrack() const { return part_.instrument == 4; }
    int rowsValue() const { return static_cast<int>(rows()); }
    int firstValue() const { return static_cast<int>(first()); }
    int lowValue() const { return static_cast<int>(low()); }
    int highValue() const { return static_cast<int>(high()); }
    bool following() const { return !page_.has_value(); }
    int barNumber() const;
    QString infoValue() const { return QString::fromStdString(info_); }
    QString captionValue() const { return QString::fromStdString(reference_.caption); }
    bool hasSpans() const { return !reference_.spans.empty(); }
    bool scaleOn() const { return scaleGuide_.kind != ScaleGuide3::Kind::off; }
    bool scaleMenuShown() const { return !drums() && !audioTrack(); }
    QVariantMap activeValue() const;

signals:
    void changed();
    void deskChanged();
    void sheetChanged();

private:
    struct Audition;

    // Runs the hooks after a change (focus while following, the scale page on a new request) and tells
    // the views.
    void refresh();
    void pull();
    void hand(const document::Part3& copy);
    void deliver(std::uint64_t ticket, std::optional<Bytes> wav, std::optional<std::string> failure);
    void editActive(const std::function<document::Tone3(document::Tone3)>& edit, bool audition);

    document::Part3 part_;
    document::BeatClock3 clock_;
    double at_ = 0;
    std::function<void(const document::Part3&)> apply_;
    double pianoHeight_ = 124;
    QPointer<desk::Desk3> desk_;
    QMetaObject::Connection deskWatch_;
    bool english_ = false;
    NotePreview3::Maker makePreview_;

    std::optional<BarSelection3> rangeSheet_;
    BarEditor3* sheet_ = nullptr;
    ScaleGuide3 scaleGuide_;
    ScaleGuide3::Page reference_;
    std::optional<ScaleGuide3::Request> lastRequest_;
    std::int64_t grid_ = 4;
    double window_ = 4;
    std::optional<double> page_;
    std::int64_t bottom_ = 55;
    std::optional<Uuid> chosen_;
    std::optional<document::Tone3> ghost_;
    std::optional<DragMode> drag_;
    bool audition_ = false;
    std::unique_ptr<NotePreview3> preview_;
    std::optional<std::stop_source> loadSound_;
    std::uint64_t ticket_ = 0;  // names the audition whose result may still arrive
    std::int64_t renders_ = 0;
    std::int64_t pages_ = 0;
    std::shared_ptr<desk::DeskRenderer3> renderer_;
    std::string info_;
    std::int64_t drawLength_ = 2;
    bool eraser_ = false;
    double lastStart_ = 0;
    bool appeared_ = false;
};

}  // namespace quillmar::editors
