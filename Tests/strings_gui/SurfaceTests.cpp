/*
 * Drives the play surface and the string layer directly, without loading a QML scene. Contacts go
 * in through handle() as a key, an optional point and a flag for a new press, and a recording
 * stage logs the hits, picks and releases that come out. The drawing tests feed voices into a
 * motion object and read the layer's path, its pixels or its expiry timer. Time comes from values
 * the tests set, so speeds and lifetimes are exact.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QTest>

#include <cmath>

#include "strings/Paint3.h"
#include "strings/PlaySurface.h"
#include "strings/StageStrings3.h"
#include "strings/StringLayer3.h"
#include "support/Patience.h"

namespace quillmar::strings {
namespace {

// A stage that records what the surface asks of it.
class RecordingStage : public QObject, public StringStage3 {
public:
    // A release carries only its key, with n and position left at 0. For a pick the position is
    // copied from the pick, so both kinds of sound can be checked through the same field.
    struct Call {
        char kind;  // 'h' hit, 'r' release, 'p' pick
        std::int64_t key, n;
        double position;
        std::optional<StringPick3> pick;
    };
    std::vector<Call> calls;
    // A real StageStrings3 rather than a stub, so the ownership checks below run against the
    // actual attach logic.
    StageStrings3 strings;
    int trackValue = 0;
    // Stands still unless a test moves it; the surface takes the time between two points of a drag
    // from here.
    double now = 10;

    void hit(std::int64_t key, std::int64_t pitch, double position, std::optional<std::int64_t>,
             std::optional<std::int64_t>, std::optional<StringPick3> contact) override {
        calls.push_back({'h', key, pitch, position, contact});
    }
    void release(std::int64_t key) override { calls.push_back({'r', key, 0, 0, {}}); }
    void pickString(std::int64_t key, const Zone& zone, const StringPick3& pick) override {
        calls.push_back({'p', key, zone.n, pick.position, pick});
    }
    int track() const override { return trackValue; }
    bool enMode() const override { return false; }
    StageStrings3& stageStrings() override { return strings; }
    double mediaTime() const override { return now; }

    std::size_t count(char kind) const {
        return std::size_t(std::count_if(calls.begin(), calls.end(), [kind](const Call& c) { return c.kind == kind; }));
    }
};

TEST(PlaySurfaces, KeysSampleADragEveryTwelvePoints) {
    RecordingStage stage;
    PlaySurface surface;
    surface.setStage(&stage);
    surface.setSize({10'000, 100});
    // The zone is wider than the surface, which lets the long drag below end at x 10,100 and still
    // be on a key.
    surface.setZones({Zone{.rect = QRectF(0, 0, 20'000, 100), .n = 60}});
    surface.handle(1, QPointF(0, 25), true);
    ASSERT_EQ(stage.count('h'), 1u);
    EXPECT_EQ(stage.calls[0].position, 0.25);
    surface.handle(1, QPointF(100, 25), false);
    // 100 points in steps of at most 12 need 9 samples, as 100 / 12 ≈ 8.3 rounds up. The next drag
    // of 10,000 points would need 834 and is cut to 128, which bounds the work of one event.
    EXPECT_EQ(stage.count('h'), 1u + 9);
    surface.handle(1, QPointF(10'100, 25), false);
    EXPECT_EQ(stage.count('h'), 1u + 9 + 128);
    // Off every zone, or onto a zone that plays nothing, releases.
    surface.handle(1, QPointF(10'100, 500), false);
    EXPECT_EQ(stage.calls.back().kind, 'r');
    // Points that are not finite are dropped.
    const auto before = stage.calls.size();
    surface.handle(1, QPointF(std::nan(""), 5), false);
    EXPECT_EQ(stage.calls.size(), before);
    // A lift releases; a second lift, or one of a contact never down, does nothing.
    surface.handle(1, std::nullopt, false);
    EXPECT_EQ(stage.calls.back().kind, 'r');
    const auto lifted = stage.calls.size();
    surface.handle(1, std::nullopt, false);
    surface.handle(7, std::nullopt, false);
    // A move is no press: contact 7 never began, so a point on a key must not start a note.
    surface.handle(7, QPointF(5, 5), false);
    EXPECT_EQ(stage.calls.size(), lifted);
}

TEST(PlaySurfaces, AZoneChangeCancelsContacts) {
    RecordingStage stage;
    PlaySurface surface;
    surface.setStage(&stage);
    surface.useKeys({60, 61, 62}, false);
    // The keys were chosen before there was a size, so setting the size has to lay them out again.
    surface.setSize({300, 100});
    ASSERT_EQ(surface.zones().size(), 3u);
    surface.handle(1, QPointF(10, 90), true);
    EXPECT_EQ(stage.calls.back().n, 60);
    // The two white keys are 150 wide each, so x 145 is also over white key 60; the answer 61
    // comes from the black key lying on top.
    surface.handle(1, QPointF(145, 10), false);
    EXPECT_EQ(stage.calls.back().n, 61);  // the black key wins
    stage.calls.clear();
    // The key under contact 1 disappears with the old zones, so its note is released at once. The
    // contact is forgotten too, and the later lift has nothing left to release.
    surface.useKit();
    ASSERT_EQ(stage.calls.size(), 1u);
    EXPECT_EQ(stage.calls[0].kind, 'r');
    surface.handle(1, std::nullopt, false);  // already cancelled
    EXPECT_EQ(stage.calls.size(), 1u);
}

TEST(PlaySurfaces, AStringBoardPlucksWhatADragCrosses) {
    RecordingStage stage;
    // Set before the wires are handed over, because the surface claims the strings under the
    // stage's current track.
    stage.trackValue = 6;
    PlaySurface surface;
    surface.setStage(&stage);
    std::vector<StringWire3> wires;
    std::vector<Zone> zones;
    for (std::int64_t i = 0; i < 3; ++i) {
        const double x = 15 + 30 * double(i);
        wires.push_back(StringWire3{.id = i, .note = 60 + i, .a = {x, 0}, .b = {x, 100}});
        // Zones are 10 wide around wires 30 apart, leaving gaps of 20, so a fast drag can pass
        // over a string without any event landing in its zone.
        zones.push_back(Zone{.rect = QRectF(x - 5, 0, 10, 100), .n = 60 + i, .wire = i});
    }
    surface.setWires(wires);
    surface.setZones(zones);
    EXPECT_TRUE(stage.strings.owns(surface.token(), 6));

    // A press on a string plucks it at rest: force 0.62, direction +1, the projected position.
    surface.handle(1, QPointF(15, 30), true);
    ASSERT_EQ(stage.calls.back().kind, 'p');
    EXPECT_EQ(stage.calls.back().pick->force, 0.62);
    EXPECT_EQ(stage.calls.back().pick->direction, 1);
    EXPECT_NEAR(stage.calls.back().pick->position, 0.3, 1e-12);
    stage.calls.clear();
    // 1300 points a second across: full force, each string in turn from the one it started on (the stage
    // ignores that repeat); leaving the last zone releases.
    stage.now += 0.1;
    surface.handle(1, QPointF(145, 30), false);
    ASSERT_EQ(stage.count('p'), 3u);
    for (std::int64_t i = 0; i < 3; ++i) {
        EXPECT_EQ(stage.calls[std::size_t(i)].n, 60 + i);
        EXPECT_EQ(stage.calls[std::size_t(i)].pick->force, 1);
        // Moving right across these top-to-bottom wires counts as −1, the opposite of the fixed +1
        // given to a press at rest.
        EXPECT_EQ(stage.calls[std::size_t(i)].pick->direction, -1);
    }
    EXPECT_EQ(stage.calls.back().kind, 'r');
    // Another surface taking the strings over is undone by the next press.
    stage.strings.attach(Uuid::make(), 6, {});
    surface.handle(1, QPointF(15, 30), true);
    EXPECT_TRUE(stage.strings.owns(surface.token(), 6));
}

TEST(StringDrawing, AStoppedFrameIsStraightUpToItsOffset) {
    const StringWire3 wire{.a = {0, 0}, .b = {100, 0}, .width = 1};
    const StringFrame3 frame{.offset = 0.4, .level = 1, .modes = {1, 0.5, 0.2, 0.1}};
    const QPainterPath path = wirePath(wire, frame, 100);
    // The start, the stopping point at 0.4 · 100 = 40, 47 samples of the swinging part and the far
    // end make 50 elements. The loop below covers indexes 2 to 48, the samples alone.
    ASSERT_EQ(path.elementCount(), 1 + 1 + 47 + 1);
    EXPECT_EQ(QPointF(path.elementAt(1)), QPointF(40, 0));
    for (int i = 2; i < 49; ++i) EXPECT_GT(path.elementAt(i).x, 40);
    // Element 25 is the 24th of the 47 samples, the middle one, where the first mode swings
    // widest.
    EXPECT_NE(path.elementAt(25).y, 0);
    // The swing is capped by the travel limit.
    const QPainterPath capped = wirePath(wire, StringFrame3{.modes = {1, 0, 0, 0}}, 2);
    double most = 0;
    for (int i = 0; i < capped.elementCount(); ++i) most = std::max(most, std::abs(capped.elementAt(i).y));
    // The first mode alone peaks at 1 and the wire lies along x, so the largest |y| has to equal
    // the travel limit of 2.
    EXPECT_NEAR(most, 2, 1e-9);
}

TEST(StringDrawing, ReducedMotionLightsSoundingStringsInsteadOfMovingThem) {
    StringMotion3 motion;
    StringLayer3 layer;
    layer.setClock([] { return 1.0; });
    layer.setMotion(&motion);
    layer.setWires({StringWire3{.id = 0, .a = {10, 10}, .b = {10, 90}, .width = 2, .color = 0xFF0000},
                    StringWire3{.id = 1, .a = {30, 10}, .b = {30, 90}, .width = 2, .color = 0xFF0000}});
    layer.setSize({40, 100});
    // The voice begins at the very time the clock returns, so it is sounding for the whole test.
    motion.set(0, StringVoice3{.began = 1, .amplitude = 1, .frequency = 20, .loss = 5.3, .open = {1, 0, 0, 0}});
    // Only the sounding wire goes to the moving layer, while travel limits are kept for both
    // wires.
    EXPECT_EQ(layer.moving().strings().size(), 1u);
    EXPECT_EQ(layer.limits().size(), 2u);
    EXPECT_TRUE(layer.expiry().isActive());
    layer.setReduced(true);
    EXPECT_TRUE(layer.moving().strings().empty());
    EXPECT_TRUE(layer.limits().empty());

    // Calls the layer's own paint into an image, so nothing drawn by the moving layer counts; with
    // reduced motion the glow has to come from this paint.
    const auto render = [&] {
        QImage image(40, 100, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter p(&image);
        layer.paint(&p);
        return image;
    };
    const QImage lit = render();
    // The sounding wire gets the glow beside it and a brighter highlight; the other does not.
    EXPECT_GT(qRed(lit.pixel(12, 50)), qRed(lit.pixel(32, 50)) + 20);
    EXPECT_GT(qGray(lit.pixel(10, 50)), 0);
}

TEST(StringDrawing, TheLayerExpiresVoicesAtTheirEnd) {
    StringMotion3 motion;
    StringLayer3 layer;
    double now = 1;
    layer.setClock([&] { return now; });
    layer.setMotion(&motion);
    layer.setWires({StringWire3{.id = 0, .a = {10, 10}, .b = {10, 90}}});
    motion.set(0, StringVoice3{.began = 1, .loss = 53});  // ends at 1.1
    ASSERT_TRUE(layer.expiry().isActive());
    // Qt's default coarse timers may be off by 5 percent, which would let a finished voice linger.
    EXPECT_EQ(layer.expiry().timerType(), Qt::PreciseTimer);
    // The timer runs in real time but the layer reads its own clock, so that clock is moved past
    // 1.1 first. The wait then runs the event loop, without which the timer could not fire.
    now = 1.2;
    EXPECT_TRUE(QTest::qWaitFor([&] { return motion.voices().empty(); }, quillmar::testing::patience));
    EXPECT_FALSE(layer.expiry().isActive());
}

}  // namespace
}  // namespace quillmar::strings
