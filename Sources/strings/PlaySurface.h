#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "core/Uuid.h"
#include "strings/StringStage3.h"
#include "strings/StringWire3.h"
#include "strings/Zone.h"

namespace quillmar::strings {

// The input item of a play surface: mouse press, drag and release in the item's own coordinates (origin
// at the top left), reported as contact 1 with the point, or without one at the release. The item keeps
// the mouse during a drag. Points that are not finite never get through.
class Surface : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    using Action = std::function<void(std::int64_t contact, std::optional<QPointF> point, bool down)>;

    explicit Surface(QQuickItem* parent = nullptr);

    Action action;

signals:
    // The same report for QML: `ended` when the contact lifted (then `point` means nothing).
    void contact(qint64 id, QPointF point, bool ended, bool began);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;

private:
    void report(std::optional<QPointF> point, bool down);
    bool pressed_ = false;
};

// Turns mouse contacts over its zones into hits and releases on the stage; over a string board's wires,
// into plucks of every string a drag crosses. The stage is any object that implements `StringStage3`.
class PlaySurface : public Surface {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* stage READ stage WRITE setStage NOTIFY stageChanged)

public:
    explicit PlaySurface(QQuickItem* parent = nullptr);
    ~PlaySurface() override;

    QObject* stage() const { return stageObject_; }
    void setStage(QObject* stage);
    void setZones(std::vector<Zone> zones);
    void setWires(std::vector<StringWire3> wires);
    const std::vector<Zone>& zones() const noexcept { return zones_; }
    const std::vector<StringWire3>& wires() const noexcept { return wires_; }
    const Uuid& token() const noexcept { return token_; }
    const SurfaceContacts3& contacts() const noexcept { return contacts_; }
    const std::map<std::int64_t, double>& lastMove() const noexcept { return lastMove_; }

    // Lays out an on-screen keyboard of `pitches` over the item, or the drum kit.
    Q_INVOKABLE void useKeys(const QVariantList& pitches, bool twoRows);
    Q_INVOKABLE void useKit();

    // The gesture handler: what a contact's press (`down`), drag or release (no point) does.
    void handle(std::int64_t id, std::optional<QPointF> point, bool down);

signals:
    void stageChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    StringStage3* target() const;
    void cancelTouches();
    void bind();
    void detach();
    void shown();
    void hidden();
    void stringMove(std::int64_t id, QPointF from, QPointF point, bool down);

    QPointer<QObject> stageObject_;
    std::vector<Zone> zones_;
    std::vector<StringWire3> wires_;
    SurfaceContacts3 contacts_;
    Uuid token_ = Uuid::make();
    std::map<std::int64_t, double> lastMove_;
    bool showing_ = false;
    std::function<void()> layout_;  // keeps keys or pads fitted to the item's size
};

}  // namespace quillmar::strings
