#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QQuickPaintedItem>
#include <QVariantList>

#include <variant>
#include <vector>

#include "frame/StudioSkin.h"
#include "strings/ConcertHarp3.h"
#include "strings/ZitherBoard3.h"

namespace quillmar::strings {

class PlaySurface;
class StringLayer3;
class StringStage3;

using PluckedBoard3 = std::variant<ConcertHarp3, ZitherBoard3>;

// The board of a stage track: the harp on track 6, the guqin on its own track, the guzheng on any other.
PluckedBoard3 pluckedBoard(std::int64_t track, QSizeF size, const std::vector<std::int64_t>& pitches);
const std::vector<Zone>& zonesOf(const PluckedBoard3& board);
const std::vector<StringWire3>& wiresOf(const PluckedBoard3& board);

// The board's artwork, repainted only when its size, skin, language flag or zones change.
class Resonator3 : public QQuickPaintedItem {
    Q_OBJECT

public:
    explicit Resonator3(QQuickItem* parent = nullptr);

    void setInputs(PluckedBoard3 board, frame::StudioSkin skin, bool english);
    int paints() const noexcept { return paints_; }
    void paint(QPainter* painter) override;

private:
    std::optional<PluckedBoard3> board_;
    frame::StudioSkin skin_ = frame::defaultSkin;
    bool english_ = false;
    QSizeF painted_;
    int paints_ = 0;
};

// The layers of a string board over the stage: artwork, vibrating strings and the play surface, with
// one accessibility element per zone (made by the QML view from `elements`).
class StringBoardLayers3 : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* stage READ stage WRITE setStage NOTIFY stageChanged)
    Q_PROPERTY(QVariantList pitches READ pitches WRITE setPitches NOTIFY pitchesChanged)
    Q_PROPERTY(QString skin READ skin WRITE setSkin NOTIFY skinChanged)
    Q_PROPERTY(bool reduced READ reduced WRITE setReduced NOTIFY reducedChanged)
    Q_PROPERTY(QVariantList elements READ elements NOTIFY elementsChanged)

public:
    explicit StringBoardLayers3(QQuickItem* parent = nullptr);

    QObject* stage() const { return stageObject_; }
    void setStage(QObject* stage);
    QVariantList pitches() const;
    void setPitches(const QVariantList& pitches);
    QString skin() const { return QString::fromUtf8(frame::rawValue(skin_)); }
    void setSkin(const QString& raw);
    bool reduced() const noexcept { return reduced_; }
    void setReduced(bool reduced);
    QVariantList elements() const { return elements_; }

    // The accessibility action of zone `index`: one pluck at its centre, released at once.
    Q_INVOKABLE void activate(int index);
    Q_INVOKABLE int resonatorPaints() const;

    const std::optional<PluckedBoard3>& board() const noexcept { return board_; }
    Resonator3& resonator() noexcept { return *resonator_; }
    StringLayer3& layer() noexcept { return *layer_; }
    PlaySurface& surface() noexcept { return *surface_; }

signals:
    void stageChanged();
    void pitchesChanged();
    void skinChanged();
    void reducedChanged();
    void elementsChanged();

private slots:
    void stageMoved();

private:
    StringStage3* target() const;
    void rebuild();
    void relabel();
    void freshSurface();

    QPointer<QObject> stageObject_;
    std::vector<std::int64_t> pitches_;
    frame::StudioSkin skin_ = frame::defaultSkin;
    bool reduced_ = false;
    std::optional<PluckedBoard3> board_;
    std::optional<int> builtTrack_;
    Resonator3* resonator_;
    StringLayer3* layer_;
    PlaySurface* surface_ = nullptr;
    QVariantList elements_;
    std::vector<QMetaObject::Connection> links_;
};

// The painted top of the acoustic guitar or bass above its fretboard.
class StrumBodyCanvas3 : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool bass READ bass WRITE setBass NOTIFY bassChanged)

public:
    explicit StrumBodyCanvas3(QQuickItem* parent = nullptr);
    bool bass() const noexcept { return bass_; }
    void setBass(bool bass);
    void paint(QPainter* painter) override;
    // The recipe over w × h; nothing when either is not positive.
    static void draw(QPainter& p, double w, double h, bool bass);

signals:
    void bassChanged();

private:
    bool bass_ = false;
};

// Adds the string views to the frame's view registry under their view names. They import
// Quillmar.Studio, so the host runs `frame::registerStudioTypes()` before loading one.
void registerStringViews();

}  // namespace quillmar::strings
