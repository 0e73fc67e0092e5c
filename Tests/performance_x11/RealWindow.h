// The performance desk in a real X window on the virtual server the test runs under, driven by xdotool as
// a person's keyboard and mouse drive it.
#pragma once

#include <QPointF>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <memory>

#include "frame_gui/Scene.h"
#include "support/StageDeskTest.h"
#include "support/Patience.h"

namespace quillmar::testing {

class RealWindow : public StageDeskTest {
public:
    std::unique_ptr<Scene> scene;

    void SetUp() override {
        StageDeskTest::SetUp();
        scene = show();
        auto* window = scene->root()->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, quillmar::testing::patience));
        // No window manager runs on the virtual server: the window takes the X input focus itself.
        xdotool({"windowfocus", "--sync", QString::number(window->winId())});
        window->requestActivate();
        scene->settle(300);
    }

    static void xdotool(const QStringList& arguments) {
        QProcess tool;
        tool.start(QStringLiteral("xdotool"), arguments);
        ASSERT_TRUE(tool.waitForFinished(10'000)) << arguments.join(' ').toStdString();
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    }

    void send(const QStringList& arguments) {
        xdotool(arguments);
        scene->settle(150);
    }

    // A press and release of the left button at the middle of `item`.
    void click(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isVisible());
        auto* window = scene->root()->window();
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        xdotool({"mousemove", "--sync", "--window", QString::number(window->winId()), QString::number(int(at.x())),
                 QString::number(int(at.y()))});
        send({"click", "1"});
    }
};

}  // namespace quillmar::testing
