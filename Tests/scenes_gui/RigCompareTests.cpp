/*
 * Drives the RigCompare3 sheet inside Sheet.qml with clicks, keys and calls on its model, over a
 * desk that runs on fake services. show() builds the scene around the desk, with or without a view
 * object, and the tests then read the items and the model. prepared() starts the preparation and
 * waits for it, so checks on ready versions and listening come after it. The language setting is
 * shared beyond one test, which is why the fixture resets it both before and after.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QQuickItem>
#include <QTest>

#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "frame/StudioLanguage.h"
#include "frame_gui/Scene.h"
#include "support/Looks.h"
#include "support/PlainGuitar.h"
#include "support/Screens.h"

namespace quillmar::scenes {
namespace {

using document::Opus;
using document::Part3;
using quillmar::testing::Scene;

Opus project() {
    Opus score;
    // Four bars set the range the sheet shows, 第 1–4 小节.
    score.bars.edit().resize(4);
    Part3 guitar = quillmar::testing::plainGuitar("Lead", 16, {52});
    // A new Opus already holds a part at index 0. The guitar is appended behind it at index 1,
    // which is where SetUp looks for it.
    score.parts.edit()[0].id = Uuid::make();
    score.parts.edit().push_back(guitar);
    return score.checked();
}

// The centre's view as the window hands it: only its phase matters here.
class FakeView : public QObject {
    Q_OBJECT
    Q_PROPERTY(int phase MEMBER phase NOTIFY phaseChanged)
public:
    int phase = 0;
signals:
    void phaseChanged();
};

class RigCompareView : public ::testing::Test {
protected:
    // The order of these members matters: desk is built from fakes.services(), so fakes must be
    // declared before it, and the scene, which points at the desk, is declared last and so
    // destroyed first.
    desk::testing::FakeDeskServices3 fakes;
    std::shared_ptr<desk::Desk3> desk = desk::Desk3::exercise(project(), fakes.services());
    std::unique_ptr<Scene> scene;

    void SetUp() override {
        language(false);
        // Focusing the guitar is what makes the sheet's track label read "Lead"; at(1) throws if
        // the part is not there.
        desk->setFocus(desk->session().current().score.parts->at(1).id);
    }
    void TearDown() override {
        // The scene goes first, so no QML is left to react when the language is switched back.
        scene.reset();
        language(false);
    }
    void language(bool english) { frame::StudioLanguage::shared().setEnglish(english); }
    void show(QObject* view = nullptr, const QString& skin = QStringLiteral("candy")) {
        // Only the bare pointer is passed to QML; the fixture's shared_ptr keeps the desk alive
        // while the scene uses it.
        QVariantMap props{{QStringLiteral("desk"), QVariant::fromValue<QObject*>(desk.get())},
                          {QStringLiteral("skinName"), skin}};
        // Without a view the property is not set at all, so the sheet runs on its own default.
        if (view) props.insert(QStringLiteral("view"), QVariant::fromValue(view));
        scene = std::make_unique<Scene>(QStringLiteral("Sheet.qml"), props);
        scene->settle(150);
    }
    QQuickItem* item(const QString& name) const {
        QQuickItem* found = Scene::search(scene->view().contentItem(), name);
        // A missing item fails the test but does not stop it: null is still returned, so a caller
        // that uses the result at once needs the item to exist.
        EXPECT_TRUE(found) << name.toStdString();
        return found;
    }
    QObject* model() const { return item(QStringLiteral("RigCompare3"))->property("model").value<QObject*>(); }
    void click(QQuickItem* i) {
        // The click lands on the item's centre, mapped from its own coordinates to the scene's, so
        // the item must be laid out and uncovered there.
        QTest::mouseClick(&scene->view(), Qt::LeftButton, {},
                          i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint());
        scene->settle();
    }
    bool prepared() {
        click(item(QStringLiteral("prepare")));
        // Preparing goes on after the click returns. The loop settles the scene so that the work
        // can report back, and gives up after 30000 ms so a stuck run cannot hang the tests. A
        // timeout or failure shows up as ready being false.
        QElapsedTimer clock;
        clock.start();
        while (model()->property("preparing").toBool() && clock.elapsed() < 30000) scene->settle(50);
        return model()->property("ready").toBool();
    }
};

TEST_F(RigCompareView, PreparesByMouseAndClosesThroughDismissed) {
    show();
    ASSERT_TRUE(Scene::search(scene->root(), QStringLiteral("RigCompare3")));
    EXPECT_EQ(Scene::search(scene->root(), QStringLiteral("placeholder.title")), nullptr);
    EXPECT_EQ(item(QStringLiteral("track"))->property("text").toString(), QStringLiteral("Lead"));
    EXPECT_EQ(item(QStringLiteral("bars"))->property("text").toString(), QStringLiteral("第 1–4 小节"));
    ASSERT_TRUE(prepared()) << model()->property("status").toString().toStdString();
    EXPECT_TRUE(item(QStringLiteral("version.2"))->isVisible());
    // Having the versions ready is not enough to adopt one: keep is already labelled but still
    // disabled.
    EXPECT_FALSE(item(QStringLiteral("keep"))->isEnabled());
    EXPECT_EQ(item(QStringLiteral("keep"))->property("text").toString(), QStringLiteral("采纳"));
    quillmar::testing::save(scene->grab(), QStringLiteral("scenes-compare-ready"));
    click(item(QStringLiteral("close")));
    // The sheet's root counts the dismissals it receives; one click must give exactly one, and the
    // model must drop its ready versions.
    EXPECT_EQ(scene->root()->property("dismissals").toInt(), 1);
    EXPECT_FALSE(model()->property("ready").toBool());
}

// The first bar is read once, in the bars label; the frame's keys beside it step it inside the song, by
// mouse and by the arrow keys.
TEST_F(RigCompareView, TheFirstBarStepsByMouseAndKeysAndIsShownOnce) {
    show();
    QQuickItem* first = item(QStringLiteral("first"));
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->inherits("QQuickSpinBox")) << "a stock spin box repeats the bar";
    ASSERT_TRUE(item(QStringLiteral("first.down")) && item(QStringLiteral("first.up"))) << "no keys beside the bars";
    EXPECT_FALSE(item(QStringLiteral("first.down"))->isEnabled()) << "bar 1 is the first";
    // The model counts from 0 and the label from 1, so first = 1 reads 第 2–4 小节.
    click(item(QStringLiteral("first.up")));
    EXPECT_EQ(model()->property("first").toInt(), 1);
    EXPECT_EQ(item(QStringLiteral("bars"))->property("text").toString(), QStringLiteral("第 2–4 小节"));
    // Arrow keys reach only the focused item. Starting from 1, three presses would give 4, but the
    // last bar is index 3, so the value must stop there.
    first->forceActiveFocus();
    for (int i = 0; i < 3; ++i) QTest::keyClick(&scene->view(), Qt::Key_Up);
    scene->settle();
    EXPECT_EQ(model()->property("first").toInt(), 3) << "the keys run past the last bar";
    // When first and last bar are the same, the label shows one number instead of a range.
    EXPECT_EQ(item(QStringLiteral("bars"))->property("text").toString(), QStringLiteral("第 4 小节"));
    EXPECT_FALSE(item(QStringLiteral("first.up"))->isEnabled());
    QTest::keyClick(&scene->view(), Qt::Key_Down);
    scene->settle();
    EXPECT_EQ(model()->property("first").toInt(), 2);
}

TEST_F(RigCompareView, WithAViewTheSheetStopsWhenTheWindowGoesBack) {
    FakeView view;
    show(&view);
    ASSERT_TRUE(prepared());
    // A version "plays" (no sound server here: the player reports its failure later); the phase stops it.
    QMetaObject::invokeMethod(model(), "listen", Q_ARG(int, 1));
    EXPECT_TRUE(model()->property("playing").toBool());
    view.phase = 1;
    // Assigning the member from C++ does not notify QML, so the signal has to be emitted by hand
    // for the sheet to see the new phase.
    emit view.phaseChanged();
    scene->settle();
    EXPECT_FALSE(model()->property("playing").toBool());
    EXPECT_EQ(model()->property("status").toString(), QStringLiteral("已停止试听。"));
}

TEST_F(RigCompareView, Screens) {
    for (const QString& skin : {QStringLiteral("classic"), QStringLiteral("candy"), QStringLiteral("sky")}) {
        for (bool english : {false, true}) {
            language(english);
            show(nullptr, skin);
            quillmar::testing::save(scene->grab(), QStringLiteral("scenes-compare-%1-%2").arg(skin, english ? "en" : "zh"));
            const QStringList texts = quillmar::testing::visibleTexts(scene->root());
            // The part's name and the version letters read the same in both languages and are
            // exempted here. The failure message is built without that list, so it can name them
            // too.
            EXPECT_TRUE(quillmar::testing::foreignTexts(texts, english, {QStringLiteral("Lead"), QStringLiteral("A"),
                                                                        QStringLiteral("B")})
                            .isEmpty())
                << quillmar::testing::foreignTexts(texts, english).join(" | ").toStdString();
            scene.reset();
        }
    }
}

}  // namespace
}  // namespace quillmar::scenes

#include "RigCompareTests.moc"
