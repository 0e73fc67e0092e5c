#pragma once

// One track's lane picture over a page of bars. Painting walks every note of the track, so the picture
// is kept and painted again only when its key changes: the project revision, the track, the page, the
// size, the skin or the language. Seeking within the page or selecting a track repaints nothing.

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "desk/Desk3.h"
#include "document/BeatClock3.h"
#include "document/Opus.h"
#include "frame/StudioSkin.h"

namespace quillmar::editors {

// What the overview hands a lane to draw.
struct LaneDraw3 {
    std::int64_t pageStart = 0;
    std::int64_t barsPerPage = 1;
    document::BeatClock3 clock;
    double startBeat = 0;
    double pointsPerBeat = 1;
    double height = 39;
    double spanBeats = 0;
    double baseOpacity = 0.46;
    document::Part3 track;
    bool candy = false;
    bool light = false;
    bool english = false;
    QColor color;
    QColor ink;
    QColor accent;

    // What one track's lane of `size` draws over the page; none for a track index outside the project.
    static std::optional<LaneDraw3> of(const document::Opus& project, int track, int pageStart, int barsPerPage,
                                       QSizeF size, frame::StudioSkin skin, bool english);
    static void draw(QPainter& painter, const LaneDraw3& data);
};

// The overview's own ink: a dark blue-grey on light skins, white otherwise (not the frame's ink).
QColor laneInk(frame::StudioSkin skin);
// The base opacity of lane notes.
double laneNoteOpacity(frame::StudioSkin skin);

class LaneInk3 : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* desk READ deskObject WRITE setDeskObject NOTIFY keyChanged)
    Q_PROPERTY(int track READ track WRITE setTrack NOTIFY keyChanged)
    Q_PROPERTY(int pageStart READ pageStart WRITE setPageStart NOTIFY keyChanged)
    Q_PROPERTY(int barsPerPage READ barsPerPage WRITE setBarsPerPage NOTIFY keyChanged)
    Q_PROPERTY(QString skin READ skin WRITE setSkin NOTIFY keyChanged)
    Q_PROPERTY(bool english READ english WRITE setEnglish NOTIFY keyChanged)

public:
    explicit LaneInk3(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

    QObject* deskObject() const { return desk_.data(); }
    void setDeskObject(QObject* desk);
    int track() const { return track_; }
    void setTrack(int track);
    int pageStart() const { return pageStart_; }
    void setPageStart(int value);
    int barsPerPage() const { return barsPerPage_; }
    void setBarsPerPage(int value);
    QString skin() const { return QString::fromUtf8(frame::rawValue(skin_)); }
    void setSkin(const QString& raw);
    bool english() const { return english_; }
    void setEnglish(bool value);

    // How many times any lane drew its picture anew; tests and the benchmark read it.
    static std::size_t draws();

signals:
    void keyChanged();

private:
    struct Key {
        std::string revision;
        std::string track;
        int pageStart = 0;
        int barsPerPage = 0;
        QSize size;
        frame::StudioSkin skin = frame::defaultSkin;
        bool english = false;
        friend bool operator==(const Key&, const Key&) = default;
    };
    void changed();
    std::optional<LaneDraw3> data() const;

    QPointer<desk::Desk3> desk_;
    QMetaObject::Connection watch_;
    int track_ = 0;
    int pageStart_ = 0;
    int barsPerPage_ = 1;
    frame::StudioSkin skin_ = frame::defaultSkin;
    bool english_ = false;
    std::optional<Key> drawn_;
    QImage picture_;
};

}  // namespace quillmar::editors
