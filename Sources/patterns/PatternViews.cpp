/*
 * Joins the pattern workspace's C++ objects to its QML: it registers the panel view, builds panels
 * and draft stores on request, and publishes the way back to the arrangement. The factories that
 * take plain QObjects cast them first and give null, or do nothing, when a type is wrong.
 * StrudelReturn3 runs publish again whenever its panel, its active flag or its window changes, so
 * the registry follows the item's state.
 */
#include "patterns/PatternViews.h"

#include <QQuickWindow>
#include <QUrl>

#include "desk/Desk3.h"
#include "frame/FocusRegistry3.h"
#include "frame/ViewRegistry3.h"
#include "patterns/StrudelDrafts3.h"
#include "patterns/StrudelPanel3.h"

namespace quillmar::patterns {

void registerPatternViews() {
    frame::ViewRegistry3::shared().add(QStringLiteral("StrudelPanel3"),
                                       QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Patterns/StrudelPanel3.qml")),
                                       {{"desk", "QtObject"}, {"view", "var"}, {"drafts", "QtObject"},
                                        {"text", "string"}, {"panel", "QtObject"}, {"scenePhase", "int"}});
}

QObject* PatternViews::workbench(QObject* desk, QObject* drafts, QObject* owner) const {
    auto* projectDesk = qobject_cast<desk::Desk3*>(desk);
    auto* store = qobject_cast<StrudelDrafts3*>(drafts);
    if (!projectDesk || !store) return nullptr;
    return new StrudelPanel3(*projectDesk, *store, StrudelPanelServices3::real(), owner);
}

QObject* PatternViews::exercise(QObject* desk, const QString& text, QObject* owner) const {
    auto* projectDesk = qobject_cast<desk::Desk3*>(desk);
    if (!projectDesk) return nullptr;
    return new StrudelPanel3(*projectDesk, text.toStdString(), StrudelDrafts3::defaultDirectory(),
                             StrudelPanelServices3::real(), owner);
}

QObject* PatternViews::drafts(QObject* owner) const { return new StrudelDrafts3(StrudelDrafts3::defaultDirectory(), owner); }

void PatternViews::load(QObject* drafts, QObject* desk) const {
    auto* store = qobject_cast<StrudelDrafts3*>(drafts);
    auto* projectDesk = qobject_cast<desk::Desk3*>(desk);
    if (store && projectDesk) store->load(projectDesk->session().current().score, projectDesk->bar());
}

StrudelReturn3::StrudelReturn3(QQuickItem* parent) : QQuickItem(parent) {}

// The registry entry is keyed by this item, so it is withdrawn before the item goes. If the window
// was destroyed first, the QPointer is null and the step is skipped.
StrudelReturn3::~StrudelReturn3() {
    if (published_) frame::FocusRegistry3::of(published_)->withdraw(this, frame::FocusKey3::returnToArrangement3);
}

void StrudelReturn3::setPanel(QObject* panel) {
    if (panel_ == panel) return;
    panel_ = panel;
    publish();
    emit changed();
}

void StrudelReturn3::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    publish();
    emit changed();
}

// Entering, leaving and changing a window all arrive as ItemSceneChange, so the action moves with
// the item.
void StrudelReturn3::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change == ItemSceneChange) publish();
}

// Withdraws first, and from the window remembered in published_, since window() may already name
// another. If the item is inactive or lacks a panel or window, it then stays unpublished.
void StrudelReturn3::publish() {
    if (published_) {
        frame::FocusRegistry3::of(published_)->withdraw(this, frame::FocusKey3::returnToArrangement3);
        published_.clear();
    }
    auto* panel = qobject_cast<StrudelPanel3*>(panel_.data());
    if (!active_ || !panel || !window()) return;
    published_ = window();
    // The action holds the panel through a QPointer, so calling it after the panel is destroyed
    // does nothing.
    frame::FocusRegistry3::of(published_)->publishAction(
        this, frame::FocusKey3::returnToArrangement3,
        [guard = QPointer<StrudelPanel3>(panel)] {
            if (guard) guard->returnToArrangement();
        },
        frame::FocusRegistry3::Scope::scene);
}

}  // namespace quillmar::patterns
