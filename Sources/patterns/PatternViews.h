#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "patterns/StrudelLayout3.h"

namespace quillmar::patterns {

// Registers the pattern workspace's views in the frame's view registry: "StrudelPanel3", the workbench
// the studio window mounts (and the exercise a lesson embeds, the same view without a leave action).
void registerPatternViews();

// What the views make of their hosts' objects, for QML.
class PatternViews : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The workbench over the project desk `desk` (a Desk3) and the window's draft store `drafts` (a
    // StrudelDrafts3), owned by `owner`; null for anything else.
    Q_INVOKABLE QObject* workbench(QObject* desk, QObject* drafts, QObject* owner) const;
    // A lesson's exercise over `desk` with a text of its own and a store of the panel's own.
    Q_INVOKABLE QObject* exercise(QObject* desk, const QString& text, QObject* owner) const;
    // The window's draft store over the drafts folder in the user's data folder, owned by `owner`.
    Q_INVOKABLE QObject* drafts(QObject* owner) const;
    // Opens the desk's project in the store at the desk's bar, as the window does when it shows the workspace.
    Q_INVOKABLE void load(QObject* drafts, QObject* desk) const;
    // The workspace's size classes for a space of `width` × `height` points.
    Q_INVOKABLE quillmar::patterns::StrudelLayout3 layout(double width, double height) const { return {width, height}; }
};

// Publishes the workbench's return-to-arrangement action as a scene value of its window while `active`.
class StrudelReturn3 : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* panel READ panel WRITE setPanel NOTIFY changed)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY changed)

public:
    explicit StrudelReturn3(QQuickItem* parent = nullptr);
    ~StrudelReturn3() override;

    QObject* panel() const { return panel_; }
    void setPanel(QObject* panel);
    bool active() const { return active_; }
    void setActive(bool active);

signals:
    void changed();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    void publish();

    QPointer<QObject> panel_;
    QPointer<QQuickWindow> published_;
    bool active_ = true;
};

}  // namespace quillmar::patterns
