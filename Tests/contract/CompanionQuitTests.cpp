// The companion window under the quit guard: its session attaches, and the quit alert answers by mouse.
#include <gtest/gtest.h>

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include "frame/AudioTermination3.h"
#include "frame/StudioTypes.h"
#include "routing/LoopSession3.h"

namespace {

using quillmar::frame::AudioTermination3;

// Always asks; records what the alert answered.
struct AskingRules : AudioTermination3::Rules {
    std::vector<int> answers;
    AudioTermination3::Reply decide(QObject*, bool) override { return AudioTermination3::Reply::later; }
    AudioTermination3::Reply answer(QObject*, bool, int button) override {
        answers.push_back(button);
        return AudioTermination3::Reply::cancel;
    }
    Take attach(QObject*, QObject*) override { return Take::replace; }
};

QQuickItem* findShown(QQuickItem* item, const QString& name) {
    if (!item) return nullptr;
    if (item->objectName() == name && item->isVisible()) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findShown(child, name)) return found;
    return nullptr;
}

struct CompanionQuit : ::testing::Test {
    QTemporaryDir runtime;  // the session's leases live here, never in the user's runtime folder
    QByteArray previousRuntime = qgetenv("XDG_RUNTIME_DIR");
    AudioTermination3 termination;
    QQmlApplicationEngine engine;
    QQuickWindow* window = nullptr;

    void SetUp() override {
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        quillmar::frame::registerStudioTypes();
    }
    void TearDown() override {
        engine.clearComponentCache();
        for (QObject* root : engine.rootObjects()) delete root;
        qputenv("XDG_RUNTIME_DIR", previousRuntime);
    }
    void load() {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.setInitialProperties({{"termination", QVariant::fromValue(&termination)}});
        engine.load(QUrl(QStringLiteral("qrc:/quillmar/windows/CompanionWindow.qml")));
        ASSERT_FALSE(engine.rootObjects().isEmpty());
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 10000));
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, 10000));
        QTest::qWait(200);
    }
    QQuickItem* item(const char* name) { return findShown(window->contentItem(), QString::fromLatin1(name)); }
    void click(const char* name) {
        QQuickItem* it = item(name);
        ASSERT_NE(it, nullptr) << name;
        QTest::mouseClick(window, Qt::LeftButton, {},
                          it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint());
        QTest::qWait(150);
    }
};

TEST_F(CompanionQuit, TheWindowsSessionIsUnderTheGuardAndAnIdleOneClosesTheWindow) {
    load();
    ASSERT_NE(qobject_cast<quillmar::routing::LoopSession3*>(termination.session()), nullptr);
    EXPECT_FALSE(termination.embedded());
    window->close();
    QTest::qWait(100);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(CompanionQuit, TheAlertAnswersByMouseAndKeepsTheWindow) {
    auto rules = std::make_shared<AskingRules>();
    termination.setRules(rules);
    load();
    struct Case {
        const char* what;
        const char* button;
        int answer;
    };
    const std::vector<Case> cases{
        {"Review takes", "audio.quitReview", 0},
        {"Cancel", "audio.quitCancel", 1},
        {"Discard takes and quit", "audio.quitDiscard", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rules->answers.clear();
        window->close();
        QTest::qWait(250);
        EXPECT_TRUE(window->isVisible()) << "the close waits for the answer";
        ASSERT_TRUE(termination.alerting());
        ASSERT_NE(item("audio.quitDiscard"), nullptr);
        click(c.button);
        EXPECT_EQ(rules->answers, std::vector<int>{c.answer});
        EXPECT_FALSE(termination.alerting());
        EXPECT_EQ(item("audio.quitReview"), nullptr) << "the alert closed";
    }
}

}  // namespace
