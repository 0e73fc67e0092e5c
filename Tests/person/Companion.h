// The audio companion started in-process as the program starts it (no tray on this X server) over the
// private sound server, with finders that only see what is on screen, for the scenarios that drive the
// routing workspace.
#pragma once

#include "Person.h"

#include <QQuickWindow>
#include <memory>

#include "companion/AudioCompanion3.h"
#include "frame/AudioTermination3.h"
#include "platform/defaults/Defaults.h"
#include "routing/LoopSession3.h"

namespace quillmar::person {

class CompanionHands : public Person {
protected:
    std::unique_ptr<quillmar::companion::AudioCompanion3> app;
    frame::AudioTermination3* termination = nullptr;
    QQuickWindow* companion = nullptr;

    void TearDown() override {
        app.reset();
        termination = nullptr;
        Person::TearDown();
    }

    // Starts the companion and waits for its window's workspace.
    void open() {
        app = std::make_unique<quillmar::companion::AudioCompanion3>(platform::defaults(), quillmar::companion::AudioCompanion3::Options{});
        termination = app->termination();
        ASSERT_TRUE(app->start());
        companion = app->window();
        ASSERT_TRUE(companion);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(companion, patience));
        ASSERT_TRUE(waitShown(QStringLiteral("audio.workspace")));
    }

    QQuickItem* shown(const QString& name, QQuickItem* item = nullptr) const {
        if (!item) item = companion->contentItem();
        if (!item->isVisible()) return nullptr;
        if (item->objectName() == name) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = shown(name, child)) return found;
        return nullptr;
    }
    // Shown items whose name starts with `prefix`, in tree order.
    void shownAll(const QString& prefix, std::vector<QQuickItem*>& out, QQuickItem* item = nullptr) const {
        if (!item) item = companion->contentItem();
        if (!item->isVisible()) return;
        if (item->objectName().startsWith(prefix)) out.push_back(item);
        for (QQuickItem* child : item->childItems()) shownAll(prefix, out, child);
    }
    QQuickItem* within(QQuickItem* item, const QString& name) const {
        if (!item || !item->isVisible()) return nullptr;
        if (item->objectName() == name) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = within(child, name)) return found;
        return nullptr;
    }
    QQuickItem* waitShown(const QString& name, int ms = patience) const {
        QQuickItem* found = nullptr;
        waitFor([&] { return (found = shown(name)) != nullptr; }, ms);
        return found;
    }
    // The fixture's test input in the open source picker, once it is listed and can be picked; null when
    // it never is.
    QQuickItem* waitTestInput() const {
        QQuickItem* device = nullptr;
        waitFor([&] {
            std::vector<QQuickItem*> rows;
            shownAll(QStringLiteral("interface."), rows);
            for (QQuickItem* row : rows)
                if (row->objectName().contains(QStringLiteral("quillmar-test-input")) && row->isEnabled()) device = row;
            return device != nullptr;
        });
        return device;
    }
    static QPoint centre(QQuickItem* item) {
        return item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    void press(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        clickAt(centre(item));
        settle(300);
    }

    // The session the workspace's canvas edits.
    routing::LoopSession3* session() const {
        QQuickItem* canvas = shown(QStringLiteral("LoopCanvas3"));
        if (!canvas) return nullptr;
        return qobject_cast<routing::LoopSession3*>(canvas->property("session").value<QObject*>());
    }
    QObject* canvasModel() const {
        QQuickItem* canvas = shown(QStringLiteral("LoopCanvas3"));
        return canvas ? canvas->property("model").value<QObject*>() : nullptr;
    }
    const routing::LoopPatch3* patch() const {
        auto* s = session();
        return s ? &s->edits().patch : nullptr;
    }
};

}  // namespace quillmar::person
