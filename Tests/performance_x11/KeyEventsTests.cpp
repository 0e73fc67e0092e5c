#include <gtest/gtest.h>

#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest/QTest>

#include "frame/StudioLanguage.h"
#include "frame_gui/Scene.h"
#include "performance/RackKeys3.h"
#include "support/StageDeskTest.h"

namespace quillmar::performance {
namespace {

using quillmar::testing::Scene;

class RealKeys : public quillmar::testing::StageDeskTest {
public:
    std::unique_ptr<Scene> scene;

    void SetUp() override {
        StageDeskTest::SetUp();
        scene = show();
        auto* window = scene->root()->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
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
};

TEST_F(RealKeys, ShiftedDigitsAndReleasesUnderControl) {
    const auto two = contactKey(*letterIndex('2'));
    // Shift+2 types "@", which plays the key of "2".
    send({"keydown", "shift+2"});
    EXPECT_TRUE(studio->held().contains(two));
    send({"keyup", "shift+2"});
    EXPECT_TRUE(studio->held().empty());

    // A held under Ctrl is released: its release carries a control character, yet the note ends.
    const auto a = contactKey(*letterIndex('a'));
    send({"keydown", "a"});
    ASSERT_TRUE(studio->held().contains(a));
    send({"keydown", "ctrl"});
    send({"keyup", "a"});
    EXPECT_TRUE(studio->held().empty());
    send({"keyup", "ctrl"});

    // Ctrl+S is the window's, not a note.
    send({"key", "ctrl+s"});
    EXPECT_TRUE(studio->held().empty());
}

}  // namespace
}  // namespace quillmar::performance
