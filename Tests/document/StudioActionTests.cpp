/*
 * Pins down how edits are labelled: the fixed order of the StudioAction3 values, their Chinese and
 * English names, and `identify`, which compares an old and a new document and picks one label for
 * the difference. The naming test flips the shared language switch and puts it back. The other
 * tests start from a two-track document, change a copy and check which label comes out, often with
 * several changes at once.
 */
#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <utility>
#include <vector>

#include "core/Lang.h"
#include "document/StudioAction3.h"

using namespace quillmar;
using namespace quillmar::document;

TEST(StudioAction, CasesInOrderWithTheirNamesFollowingTheLanguageSwitch) {
    const std::vector<std::pair<std::string, std::string>> expected{
        {"循环范围", "Loop range"},     {"切换工程", "Project change"}, {"改名", "Rename"},
        {"添加音轨", "Add tracks"},     {"移除音轨", "Remove tracks"},  {"调整音轨", "Track changes"},
        {"编辑音符", "Note edit"},      {"编辑音频", "Audio edit"},     {"编辑自动化", "Automation"},
        {"混音调整", "Mix change"},     {"调整音色", "Instrument change"}, {"调整效果器", "Effects change"},
        {"编辑小节", "Bar edit"},       {"调整空间", "Reverb change"},  {"调整母带", "Master change"},
        {"应用脚本", "Script"},         {"插入录音", "Insert recording"}, {"写入 Strudel", "Strudel edit"},
        {"应用编曲方案", "Arrangement"}, {"应用 Agent 编辑", "Agent edit"},
    };
    // Stops the test before the loop could index past the end of `expected`, and before the
    // language switch has been touched.
    ASSERT_EQ(allStudioActions.size(), expected.size());
    EXPECT_EQ(static_cast<int>(StudioAction3::loop), 0);
    // Counted from zero, `timeline` is the thirteenth entry and `agent` the last of twenty. The
    // literal numbers catch an inserted or moved case even if the list and the table were changed
    // alike.
    EXPECT_EQ(static_cast<int>(StudioAction3::timeline), 12);
    EXPECT_EQ(static_cast<int>(StudioAction3::agent), 19);
    // The switch is static state that outlives this test. The loop uses EXPECT because a failing
    // ASSERT would return at once and skip the restore at the end.
    const bool before = Lang::english();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        StudioAction3 a = allStudioActions[i];
        EXPECT_EQ(static_cast<std::size_t>(a), i);
        Lang::setEnglish(false);
        EXPECT_EQ(name(a), expected[i].first);
        Lang::setEnglish(true);
        EXPECT_EQ(name(a), expected[i].second);
        // English is still on at this point, so the explicit `false` has to win over the switch.
        EXPECT_EQ(name(a, false), expected[i].first);
    }
    Lang::setEnglish(before);
}

namespace {

// The default document brings the first track. The second one lets a case tell the first track
// from a later one.
Opus base() {
    Opus o;
    Part3 second;
    second.id = Uuid::make();
    second.name = "Strings";
    second.instrument = 9;
    o.parts.edit().push_back(second);
    return o;
}

// Index 1 must exist, so a case that drops a track can't use this helper afterwards.
Part3& second(Opus& o) { return o.parts.edit()[1]; }

void addNote(Opus& o) {
    Tone3 t;
    t.id = Uuid::make();
    second(o).notes.edit().push_back(t);
}

}  // namespace

TEST(StudioAction, IdentifyTakesTheFirstRuleThatApplies) {
    // All rows share one EXPECT, so `what` tells in the failure message which row broke. `change`
    // edits a copy of the document in place.
    struct Case {
        const char* what;
        std::function<void(Opus&)> change;
        StudioAction3 expected;
    };
    // Rows with two changes fix which rule goes first: a new id, strudel data or a changed track
    // count beats the title, the title beats notes, bars beat the master, the master beats the
    // halls, and a hall beats notes. No change at all gives `tracks`, and so does swapping two
    // tracks, although the names at both positions then differ.
    const std::vector<Case> cases{
        {"nothing", [](Opus&) {}, StudioAction3::tracks},
        {"id and title", [](Opus& o) { o.id = Uuid::make(); o.title = "x"; }, StudioAction3::project},
        {"binding appears",
         [](Opus& o) { o.strudelBinding = StrudelBinding3{}; o.title = "x"; }, StudioAction3::strudel},
        {"source appears", [](Opus& o) { o.strudelOriginal = Bytes(std::string("s(\"bd\")")); },
         StudioAction3::strudel},
        {"track removed with a rename",
         [](Opus& o) { o.parts.edit().pop_back(); o.title = "x"; }, StudioAction3::removeTrack},
        {"track added with a rename",
         [](Opus& o) { o.parts.edit().push_back(o.parts->front().duplicate()); o.title = "x"; },
         StudioAction3::addTrack},
        {"rename and notes", [](Opus& o) { o.title = "x"; addNote(o); }, StudioAction3::title},
        {"bars and master", [](Opus& o) { o.bars.edit()[0].bpm = 100; o.master.gainDB = 1; }, StudioAction3::timeline},
        {"master and halls", [](Opus& o) { o.master.gainDB = 1; o.halls[1].mix = 0.1; }, StudioAction3::master},
        {"hall", [](Opus& o) { o.halls[0].decay = 0.9; addNote(o); }, StudioAction3::space},
        {"room cue", [](Opus& o) { o.rooms = std::vector<RoomCue3>{RoomCue3{}}; }, StudioAction3::space},
        {"impulse", [](Opus& o) { o.impulses[1] = Bytes(std::string("RIFF")); }, StudioAction3::space},
        {"tracks reordered",
         [](Opus& o) { std::swap(o.parts.edit()[0], o.parts.edit()[1]); }, StudioAction3::tracks},
        {"track renamed with notes", [](Opus& o) { second(o).name = "Violin"; addNote(o); }, StudioAction3::title},
        {"notes before clips", [](Opus& o) {
             // Inside one track there is a ranking too: name before notes, notes before clips,
             // clips before volume, curves before the effect text, rig before tone values, tone
             // values before mute. A new rule has to be slotted in without upsetting these pairs.
             addNote(o);
             second(o).clips = std::vector<Clip3>{Clip3{}};
         }, StudioAction3::notes},
        {"clips", [](Opus& o) { second(o).clips = std::vector<Clip3>{Clip3{}}; second(o).volume = 1; },
         StudioAction3::clips},
        {"curves", [](Opus& o) { second(o).point("pan", Knot3{1, 0.5, "linear"}); second(o).au = "x"; },
         StudioAction3::automation},
        {"rig", [](Opus& o) { second(o).rig.output = 0.7; second(o).tone[0] = 0.1; }, StudioAction3::rig},
        {"rig cue", [](Opus& o) { second(o).rigCues = std::vector<RigCue3>{RigCue3{}}; }, StudioAction3::rig},
        {"effect appears", [](Opus& o) { second(o).au = "urn:x"; }, StudioAction3::rig},
        {"tone values", [](Opus& o) { second(o).tone[2] = 0.9; second(o).mute = true; }, StudioAction3::tone},
        {"piano voice", [](Opus& o) { o.parts.edit()[0].piano = PianoVoice::felt; }, StudioAction3::tone},
        {"instrument", [](Opus& o) { second(o).instrument = 10; }, StudioAction3::tone},
        {"sample appears", [](Opus& o) { second(o).sample = Bytes(std::string("RIFF")); }, StudioAction3::tone},
        {"zones", [](Opus& o) { second(o).zones = std::vector<Zone3>{Zone3{}}; }, StudioAction3::tone},
        {"root", [](Opus& o) { second(o).root = 61; }, StudioAction3::tone},
        {"instrument plug-in", [](Opus& o) { second(o).auInstrument = "urn:y"; }, StudioAction3::tone},
        {"volume", [](Opus& o) { second(o).volume = 1.2; }, StudioAction3::mix},
        {"sidechain", [](Opus& o) { second(o).sidechain = o.parts->front().id; }, StudioAction3::mix},
        {"first differing track decides",
         [](Opus& o) { o.parts.edit()[0].solo = true; addNote(o); }, StudioAction3::mix},
    };
    // Built once and copied, because a second call to `base` would draw a new id for the added
    // track and each row would then differ in more than its own change.
    const Opus old = base();
    for (const Case& c : cases) {
        Opus now = old;
        c.change(now);
        // In the last row track 0 gets solo and track 1 a note. Notes outrank mix settings within
        // a track, yet the result is `mix`, because the first track that differs settles it.
        EXPECT_EQ(identify(old, now), c.expected) << c.what;
    }
}

TEST(StudioAction, OptionalBytesDifferByPresenceOrContentNotByBuffer) {
    Opus old = base();
    old.strudelOriginal = Bytes(std::string("note(\"c\")"));
    second(old).sample = Bytes(std::string("abc"));
    Opus same = old;
    same.strudelOriginal = Bytes(std::string("note(\"c\")"));  // another buffer, same bytes
    second(same).sample = Bytes(std::string("abc"));
    // Comparing buffers by address would report `strudel` here; equal bytes must give the same
    // result as an unchanged document.
    EXPECT_EQ(identify(old, same), StudioAction3::tracks);

    Opus gone = old;
    // Removing the source counts just as its appearance does in the table above.
    gone.strudelOriginal.reset();
    EXPECT_EQ(identify(old, gone), StudioAction3::strudel);
    Opus empty = old;
    second(empty).sample = Bytes();  // present but empty differs from present with bytes
    // Both optionals hold a value, so a check of presence alone would see no difference; three
    // bytes against none shows only in the content.
    EXPECT_EQ(identify(old, empty), StudioAction3::tone);
}
