// The companion's routing window under the quit guard, made as the program makes it: its session attaches,
// an idle close quits (no tray here), and the quit alert answers by mouse.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QSignalSpy>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

#include "companion/AudioCompanion3.h"
#include "frame/AudioTermination3.h"
#include "platform/defaults/Defaults.h"
#include "routing/LoopSession3.h"

namespace {

using quillmar::frame::AudioTermination3;

// Always asks; records what the alert answered.
struct AskingRules : AudioTermination3::Rules {
    std::vector<int> answers;
    // Asks whatever the arguments, so no close in the alert test gets past without the alert.
    Decision decide(QObject*, bool) override { return Decision::ask; }
    // The reply is cancel whichever button was pressed, even discard, so the window stays open and
    // the next case can close it again.
    AudioTermination3::Reply answer(QObject*, bool, int button) override {
        answers.push_back(button);
        return AudioTermination3::Reply::cancel;
    }
    Take attach(QObject*, QObject*) override { return Take::replace; }
};

// Walks the tree depth first and returns the first item that has the name and is visible. A hidden
// item of that name does not end the search, and a null root gives nullptr.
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
    std::unique_ptr<quillmar::companion::AudioCompanion3> companion;
    QQuickWindow* window = nullptr;

    void SetUp() override {
        // The XDG rules want a runtime folder that only its owner can read, write or enter, hence
        // mode 0700.
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        // Made only after the variable is set, so that what it looks up in the runtime folder
        // lands in the temporary one.
        companion = std::make_unique<quillmar::companion::AudioCompanion3>(quillmar::platform::defaults(),
                                                                            quillmar::companion::AudioCompanion3::Options{});
    }
    void TearDown() override {
        companion.reset();
        qputenv("XDG_RUNTIME_DIR", previousRuntime);
    }
    AudioTermination3& termination() { return *companion->termination(); }
    // Kept out of SetUp so that a test can change the guard's rules before the companion starts.
    void load() {
        ASSERT_TRUE(companion->start());
        window = companion->window();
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
        // The click goes to the item's centre in scene coordinates: an unscaled 80 by 30 button at
        // (100, 200) is clicked at (140, 215).
        QTest::mouseClick(window, Qt::LeftButton, {},
                          it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint());
        QTest::qWait(150);
    }
};

TEST_F(CompanionQuit, TheWindowsSessionIsUnderTheGuardAndAnIdleOneQuitsOnClose) {
    load();
    EXPECT_EQ(termination().session(), &companion->session());
    EXPECT_FALSE(termination().embedded());
    // Connected before the close, since a signal sent from within close() would otherwise go
    // uncounted.
    QSignalSpy quitting(&termination(), &AudioTermination3::quitting);
    window->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible() && quitting.count() >= 1; }, 30'000));
    EXPECT_FALSE(window->isVisible());
    EXPECT_GE(quitting.count(), 1) << "without a tray the closed window leaves no process behind";
}

TEST_F(CompanionQuit, TheAlertAnswersByMouseAndKeepsTheWindow) {
    auto rules = std::make_shared<AskingRules>();
    termination().setRules(rules);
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
        // The close waits for the answer: the clicks come from inside that wait.
        bool answered = false;
        // The zero timer puts the clicks off until this handler has returned and an event loop
        // runs again. Clicking in the handler itself would hold up the code that is still raising
        // the alert.
        auto shown = QObject::connect(&termination(), &AudioTermination3::alertRequested, window, [&] {
            QTimer::singleShot(0, window, [&] {
                answered = true;
                EXPECT_TRUE(termination().alerting());
                EXPECT_TRUE(QTest::qWaitFor([&] { return item("audio.quitDiscard") != nullptr; }, 30'000));
                QTest::qWait(250);
                EXPECT_TRUE(window->isVisible());
                EXPECT_TRUE(rules->answers.empty()) << "nothing is answered before the click";
                click(c.button);
            });
        });
        window->close();
        // The handler refers to this round's locals and would run again at the next alert, so it
        // must be gone before the next round.
        QObject::disconnect(shown);
        EXPECT_TRUE(answered);
        EXPECT_TRUE(window->isVisible());
        // Exactly one element is expected, {1} for Cancel, so a click that is answered twice fails
        // too.
        EXPECT_EQ(rules->answers, std::vector<int>{c.answer});
        EXPECT_FALSE(termination().alerting());
        EXPECT_EQ(item("audio.quitReview"), nullptr) << "the alert closed";
    }
}

}  // namespace
