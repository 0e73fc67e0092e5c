/*
 * Drives the automation curve editor on a live desk and checks the resulting points, selection and
 * undo count. Gestures enter as canvas coordinates through change() and end(). The editor passes
 * the finished track to its commit callback, the desk applies it, and the callback gives the
 * resulting track and clock back to the editor. Coordinates are worked out from the editor's
 * current window, so a change of zoom or clock has to come before the xOf() calls that depend on
 * it. Two tests pass a null callback instead, because they read windows and texts and commit
 * nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "Support.h"
#include "desk/Desk3.h"
#include "editors/Automation3.h"

namespace quillmar::editors {
namespace {

using document::Knot3;
using document::Opus;
using document::Part3;
using testing::song;
using testing::undoSteps;

// The editor over the focused track of a real desk, refreshed from the desk after every commit as the
// dock does.
struct Host {
    std::shared_ptr<desk::Desk3> desk;
    std::unique_ptr<Automation3> editor;

    explicit Host(Opus opus) : desk(desk::Desk3::exercise(opus.checked())) {
        // The callback captures `this`, so a Host has to stay where it was built. It applies the
        // part first and then reads the score again, so after a refused commit the editor gets the
        // desk's unchanged track back. The returned track keeps its id, which lets the selection
        // survive a commit; a different id would reset the editor.
        editor = std::make_unique<Automation3>(track(), testing::clockOf(score()), 0, [this](const Part3& p) {
            desk->apply(p);
            editor->setPart(track());
            editor->setClock(testing::clockOf(score()));
        });
    }
    const Opus& score() const { return desk->session().current().score; }
    Part3 track() const { return score().parts->at(static_cast<std::size_t>(desk->index())); }
    const std::vector<Knot3>& lane(std::string_view key = "volume") const {
        // Static because the function returns a reference, which has to outlive the call when the
        // key is missing.
        static const std::vector<Knot3> none;
        auto found = track().curves->find(key);
        return found == track().curves->end() ? none : found->second;
    }
    // A plot of 855 × 239 points: an 800 × 200 plot area.
    AutomationPlot3 plot() const { return AutomationPlot3::make(855, 239, editor->window(), editor->range()); }
    // Drags through `path` (canvas points), the first being where the finger went down.
    void drag(const std::vector<std::pair<double, double>>& path) {
        // Taken once per drag, so every sample is read against the same window and range. The
        // press point goes along with each sample, and end() closes the stroke and commits it.
        const AutomationPlot3 p = plot();
        for (const auto& [x, y] : path) editor->change(p, path[0].first, path[0].second, x, y);
        editor->end();
    }
    // A tap is a stroke of one sample: press and current position are equal, so there is no
    // travel.
    void tap(double x, double y) { drag({{x, y}}); }
    double xOf(double beat) const { return plot().px(beat); }
    double yOf(double value) const { return plot().py(value); }
};

// With no points the "volume" key stays absent instead of holding an empty list; the tests tell
// the two apart. Ten bars make 40 beats, so the 800-point plot shows 20 canvas points per beat.
Opus withVolume(std::vector<Knot3> points, std::size_t bars = 10) {
    Opus opus = song(bars);
    if (!points.empty()) opus.parts.edit()[0].curves.edit()["volume"] = std::move(points);
    return opus;
}

// The tap lands one canvas point off in both directions, so the hit test has to allow some slack.
// Selecting leaves no edit open and records no undo step.
TEST(AutomationEdit, ATapOnAPointSelectsWithoutAStep) {
    Host h(withVolume({{4, 1, "linear"}, {8, 0.5, "linear"}}));
    h.tap(h.xOf(4) + 1, h.yOf(1) + 1);
    EXPECT_EQ(h.editor->selected(), 4.0);
    EXPECT_FALSE(h.editor->edit());
    EXPECT_EQ(undoSteps(*h.desk), 0);
    // Within the 2-point dead zone nothing moves either.
    h.drag({{h.xOf(4), h.yOf(1)}, {h.xOf(4) + 1.5, h.yOf(1) + 1}});
    // This drag moves 1.5 points across and 1 down, about 1.8 in all, which is short of the 2
    // needed to start a move.
    EXPECT_EQ(undoSteps(*h.desk), 0);
}

// The press creates a point at beat 10, value 0.5, and the rest of the stroke carries it to beat
// 12, value 0.75. Creation and move share one stroke, so they make a single undo step. Undoing it
// removes the whole "volume" key, since the lane had none before.
TEST(AutomationEdit, ATapOnEmptySpaceAddsAndTheSameDragMovesIt) {
    Host h(withVolume({}));
    const double x = h.xOf(10);
    h.drag({{x, h.yOf(0.5)}, {x + 1, h.yOf(0.5)}, {h.xOf(12), h.yOf(0.75)}});
    ASSERT_EQ(h.lane().size(), 1u);
    EXPECT_NEAR(h.lane()[0].beat, 12, 1e-9);
    EXPECT_NEAR(h.lane()[0].value, 0.75, 1e-9);
    EXPECT_EQ(h.lane()[0].shape, "linear");
    EXPECT_EQ(undoSteps(*h.desk), 1);
    h.desk->history(false);
    EXPECT_FALSE(h.desk->session().current().score.parts->at(0).curves->contains("volume"));
}

// A point keeps its place in the order: aimed at beat 20, the middle one stops 1e-6 short of its
// neighbour at 12, and aimed at 0 it stops 1e-6 after the one at 4. The value is not held back and
// follows the finger to 0.3. The selection is a beat, so it has to move along with the point.
TEST(AutomationEdit, AMovedPointStopsShortOfItsNeighbours) {
    Host h(withVolume({{4, 1, "linear"}, {8, 0.5, "hold"}, {12, 0.2, "linear"}}));
    h.drag({{h.xOf(8), h.yOf(0.5)}, {h.xOf(20), h.yOf(0.3)}});
    ASSERT_EQ(h.lane().size(), 3u);
    EXPECT_DOUBLE_EQ(h.lane()[1].beat, 12 - 1e-6);
    EXPECT_NEAR(h.lane()[1].value, 0.3, 1e-9);
    EXPECT_EQ(h.editor->selected(), 12 - 1e-6);
    // The moved point and the one at beat 12 now have practically the same x and differ in height,
    // 0.3 against 0.2. The press has to pick up the moved one.
    h.drag({{h.xOf(12 - 1e-6), h.yOf(0.3)}, {h.xOf(0), h.yOf(0.3)}});
    EXPECT_DOUBLE_EQ(h.lane()[1].beat, 4 + 1e-6);
    EXPECT_EQ(undoSteps(*h.desk), 2);
}

TEST(AutomationEdit, SnapRoundsBeatsNotValues) {
    struct Case {
        double beat, landed;
    } cases[] = {{2.13, 2.25}, {2.12, 2.0}};
    for (const auto& c : cases) {
        // A fresh host per case: at 20 canvas points per beat the two taps land almost on the same
        // spot, and the second could select the first one's point instead of adding its own.
        Host h(withVolume({}));
        h.editor->setSnap(true);
        h.tap(h.xOf(c.beat), h.yOf(0.333));
        ASSERT_EQ(h.lane().size(), 1u);
        EXPECT_DOUBLE_EQ(h.lane()[0].beat, c.landed) << c.beat;
        EXPECT_NEAR(h.lane()[0].value, 0.333, 1e-9);
    }
}

TEST(AutomationEdit, TheLaneHoldsAtMostTheLimit) {
    std::vector<Knot3> full;
    // The points are 0.004 beats apart, or 0.08 of a canvas point, so a full lane is packed far
    // tighter than a finger can aim.
    for (std::size_t i = 0; i < Automation3::pointLimit; ++i)
        full.push_back({static_cast<double>(i) * 0.004, 0.5, "linear"});
    Host h(withVolume(full));
    // A tap on empty space adds nothing.
    h.tap(h.xOf(38), h.yOf(1));
    EXPECT_EQ(h.lane().size(), Automation3::pointLimit);
    EXPECT_EQ(undoSteps(*h.desk), 0);
    // A drawn point that first removes one takes its place; moving still works.
    h.editor->setDrawing(true);
    h.tap(h.xOf(0.004), h.yOf(1));
    EXPECT_EQ(h.lane().size(), Automation3::pointLimit);
    EXPECT_NEAR(h.lane()[1].value, 1, 1e-9);
    h.editor->setDrawing(false);
    h.editor->setShape("hold");
    EXPECT_EQ(undoSteps(*h.desk), 1);  // nothing selected: setDrawing let go of it
    // The move keeps x and changes only the height. It leaves the point selected, so the shape
    // change and the removal below act on it. With the drawn point before, that makes four undo
    // steps: draw, move, shape, remove.
    h.drag({{h.xOf(0), h.yOf(0.5)}, {h.xOf(0), h.yOf(1.2)}});
    EXPECT_NEAR(h.lane()[0].value, 1.2, 1e-9);
    h.editor->setShape("smooth");
    EXPECT_EQ(h.lane()[0].shape, "smooth");
    h.editor->removeSelected();
    EXPECT_EQ(h.lane().size(), Automation3::pointLimit - 1);
    EXPECT_EQ(undoSteps(*h.desk), 4);
}

// The 500 samples lie about 0.6 canvas points apart over 300, so most have to be dropped. One
// point per 3 gives at most 100 plus the first, and the old point at beat 20 brings the bound to
// 102.
TEST(AutomationEdit, AFreehandStrokeIsOneStepWithOnePointPer3Points) {
    Host h(withVolume({{20, 0.3, "linear"}}));
    h.editor->setDrawing(true);
    std::vector<std::pair<double, double>> path;
    const double left = h.plot().x;
    for (int i = 0; i < 500; ++i) path.emplace_back(left + 300 * i / 499.0, h.yOf(0.5 + 0.4 * std::sin(i * 0.05)));
    h.drag(path);
    EXPECT_EQ(undoSteps(*h.desk), 1);
    const auto& lane = h.lane();
    // 300 points of travel: at most one point per 3, plus the first.
    EXPECT_LE(lane.size(), 102u);
    EXPECT_GE(lane.size(), 90u);
    // Three canvas points as beats: 40 × 3 / 800 = 0.15. Dividing the upper end alone works
    // because this window starts at 0. The loop below leaves out the gap before the last point,
    // which belongs to the old curve and not to the stroke.
    const double minimum = h.plot().time.upper * 3 / h.plot().width;
    for (std::size_t i = 1; i + 1 < lane.size(); ++i) EXPECT_GE(lane[i].beat - lane[i - 1].beat, minimum * 0.999);
    // The stroke only swept the first 300 points; the point at beat 20 lies beyond them.
    EXPECT_DOUBLE_EQ(lane.back().beat, 20);
    // Drawing back over the same stretch replaces what it sweeps.
    std::vector<std::pair<double, double>> back{{left + 200, h.yOf(1)}, {left + 100, h.yOf(1)}};
    // This stroke has just two samples, running from right to left, and still has to clear the
    // points between them (beats 5 to 10). A sweep therefore covers the stretch between samples in
    // either direction. The 1e-6 margin below spares the new points at both ends.
    h.drag(back);
    for (const Knot3& k : h.lane())
        if (k.beat > h.plot().beat(left + 100) + 1e-6 && k.beat < h.plot().beat(left + 200) - 1e-6) ADD_FAILURE() << k.beat;
    EXPECT_EQ(undoSteps(*h.desk), 2);
}

// The press decides: 10.5 points left of the plot is too far out, even though the drag then enters
// it. A press 9.5 points out would be beat -0.475 and is clamped to 0.
TEST(AutomationEdit, ADragFarOutsideThePlotDoesNothing) {
    Host h(withVolume({}));
    const auto p = h.plot();
    h.drag({{p.x - 10.5, p.y + 20}, {p.x + 50, p.y + 20}});
    EXPECT_TRUE(h.lane().empty());
    h.drag({{p.x - 9.5, p.y + 20}});
    EXPECT_EQ(h.lane().size(), 1u);  // 10 points outside still counts, clamped into the window
    EXPECT_DOUBLE_EQ(h.lane()[0].beat, 0);
}

TEST(AutomationEdit, PresetsOverTheWholeSongLeaveTwoPoints) {
    struct Case {
        double volume;
        std::optional<bool> up;
        double first, last;
    } cases[] = {{1.2, true, 0, 1.2}, {0.5, true, 0, 0.8}, {0.5, false, 0.8, 0}, {0.5, std::nullopt, 0.5, 0.5}};
    for (const auto& c : cases) {
        Opus opus = withVolume({{3, 0.1, "hold"}, {30, 1.4, "linear"}});
        opus.parts.edit()[0].volume = c.volume;
        Host h(opus);
        h.editor->ramp(c.up);
        const std::vector<Knot3> want{{0, c.first, "smooth"}, {40, c.last, "linear"}};
        EXPECT_EQ(h.lane(), want) << c.volume;
        EXPECT_EQ(h.editor->selected(), 0.0);
        EXPECT_EQ(undoSteps(*h.desk), 1);
    }
    // Other lanes run to their range's top.
    Host h(song(10));
    h.editor->setLane(5);
    h.editor->ramp(false);
    EXPECT_EQ(h.lane("pitch"), (std::vector<Knot3>{{0, 24, "smooth"}, {40, -24, "linear"}}));
}

// The window starts (zoom - 1) / 2 whole bars before the cursor's bar and is then pushed back
// inside the song. At beat 17, in the fifth bar, zoom 8 starts three bars earlier at beat 4. At
// beat 39 zoom 4 would start at 32, so it is pulled back to 24 to end at 40. Zoom 0, or a song
// shorter than the zoom, shows everything, and an empty song still gets a width of 0.001.
TEST(AutomationEdit, ZoomFollowsTheCursor) {
    struct Case {
        std::size_t bars;
        int zoom;
        double at;
        Span3 window;
    } cases[] = {
        {10, 4, 39, {24, 40}},  // the last bar: bars 7–10
        {10, 8, 0, {0, 32}},    {10, 8, 17, {4, 36}},  // the cursor's bar is the fourth shown
        {10, 4, 17, {12, 28}},  {10, 2, 17, {16, 24}}, {10, 1, 17, {16, 20}},
        {8, 8, 17, {0, 32}},    {6, 8, 3, {0, 24}},   {10, 0, 17, {0, 40}},
        {0, 0, 0, {0, 0.001}},  {0, 4, 0, {0, 0.001}},
    };
    for (const auto& c : cases) {
        Automation3 e(Part3{}, testing::clockOf(song(c.bars)), c.at, nullptr);
        e.setZoom(c.zoom);
        EXPECT_EQ(e.window(), c.window) << c.bars << " bars, zoom " << c.zoom << " at " << c.at;
    }
}

TEST(AutomationEdit, APresetInsideTheSongGuardsTheCurveOutside) {
    Opus opus = withVolume({{2, 0.2, "smooth"}, {30, 1.0, "linear"}});
    Host h(opus);
    h.editor->setAt(17);
    h.editor->setZoom(2);  // beats 16 … 24
    // Kept from before the ramp, because the guards have to carry the old curve's values and not
    // the new one's.
    const Part3 before = h.track();
    h.editor->ramp(true);
    const auto& lane = h.lane();
    // Six points: the old ones at 2 and 30, the preset's at 16 and 24, and a guard 1/960 beat
    // outside each edge. The guards hold the old values right next to the window, so the ramp does
    // not bend the curve outside it. They also take the shape of the old segment they interrupt,
    // here "smooth".
    ASSERT_EQ(lane.size(), 6u);
    EXPECT_EQ(lane[0], (Knot3{2, 0.2, "smooth"}));
    EXPECT_DOUBLE_EQ(lane[1].beat, 16 - 1.0 / 960);
    EXPECT_DOUBLE_EQ(lane[1].value, before.value("volume", 16 - 1.0 / 960));
    EXPECT_EQ(lane[1].shape, "smooth");
    EXPECT_EQ(lane[2], (Knot3{16, 0, "smooth"}));
    EXPECT_EQ(lane[3], (Knot3{24, 0.83, "linear"}));
    EXPECT_DOUBLE_EQ(lane[4].beat, 24 + 1.0 / 960);
    EXPECT_DOUBLE_EQ(lane[4].value, before.value("volume", 24 + 1.0 / 960));
    EXPECT_EQ(lane[4].shape, "smooth");
    EXPECT_EQ(lane[5], (Knot3{30, 1.0, "linear"}));

    // A kept point within 1e-6 of a guard's place stands in for it.
    Host g(withVolume({{24 + 1.0 / 960 + 5e-7, 0.4, "hold"}}));
    g.editor->setAt(17);
    g.editor->setZoom(2);
    g.editor->ramp(std::nullopt);
    // Four points: the guard before beat 16, the two of the preset, and the kept point, which lies
    // 5e-7 from where the second guard would go.
    EXPECT_EQ(g.lane().size(), 4u);
    EXPECT_EQ(g.lane()[0].shape, "linear");  // no old point before the first guard
}

TEST(AutomationEdit, ClearRemovesTheKeyAndNothingIsAStep) {
    Host h(withVolume({{4, 1, "linear"}}));
    // Clearing also takes back the pending confirmation, so the question does not stay open over
    // an empty lane.
    h.editor->setConfirmClear(true);
    h.editor->clear();
    EXPECT_FALSE(h.track().curves->contains("volume"));
    EXPECT_FALSE(h.editor->confirmClear());
    EXPECT_EQ(undoSteps(*h.desk), 1);
    // Clearing an empty lane, or committing the same list, records nothing.
    h.editor->clear();
    h.editor->commit({});
    EXPECT_EQ(undoSteps(*h.desk), 1);
    // More than the limit is skipped silently.
    h.editor->commit(std::vector<Knot3>(Automation3::pointLimit + 1));
    EXPECT_EQ(undoSteps(*h.desk), 1);
}

// Changing the lane or the zoom drops the selection. A lane also brings its own default shape:
// "hold" on lane 6, "linear" on lane 1.
TEST(AutomationEdit, LaneZoomAndTrackChangesReset) {
    Host h(withVolume({{4, 1, "linear"}}));
    h.tap(h.xOf(4), h.yOf(1));
    ASSERT_TRUE(h.editor->selected());
    h.editor->setLane(6);
    EXPECT_EQ(h.editor->shape(), "hold");
    EXPECT_FALSE(h.editor->selected());
    h.editor->setLane(1);
    EXPECT_EQ(h.editor->shape(), "linear");
    h.editor->setLane(0);
    h.tap(h.xOf(4), h.yOf(1));
    h.editor->setZoom(4);
    EXPECT_FALSE(h.editor->selected());
    // A stroke in progress is dropped uncommitted by a track change.
    const auto p = h.plot();
    // change() without end() leaves the stroke open, as when a track change arrives while the
    // finger is still down. The end() that follows then finds nothing to commit.
    h.editor->change(p, p.px(2), p.py(1), p.px(2), p.py(1));
    ASSERT_TRUE(h.editor->edit());
    Part3 other = h.track();
    other.id = Uuid::make();
    h.editor->setPart(other);
    EXPECT_FALSE(h.editor->edit());
    h.editor->end();
    EXPECT_EQ(undoSteps(*h.desk), 0);
}

TEST(AutomationEdit, ARefusedCommitLeavesTheTrackAndClearsTheStroke) {
    // A curve point past the song's end, made by a host clock that is out of date.
    Host h(withVolume({}, 4));
    // The editor now believes in 40 beats while the desk's song has 16, so a tap at beat 30 is
    // valid for the editor and refused by the desk. The clock has to be set before xOf(), which
    // reads the wider window.
    h.editor->setClock(testing::clockOf(song(10)));
    h.tap(h.xOf(30), h.yOf(1));
    EXPECT_FALSE(h.editor->edit());
    EXPECT_EQ(h.desk->error(), "请按时间排列曲线点，检查数值范围");
    EXPECT_TRUE(h.lane().empty());
    EXPECT_EQ(undoSteps(*h.desk), 0);
}

TEST(AutomationText, ValueTextsAndReadout) {
    struct Case {
        int lane;
        double value;
        const char* text;
    } cases[] = {{1, -0.004, "C"}, {1, -0.5, "L50"}, {1, 1, "R100"}, {1, 0.005, "R1"}, {1, -0.125, "L13"},
                 {5, 3, "+3.0"},   {5, -0.5, "-0.5"}, {5, 0, "+0.0"},  {0, 1.5, "150%"}, {2, 0.004, "0%"}};
    // Pan rounds to whole percent, halves away from the centre: 0.005 gives R1 and -0.125 gives
    // L13, while -0.004 rounds to nothing and reads C. Pitch always shows its sign, even at zero.
    for (const auto& c : cases) EXPECT_EQ(Automation3::label(c.lane, c.value), c.text) << c.lane << " " << c.value;

    Opus opus = song(10);
    opus.parts.edit()[0].volume = 0.8;
    Automation3 e(opus.parts->at(0), testing::clockOf(opus), 8.5, nullptr);
    // Beat 8.5 is two full bars of four plus half a beat, hence bar 3, beat 1.50. The lane has no
    // curve, so the value shown is the track's own volume.
    EXPECT_EQ(e.readout(), "3·1.50  80%");
    EXPECT_EQ(Automation3::zoomName(0, false), "全曲");
    EXPECT_EQ(Automation3::zoomName(0, true), "All");
    EXPECT_EQ(Automation3::zoomName(8, false), "8 小节");
    EXPECT_EQ(Automation3::zoomName(1, true), "1 bar");
    EXPECT_EQ(Automation3::zoomName(2, true), "2 bars");
}

}  // namespace
}  // namespace quillmar::editors
