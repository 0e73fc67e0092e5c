#include <functional>

#include "Scene.h"
#include "frame/BlueprintTicks3.h"
#include "frame/Feedback3.h"
#include "frame/MotionTable3.h"

using quillmar::frame::MotionTable3;
using quillmar::testing::AnimationClock;
using quillmar::testing::Scene;

namespace {

struct Reduced {
    explicit Reduced(bool on) { MotionTable3::shared()->setReduced(on); }
    ~Reduced() { MotionTable3::shared()->setReduced(false); }
};

}  // namespace

TEST(MotionItems, PosesWithMotionAndWithoutIt) {
    struct Case { bool reduced; double handleScale; bool noteShown; };
    for (Case c : {Case{false, 1.06, true}, Case{true, 1.0, false}}) {
        Reduced reduced(c.reduced);
        Scene scene(QStringLiteral("MotionSheet.qml"), {});
        scene.settle(700);
        QQuickItem* handle = scene.find("handle");
        ASSERT_NE(handle, nullptr);
        QQuickItem* holder = handle->childItems().value(0);
        ASSERT_NE(holder, nullptr);
        EXPECT_NEAR(holder->scale(), c.handleScale, 1e-6);
        EXPECT_NEAR(holder->opacity(), 0.86, 1e-6);
        EXPECT_EQ(scene.find("note")->isVisible(), c.noteShown);
        QQuickItem* cover = scene.find("cover");
        EXPECT_NEAR(cover->opacity(), 0.36, 1e-6);
        EXPECT_FALSE(cover->acceptedMouseButtons());
    }
}

TEST(MotionItems, APlaybackNoteFollowsItsFeedbackOnTheMediaClock) {
    // The desk and the stage stamp the start of playback on the monotonic media clock; the note must
    // measure its rise on that clock too, or it shows a pose from an arbitrary time.
    Scene scene(QStringLiteral("PlaybackNoteSheet.qml"), {});
    QQuickItem* note = scene.find("note");
    ASSERT_NE(note, nullptr);
    quillmar::frame::PlaybackFeedback3 feedback;
    ASSERT_TRUE(note->setProperty("feedback", QVariant::fromValue<QObject*>(&feedback)));
    scene.settle(20);
    EXPECT_FALSE(note->isVisible()) << "nothing has started";

    const double stamped = quillmar::frame::mediaTime();
    feedback.setStartedAt(stamped);
    scene.settle(40);
    EXPECT_TRUE(note->isVisible());
    const double elapsed = note->property("elapsed").toDouble();
    // Read on the same clock, its rise lies between the stamp and now, however long the machine took.
    const double since = quillmar::frame::mediaTime() - stamped;
    EXPECT_GE(elapsed, 0.0);
    EXPECT_LE(elapsed, since) << "the note reads another clock than the one playback is stamped with";

    feedback.setStartedAt(std::nullopt);
    scene.settle(20);
    EXPECT_FALSE(note->isVisible());
}

TEST(MotionItems, EachChangeOfAPoseRunsTheCurveOfItsDirection) {
    // Pressing runs `press` and letting go `release` (likewise a handle); a cover arrives along `panel`
    // and leaves along `dismissal`. Read 60 ms into each change.
    struct Case {
        const char* item;
        const char* property;  // the pose's animated property
        bool on;               // the change: into the active pose, or back to rest
        double from, to;
        const char* kind;
    };
    const Case cases[] = {
        {"button", "scale", true, 1, 0.982, "press"},
        {"button", "scale", false, 0.982, 1, "release"},
        {"button", "opacity", false, 0.84, 1, "release"},
        {"handle", "scale", true, 1, 1.06, "press"},
        {"handle", "scale", false, 1.06, 1, "release"},
        {"cover", "opacity", true, 0, 0.36, "panel"},
        {"cover", "opacity", false, 0.36, 0, "dismissal"},
    };
    MotionTable3* motion = MotionTable3::shared();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.property + (c.on ? " on" : " off"));
        Scene scene(QStringLiteral("PressSheet.qml"), {});
        QQuickItem* item = scene.find(c.item);
        ASSERT_NE(item, nullptr);
        // A handle's content is the item that moves.
        QObject* posed = std::string(c.item) == "handle" ? item->childItems().value(0) : item;
        AnimationClock clock;
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        auto change = [&](bool on) {
            if (std::string(c.item) == "button") {
                if (on) QTest::mousePress(&scene.view(), Qt::LeftButton, {}, centre);
                else QTest::mouseRelease(&scene.view(), Qt::LeftButton, {}, centre);
            } else {
                item->setProperty(std::string(c.item) == "handle" ? "active" : "covered", on);
            }
            // Lets the animation timer start (a zero timer); the clock stays where it is.
            QTest::qWait(5);
        };
        if (!c.on) {
            change(true);
            clock.step(2000);
            ASSERT_NEAR(posed->property(c.property).toDouble(), c.from, 1e-6);
        }
        change(c.on);
        clock.step(60);
        const double at = posed->property(c.property).toDouble();
        const double progress = (at - c.from) / (c.to - c.from);
        const double expected = motion->value(QString::fromLatin1(c.kind), 60.0 / motion->duration(QString::fromLatin1(c.kind)));
        EXPECT_NEAR(progress, expected, 0.03) << c.kind;
        clock.step(2000);
        EXPECT_NEAR(posed->property(c.property).toDouble(), c.to, 1e-6);
    }
}

TEST(MotionItems, LayersAndArrivalsMadeWithTheirKeysShowUndimmedAndFadeOnALaterChange) {
    // What the sheet writes while it is made is no change a person sees: both show at once at full strength.
    // A change after that fades in from the dimmed start (layers 0.4, a docked arrival 0.55).
    Reduced reduced(false);
    struct Case { const char* content; const char* property; QVariant before; QVariant after; double dimmed; };
    for (const Case& c : {Case{"layered", "key", 1, 2, 0.4}, Case{"arriving", "shown", false, true, 0.55}}) {
        SCOPED_TRACE(c.content);
        Scene scene(QStringLiteral("ArrivingSheet.qml"), {});
        QQuickItem* content = scene.find(c.content);
        ASSERT_NE(content, nullptr);
        QQuickItem* holder = content->parentItem();
        AnimationClock clock;
        EXPECT_DOUBLE_EQ(holder->opacity(), 1.0);
        clock.step(2000);
        EXPECT_DOUBLE_EQ(holder->opacity(), 1.0);

        scene.root()->setProperty(c.property, c.before);
        scene.root()->setProperty(c.property, c.after);
        QTest::qWait(5);  // lets the animation timer start; the clock stays where it is
        EXPECT_NEAR(holder->opacity(), c.dimmed, 1e-6);
        clock.step(2000);
        EXPECT_DOUBLE_EQ(holder->opacity(), 1.0);
    }
}

TEST(MotionItems, LayersWhoseKeyBindingGivesTheSameKeyAgainStayUndimmed) {
    Reduced reduced(false);
    Scene scene(QStringLiteral("ArrivingSheet.qml"), {});
    QQuickItem* holder = scene.find("layered")->parentItem();
    AnimationClock clock;
    clock.step(2000);
    for (int other = 1; other <= 3; ++other) {
        scene.root()->setProperty("other", other);
        QTest::qWait(5);
        EXPECT_DOUBLE_EQ(holder->opacity(), 1.0) << "the same key faded the layers";
    }
    // A new key still fades them.
    scene.root()->setProperty("key", 2);
    QTest::qWait(5);
    EXPECT_NEAR(holder->opacity(), 0.4, 1e-6);
}

TEST(MotionItems, LayersAndArrivalsTakeWhatTheirMakerWritesRightAfterMakingThemAsTheirFirstValues) {
    // The maker's next lines after making them (a loader's owner, a view filling in what it made) still
    // belong to their making; only a change after the events of that making has run fades.
    Reduced reduced(false);
    struct Case { const char* content; const char* property; QVariant before; QVariant after; double dimmed; };
    for (const Case& c : {Case{"layered", "key", 1, 2, 0.4}, Case{"arriving", "shown", false, true, 0.55}}) {
        SCOPED_TRACE(c.content);
        Scene scene(QStringLiteral("LateArrivingSheet.qml"), {});
        AnimationClock clock;
        scene.root()->setProperty("active", true);
        auto* sheet = scene.root()->property("item").value<QQuickItem*>();
        ASSERT_NE(sheet, nullptr);
        QQuickItem* content = Scene::search(sheet, QString::fromLatin1(c.content));
        ASSERT_NE(content, nullptr);
        QQuickItem* holder = content->parentItem();
        sheet->setProperty(c.property, c.before);
        sheet->setProperty(c.property, c.after);
        QTest::qWait(5);  // lets an animation timer start; the clock stays where it is
        EXPECT_DOUBLE_EQ(holder->opacity(), 1.0) << "the maker's first values faded in";

        sheet->setProperty(c.property, c.before);
        sheet->setProperty(c.property, c.after);
        QTest::qWait(5);
        EXPECT_NEAR(holder->opacity(), c.dimmed, 1e-6);
        clock.step(2000);
        EXPECT_DOUBLE_EQ(holder->opacity(), 1.0);
    }
}

TEST(MotionItems, LayersAndArrivalsTakenDownAsTheyAreMadeLeaveNothingBehind) {
    // A page that a loader makes and lets go of within the same events: whatever the layers meant to do
    // after their making does not run on what is gone (any warning fails the test).
    Scene scene(QStringLiteral("LateArrivingSheet.qml"), {});
    scene.root()->setProperty("active", true);
    ASSERT_NE(scene.root()->property("item").value<QQuickItem*>(), nullptr);
    scene.root()->setProperty("active", false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    scene.settle();
    EXPECT_EQ(scene.root()->property("item").value<QQuickItem*>(), nullptr);
}

TEST(MotionItems, AHistoryArrowBouncesOnEachStepButNotUnderReducedMotion) {
    for (bool reducedMotion : {false, true}) {
        Reduced reduced(reducedMotion);
        Scene scene(QStringLiteral("MotionSheet.qml"), {});
        QQuickItem* arrow = scene.find("arrow");
        ASSERT_TRUE(arrow->setProperty("step", 1));
        scene.settle(40);
        if (reducedMotion) EXPECT_DOUBLE_EQ(arrow->scale(), 1.0);
        else EXPECT_GT(arrow->scale(), 1.0);
        scene.settle(900);
        EXPECT_NEAR(arrow->scale(), 1.0, 1e-3);
    }
}

TEST(MotionItems, DurationsAreZeroUnderReducedMotion) {
    Reduced reduced(true);
    for (const char* kind : {"press", "release", "selection", "dismissal", "panel", "navigation", "camera", "palette"})
        EXPECT_EQ(MotionTable3::shared()->duration(QString::fromLatin1(kind)), 0) << kind;
}

TEST(MotionItems, CurvesAsBezierSplinesMatchTheNamedCurves) {
    MotionTable3* motion = MotionTable3::shared();
    EXPECT_EQ(motion->duration(QStringLiteral("panel")), 440);
    EXPECT_EQ(motion->bezier(QStringLiteral("selection")), (QVariantList{0.24, 0.1, 0.24, 1.0, 1.0, 1.0}));
    // The spring's spline passes through the spring at every segment end.
    auto spline = quillmar::frame::bezierSpline(*quillmar::frame::curve(quillmar::frame::StudioMotion3::release, false));
    ASSERT_EQ(spline.size() % 6, 0u);
    for (std::size_t i = 0; i + 6 <= spline.size(); i += 6)
        EXPECT_NEAR(spline[i + 5], motion->value(QStringLiteral("release"), spline[i + 4]), 2e-3);
    EXPECT_DOUBLE_EQ(spline[spline.size() - 2], 1.0);
    EXPECT_EQ(motion->duration(QStringLiteral("wobble")), 0);
}

TEST(MotionItems, EasingCurvesFollowTheCurveTable) {
    MotionTable3* motion = MotionTable3::shared();
    for (const char* kind : {"press", "release", "selection", "panel", "palette"}) {
        QEasingCurve easing = motion->easing(QString::fromLatin1(kind));
        for (double p : {0.0, 0.1, 0.5, 0.9, 1.0})
            EXPECT_DOUBLE_EQ(easing.valueForProgress(p), motion->value(QString::fromLatin1(kind), p)) << kind << " " << p;
    }
}
