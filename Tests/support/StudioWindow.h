#pragma once
// The studio window as the program opens it, for fixtures that drive its views: the application started over
// the process's defaults, its window active, its view and desk found.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QTest>

#include <functional>
#include <memory>

#include "desk/Desk3.h"
#include "frame/VelunApp.h"
#include "platform/defaults/Defaults.h"
#include "window/StudioView3.h"
#include "window/WindowRoot3.h"
#include "support/Patience.h"

namespace quillmar::test {

class StudioWindowParts {
public:
    // From a fixture's SetUp; a failure stops the SetUp there. An empty size keeps the window's own.
    void openStudio(QSize size = {}) {
        app = std::make_unique<frame::VelunApp>(platform::defaults());
        ASSERT_TRUE(app->start());
        window = app->studioWindow();
        if (!size.isEmpty()) window->resize(size);
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, quillmar::testing::patience));
        // The window root and its views are made once the window's first frame is on screen.
        ASSERT_TRUE(QTest::qWaitFor([this] { return screenItem() != nullptr; }, quillmar::testing::patience));
        QTest::qWait(250);
        QCoreApplication::processEvents();
        QQuickItem* screen = screenItem();
        ASSERT_TRUE(screen);
        view = screen->property("view").value<window::StudioView3*>();
        ASSERT_TRUE(view);
        desk = qobject_cast<desk::Desk3*>(view->deskObject());
        ASSERT_TRUE(desk);
    }

    // The window's root content keeps its model as `model`.
    window::WindowRoot3* windowRoot() const {
        window::WindowRoot3* root = nullptr;
        std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
            if (!root) root = item->property("model").value<window::WindowRoot3*>();
            for (QQuickItem* child : item->childItems()) visit(child);
        };
        visit(window->contentItem());
        return root;
    }

    // The one modal sheet is a dialog, found among the window's objects rather than its items.
    bool modalShown() const {
        QQuickItem* screen = screenItem();
        QObject* modal = screen ? screen->findChild<QObject*>(QStringLiteral("studio.modal")) : nullptr;
        EXPECT_TRUE(modal);
        return modal && modal->property("visible").toBool();
    }

    std::unique_ptr<frame::VelunApp> app;
    QQuickWindow* window = nullptr;
    window::StudioView3* view = nullptr;
    desk::Desk3* desk = nullptr;

private:
    QQuickItem* screenItem() const {
        std::function<QQuickItem*(QQuickItem*)> search = [&](QQuickItem* item) -> QQuickItem* {
            if (item->objectName() == QLatin1String("studioView3")) return item;
            for (QQuickItem* child : item->childItems())
                if (QQuickItem* found = search(child)) return found;
            return nullptr;
        };
        return search(window->contentItem());
    }
};

}  // namespace quillmar::test
