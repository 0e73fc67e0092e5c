/*
 * Shows the script panel in a real QML window and checks its layout and its link to the shared
 * score drafts. StageOnFake builds a studio on a fake sound server and a temporary folder; Shown
 * loads the panel with that studio among its properties and waits until its parts exist. The stage
 * has to be declared before the window, since QML holds only a raw pointer to the studio and the
 * window must go first. The drafts are shared by the whole process, so the second test sets them
 * to a known state before it ends.
 */
#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <memory>
#include <string>

#include "frame/ViewRegistry3.h"
#include "platform/audio/fake/FakeAudio.h"
#include "platform/defaults/Folders.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "scripts/ScoreDrafts.h"
#include "scripts/ScriptPanel.h"
#include "stage/Studio.h"
#include "support/Screens.h"

namespace quillmar::scripts {
namespace {

// A stage of its own on a fake sound server, as the panel's host would hand it over.
struct StageOnFake {
    platform::FakeAudio server;
    platform::TemporaryFolder folder{"script-panel-view"};
    platform::MemoryDefaults defaults;
    // Declared last and so destroyed first, while the server, folder and defaults it was built on
    // still exist.
    std::unique_ptr<stage::Studio> studio;

    StageOnFake() {
        stage::StageEnvironment env;
        env.audio = &server;
        env.timer = false;
        env.ownershipFolder = folder.path() / "ownership";
        studio = std::make_unique<stage::Studio>(false, folder.path() / "stage", defaults, env);
        Song song;
        song.title = "月下独奏";
        studio->setSong(song);
        // The second test relies on this value: closing the panel has to change it.
        studio->setSheet("script");
    }
};

struct Shown {
    QQuickView view;
    QQuickItem* item = nullptr;

    Shown(const char* skin, const QString& name, const QVariantMap& props, int width, int height) {
        // The import path and the initial properties both go in before setSource, which resolves
        // the imports and creates the root object.
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(width, height);
        view.setInitialProperties({{QStringLiteral("skin"), QString::fromLatin1(skin)},
                                   {QStringLiteral("name"), name},
                                   {QStringLiteral("props"), props}});
        view.setSource(QUrl::fromLocalFile(QStringLiteral(QUILLMAR_SCRIPTS_QML "/PanelHost.qml")));
        for (const auto& error : view.errors()) ADD_FAILURE() << error.toString().toStdString();
        view.show();
        const bool shown = QTest::qWaitFor([&] {
            // Looked up again on each pass, because the host fills its item later. A root that
            // failed to load is null and lets the wait run out instead of crashing.
            auto* host = view.rootObject() ? view.rootObject()->findChild<QQuickItem*>(QStringLiteral("host")) : nullptr;
            if (host) item = host->property("item").value<QQuickItem*>();
            // The panel's parts come after the panel itself: it is shown once its editor and switch are.
            return item && view.isExposed() && find("scriptPanel.code") && find("scriptPanel.abc");
        }, 20'000);
        // An ASSERT cannot be used in a constructor, so a timeout is only recorded here. The item
        // may then still be null, and callers must check it before calling find().
        EXPECT_TRUE(shown) << "the panel " << name.toStdString() << " never showed its editor and switch";
    }
    // Searches the whole object tree below the panel by object name, hidden items included. It
    // gives null when nothing has that name.
    QQuickItem* find(const char* name) const { return item->findChild<QQuickItem*>(QString::fromLatin1(name)); }
};

TEST(ScriptPanelView, IsRegisteredAndLaysOutWideAndNarrowInEverySkin) {
    EXPECT_TRUE(frame::ViewRegistry3::shared().has(QStringLiteral("ScriptPanel")));
    for (const char* skin : {"classic", "candy", "rose"}) {
        for (const bool english : {false, true}) {
            testing::English language(english);
            for (const int width : {690, 380}) {
                StageOnFake stage;
                Shown shown(skin, QStringLiteral("ScriptPanel"),
                            {{QStringLiteral("studio"), QVariant::fromValue<QObject*>(stage.studio.get())}}, width, 570);
                ASSERT_NE(shown.item, nullptr);
                EXPECT_EQ(shown.item->objectName(), QStringLiteral("ScriptPanel"));
                auto* strip = shown.find("scriptPanel.strip");
                ASSERT_NE(strip, nullptr);
                // The limit of 500 only separates the two widths tried: the strip shows at 380 and
                // is hidden at 690.
                EXPECT_EQ(strip->isVisible(), width < 500) << width;
                auto* editor = shown.find("scriptPanel.code");
                ASSERT_NE(editor, nullptr);
                // Compared with whichever draft is current, so the result does not depend on which
                // one an earlier test selected.
                EXPECT_EQ(editor->property("text").toString(), ScoreDrafts::shared().draft(ScoreDrafts::shared().abc()));
                auto* title = shown.find("scriptPanel.title");
                ASSERT_NE(title, nullptr);
                EXPECT_EQ(title->property("text").toString(), QStringLiteral("月下独奏"));
                const QImage image = shown.view.grabWindow();
                EXPECT_GT(testing::colours(image), 20);
                testing::save(image, QStringLiteral("script-panel-%1-%2-%3")
                                         .arg(QString::fromLatin1(skin), width < 500 ? QStringLiteral("narrow") : QStringLiteral("wide"),
                                              english ? QStringLiteral("en") : QStringLiteral("zh")));
            }
        }
    }
}

// The view and the model meet: the switch shows the other draft, typing reaches the draft, a draft
// replaced from outside replaces the editor's text, and a message and the question show.
TEST(ScriptPanelView, TheEditorFollowsTheDraftsBothWays) {
    StageOnFake stage;
    // Starts from a known false, so that the wait for abc() below proves the click worked and is
    // not met from the start.
    ScoreDrafts::shared().setAbc(false);
    Shown shown("candy", QStringLiteral("ScriptPanel"),
                {{QStringLiteral("studio"), QVariant::fromValue<QObject*>(stage.studio.get())}}, 690, 570);
    ASSERT_NE(shown.item, nullptr);
    auto* model = shown.item->findChild<ScriptPanel*>();
    ASSERT_NE(model, nullptr);
    QMetaObject::invokeMethod(shown.find("scriptPanel.abc"), "clicked");
    EXPECT_TRUE(QTest::qWaitFor([] { return ScoreDrafts::shared().abc(); }));
    // The switch makes the other draft's editor.
    QQuickItem* editor = nullptr;
    // The editor must be fetched anew on each pass, as a pointer to the one before the switch may
    // no longer be valid.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        editor = shown.find("scriptPanel.code");
        return editor && editor->property("text").toString() == ScoreDrafts::shared().notation();
    }));
    ASSERT_NE(editor, nullptr);
    // Stands for typing. The draft is read straight afterwards without a wait, so the editor has
    // to pass its text on synchronously.
    editor->setProperty("text", QStringLiteral("X:1\nK:E\nE4|"));
    EXPECT_EQ(ScoreDrafts::shared().notation(), QStringLiteral("X:1\nK:E\nE4|"));
    model->stage(QStringLiteral("X:1\nK:B\nB4|"), true);
    QObject* question = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // Searched as a plain QObject, because a Qt Quick Controls popup is not a QQuickItem and
        // would not be found as one.
        question = shown.item->findChild<QObject*>(QStringLiteral("scriptPanel.confirm"));
        return question && question->property("visible").toBool();
    }));
    testing::save(shown.view.grabWindow(), QStringLiteral("script-panel-confirm-candy"));
    model->confirm();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !question->property("visible").toBool(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        editor = shown.find("scriptPanel.code");
        return editor && editor->property("text").toString() == QStringLiteral("X:1\nK:B\nB4|");
    }));
    model->failed(QStringLiteral("第 3 行：语法错误"));
    QQuickItem* message = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        message = shown.find("scriptPanel.message");
        return message && message->isVisible();
    }));
    testing::save(shown.view.grabWindow(), QStringLiteral("script-panel-message-candy"));
    QMetaObject::invokeMethod(shown.find("scriptPanel.close"), "clicked");
    EXPECT_EQ(stage.studio->sheet(), "");
    // The drafts outlive this test, so the text typed above would otherwise still be there for the
    // next one.
    ScoreDrafts::shared().setNotation(ScoreDrafts::abcExample());
    ScoreDrafts::shared().setAbc(false);
}

}  // namespace
}  // namespace quillmar::scripts
