// The lesson page driven by mouse events over real exercise desks with fakes: every lesson drawn in both
// languages in dark, candy and light skins, the place answer passing the lesson, the listen lesson without
// undo, the hint switch, the master slider's release and the panel sheet's opening.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <string>

#include "desk/Desk3.h"
#include "desk/DeskPresentation3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "core/Catalogue.h"
#include "engine/Bounce3.h"
#include "support/EventLoop.h"
#include "frame/FocusRegistry3.h"
#include "frame_gui/Scene.h"
#include "ideas/IdeaSession3.h"
#include "learning/Lesson3.h"
#include "learning/LessonExercise3.h"
#include "phrase/PhraseFakes.h"
#include "phrase/PhrasePanel3.h"
#include "phrase/PhraseViews.h"
#include "platform/midi/fake/FakeMIDI3.h"
#include "scenes/RigCompareModel3.h"
#include "support/Screens.h"
#include "support/Patience.h"

namespace quillmar::learning {
namespace {

using quillmar::testing::English;
using quillmar::testing::Scene;

// One lesson page in a window, with its exercise and fake services. The exercise holds two desks,
// d() for the learner's work and before() for the original, and both take their services from
// fakes. The page sees the exercise through a bare pointer, so the exercise must outlive the
// scene.
struct Page {
    desk::testing::FakeDeskServices3 fakes;
    std::unique_ptr<LessonExercise3> ex;
    std::unique_ptr<Scene> scene;

    explicit Page(Lesson3 lesson, const char* skin = "classic") {
        ex = std::make_unique<LessonExercise3>(LessonAttempt3(lesson), "", false, nullptr, fakes.services());
        // The properties carry no ownership; ex keeps the exercise alive while the QML bindings
        // read it.
        scene = std::make_unique<Scene>(QStringLiteral("LessonSheet.qml"),
                                        QVariantMap{{"exercise", QVariant::fromValue<QObject*>(ex.get())},
                                                    {"skin", QString::fromLatin1(skin)}});
    }
    // No render thread outlives the test.
    ~Page() {
        // The scene goes first, while the exercise its bindings read still exists. Both desks are
        // then told to stop, and each render the fake was asked for must end. Results those
        // renders posted are handled by processEvents while their receivers are alive, and only
        // then is the exercise released.
        scene.reset();
        ex->d().stop();
        ex->before().stop();
        // Indexes every call made so far; a render that does not end is reported as a failure of
        // the test that started it.
        for (std::size_t i = 0; i < fakes.renderer->calls(); ++i) EXPECT_TRUE(fakes.renderer->waitForEnd(i));
        QCoreApplication::processEvents();
        ex.reset();
    }
    QQuickItem* find(const char* name) { return scene->find(name); }
    // Presses the item's centre and drags it `dy` down (up when negative) in small steps.
    void drag(const char* name, int dy) {
        // The assertion leaves only this helper, so a missing item records a failure and the test
        // goes on without the drag.
        QQuickItem* item = find(name);
        ASSERT_NE(item, nullptr) << name;
        const QPoint from = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mousePress(&scene->view(), Qt::LeftButton, {}, from);
        for (int i = 1; i <= 10; ++i) {
            // Ten moves, each reaching dy * i / 10: for dy = -30 the offsets are -3, -6 and so on
            // to -30. The last one equals the release point, so letting go adds no further
            // movement.
            QTest::mouseMove(&scene->view(), from + QPoint(0, dy * i / 10));
            QTest::qWait(10);
        }
        QTest::mouseRelease(&scene->view(), Qt::LeftButton, {}, from + QPoint(0, dy));
        QTest::qWait(50);
    }
    // Gives false for a missing item as well as a hidden one, so tests can ask about items that
    // may not exist yet. It looks only below the scene's root; items in the sheet's overlay need
    // onScreen().
    bool shown(const char* name) {
        QQuickItem* item = scene->root()->findChild<QQuickItem*>(QString::fromLatin1(name));
        return item && item->isVisible();
    }
    // A visible item anywhere in the window, the panel sheet's overlay included.
    QQuickItem* onScreen(const char* name) {
        // Starts at the window's content item, above the root, and gives null when no visible item
        // has the name.
        return Scene::searchVisible(scene->view().contentItem(), QString::fromLatin1(name));
    }
    // For items already looked up, usually in the overlay, which click() cannot reach by name.
    void press(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&scene->view(), Qt::LeftButton, {}, at.toPoint());
        QTest::qWait(50);
    }
    // Opens the lesson's sheet by its button; the named item of the sheet once it is shown, or null.
    QQuickItem* openSheet(const char* shownItem) {
        // The sheet appears some time after the button is pressed, so the named item is polled for
        // and not expected at once.
        click("learn.open");
        QQuickItem* shownOne = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (shownOne = onScreen(shownItem)) != nullptr; }, quillmar::testing::patience))
            << "the sheet's " << shownItem << " never showed";
        QTest::qWait(300);  // the sheet's opening transition
        // Looked up again after the transition, so the caller gets an item that is still visible
        // then, or null, which it has to check.
        return onScreen(shownItem);
    }
    void click(const char* name) {
        QQuickItem* item = find(name);
        ASSERT_NE(item, nullptr) << name;
        // Only visibility is required. A press on a disabled button does nothing here, and the
        // test notices through its next expectation.
        ASSERT_TRUE(item->isVisible()) << name;
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&scene->view(), Qt::LeftButton, {}, at.toPoint());
        QTest::qWait(50);
    }
};

TEST(LessonPage, EveryLessonInBothLanguagesAndSkins) {
    for (Lesson3 lesson : allLessons) {
        for (const char* skin : {"classic", "candy", "sky"}) {
            for (bool english : {false, true}) {
                // Set before the page is built, so its first texts are already in the language
                // under test. Each lesson is drawn six times, in three skins by two languages.
                English language(english);
                Page page(lesson, skin);
                QTest::qWait(150);
                EXPECT_TRUE(page.shown("learn.play")) << rawValue(lesson);
                EXPECT_TRUE(page.shown("learn.hint")) << rawValue(lesson);
                // The listen lesson edits nothing, so it has no undo button.
                EXPECT_EQ(page.shown("learn.undo"), lesson != Lesson3::listen) << rawValue(lesson);
                // The undo lesson's two desks each get the wrong note under an id of their own.
                EXPECT_EQ(page.shown("learn.original"), lesson == Lesson3::undo) << rawValue(lesson);
                const QImage image = page.scene->view().grabWindow();
                // More than eight colours means that a page was drawn and not just its background.
                EXPECT_GT(testing::colours(image), 8);
                testing::save(image, QStringLiteral("lesson-%1-%2-%3")
                                         .arg(QString::fromStdString(std::string(rawValue(lesson))),
                                              QString::fromLatin1(skin), english ? "en" : "zh"));
            }
        }
    }
}

TEST(LessonPage, PlacingTheAnswerPassesAndOffersTheNextLesson) {
    English language(true);
    Page page(Lesson3::place);
    // Checked before the answer as well, so the button seen later is known to come from passing.
    EXPECT_FALSE(page.shown("learn.next"));
    page.click("learn.place.C4");
    // The answer is judged within the click, with no separate step to confirm it.
    EXPECT_TRUE(page.ex->passed());
    EXPECT_TRUE(page.shown("learn.next"));
    // Passing swaps the controls: the hint goes, the next lesson and the original appear, and the
    // other answers are locked.
    EXPECT_FALSE(page.shown("learn.hint"));
    EXPECT_EQ(page.find("learn.next")->property("text").toString(), "Next lesson");
    EXPECT_TRUE(page.shown("learn.original"));
    EXPECT_FALSE(page.find("learn.place.D4")->isEnabled());
    page.click("learn.next");
    // The sheet counts requests to move on; the page itself does not load the next lesson.
    EXPECT_EQ(page.scene->root()->property("advanced").toInt(), 1);
    testing::save(page.scene->view().grabWindow(), QStringLiteral("lesson-place-passed-en"));
}

TEST(LessonPage, HintSwitchAndUndoThroughTheActionsRow) {
    English language(true);
    Page page(Lesson3::mix);
    EXPECT_FALSE(page.shown("learn.hintText"));
    page.click("learn.hint");
    EXPECT_TRUE(page.shown("learn.hintText"));
    EXPECT_EQ(page.find("learn.hint")->property("text").toString(), "Hide hint");
    // This is a copy of the part, so the new volume reaches the score only through apply(), which
    // also makes it one undoable step.
    auto p = page.ex->d().session().current().score.parts->at(0);
    p.volume = 0.3;
    page.ex->d().apply(p);
    QTest::qWait(50);
    // The original is offered once the score differs from the start. Undo takes the difference
    // away and hides it, redo brings both back.
    EXPECT_TRUE(page.shown("learn.original"));
    EXPECT_TRUE(page.find("learn.undo")->isEnabled());
    page.click("learn.undo");
    EXPECT_FALSE(page.shown("learn.original"));
    EXPECT_TRUE(page.shown("learn.redo"));
    page.click("learn.redo");
    EXPECT_TRUE(page.shown("learn.original"));
}

TEST(LessonPage, PlayStartsTheLessonDesk) {
    English language(true);
    Page page(Lesson3::tempo);
    page.click("learn.play");
    EXPECT_TRUE(LessonExercise3::running(page.ex->d()));
    EXPECT_EQ(page.find("learn.play")->property("text").toString(), "Stop");
    // The same button stops what it started, even though the fake renderer has not finished.
    page.click("learn.play");
    EXPECT_FALSE(LessonExercise3::running(page.ex->d()));
    // The renderer may be called later than the click, so the call is waited for. It happens
    // although play was stopped again.
    EXPECT_TRUE(page.fakes.renderer->waitForCalls(1));
}

TEST(LessonPage, OpenButtonOpensTheSheetAndWithdrawsTheTarget) {
    English language(true);
    Page page(Lesson3::strudel);
    EXPECT_EQ(page.find("learn.open")->property("text").toString(), "Strudel");
    // Set before the sheet opens, to show that the sheet takes over the exercise's present
    // pattern.
    page.ex->setPattern(QStringLiteral("s(\"hh*4\")"));
    page.click("learn.open");
    EXPECT_TRUE(page.ex->panel());
    QQuickItem* workspace = page.onScreen("StrudelPanel3");
    ASSERT_NE(workspace, nullptr);
    QObject* panel = workspace->property("panel").value<QObject*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->property("code").toString(), QStringLiteral("s(\"hh*4\")")) << "the sheet opens on the pattern";
    // While the sheet is open, undo belongs to it and not to the lesson's desk.
    EXPECT_FALSE(page.ex->ownsHistory());
    QTest::qWait(200);
    testing::save(page.scene->view().grabWindow(), QStringLiteral("lesson-strudel-sheet-en"));
    // Closing through the exercise hides the sheet and hands the history back.
    page.ex->setPanel(false);
    QTest::qWait(100);
    EXPECT_TRUE(page.ex->ownsHistory());
}

TEST(LessonPage, BeatCellsFollowThePlayheadOnlyWhilePlaying) {
    Page page(Lesson3::listen);
    // With four beats to the bar, 4.5 lies half a beat into the second bar: 4.5 - 4 = 0.5, which
    // is the first cell, number 0.
    page.ex->d().seek(4.5);
    auto lit = [&](int i) {
        const std::string name = "learn.beat." + std::to_string(i);
        return page.find(name.c_str())->property("lit").toBool();
    };
    EXPECT_FALSE(lit(0));
    // Progress without playing must light nothing. It is cleared again before the desk plays, so
    // only the playing state is left to explain the lit cell.
    page.ex->d().presentation().setProgress(0.5);
    EXPECT_FALSE(lit(0));
    page.ex->d().presentation().setProgress(std::nullopt);
    page.ex->d().setPlaying(true);
    EXPECT_TRUE(lit(0));
    for (int i = 1; i < 4; ++i) EXPECT_FALSE(lit(i));
    page.ex->d().setPlaying(false);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(lit(i));
}

TEST(LessonPage, TheBackgroundStopsBothDesksAndInactiveNothing) {
    Page page(Lesson3::mix);
    QObject* centre = page.scene->root()->property("centre").value<QObject*>();
    ASSERT_NE(centre, nullptr);
    // Both desks are set playing directly, without a render, so that one phase change can be seen
    // to reach both.
    page.ex->d().setPlaying(true);
    page.ex->before().setPlaying(true);
    // Phase 1 is the inactive window and must leave the sound alone; phase 2 is the background and
    // stops both desks.
    centre->setProperty("phase", 1);
    EXPECT_TRUE(page.ex->d().playing());
    EXPECT_TRUE(page.ex->before().playing());
    centre->setProperty("phase", 2);
    EXPECT_FALSE(page.ex->d().playing());
    EXPECT_FALSE(page.ex->before().playing());
}

TEST(LessonPage, EditMenuReachesTheLessonDeskOnlyWhileItOwnsTheHistory) {
    // The listen lesson has no history to offer, so its window publishes no document. The registry
    // is looked up by window, which lets the two pages here exist side by side.
    Page listen(Lesson3::listen);
    EXPECT_FALSE(frame::FocusRegistry3::of(&listen.scene->view())->values().document);

    Page page(Lesson3::mix);
    auto* focus = frame::FocusRegistry3::of(&page.scene->view());
    auto p = page.ex->d().session().current().score.parts->at(0);
    p.volume = 0.3;
    page.ex->d().apply(p);
    QTest::qWait(50);
    // The focus value is what the Edit menu acts on, so stepping through it takes the same way as
    // the menu command.
    auto target = focus->values().document;
    ASSERT_TRUE(target);
    ASSERT_TRUE(target->canUndo);
    // False steps back; afterwards the score equals its start and the original is no longer
    // offered.
    target->step(false);
    EXPECT_FALSE(page.ex->originalShown());
    // Opening the panel withdraws the target, so an undo from the menu cannot change the lesson
    // behind the sheet. Closing the panel publishes it again.
    page.ex->setPanel(true);
    QTest::qWait(50);
    EXPECT_FALSE(focus->values().document);
    page.ex->setPanel(false);
    QTest::qWait(50);
    EXPECT_TRUE(focus->values().document);
}

TEST(LessonPage, MasterSliderWritesOnRelease) {
    English language(true);
    Page page(Lesson3::master);
    QQuickItem* slider = page.find("learn.gainSlider");
    ASSERT_NE(slider, nullptr);
    // A press and release without a move writes nothing.
    const QPointF end = slider->mapToScene(QPointF(slider->width() - 8, slider->height() / 2));
    QTest::mouseClick(&page.scene->view(), Qt::LeftButton, {}, end.toPoint());
    QTest::qWait(50);
    // No undo step means that the click did not store an unchanged gain as an edit.
    EXPECT_FALSE(page.ex->canUndo());
    // Drag to the middle: about -6 dB.
    const QPointF middle = slider->mapToScene(QPointF(slider->width() / 2, slider->height() / 2));
    QTest::mousePress(&page.scene->view(), Qt::LeftButton, {}, end.toPoint());
    QTest::mouseMove(&page.scene->view(), middle.toPoint());
    QTest::qWait(30);
    // During the drag the value lives in gain() as a draft while the score still says 0. The
    // release writes it once and empties the draft, so one drag makes one undo step and not one
    // for each move.
    EXPECT_TRUE(page.ex->gain());
    EXPECT_EQ(page.ex->d().session().current().score.master.gainDB, 0);
    QTest::mouseRelease(&page.scene->view(), Qt::LeftButton, {}, middle.toPoint());
    QTest::qWait(50);
    EXPECT_FALSE(page.ex->gain());
    const double written = page.ex->d().session().current().score.master.gainDB;
    // The window from -8 to -4 allows for the handle's width and for rounding the pixel position.
    EXPECT_LT(written, -4);
    EXPECT_GT(written, -8);
    // Gains are written in half decibels: -6.5 doubled is -13, a whole number, while -6.3 doubled
    // is -12.6 and would fail.
    EXPECT_EQ(written * 2, std::round(written * 2));
    EXPECT_TRUE(page.ex->passed());
    EXPECT_TRUE(page.find("learn.gain")->property("text").toString().startsWith("Gain dB   -"));
}

// The smallest shift a transition reached while it played, sampled until it settles.
struct Travel {
    // All three start at 0, the resting place, so a shift that only goes one way leaves the other
    // extreme at 0.
    double least = 0, most = 0, last = 0;
};
// Samples one axis of a reveal's shift for about 600 ms, so it has to be called straight after the
// event that starts the transition. It returns a value, which rules out the ASSERT macros; null
// objects are therefore reported with EXPECT and followed by an early return.
Travel travel(QObject* reveal, const char* axis) {
    Travel t;
    EXPECT_NE(reveal, nullptr);
    if (!reveal) return t;
    QObject* shift = reveal->property("shift").value<QObject*>();
    EXPECT_NE(shift, nullptr);
    if (!shift) return t;
    for (int i = 0; i < 60; ++i) {
        const double v = shift->property(axis).toDouble();
        t.least = std::min(t.least, v);
        t.most = std::max(t.most, v);
        t.last = v;
        QTest::qWait(10);
    }
    return t;
}

TEST(LessonPage, HintNextAndPassedPanelEnterFromTheirOwnSides) {
    English language(true);
    Page page(Lesson3::place);
    QObject* root = page.scene->root();
    page.click("learn.hint");
    const Travel hint = travel(root->findChild<QObject*>("learn.hintReveal"), "y");
    // Scene y grows downwards, so a negative shift lies above the resting place. Below -1 proves
    // that it moved, and -4 is as far away as it may start.
    EXPECT_LT(hint.least, -1) << "the hint drops in from above";
    EXPECT_LE(hint.least, 0);
    EXPECT_GE(hint.least, -4);
    // Compared exactly, because a transition that stops a fraction short would leave the text off
    // its place.
    EXPECT_EQ(hint.last, 0);
    EXPECT_EQ(page.find("learn.hintText")->opacity(), 1);

    // The hint is still open here, so passing also has to take it away, as the last check expects.
    page.click("learn.place.C4");
    ASSERT_TRUE(page.ex->passed());
    QObject* passed = root->findChild<QObject*>("learn.passedReveal");
    QObject* next = root->findChild<QObject*>("learn.nextReveal");
    ASSERT_NE(passed, nullptr);
    ASSERT_NE(next, nullptr);
    QObject* passedShift = passed->property("shift").value<QObject*>();
    QObject* nextShift = next->property("shift").value<QObject*>();
    Travel up, across;
    // Both reveals start with the same click, so they are sampled in one loop. Two calls of
    // travel() would spend the first 600 ms on one and miss the other.
    for (int i = 0; i < 60; ++i) {
        up.most = std::max(up.most, passedShift->property("y").toDouble());
        across.most = std::max(across.most, nextShift->property("x").toDouble());
        QTest::qWait(10);
    }
    EXPECT_GT(up.most, 1) << "the passed panel rises from below";
    // Positive y is below and positive x is to the right of the resting place; six pixels is the
    // farthest that either may start.
    EXPECT_LE(up.most, 6);
    EXPECT_GT(across.most, 1) << "the next button slides in from the side";
    EXPECT_LE(across.most, 6);
    EXPECT_EQ(passedShift->property("y").toDouble(), 0);
    EXPECT_EQ(nextShift->property("x").toDouble(), 0);
    EXPECT_EQ(page.find("learn.passed")->opacity(), 1);
    EXPECT_FALSE(page.shown("learn.hintText")) << "a passed lesson shows no hint";
}

// Tall, the why line over "In Studio · " and the path; short, the path alone.
TEST(LessonPage, PassedPanelFitsTheHeightItHas) {
    struct Case {
        int height;
        bool full;
    };
    for (bool english : {false, true}) {
        for (const char* skin : {"classic", "candy", "sky"}) {
            // The same lesson with room for the whole panel and with too little, so both layouts
            // are checked in each skin and language.
            for (const Case c : {Case{760, true}, Case{170, false}}) {
                SCOPED_TRACE(std::string(english ? "en " : "zh ") + skin + " " + std::to_string(c.height));
                English language(english);
                Page page(Lesson3::mix, skin);
                // Resized after the page is built, so the panel must choose its layout from the
                // height it has now and not from the one it was created with.
                page.scene->root()->setProperty("height", c.height);
                QTest::qWait(50);
                // The second track is the one this lesson listens to; other tests change the first
                // and do not expect a pass.
                auto p = page.ex->d().session().current().score.parts->at(1);
                p.volume = 0.3;
                page.ex->d().apply(p);
                ASSERT_TRUE(page.ex->passed()) << "the mix lesson passes on a quieter second track";
                // As long as the sampling in travel(), so the panel is measured and drawn at rest
                // and not on its way up.
                QTest::qWait(600);
                const std::string path = studioPath(Lesson3::mix);
                EXPECT_TRUE(page.shown("learn.passed"));
                // Exactly one of the two forms may show: the full text at 760, the bare path at
                // 170.
                EXPECT_EQ(page.shown("learn.passed.full"), c.full);
                EXPECT_EQ(page.shown("learn.passed.path"), !c.full);
                if (c.full) {
                    EXPECT_EQ(page.find("learn.passed.studio")->property("text").toString().toStdString(),
                              std::string(english ? "In Studio · " : "回到制作台 · ") + path);
                    EXPECT_EQ(page.find("learn.passed.why")->property("text").toString().toStdString(),
                              why(Lesson3::mix));
                } else {
                    EXPECT_EQ(page.find("learn.passed.path")->property("text").toString().toStdString(), path);
                }
                QQuickItem* panel = page.find("learn.passed");
                QQuickItem* bar = page.find("learn.next");
                // Both edges are compared in scene coordinates because the panel and the button
                // have different parents. Half a pixel is allowed for rounding.
                const double bottom = panel->mapToScene(QPointF(0, panel->height())).y();
                EXPECT_LE(bottom, bar->mapToScene(QPointF(0, 0)).y() + 0.5) << "the panel stays above the bar";
                testing::save(page.scene->view().grabWindow(),
                              QStringLiteral("lesson-passed-%1-%2-%3")
                                  .arg(c.full ? "full" : "short", QString::fromLatin1(skin), english ? "en" : "zh"));
            }
        }
    }
}

// The position shows beside the buttons only where it fits; the row never squeezes it.
TEST(LessonPage, PositionOnlyWhereItFits) {
    English language(true);
    Page page(Lesson3::mix);
    auto p = page.ex->d().session().current().score.parts->at(0);
    // Any edit would do; it is needed because the row is at its fullest with the original and undo
    // buttons in it.
    p.pan = 0.5;
    page.ex->d().apply(p);  // Original and undo join the row
    QTest::qWait(50);
    ASSERT_TRUE(page.shown("learn.original"));
    ASSERT_TRUE(page.shown("learn.position"));
    // The implicit width is what an item asks for, whatever the layout has given it, so the sum
    // stays right in a narrow row.
    auto width = [&](const char* name) { return page.find(name)->implicitWidth(); };
    // Three buttons have two gaps of 8 between them; the position needs its own width and a third
    // gap.
    const double buttons = width("learn.play") + width("learn.original") + width("learn.undo") + 2 * 8;
    const double needed = buttons + 8 + width("learn.position");
    QQuickItem* row = page.find("learn.play")->parentItem();
    // The sheet's margins and the column's trailing padding around the row.
    const double around = page.scene->root()->width() - row->width();
    ASSERT_GT(around, 0);
    for (const auto& [extra, shown] : {std::pair{12.0, true}, std::pair{-12.0, false}}) {
        SCOPED_TRACE(extra);
        page.scene->root()->setProperty("width", around + needed + extra);
        QTest::qWait(50);
        EXPECT_EQ(page.shown("learn.position"), shown) << row->width() << " of " << needed;
        // In the narrow case the position has to give way, not a button.
        EXPECT_TRUE(page.shown("learn.undo"));
    }
    testing::save(page.scene->view().grabWindow(), QStringLiteral("lesson-narrow-row-en"));
}

// A player for the plug-in lesson's audition that ends when the test says.
struct HeldPlayer : ideas::IdeaSession3::Player {
    // Both callbacks are empty until run() has been called, and calling an empty std::function
    // throws, so a test must start the audition first.
    std::function<void(bool)> finished;
    std::function<void(std::optional<std::string>)> ready;
    // Keeps the callbacks and plays nothing; the sound bytes and times are ignored. The test then
    // decides when playback starts and ends.
    void run(Bytes, double, double, float, std::string, std::function<void(bool)> fin,
             std::function<void(std::optional<std::string>)> r) override {
        finished = std::move(fin);
        ready = std::move(r);
    }
    void stop() override {}
    double position() const override { return 0; }
};

// Lessons passed with mouse and keys through their tools on the page (the runner's own controls, the lane
// overview, the mixer, the tempo panel, the automation editor, and in the panel sheet the phrase recorder,
// the rig sheet, the rig comparison and the Strudel workspace); the fakes only stand in for the sound (the
// playhead moving, a take or a version played to its end).
TEST(LessonPage, LessonsPassThroughTheirTools) {
    English language(true);
    // The session's factory below fills this in, so the test can reach the player that the session
    // made for itself.
    std::shared_ptr<HeldPlayer> player;
    // A process-wide hook, set before the pages are built and cleared at the end, because the
    // lambda refers to this test's local player.
    LessonExercise3::sessions() = [&] {
        ideas::IdeaSession3::Seams seams;
        seams.player = [&] {
            player = std::make_shared<HeldPlayer>();
            return player;
        };
        // Drops delayed work, so no timer of the session can end or change an audition while the
        // test is holding it.
        seams.after = [](double, std::function<void()>) {};
        // Returns one clip more than there are candidates, so three candidates give four clips.
        // The four bytes are no playable sound, which is enough because HeldPlayer does not look
        // at them.
        seams.render = [](const document::Opus&, const std::vector<ideas::Candidate3>& c, bool, std::stop_token) {
            ideas::Audition3::Clip clip;
            clip.wav = Bytes(std::string("RIFF"));
            clip.gain = 0.5f;
            clip.seconds = 8;
            return std::vector<ideas::Audition3::Clip>(c.size() + 1, clip);
        };
        return std::make_unique<ideas::IdeaSession3>(std::move(seams));
    };
    // The playhead past bar 1 while the desk plays.
    // The render of Play ends, the player starts, and it reports the playhead past bar 1.
    auto hearABar = [](Page& page) {
        using quillmar::testing::spin;
        auto& fakes = page.fakes;
        // Play asks for a render first, and the request may come after the click. An assertion
        // here leaves only the helper, and the case then fails at its passed check.
        ASSERT_TRUE(spin([&] { return fakes.renderer->calls() > 0; }));
        engine::Bounce3 silence;
        silence.left.assign(100, 0.f);
        silence.right.assign(100, 0.f);
        // Calls count from zero, so the newest is calls() - 1; older requests are left alone.
        fakes.renderer->finish(fakes.renderer->calls() - 1, silence);
        // The player starts only after the finished render has reached the desk, so this wait has
        // to follow finish().
        ASSERT_TRUE(spin([&] { return !fakes.players->plays().empty(); }));
        EXPECT_TRUE(page.ex->d().playing());
        // Reports 4.5 beats with no error, half a beat past the first bar of four, which counts as
        // having heard a bar.
        fakes.players->plays().back().callback(4.5, std::nullopt);
        QTest::qWait(30);
    };
    struct Case {
        Lesson3 lesson;
        std::function<void(Page&)> drive;
    };
    // Each entry takes a fresh page from unpassed to passed with its lesson's own tool. The
    // expectations inside pin the steps that must not be enough by themselves; the loop below
    // checks the outcome in the same way for all.
    const std::vector<Case> cases{
        {Lesson3::listen,
         [&](Page& page) {
             page.click("learn.play");
             EXPECT_TRUE(LessonExercise3::running(page.ex->d()));
             hearABar(page);
         }},
        {Lesson3::undo, [](Page& page) { page.click("learn.undo"); }},
        {Lesson3::select,
         [&](Page& page) {
             page.click("lanes.solo.1");
             // Confirms that the lane's button reached the score before the bar is played.
             EXPECT_TRUE(page.ex->d().session().current().score.parts->at(1).solo);
             page.click("learn.play");
             hearABar(page);
         }},
        {Lesson3::mix, [](Page& page) { page.drag("mixer.volume.1", 40); }},
        {Lesson3::tempo,
         [](Page& page) {
             // Both ends are set to 90 so that the tempo is level. Select-all makes the typed
             // digits replace the old number, and Return commits the field.
             for (const char* field : {"tempo.startField", "tempo.endField"}) {
                 page.click(field);
                 QTest::keyClick(&page.scene->view(), Qt::Key_A, Qt::ControlModifier);
                 QTest::keyClick(&page.scene->view(), Qt::Key_9);
                 QTest::keyClick(&page.scene->view(), Qt::Key_0);
                 QTest::keyClick(&page.scene->view(), Qt::Key_Return);
                 QTest::qWait(30);
             }
             EXPECT_FALSE(page.ex->passed()) << "typed, not applied";
             // Fields only hold a draft; this button is what writes both values to the score.
             page.click("tempo.apply");
         }},
        {Lesson3::automation,
         [](Page& page) {
             // The drawing tool has to be chosen before the press for the drag to count as a
             // stroke.
             page.click("automation.draw");
             QQuickItem* plot = page.find("automation.plot");
             ASSERT_NE(plot, nullptr);
             auto at = [&](double fx, double fy) {
                 // Takes fractions of the plot, so the stroke does not depend on the page's size;
                 // a smaller fy is higher up and a larger value.
                 return plot->mapToScene(QPointF(plot->width() * fx, plot->height() * fy)).toPoint();
             };
             // A stroke rising from low on the left to high on the right.
             QTest::mousePress(&page.scene->view(), Qt::LeftButton, {}, at(0.1, 0.8));
             for (int i = 1; i <= 10; ++i) {
                 // Ten steps of 0.08 and 0.06 lead from (0.1, 0.8) to (0.9, 0.2), the very point
                 // where the button is released.
                 QTest::mouseMove(&page.scene->view(), at(0.1 + 0.08 * i, 0.8 - 0.06 * i));
                 QTest::qWait(10);
             }
             QTest::mouseRelease(&page.scene->view(), Qt::LeftButton, {}, at(0.9, 0.2));
             QTest::qWait(50);
         }},
        {Lesson3::reverb,
         [](Page& page) {
             // The first strip's send A dial, the only dial titled "A" in the piano's strip.
             std::function<QQuickItem*(QQuickItem*)> sendA = [&](QQuickItem* item) -> QQuickItem* {
                 // Asks whether an isPan property exists, not what it says, which tells a dial
                 // from other items titled "A". The search stops at the first match in tree order.
                 if (item->isVisible() && item->property("title").toString() == "A" && item->property("isPan").isValid())
                     return item;
                 for (QQuickItem* child : item->childItems())
                     if (QQuickItem* found = sendA(child)) return found;
                 return nullptr;
             };
             QQuickItem* dial = sendA(page.find("Mixer3"));
             ASSERT_NE(dial, nullptr);
             // The dial has no name to be found by, so it is given one here for drag(), which
             // looks items up by name.
             dial->setObjectName("test.sendA");
             page.drag("test.sendA", -30);
         }},
        {Lesson3::pan, [](Page& page) { page.drag("mixer.pan.1", -30); }},
        {Lesson3::tone,
         [&](Page& page) {
             page.click("learn.voice");
             QTest::qWait(300);
             // The menu's entries lie in the window's overlay, outside the page's root, so the
             // search starts at the content item.
             QQuickItem* felt = Scene::searchVisible(page.scene->view().contentItem(), QStringLiteral("learn.voice.4"));
             ASSERT_NE(felt, nullptr);
             const QPointF at = felt->mapToScene(QPointF(felt->width() / 2, felt->height() / 2));
             QTest::mouseClick(&page.scene->view(), Qt::LeftButton, {}, at.toPoint());
             EXPECT_TRUE(QTest::qWaitFor(
                 [&] { return page.ex->d().session().current().score.parts->at(0).piano == PianoVoice::felt; }, quillmar::testing::patience));
             QTest::qWait(300);  // the menu closes and the new voice settles before Play
             // Choosing the voice is half of the lesson; a bar has to be heard with it as well.
             EXPECT_FALSE(page.ex->passed()) << "not heard yet";
             page.click("learn.play");
             hearABar(page);
         }},
        {Lesson3::record,
         [](Page& page) {
             using namespace std::chrono_literals;
             // Time moves only when the test advances this clock, so the take's length and the
             // note inside it do not depend on the machine's speed.
             auto clock = std::make_shared<phrase::testing::ManualClock>();
             auto log = std::make_shared<phrase::testing::FakeTransport::Log>();
             // Read when the sheet opens, and refers to locals of this case, so it is cleared
             // straight after openSheet(). The panel keeps the services it was given.
             phrase::PhraseViews::services() = [&] {
                 phrase::PhraseServices3 s;
                 s.makePlayer = [log] { return std::make_shared<phrase::testing::FakeTransport>(log); };
                 s.clock = clock;
                 s.renderer = [](const document::Opus&, const phrase::PhraseTiming3& t, bool countIn, std::stop_token) {
                     auto b = std::make_shared<platform::ScheduledAudio>();
                     // Two silent channels of the phrase's length, with the count-in added when it
                     // is asked for. The length matters because the test works out the end of
                     // playback from it.
                     b->planes.assign(2, std::vector<float>(std::size_t(t.frames() + (countIn ? t.countFrames() : 0))));
                     return phrase::PhraseBuffer(b);
                 };
                 s.midi = std::make_shared<platform::FakeMIDI3>();
                 return s;
             };
             QQuickItem* sheet = page.openSheet("PhrasePanel3");
             phrase::PhraseViews::services() = nullptr;
             ASSERT_NE(sheet, nullptr);
             auto* panel = qobject_cast<phrase::PhrasePanel3*>(sheet->property("panel").value<QObject*>());
             ASSERT_NE(panel, nullptr);
             page.press(page.onScreen("phrase.record"));
             ASSERT_TRUE(QTest::qWaitFor([&] { return log->plays == 1; }, quillmar::testing::patience));
             ASSERT_TRUE(log->buffer);
             const std::uint64_t start = clock->now();
             // Frames divided by the rate give seconds, and 1e9 turns them into nanoseconds. At a
             // rate of 48000, for example, 480000 frames would be 10 s.
             const auto length = std::chrono::nanoseconds(
                 std::llround(static_cast<double>(log->buffer->frames()) / phrase::phraseRate * 1e9));
             // Tells the panel that sound began at this clock time; the take's time is counted
             // from here.
             log->ready(start, nullptr);
             // Past the count-in, a key held on the strip for a moment.
             clock->advance(3s);
             // The panel's tick is raised by hand so that it looks at the clock just moved and
             // sees the count-in as over.
             emit panel->ticked();
             QTest::qWait(50);
             QQuickItem* keys = page.onScreen("phrase.keys");
             ASSERT_NE(keys, nullptr);
             // Low on the strip and about a third of the way along, so that the press lands on a
             // key.
             const QPoint at = keys->mapToScene(QPointF(keys->width() * 0.3, keys->height() * 0.85)).toPoint();
             QTest::mousePress(&page.scene->view(), Qt::LeftButton, {}, at);
             // The clock moves between press and release, which gives the note its half second of
             // length.
             clock->advance(500ms);
             emit panel->ticked();
             QTest::mouseRelease(&page.scene->view(), Qt::LeftButton, {}, at);
             // The take plays to its end (short of the stall watch).
             clock->advance(length - std::chrono::nanoseconds(clock->now() - start));
             log->finished();
             ASSERT_TRUE(QTest::qWaitFor([&] { return panel->view() == QStringLiteral("review"); }, quillmar::testing::patience))
                 << panel->view().toStdString();
             // A take can be inserted only after it has been played back to its end.
             EXPECT_FALSE(page.onScreen("phrase.insert")->isEnabled()) << "not heard back yet";
             // The take heard back to its end.
             page.press(page.onScreen("phrase.listen"));
             // The log is shared by every player the factory makes, so the second playback counts
             // as 2 whichever player runs it.
             ASSERT_TRUE(QTest::qWaitFor([&] { return log->plays == 2; }, quillmar::testing::patience));
             const std::uint64_t heard = clock->now();
             // Worked out anew from the buffer now in the log, since the playback need not be as
             // long as the take with its count-in.
             const auto back = std::chrono::nanoseconds(
                 std::llround(static_cast<double>(log->buffer->frames()) / phrase::phraseRate * 1e9));
             log->ready(heard, nullptr);
             clock->advance(back);
             log->finished();
             ASSERT_TRUE(QTest::qWaitFor([&] { return page.onScreen("phrase.insert")->isEnabled(); }, quillmar::testing::patience));
             // Hearing the take is not enough either; the lesson passes when the phrase is
             // inserted in the score.
             EXPECT_FALSE(page.ex->passed());
             page.press(page.onScreen("phrase.insert"));
             EXPECT_TRUE(QTest::qWaitFor([&] { return !page.ex->panel(); }, quillmar::testing::patience)) << "inserting leaves the sheet";
         }},
        {Lesson3::pedals,
         [](Page& page) {
             ASSERT_NE(page.openSheet("blueprint.done"), nullptr);
             const auto& rig = page.ex->d().session().current().score.parts->at(1).rig;
             ASSERT_FALSE(rig.pedals.empty());
             // The card is named after the rig's first pedal, so the test follows the exercise's
             // rig and not a fixed pedal.
             const QString card = QStringLiteral("card.") + QString::fromStdString(rig.pedals.front().name());
             QQuickItem* first = page.onScreen(card.toUtf8().constData());
             ASSERT_NE(first, nullptr) << card.toStdString();
             // Searched inside this card, because a title of the same name may belong to another
             // one.
             page.press(Scene::searchVisible(first, QStringLiteral("card.title")));
             QQuickItem* dial = page.onScreen("dial.0");
             ASSERT_NE(dial, nullptr);
             const QPoint from = dial->mapToScene(QPointF(dial->width() / 2, dial->height() / 2)).toPoint();
             QTest::mousePress(&page.scene->view(), Qt::LeftButton, {}, from);
             // Eleven moves of 4 pixels make 44, the same height at which the button is released.
             for (int i = 1; i <= 11; ++i) {
                 QTest::mouseMove(&page.scene->view(), from - QPoint(0, 4 * i));
                 QTest::qWait(10);
             }
             QTest::mouseRelease(&page.scene->view(), Qt::LeftButton, {}, from - QPoint(0, 44));
             QTest::qWait(50);
             // Turning the dial changes the sheet's draft alone; the score and the lesson wait for
             // Done.
             EXPECT_FALSE(page.ex->passed()) << "a draft until Done";
             page.press(page.onScreen("blueprint.done"));
             EXPECT_TRUE(QTest::qWaitFor([&] { return !page.ex->panel(); }, quillmar::testing::patience)) << "Done closes the sheet";
         }},
        {Lesson3::compare,
         [](Page& page) {
             QQuickItem* sheet = page.openSheet("RigCompare3");
             ASSERT_NE(sheet, nullptr);
             auto* model = qobject_cast<scenes::RigCompareModel3*>(sheet->property("model").value<QObject*>());
             ASSERT_NE(model, nullptr);
             page.press(page.onScreen("prepare"));
             // Preparing runs in the background, so events are processed until it is over. It can
             // also end in failure, which is why ready() is checked next and the model's status
             // printed.
             ASSERT_TRUE(quillmar::testing::spin([&] { return !model->preparing(); }, std::chrono::milliseconds(quillmar::testing::patience)));
             ASSERT_TRUE(model->ready()) << model->status().toStdString();
             QTest::qWait(50);
             page.press(page.onScreen("version.1"));
             EXPECT_FALSE(page.onScreen("keep")->isEnabled()) << "not heard yet";
             // The version plays to its end.
             model->finishedForTest(1, true);
             ASSERT_TRUE(QTest::qWaitFor([&] { return page.onScreen("keep")->isEnabled(); }, quillmar::testing::patience));
             EXPECT_FALSE(page.ex->passed());
             page.press(page.onScreen("keep"));
             EXPECT_TRUE(QTest::qWaitFor([&] { return !page.ex->panel(); }, quillmar::testing::patience)) << "keeping leaves the sheet";
         }},
        {Lesson3::strudel,
         [](Page& page) {
             QQuickItem* apply = page.openSheet("strudel.apply");
             ASSERT_NE(apply, nullptr);
             // Writing needs a rendered pattern, so the button starts disabled and the preview
             // below enables it.
             EXPECT_FALSE(apply->isEnabled()) << "nothing rendered yet";
             // The exercise's actions are the studio's panel buttons, the write one lit.
             for (const char* name : {"strudel.preview.action", "strudel.listen", "strudel.apply"}) {
                 QQuickItem* action = page.onScreen(name);
                 ASSERT_NE(action, nullptr) << name;
                 // QQuickButton is the class behind the Qt Quick Controls button, so inheriting it
                 // would mean that the studio's own button was not used.
                 EXPECT_FALSE(action->inherits("QQuickButton")) << name << " is a stock button";
             }
             EXPECT_TRUE(apply->property("on").toBool());
             page.press(page.onScreen("strudel.preview.action"));
             QObject* panel = page.onScreen("StrudelPanel3")->property("panel").value<QObject*>();
             ASSERT_NE(panel, nullptr);
             EXPECT_EQ(panel->property("code").toString(), page.ex->pattern()) << "the sheet opens on the pattern";
             // The preview renders in the background; the button coming alive is the sign that
             // there is a result to write.
             ASSERT_TRUE(quillmar::testing::spin([&] { return apply->isEnabled(); }, std::chrono::milliseconds(quillmar::testing::patience)));
             page.press(apply);
             EXPECT_TRUE(QTest::qWaitFor([&] { return !page.ex->panel(); }, quillmar::testing::patience)) << "writing leaves the sheet";
         }},
        {Lesson3::plugins,
         [&](Page& page) {
             page.click("learn.prepare");
             // Both conditions are needed: the variations are there and the session has finished
             // the work behind them.
             ASSERT_TRUE(quillmar::testing::spin([&] { return page.ex->prepared() && !page.ex->session().busy(); },
                                                 std::chrono::milliseconds(quillmar::testing::patience)));
             QTest::qWait(50);
             EXPECT_FALSE(page.find("learn.keepVariation")->isEnabled());
             page.click("learn.listenVariation");
             // Set by the factory when the audition starts, so null here means that the click
             // never reached a player.
             ASSERT_TRUE(player);
             // No error text means that playback started well; it must be reported before the end.
             // Finishing with true means heard to the end, which makes the variation keepable.
             player->ready(std::nullopt);
             player->finished(true);
             EXPECT_TRUE(QTest::qWaitFor([&] { return page.find("learn.keepVariation")->isEnabled(); }, quillmar::testing::patience));
             page.click("learn.keepVariation");
             EXPECT_TRUE(page.shown("learn.kept"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.lesson)));
        Page page(c.lesson);
        int completions = 0;
        // Connected before the tool is used, so that a pass during the first gesture is counted
        // too.
        QObject::connect(page.ex.get(), &LessonExercise3::completed, [&] { ++completions; });
        QTest::qWait(50);
        EXPECT_FALSE(page.ex->passed());
        c.drive(page);
        EXPECT_TRUE(page.ex->passed());
        // The signal must come once for a lesson, although several gestures may follow each other
        // on a page.
        EXPECT_EQ(completions, 1);
        EXPECT_TRUE(page.shown("learn.next"));
    }
    // The pages are gone by now; the hook is cleared so that no later test calls a lambda that
    // refers to this test's locals.
    LessonExercise3::sessions() = nullptr;
}

}  // namespace
}  // namespace quillmar::learning
