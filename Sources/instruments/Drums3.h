#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QVariantMap>

#include <vector>

#include "strings/Zone.h"

#include "frame/Links3.h"

namespace quillmar::instrument {

// How the drum stage shares W × H between the kit picture and the pad board.
struct DrumLayout3 {
    enum class Kind { stacked, sideBySide, kitOnly } kind = Kind::kitOnly;
    QSizeF kit;
    QSizeF pads;  // empty for the kit alone
};
DrumLayout3 drumLayout(double W, double H);

// The drum layout for QML: kind ("stacked", "sideBySide", "kitOnly") and the kit and pad sizes.
class DrumLayouts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE static QVariantMap layout(double width, double height);
};

// The eleven pad zones of a board w × h: drums 4, 8, 5, 6, 3, 7, 2, 1, 9, 10, 0 on a 3 × 4 grid, the kick
// twice as wide, every pad inset by 3.
std::vector<strings::Zone> padZones(double w, double h);

// The drum's name in either language ("底鼓"/"Kick" for 0); empty outside 0 … 10.
QString drumName(std::int64_t drum, bool english);

// The pad board for QML: one entry per pad (rectangle, drum, name, key letter, lit) and the zones handed
// to its play surface.
class PadBoard3 : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* stage READ stage WRITE setStage NOTIFY padsChanged)
    Q_PROPERTY(QVariantList pads READ pads NOTIFY padsChanged)

public:
    explicit PadBoard3(QQuickItem* parent = nullptr);
    QObject* stage() const { return stage_; }
    void setStage(QObject* stage);
    QVariantList pads() const;
    Q_INVOKABLE void attach(QObject* surface);

signals:
    void padsChanged();

protected:
    void geometryChange(const QRectF& now, const QRectF& old) override;

private:
    void rebuild();

    QPointer<QObject> stage_;
    frame::Links3 links_;
    QPointer<QObject> surface_;
    std::vector<strings::Zone> zones_;
};

}  // namespace quillmar::instrument
