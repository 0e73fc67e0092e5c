/*
 * Connects the phrase panel to QML: it registers the panel's page, makes a `PhrasePanel3` for a
 * desk, and draws the panel's keys as one item. The strip keeps no note state of its own. Mouse
 * and touch go to the panel as contacts, the panel's signals ask for a repaint, and `paint` reads
 * zones and pressed pitches afresh. Zones are computed from the strip's size, so held keys are
 * released when it changes.
 */
#include "phrase/PhraseViews.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTouchEvent>
#include <QUrl>

#include "core/Catalogue.h"
#include "desk/Desk3.h"
#include "frame/ViewRegistry3.h"

namespace quillmar::phrase {

void registerPhraseViews() {
    frame::ViewRegistry3::shared().add(QStringLiteral("PhrasePanel3"),
                                       QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Phrase/PhrasePanel3.qml")),
                                       {{"desk", "QtObject"}, {"panel", "QtObject"}});
}

QObject* PhraseViews::panel(QObject* desk, QObject* owner) const {
    auto* projectDesk = qobject_cast<desk::Desk3*>(desk);
    if (!projectDesk) return nullptr;
    // The maker runs anew for each panel; when none is set, a default `PhraseServices3` is passed.
    return new PhrasePanel3(*projectDesk, PhraseSelection3(*projectDesk), services() ? services()() : PhraseServices3{},
                            owner);
}

std::function<PhraseServices3()>& PhraseViews::services() {
    static std::function<PhraseServices3()> maker;
    return maker;
}

PhraseKeys3::PhraseKeys3(QQuickItem* parent) : QQuickPaintedItem(parent) {
    // A QQuickItem gets no mouse buttons or touch points until it asks for them.
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
    setAntialiasing(true);
    connect(this, &PhraseKeys3::lookChanged, this, [this] { update(); });
}

PhraseKeys3::~PhraseKeys3() {
    // The strip leaves the screen: no key may stay held by a contact that can no longer be lifted.
    if (panel_) panel_->releaseKeys();
}

void PhraseKeys3::setPanel(QObject* panel) {
    auto* p = qobject_cast<PhrasePanel3*>(panel);
    if (panel_ == p) return;
    // Without this, a `rootChanged` from the old panel would release the keys of the new one, as
    // the lambda reads `panel_` when it runs.
    if (panel_) disconnect(panel_, nullptr, this, nullptr);
    panel_ = p;
    if (panel_) {
        connect(panel_, &PhrasePanel3::ticked, this, [this] { update(); });
        connect(panel_, &PhrasePanel3::changed, this, [this] { update(); });
        connect(panel_, &PhrasePanel3::rootChanged, this, [this] {
            panel_->releaseKeys();
            update();
        });
    }
    emit panelChanged();
    update();
}

void PhraseKeys3::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickPaintedItem::geometryChange(now, before);
    if (panel_ && now.size() != before.size()) panel_->releaseKeys();
}

void PhraseKeys3::paint(QPainter* painter) {
    if (!panel_) return;
    const auto& pressed = panel_->session().pressed();
    painter->setRenderHint(QPainter::Antialiasing);
    QFont font = painter->font();
    font.setPixelSize(10);
    font.setBold(true);
    painter->setFont(font);
    for (const strings::Zone& zone : panel_->zones(width(), height())) {
        // The insets leave a gap of 1.2 between zones that touch: a zone 30 wide and 50 high gives
        // a key of 28.8 by 48.
        const QRectF key = zone.rect.adjusted(0.6, 1, -0.6, -1);
        const bool held = pressed.contains(zone.n);
        const bool black = quillmar::black(zone.n);
        QColor fill = held ? accent_ : black ? QColor(32, 32, 40) : QColor(244, 242, 237);
        QPainterPath path;
        path.addRoundedRect(key, 4, 4);
        painter->fillPath(path, fill);
        // Narrow keys go unlabelled: with the insets, a zone must be wider than 21.2 to carry
        // text.
        if (key.width() <= 20) continue;
        // With drums the labels count from 1, so zone 0 reads "1".
        const QString label = panel_->drums() ? QString::number(zone.n + 1)
                                              : QString::fromStdString(quillmar::pitch(zone.n));
        const QColor ink = held ? (light_ ? QColor(Qt::white) : base_) : black ? QColor(Qt::white) : QColor(Qt::black);
        painter->setPen(ink);
        const QRectF box(key.left(), key.bottom() - 11 - 8, key.width(), 16);
        painter->drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, label);
    }
}

void PhraseKeys3::mousePressEvent(QMouseEvent* event) {
    if (panel_) panel_->contact(mouse, event->position().x(), event->position().y(), true, width(), height());
    // Accepting the press makes the strip the mouse grabber, so the moves and the release come
    // here even when the pointer has left it.
    event->accept();
}

void PhraseKeys3::mouseMoveEvent(QMouseEvent* event) {
    if (panel_) panel_->contact(mouse, event->position().x(), event->position().y(), false, width(), height());
}

void PhraseKeys3::mouseReleaseEvent(QMouseEvent*) {
    if (panel_) panel_->lift(mouse);
}

void PhraseKeys3::touchEvent(QTouchEvent* event) {
    if (!panel_) return;
    // One event can carry several fingers in different states, so each point is handled under its
    // own id; a resting point needs nothing.
    for (const QEventPoint& point : event->points()) {
        const int id = point.id();
        switch (point.state()) {
        case QEventPoint::Pressed:
            panel_->contact(id, point.position().x(), point.position().y(), true, width(), height());
            break;
        case QEventPoint::Updated:
            panel_->contact(id, point.position().x(), point.position().y(), false, width(), height());
            break;
        case QEventPoint::Released:
            panel_->lift(id);
            break;
        default:
            break;
        }
    }
    event->accept();
}

}  // namespace quillmar::phrase
