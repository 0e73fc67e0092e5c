#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QQuickPaintedItem>

#include <cstdint>
#include <map>
#include <vector>

#include "core/Song.h"
#include "frame/StudioSkin.h"
#include "strings/StringWire3.h"
#include "strings/Zone.h"

#include "frame/Links3.h"

namespace quillmar::instrument {

// The number of fret cells a neck `width` wide shows from fret `start`: at most 12 below 960 points, at
// most 24 and never past fret 24, at least 48 points a cell, and at least one.
std::int64_t fretCount(double width, std::int64_t start);

// The lowest neck that can be played string by string: each of the guitar's six fretboard rows (0.66 of
// the neck) holds the 20 pt held-note marker with 2 pt clear above and below.
inline constexpr double playableNeck = 6 * 24 / 0.66;

struct NeckLayout3 {
    std::int64_t strings = 0;
    std::int64_t count = 1;  // fret cells
    double cell = 0;         // P, the width of one fret cell
    double bodyHeight = 0;   // the body band on top
    std::vector<strings::Zone> zones;
    std::vector<strings::StringWire3> wires;
};

// The zones and wires of the guitar (track 1) or bass (track 2) neck over W × H: string by string the
// strum zone, the open cell and the fret cells; per string the body wire, then the fretboard wire.
// Nothing for other tracks or sizes that are not positive.
NeckLayout3 neckLayout(std::int64_t track, double W, double H, std::int64_t start, bool strum,
                       const std::vector<int>& shape, bool electric, frame::StudioSkin skin);

// The fretboard band of the neck: the rosewood or the skin's gradient, cells, fret wires and dots, then
// labels and the held notes matched on their string.
class NeckCanvas3 : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* stage READ stage WRITE setStage NOTIFY changed)
    Q_PROPERTY(QString skin READ skin WRITE setSkin NOTIFY changed)
    Q_PROPERTY(bool electric READ electric NOTIFY changed)
    Q_PROPERTY(double bodyHeight READ bodyHeight NOTIFY changed)
    // The layer above the strings: labels and held notes, instead of the board beneath them.
    Q_PROPERTY(bool labels MEMBER labels_ NOTIFY changed)

public:
    explicit NeckCanvas3(QQuickItem* parent = nullptr);
    QObject* stage() const { return stage_; }
    void setStage(QObject* stage);
    QString skin() const { return QString::fromUtf8(frame::rawValue(skin_)); }
    void setSkin(const QString& raw);
    bool electric() const;
    double bodyHeight() const { return layout_.bodyHeight; }
    // Hands the zones and wires to the play surface and the string layer above the canvas.
    Q_INVOKABLE void attach(QObject* surface, QObject* layer);

    const NeckLayout3& layout() const noexcept { return layout_; }
    void paint(QPainter* painter) override;
    static void draw(QPainter& p, const NeckLayout3& layout, double W, double H, std::int64_t start,
                     frame::StudioSkin skin, const std::map<std::int64_t, Note>& held, bool labels);
    static void rosewood(QPainter& p, double w, double h);
    static void electricBody(QPainter& p, double w, double h);

signals:
    void changed();

protected:
    void geometryChange(const QRectF& now, const QRectF& old) override;

private:
    void rebuild();

    QPointer<QObject> stage_;
    frame::Links3 links_;
    frame::StudioSkin skin_ = frame::defaultSkin;
    NeckLayout3 layout_;
    QPointer<QObject> surface_;
    QPointer<QObject> layer_;
    bool labels_ = false;
};

// The electric guitar's body band.
class ElectricBody3 : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ElectricBody3(QQuickItem* parent = nullptr) : QQuickPaintedItem(parent) {}
    void paint(QPainter* painter) override { NeckCanvas3::electricBody(*painter, width(), height()); }
};

}  // namespace quillmar::instrument
