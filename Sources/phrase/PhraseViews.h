#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include "phrase/PhrasePanel3.h"

namespace quillmar::phrase {

// Registers "PhrasePanel3" in the frame's view registry.
void registerPhraseViews();

// What the views make of their hosts' objects, for QML.
class PhraseViews : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // A phrase panel over the project desk `desk` (a Desk3) with a selection taken now, owned by
    // `owner`; null for anything else.
    Q_INVOKABLE QObject* panel(QObject* desk, QObject* owner) const;
    // Test-only: makes the services of each panel made here (its player, clock, render and MIDI on
    // fakes). Empty, panels take the real ones.
    static std::function<PhraseServices3()>& services();
};

// The on-screen key strip of a phrase take: the panel's keys painted in one pass, the pressed ones lit,
// and pointer contacts passed to the panel.
class PhraseKeys3 : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* panel READ panelObject WRITE setPanel NOTIFY panelChanged)
    Q_PROPERTY(QColor accent MEMBER accent_ NOTIFY lookChanged)
    Q_PROPERTY(QColor base MEMBER base_ NOTIFY lookChanged)
    Q_PROPERTY(bool light MEMBER light_ NOTIFY lookChanged)

public:
    explicit PhraseKeys3(QQuickItem* parent = nullptr);
    ~PhraseKeys3() override;

    QObject* panelObject() const { return panel_; }
    void setPanel(QObject* panel);
    void paint(QPainter* painter) override;

signals:
    void panelChanged();
    void lookChanged();

protected:
    void geometryChange(const QRectF& now, const QRectF& before) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void touchEvent(QTouchEvent* event) override;

private:
    // Mouse contacts use an id no touch point has.
    static constexpr int mouse = -1;
    QPointer<PhrasePanel3> panel_;
    QColor accent_{Qt::darkCyan};
    QColor base_{Qt::black};
    bool light_ = false;
};

}  // namespace quillmar::phrase
