/*
 * Builds the demo project with scripts::opus::demo and checks its tempo plan, its labels and its
 * sound settings. The first test feeds the builder small songs through a temporary resource
 * folder, so the bar count is under its control. The other two call the builder without arguments
 * and inspect what the shipped song and impulse response produce. Checks that guard a later
 * dereference or index use ASSERT, the rest use EXPECT.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/Failure.h"
#include "core/Song.h"
#include "document/Opus.h"
#include "engine/Library3.h"
#include "core/Files3.h"
#include "desk/OpusCheckImpulse.h"
#include "engine/Resources.h"
#include "frame/Language.h"
#include "scripts/OpusDemo.h"
#include "stage/SongJson.h"
#include "support/Tools.h"

namespace quillmar {
namespace {

using document::Opus;
using testing::TempFolder;

TEST(OpusDemo, TheTempoPlanRisesHoldsAndSlows) {
    TempFolder folder;
    Song song;
    // The test depends on the number of chords: ten empty texts make ten bars. Four bars rise by 4
    // BPM each from 60 to 76, two hold, and the last four fall by 6 each to 52.
    song.chords = std::vector<std::string>(10);
    testing::writeAll(folder.path() / "Yanyu.json", stage::encode(song));
    const Opus opus = scripts::opus::demo(engine::Resources({folder.path()}));
    std::vector<std::pair<double, double>> tempos;
    for (const auto& bar : *opus.bars) tempos.emplace_back(bar.bpm, bar.endBPM);
    EXPECT_EQ(tempos, (std::vector<std::pair<double, double>>{
                          {60, 64}, {64, 68}, {68, 72}, {72, 76}, {76, 76}, {76, 76}, {76, 70}, {70, 64}, {64, 58}, {58, 52}}));
    EXPECT_EQ(opus.title, "烟雨渡 · 江月");

    // Below 8 bars the rise wins.
    song.chords = std::vector<std::string>(6);
    testing::writeAll(folder.path() / "Yanyu.json", stage::encode(song));
    const Opus shorter = scripts::opus::demo(engine::Resources({folder.path()}));
    // With six bars the slowing would cover bars 2 to 5 and overlap the rise at bars 2 and 3. Bar
    // 3 still ends at 76, and bar 4 enters the slowing at its third step, 76 - 2 * 6 = 64.
    EXPECT_EQ(shorter.bars->at(3).endBPM, 76);
    EXPECT_EQ(shorter.bars->at(4).bpm, 64);
    EXPECT_EQ(shorter.bars->at(5).endBPM, 52);

    // Without the song there is no demo.
    TempFolder empty;
    EXPECT_THROW(scripts::opus::demo(engine::Resources({empty.path()})), Failure);
}

// The demo's bars carry the shipped song's section names; an English window shows each by its label.
TEST(OpusDemo, EverySectionNameHasAnEnglishLabel) {
    const Opus opus = scripts::opus::demo();
    std::vector<std::string> unlabelled;
    for (const auto& bar : *opus.bars) {
        const std::string shown = frame::label(bar.label, true);
        // Non-ASCII characters in UTF-8 consist of bytes from 0x80 up. The cast is needed because
        // char may be signed, and such bytes would then compare as negative.
        if (std::any_of(shown.begin(), shown.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            unlabelled.push_back(bar.label);
    }
    EXPECT_EQ(unlabelled, std::vector<std::string>());
}

TEST(OpusDemo, TheShippedSongMakesTheDemo) {
    const Opus opus = scripts::opus::demo();
    EXPECT_NO_THROW(opus.checked());
    EXPECT_GE(opus.bars->size(), 48u);
    ASSERT_FALSE(opus.parts->empty());
    EXPECT_EQ(opus.parts->front().instrument, 7);
    EXPECT_EQ(opus.master.gainDB, 3);
    EXPECT_EQ(opus.halls.at(1), (Hall{true, 0.31, 0.38, 0.46, 0.18, false}));
    // Slot B holds the shipped impulse response, which passes the import check.
    const auto spaceIR = engine::Resources::main().find("SpaceIR", "wav");
    ASSERT_TRUE(spaceIR);
    EXPECT_EQ(opus.impulses.at(1), Files3::read(*spaceIR));
    EXPECT_EQ(desk::opus::checkImpulse(opus.impulses.at(1)), std::nullopt);
    // The checks in the loop sit behind conditions and would pass unseen if no part matched, so
    // these flags prove that the parts and the bend were met.
    bool erhu = false, breathing = false, bends = false;
    for (const auto& part : *opus.parts) {
        if (part.instrument == 7) {
            EXPECT_EQ(*part.zones, engine::Library3::guzheng());
            EXPECT_EQ(part.volume, 0.62);
            EXPECT_EQ(part.highDB, -1.25);
            EXPECT_EQ(part.sendB, 0.23);
            for (const auto& tone : *part.notes) bends = bends || tone.style == "bend";
        }
        if (part.instrument == 8) {
            erhu = true;
            EXPECT_EQ(*part.zones, engine::Library3::erhu());
            for (const auto& tone : *part.notes)
                if (tone.duration >= 1) { EXPECT_TRUE(tone.style == "slide" || tone.style == "vibrato"); }
        }
        if (part.instrument == 8 || part.instrument == 11 || part.instrument == 93) {
            breathing = true;
            const auto& expression = part.curves->at("expression");
            // The size is asserted first, because back() and the index below need elements to
            // exist.
            ASSERT_EQ(expression.size(), 7u);
            EXPECT_EQ(expression.back(), (document::Knot3{opus.length(), 0.52, "smooth"}));
            ASSERT_EQ(part.curves->at("sendB").size(), 4u);
            EXPECT_EQ(part.curves->at("sendB")[1], (document::Knot3{72, 0.34, "smooth"}));
        }
    }
    EXPECT_TRUE(erhu);
    EXPECT_TRUE(breathing);
    EXPECT_TRUE(bends);
    EXPECT_GE(opus.length(), 191);
}

}  // namespace
}  // namespace quillmar
