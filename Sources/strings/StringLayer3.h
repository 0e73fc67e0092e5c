#pragma once

#include <QPointer>
#include <QQuickPaintedItem>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

#include "frame/BlueprintTicks3.h"
#include "strings/StringMotion3.h"
#include "strings/StringWire3.h"

class QPainter;

namespace quillmar::strings {

// The wires that vibrate now, redrawn on every display frame while one of them lives.
class MovingStrings3 : public QQuickPaintedItem {
    Q_OBJECT

public:
    struct Entry {
        StringWire3 wire;
        StringVoice3 voice;
        double limit = 0;
    };

    explicit MovingStrings3(QQuickItem* parent = nullptr);

    void setStrings(std::vector<Entry> strings);
    const std::vector<Entry>& strings() const noexcept { return strings_; }
    // The time drawn: the last display frame's, or `clock` while none has come (0).
    double timestamp() const noexcept { return timestamp_; }
    void setTimestamp(double t);
    std::function<double()> clock;

    // Whether the display ticker runs.
    bool ticking() const { return ticks_.window() != nullptr; }

    void paint(QPainter* painter) override;
    // Draws the moving wires at `now` into `p` (the board view's and the benchmark's one path).
    static void draw(QPainter& p, const std::vector<Entry>& strings, double now);

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    double now() const;
    void follow();

    std::vector<Entry> strings_;
    double timestamp_ = 0;
    bool fixed_ = false;  // a timestamp set from outside, which the ticker leaves alone
    frame::BlueprintTicks3 ticks_;
};

// A board's wires over its artwork: the still ones on a layer that repaints only when the set of voices
// changes, the vibrating ones above it. Takes no hits and is hidden from accessibility.
class StringLayer3 : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool reduced READ reduced WRITE setReduced NOTIFY reducedChanged)

public:
    explicit StringLayer3(QQuickItem* parent = nullptr);

    void setMotion(StringMotion3* motion);
    StringMotion3* motion() const { return motion_; }
    void setWires(std::vector<StringWire3> wires);
    const std::vector<StringWire3>& wires() const noexcept { return wires_; }
    bool reduced() const noexcept { return reduced_; }
    void setReduced(bool reduced);
    // The media clock of the voices (the stage's); the monotonic clock when unset.
    void setClock(std::function<double()> clock);

    MovingStrings3& moving() noexcept { return *moving_; }
    const QTimer& expiry() const noexcept { return expiry_; }
    // Repaints of the still layer so far.
    int paints() const noexcept { return paints_; }
    // The limits of the last change of the voice set (empty when none were computed).
    const std::vector<double>& limits() const noexcept { return limits_; }

    void paint(QPainter* painter) override;

signals:
    void reducedChanged();

private:
    void refresh();
    void expire();
    double now() const;

    QPointer<StringMotion3> motion_;
    QMetaObject::Connection link_;
    std::vector<StringWire3> wires_;
    std::vector<double> limits_;
    bool reduced_ = false;
    std::function<double()> clock_;
    MovingStrings3* moving_;
    QTimer expiry_;
    std::optional<double> nextEnd_;
    int paints_ = 0;
};

}  // namespace quillmar::strings
