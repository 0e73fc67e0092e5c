/*
 * These tests cover where nodes are placed, how the camera fits, focuses and zooms, and how a
 * hand-set view is saved and restored. The first groups call the layout, camera and bookmark
 * functions directly with plain values, and the later ones run the same rules through an editor.
 * An editor view is either automatic, fitted to the graph, or manual, and that state decides what
 * a resize does and whether leave() stores a bookmark or clears it. Camera changes land at once
 * unless setReduced(false) is called, after which they are flights that advance through tick().
 */
#include <gtest/gtest.h>

#include <cmath>

#include "frame/BlueprintLayout3.h"
#include "frame/ReduceMotion3.h"
#include "frame/WindowShell3.h"
#include "platform/defaults/Defaults.h"
#include "rigs/BlueprintBookmark3.h"
#include "rigs/RigFixture.h"

namespace quillmar::rigs {
namespace {

using frame::BlueprintSize3;
using testing::pedals;

TEST(BlueprintLayout, AnEmptyRigSitsInOneRowAcrossTheOrigin) {
    const auto points = frame::layout(GuitarRig{}, {1320, 800});
    ASSERT_EQ(points.size(), 2u);
    EXPECT_DOUBLE_EQ(points.at("in").x, -87);
    EXPECT_DOUBLE_EQ(points.at("out").x, 87);
    EXPECT_DOUBLE_EQ(points.at("in").y, 0);
    // The two nodes would fit at a much larger zoom, so the result is the cap for this width.
    EXPECT_DOUBLE_EQ(frame::fit(frame::frames(points), {1320, 800}).zoom, 1.2);
}

TEST(BlueprintLayout, TheFitZoomIsCappedByTheCanvasWidthAndHasNoFloor) {
    const std::vector<frame::BlueprintRect3> small{{-10, -10, 20, 20}};
    struct Case {
        double width, height, zoom;
    };
    // The content is tiny, so the cap always decides. The expected values follow width / 1320 held
    // between 1.2 and 1.8: 1980 / 1320 gives 1.5, 1000 is raised to 1.2 and 3000 is lowered to
    // 1.8.
    for (const Case& c : {Case{3000, 2000, 1.8}, Case{2376, 2000, 1.8}, Case{1584, 1200, 1.2}, Case{1000, 1000, 1.2},
                          Case{1980, 1500, 1.5}}) {
        EXPECT_DOUBLE_EQ(frame::fit(small, {c.width, c.height}).zoom, c.zoom) << c.width;
    }
    // Far-flung nodes still fit, below zoom 1, centred.
    const std::vector<frame::BlueprintRect3> far{{-100'000, -10, 10, 10}, {99'990, 0, 10, 10}};
    const auto camera = frame::fit(far, {1000, 600});
    EXPECT_NEAR(camera.zoom, 952.0 / 200'000, 1e-12);
    EXPECT_NEAR(camera.pan.x, 500, 1e-9);
    for (const BlueprintSize3 bad : {BlueprintSize3{0, 600}, BlueprintSize3{-5, 600}, BlueprintSize3{NAN, 600}})
        EXPECT_EQ(frame::fit(small, bad), frame::BlueprintViewport3{});
}

TEST(BlueprintLayout, StoredPositionsKeepTheirPlaceAndTheRestTakeDefaults) {
    GuitarRig rig = pedals(4);
    rig.positions["in"] = {10, 20};
    // A position whose name matches no node is carried through to the result and does not disturb
    // the others.
    rig.positions["gone"] = {5, 5};
    const auto points = frame::layout(rig, {1000, 600});
    EXPECT_EQ(points.at("in"), (frame::BlueprintPoint3{10, 20}));
    EXPECT_TRUE(points.contains("gone"));
    // Default pedal places start at x 205 and step by 245, whatever place "in" was given. With
    // four pedals they alternate between -90 and 90, while two pedals stay on the row at 0.
    EXPECT_EQ(points.at(rig.pedals[0].name()), (frame::BlueprintPoint3{205, -90}));
    EXPECT_EQ(points.at(rig.pedals[1].name()), (frame::BlueprintPoint3{450, 90}));
    EXPECT_EQ(points.at(rig.pedals[2].name()), (frame::BlueprintPoint3{695, -90}));
    EXPECT_EQ(points.at("out"), (frame::BlueprintPoint3{245 * 4 + 160, 0}));
    GuitarRig two = pedals(2);
    two.positions["in"] = {0, 0};
    EXPECT_EQ(frame::layout(two, {1000, 600}).at(two.pedals[1].name()), (frame::BlueprintPoint3{450, 0}));
    // With no pedals the formula above would put "out" at 160, but it is kept at 210.
    EXPECT_EQ(frame::layout(GuitarRig{.positions = {{"in", {0, 0}}}}, {1000, 600}).at("out"), (frame::BlueprintPoint3{210, 0}));
}

TEST(BlueprintLayout, FocusingZoomsToAtLeastOne) {
    const auto camera = frame::focused({0, 0}, {1000, 600}, 1.5);
    EXPECT_DOUBLE_EQ(camera.zoom, 1.5);
    EXPECT_DOUBLE_EQ(camera.pan.x, 500);
    // The canvas size limits the zoom: 1.5 holds at 1000 by 600 but drops to 1, the lowest value,
    // at 100 by 100. The upper limit is 3 even on a large canvas.
    EXPECT_DOUBLE_EQ(frame::focused({0, 0}, {100, 100}, 1.5).zoom, 1);
    EXPECT_DOUBLE_EQ(frame::focused({0, 0}, {4000, 4000}, 9).zoom, 3);
}

TEST(BlueprintLayout, TheCameraCodesAsZoomAndPan) {
    const frame::BlueprintViewport3 camera{1.25, {-3.5, 40}};
    EXPECT_EQ(json::write(frame::toJson(camera)), R"({"pan":[-3.5,40],"zoom":1.25})");
    const json::Value v = frame::toJson(camera);
    EXPECT_EQ(frame::viewportFromJson(json::In(v)), camera);
    // The window identifier and the editor's key are joined by a slash. The bookmark tests further
    // down read the defaults by this exact string, so a changed key must be changed there too.
    EXPECT_EQ(frame::sceneKey(frame::studioWindowIdentifier, BlueprintEditor3::bookmarkKey), "studio/blueprint.manualView3");
}

TEST(BlueprintBookmark, RoundTripsAndRefusesWhatIsNotWhole) {
    GuitarRig rig = pedals(2);
    rig.positions["in"] = {1, 2};
    BlueprintBookmark3 b{.pedals = {rig.pedals[0].id, rig.pedals[1].id},
                         .placed = rig.positions,
                         .layout = {{"in", {1, 2}}},
                         .size = {800, 600},
                         .camera = {1.5, {10, 20}},
                         .selected = std::nullopt,
                         .focused = std::string("in")};
    const std::string text = b.encode();
    // An empty optional is left out of the text altogether, not written as null.
    EXPECT_EQ(text.find("selected"), std::string::npos);
    auto back = BlueprintBookmark3::decode(text);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->matches(rig));
    EXPECT_EQ(back->camera, b.camera);
    EXPECT_EQ(back->focused, b.focused);
    EXPECT_EQ(back->size, b.size);
    GuitarRig other = rig;
    other.pedals.push_back(Pedal::make(EffectKind::eq));
    // A bookmark belongs to one exact rig: an extra pedal, or a stored position moved by a single
    // unit, is enough to stop it matching.
    EXPECT_FALSE(back->matches(other));
    other = rig;
    other.positions["in"] = {1, 3};
    EXPECT_FALSE(back->matches(other));
    // Decoding is all or nothing. Text that is not JSON, text cut in half, missing fields, a pedal
    // entry that is no id and a size with one number each give no bookmark.
    for (const std::string& bad : std::vector<std::string>{"garbage", text.substr(0, text.size() / 2), std::string(R"({"pedals":[]})"),
                                   R"({"pedals":["x"],"placed":{},"layout":{},"size":[1,1],"camera":{"zoom":1,"pan":[0,0]}})",
                                   R"({"pedals":[],"placed":{},"layout":{},"size":[1],"camera":{"zoom":1,"pan":[0,0]}})"})
        EXPECT_FALSE(BlueprintBookmark3::decode(bad)) << bad;
}

class BlueprintViewport : public testing::RigTest {};

TEST_F(BlueprintViewport, ResizingInManualViewKeepsTheCentre) {
    auto e = editor(false, {1000, 600});
    // magnify() switches to manual view. In automatic view the resize would fit the graph again
    // instead of keeping the zoom.
    e->magnify(1.0);
    const auto before = e->camera();
    e->resize({1200, 700});
    EXPECT_DOUBLE_EQ(e->camera().zoom, before.zoom);
    // Half of the growth goes on each side: 200 wider moves the pan by 100, and 100 taller by 50.
    EXPECT_DOUBLE_EQ(e->camera().pan.x, before.pan.x + 100);
    EXPECT_DOUBLE_EQ(e->camera().pan.y, before.pan.y + 50);
    for (const BlueprintSize3 bad : {BlueprintSize3{0, 0}, BlueprintSize3{-1, 5}, BlueprintSize3{INFINITY, 5}}) {
        e->resize(bad);
        EXPECT_EQ(e->viewport(), (BlueprintSize3{1200, 700}));
    }
}

TEST_F(BlueprintViewport, MagnifyClampsAndKeepsTheCentre) {
    auto e = editor(false, {1000, 600});
    e->magnify(5);
    EXPECT_DOUBLE_EQ(e->camera().zoom, 3);
    e->magnify(0);
    EXPECT_DOUBLE_EQ(e->camera().zoom, 0.001);
    // This holds the pan at zoom 0.001, not a world point. The check below turns both pans into
    // the world x under the canvas middle, (500 - pan) / zoom, and expects them to agree.
    const frame::BlueprintPoint3 centre = e->camera().pan;
    e->magnify(1);
    // The world point under the centre stays there.
    EXPECT_NEAR((500 - e->camera().pan.x) / 1, (500 - centre.x) / 0.001, 1e-6);
    EXPECT_TRUE(e->manualView());
}

TEST_F(BlueprintViewport, QuickZoomInsCompoundOnTheFlightsEnd) {
    auto e = editor(false, {1000, 600});
    e->setReduced(false);
    e->magnify(1);
    // A tick far in the future finishes the first flight, so that the three steps start from a
    // zoom of exactly 1.
    e->tick(1e9);
    e->zoomIn();
    e->zoomIn();
    e->zoomIn();
    ASSERT_TRUE(e->flight());
    // Each step multiplies the end of the running flight by 1.25, and 1.25 cubed is 1.953125.
    // Working from the current camera would give only 1.25, since no tick has moved it and the
    // readout still says 100%.
    EXPECT_DOUBLE_EQ(e->flight()->end.zoom, 1.953125);
    EXPECT_EQ(e->zoomReadout(), QStringLiteral("100%"));
    e->tick(e->flight()->began + 1);
    EXPECT_FALSE(e->flight());
    EXPECT_DOUBLE_EQ(e->zoom(), 1.953125);
    EXPECT_EQ(e->zoomReadout(), QStringLiteral("195%"));
    // 0.005 is half a percent, which is shown as "<1%" and not rounded to a whole number.
    e->magnify(0.005);
    e->tick(1e12);
    EXPECT_EQ(e->zoomReadout(), QStringLiteral("<1%"));
}

TEST_F(BlueprintViewport, TurningReduceMotionOnEndsAFlightAtItsEnd) {
    auto e = editor(false, {1000, 600});
    e->setReduced(false);
    e->magnify(2);
    ASSERT_TRUE(e->flight());
    platform::defaults().set(frame::ReduceMotion3::key, true);
    frame::ReduceMotion3::shared().reload();
    EXPECT_FALSE(e->flight());
    EXPECT_DOUBLE_EQ(e->zoom(), 2);
    // The setting and its shared reader outlive this test, so it is switched off again for the
    // tests that follow.
    platform::defaults().set(frame::ReduceMotion3::key, false);
    frame::ReduceMotion3::shared().reload();
}

TEST_F(BlueprintViewport, FocusingTheInputOnASmallCanvas) {
    auto e = editor(false, {1000, 600});
    e->focus(QStringLiteral("in"));
    EXPECT_DOUBLE_EQ(e->camera().zoom, 1.5);
    const QPointF at = e->screen("in");
    EXPECT_DOUBLE_EQ(at.x(), 500);
    EXPECT_DOUBLE_EQ(at.y(), 300);
    EXPECT_EQ(e->selectedNode(), "in");
    // A resize re-centres on the focused node.
    e->resize({800, 500});
    // Half of the new width of 800, so the focused node returns to the middle.
    EXPECT_DOUBLE_EQ(e->screen("in").x(), 400);
}

TEST_F(BlueprintViewport, ArrangePutsAParallelBranchInOneColumn) {
    GuitarRig rig = pedals(3);
    const std::string a = rig.pedals[0].name(), b = rig.pedals[1].name(), c = rig.pedals[2].name();
    rig.links = std::vector<Cable>{{"in", a}, {"in", b}, {a, c}, {b, c}, {c, "out"}};
    Song song = studio->song();
    song.rig = rig;
    studio->setSong(song);
    auto e = editor();
    e->arrange();
    const auto& placed = e->rig().positions;
    EXPECT_EQ(placed.at("in"), (NodePoint{0, 0}));
    // Columns are 246 apart by depth from "in". Both a and b have depth one and share a column, 88
    // above and below the row. The pedal c has depth two and "out" three, so they stand at 492 and
    // 738.
    EXPECT_EQ(placed.at(a), (NodePoint{246, -88}));
    EXPECT_EQ(placed.at(b), (NodePoint{246, 88}));
    EXPECT_EQ(placed.at(c), (NodePoint{492, 0}));
    EXPECT_EQ(placed.at("out"), (NodePoint{738, 0}));
    EXPECT_FALSE(e->manualView());
    // A serial chain arranges back to the automatic layout.
    e->serial();
    e->arrange();
    // Empty positions stand for the automatic layout, so a plain chain needs nothing stored.
    EXPECT_TRUE(e->rig().positions.empty());
}

TEST_F(BlueprintViewport, ArrangeCountsAnUnreachedPedalAsDepthOne) {
    GuitarRig rig = pedals(2);
    const std::string a = rig.pedals[0].name(), b = rig.pedals[1].name();
    // No cable touches b, so it has no depth of its own and takes the same column as a.
    rig.links = std::vector<Cable>{{"in", a}, {a, "out"}};
    Song song = studio->song();
    song.rig = rig;
    studio->setSong(song);
    auto e = editor();
    e->arrange();
    EXPECT_EQ(e->rig().positions.at(a).x, 246);
    EXPECT_EQ(e->rig().positions.at(b).x, 246);
}

TEST_F(BlueprintViewport, AHandPlacedViewComesBackOnTheSameRigOnly) {
    {
        auto e = editor();
        e->magnify(2);
        e->focus(QStringLiteral("out"));
        // Leaving in manual view writes the bookmark. The next editor must come back with the zoom
        // of 1.5 set by focus(), not the earlier 2.
        e->leave();
    }
    const auto stored = defaults.string("studio/blueprint.manualView3");
    ASSERT_TRUE(stored);
    {
        auto e = editor();
        EXPECT_TRUE(e->manualView());
        EXPECT_EQ(e->focusedNode(), "out");
        EXPECT_DOUBLE_EQ(e->zoom(), 1.5);
        e->leave();
    }
    // A pedal added elsewhere: the view no longer matches and the graph is fitted.
    Song song = studio->song();
    song.rig.pedals.push_back(Pedal::make(EffectKind::eq));
    studio->setSong(song);
    {
        auto e = editor();
        EXPECT_FALSE(e->manualView());
        e->leave();
    }
    // Automatic view on leaving clears the saved one.
    EXPECT_FALSE(defaults.string("studio/blueprint.manualView3"));
    // A stored text that cannot be decoded is treated like no bookmark, and the editor opens in
    // automatic view.
    defaults.set("studio/blueprint.manualView3", "{not json");
    auto e = editor();
    EXPECT_FALSE(e->manualView());
}

TEST_F(BlueprintViewport, ANewPedalInManualViewKeepsTheNodeAtTheCentreInPlace) {
    auto e = editor();
    // Focusing puts "in" at the middle of the canvas, which makes it the node whose screen place
    // add() has to keep by shifting the pan.
    e->focus(QStringLiteral("in"));
    const QPointF before = e->screen("in");
    ASSERT_TRUE(e->add(EffectKind::chorus));
    // Automatic layout moved every node; the one at the centre stays where it was on screen.
    EXPECT_NEAR(e->screen("in").x(), before.x(), 1e-9);
    EXPECT_NEAR(e->screen("in").y(), before.y(), 1e-9);
}

}  // namespace
}  // namespace quillmar::rigs
