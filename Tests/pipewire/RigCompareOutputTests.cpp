// The rig comparison heard on the test graph: a version played to its end may be kept, and one project
// undo takes the kept rig scenes back.
#include <gtest/gtest.h>

#include <chrono>

#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "frame/StudioLanguage.h"
#include "scenes/RigCompareModel3.h"
#include "support/EventLoop.h"
#include "support/PlainGuitar.h"

namespace quillmar::scenes {
namespace {

using namespace std::chrono_literals;
using document::Opus;
using document::Part3;
using quillmar::testing::application;
using quillmar::testing::spin;

// Two bars of a guitar through a plain rig.
Opus project() {
    Opus score;
    score.bars.edit().resize(2);
    Part3 guitar = quillmar::testing::plainGuitar("Guitar", 8, {40, 47, 52});
    score.parts.edit()[0] = guitar;
    return score.checked();
}

TEST(RigCompareOutput, AnAlternativeHeardToItsEndIsKeptAndUndone) {
    application();
    frame::StudioLanguage::shared().setEnglish(true);
    desk::testing::FakeDeskServices3 fakes;
    auto desk = desk::Desk3::exercise(project(), fakes.services());
    const Opus original = desk->session().current().score;
    RigCompareModel3 sheet;
    sheet.setDeskObject(desk.get());
    sheet.prepare();
    ASSERT_TRUE(spin([&] { return !sheet.preparing(); }, 30000ms));
    ASSERT_TRUE(sheet.ready()) << sheet.status().toStdString();

    sheet.listen(2);
    EXPECT_TRUE(sheet.playing());
    EXPECT_EQ(sheet.status(), QStringLiteral("Playing B"));
    ASSERT_TRUE(spin([&] { return !sheet.playing(); }, 20000ms)) << "the version never ends";
    EXPECT_EQ(sheet.status(), QStringLiteral("Playback complete."));
    ASSERT_TRUE(sheet.canKeep());
    EXPECT_EQ(sheet.keepTitle(), QStringLiteral("Keep B"));
    ASSERT_TRUE(sheet.keep()) << sheet.status().toStdString();
    const auto& cues = *desk->session().current().score.parts->at(0).rigCues;
    ASSERT_EQ(cues.size(), 1u);  // the passage runs to the end: the start cue only
    EXPECT_EQ(cues[0].beat, 0);
    desk->history(false);
    EXPECT_EQ(desk->session().current().score, original);
    frame::StudioLanguage::shared().setEnglish(false);
}

TEST(RigCompareOutput, StoppingEarlyIsNotHearing) {
    application();
    desk::testing::FakeDeskServices3 fakes;
    auto desk = desk::Desk3::exercise(project(), fakes.services());
    RigCompareModel3 sheet;
    sheet.setDeskObject(desk.get());
    sheet.prepare();
    ASSERT_TRUE(spin([&] { return !sheet.preparing(); }, 30000ms));
    ASSERT_TRUE(sheet.ready()) << sheet.status().toStdString();
    sheet.listen(1);
    spin({}, 600ms);
    sheet.stop();
    EXPECT_FALSE(sheet.canKeep());
    EXPECT_FALSE(sheet.keep());
}

}  // namespace
}  // namespace quillmar::scenes
