/*
 * Checks the rules behind a rig comparison without rendering any audio. A request is validated
 * against a score and turned into three projects: the original, then one for each preset with rig
 * cues around the passage. Clips are left empty and marked as heard by hand, which is enough to
 * test when a version may be kept. Keeping depends on the request, the playhead and the project
 * still matching what was compared, and it must undo in a single step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/Failure.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "document/BeatClock3.h"
#include "scenes/RigComparison3.h"
#include "support/PlainGuitar.h"

namespace quillmar::scenes {
namespace {

using document::Opus;
using document::Part3;
using document::RigCue3;

// Eight bars of 4/4 at 96 BPM: a guitar track with one note per bar and a silent piano track.
Opus project() {
    Opus score;
    auto& parts = score.parts.edit();
    // The notes start every 4 beats and last 2, at beats 0, 4, 8 and so on up to 28. Several cases
    // below rely on these positions.
    Part3 guitar = quillmar::testing::plainGuitar("Guitar", 32, {52}, 4, 2);
    parts.push_back(guitar);
    parts[0].id = Uuid::make();
    return score.checked();
}

// Both overloads expect the guitar at index 1. The second goes through edit() and is the one to
// use for changes.
const Part3& guitar(const Opus& score) { return score.parts->at(1); }
Part3& guitar(Opus& score) { return score.parts.edit().at(1); }

// The defaults give the passage used throughout: bar index 1 starts at beat 4 and four bars end at
// beat 20. These are the S and E of the case names. The playhead is at 0.
RigRequest3 request(const Opus& score, std::int64_t first = 1, std::int64_t a = 2, std::int64_t b = 4) {
    return RigRequest3{Uuid::make(), guitar(score).id, 0, first, a, b};
}

// Reduces the outcome to one string so that cases fit in a table: empty when the request is
// accepted, "<invalid>" for requests that are malformed, whatever their text, and otherwise the
// message meant for the user.
std::string failure(const RigRequest3& r, const Opus& score, bool english = true) {
    try {
        r.projects(score, english);
    } catch (const Failure& f) {
        return f.isInvalid() ? "<invalid>" : f.message();
    }
    return "";
}

const std::string silent = "The selected track is silent here. Check notes, audio, mute, solo and levels.";

TEST(RigRequest, ChecksRunInOrder) {
    const Opus score = project();
    RigRequest3 r = request(score);
    struct Case {
        const char* what;
        std::function<void(RigRequest3&, Opus&)> change;
        std::string error;
    };
    // The passage includes its start and excludes its end: cues at beats 4 and 19.5 are refused,
    // while one at beat 20 is accepted. With eight bars the last valid index is 7, so 8 is the
    // first one out of range.
    const std::vector<Case> cases = {
        {"bar past the end", [](RigRequest3& q, Opus&) { q.first = 8; }, "<invalid>"},
        {"negative bar", [](RigRequest3& q, Opus&) { q.first = -1; }, "<invalid>"},
        {"preset past the list",
         [](RigRequest3& q, Opus&) { q.b = std::int64_t(GuitarRig::presets().size()); }, "<invalid>"},
        {"no such track", [](RigRequest3& q, Opus&) { q.track = Uuid::make(); }, "<invalid>"},
        {"same presets on a piano track",
         [](RigRequest3& q, Opus& s) {
             // Breaks two rules at once to pin their order: equal presets must be reported before
             // the wrong kind of track.
             q.a = q.b;
             q.track = s.parts->at(0).id;
         },
         "Choose different presets for A and B."},
        {"piano track", [](RigRequest3& q, Opus& s) { q.track = s.parts->at(0).id; },
         "Select a guitar or audio track."},
        {"cue at S",
         [](RigRequest3&, Opus& s) { guitar(s).rigCues = std::vector<RigCue3>{{4.0, GuitarRig::nylon()}}; },
         "These bars contain rig scenes. Choose a different passage to preserve them."},
        {"cue inside",
         [](RigRequest3&, Opus& s) { guitar(s).rigCues = std::vector<RigCue3>{{19.5, GuitarRig::nylon()}}; },
         "These bars contain rig scenes. Choose a different passage to preserve them."},
        {"cue at E", [](RigRequest3&, Opus& s) { guitar(s).rigCues = std::vector<RigCue3>{{20, GuitarRig::nylon()}}; },
         ""},
        {"muted", [](RigRequest3&, Opus& s) { guitar(s).mute = true; }, silent},
        {"another soloed", [](RigRequest3&, Opus& s) { s.parts.edit()[0].solo = true; }, silent},
        {"both soloed",
         [](RigRequest3&, Opus& s) {
             // A solo elsewhere silences the guitar, but not when the guitar is soloed too.
             s.parts.edit()[0].solo = true;
             guitar(s).solo = true;
         },
         ""},
        {"no notes in the passage",
         [](RigRequest3&, Opus& s) {
             auto& n = guitar(s).notes.edit();
             // Removes the notes at beats 4, 8, 12 and 16, all those inside the passage. The ones
             // at 0 and 20 stay, and the note at 20 does not count because it starts on the
             // excluded end.
             n.erase(n.begin() + 1, n.begin() + 5);
         },
         silent},
        {"a note that lags into the passage",
         [](RigRequest3&, Opus& s) {
             auto& n = guitar(s).notes.edit();
             n.erase(n.begin() + 1, n.begin() + 5);
             n[0].start = 2;  // ends on bar 1's start (2.5 s), and sounds 0.3 s later
             n[0].lag = 0.3;
         },
         ""},
        {"a note that ends where the passage starts",
         [](RigRequest3&, Opus& s) {
             // The same note without the lag covers beats 2 to 4, so it only touches the start and
             // leaves the passage silent.
             auto& n = guitar(s).notes.edit();
             n.erase(n.begin() + 1, n.begin() + 5);
             n[0].start = 2;
         },
         silent},
        {"volume 0", [](RigRequest3&, Opus& s) { guitar(s).volume = 0; }, silent},
        {"volume point inside only",
         [](RigRequest3&, Opus& s) {
             guitar(s).volume = 0;
             // The curve takes the place of the track's volume of 0. It is audible only from beat
             // 10 to 10.5, and that half beat is enough to accept the request.
             guitar(s).curves = document::Curves3{{"volume", {{0, 0, "hold"}, {10, 0.8, "hold"}, {10.5, 0, "hold"}}}};
         },
         ""},
        {"volume rises just before E",
         [](RigRequest3&, Opus& s) {
             // The only point inside the passage is the 0 at beat 4, since the 1 lies on the
             // excluded end. The ramp between them is still audible, at 0.5 by beat 12, so looking
             // at the points alone would wrongly report silence.
             guitar(s).curves = document::Curves3{{"volume", {{4, 0, "linear"}, {20, 1, "linear"}}}};
         },
         ""},
        {"expression 0 throughout",
         [](RigRequest3&, Opus& s) { guitar(s).curves = document::Curves3{{"expression", {{0, 0, "hold"}}}}; },
         silent},
    };
    for (const Case& c : cases) {
        // Each case changes its own copies, so no change leaks into the next one.
        RigRequest3 q = r;
        Opus s = score;
        c.change(q, s);
        EXPECT_EQ(failure(q, s), c.error) << c.what;
    }
    RigRequest3 q = r;
    q.a = q.b;
    EXPECT_EQ(failure(q, score, false), "请为 A 和 B 选择不同的预设。");
}

TEST(RigRequest, AlternativesCarryTheStartAndClosingCues) {
    Opus score = project();
    // The cue at beat 2, not the track's own rig, is in force when the passage starts. Setting a
    // source on the track's rig checks that the versions take theirs from the cue.
    guitar(score).rig.source = GuitarSource::nylon;
    const GuitarRig before = GuitarRig::crunch();
    guitar(score).rigCues = std::vector<RigCue3>{{2, before}};
    const auto versions = request(score).projects(score, true);
    ASSERT_EQ(versions.size(), 3u);
    EXPECT_EQ(versions[0], score);
    for (int v : {1, 2}) {
        const auto& cues = *guitar(versions[std::size_t(v)]).rigCues;
        ASSERT_EQ(cues.size(), 3u) << v;
        EXPECT_EQ(cues[0].beat, 2);
        EXPECT_EQ(cues[1].beat, 4);
        // Version 1 carries preset A, index 2, and version 2 carries preset B, index 4.
        GuitarRig expected = GuitarRig::presets()[v == 1 ? 2 : 4].rig;
        expected.source = before.source;  // the source of the rig in force
        EXPECT_EQ(cues[1].rig, expected);
        EXPECT_EQ(cues[2].beat, 20);
        EXPECT_EQ(cues[2].rig, before);  // the rig in force comes back
        // Only the rig cues changed.
        Opus back = versions[std::size_t(v)];
        guitar(back).rigCues = guitar(score).rigCues;
        EXPECT_EQ(back, score);
    }

    // From bar 5 the passage runs to the end: no closing cue.
    const auto tail = request(score, 5).projects(score, true);
    // Bar index 5 starts at beat 20 and only three bars remain. The two cues are the earlier one
    // at beat 2 and the new one at 20.
    EXPECT_EQ(guitar(tail[1]).rigCues->size(), 2u);
    EXPECT_EQ(guitar(tail[1]).rigCues->back().beat, 20);
    // A cue already at E: no closing cue either.
    guitar(score).rigCues = std::vector<RigCue3>{{20, GuitarRig::nylon()}};
    const auto atE = request(score).projects(score, true);
    // The existing cue takes over at beat 20 by itself, so only the one at beat 4 is added.
    EXPECT_EQ(guitar(atE[1]).rigCues->size(), 2u);
}

TEST(RigRequest, TheSameSoundGivesTheOriginal) {
    Opus score = project();
    GuitarRig same = GuitarRig::presets()[2].rig;
    for (Pedal& p : same.pedals) p.id = Uuid::make();  // ids are not compared
    same.source = GuitarSource::steel;                  // nor is the source
    guitar(score).rig = same;
    auto versions = request(score).projects(score, true);
    // An alternative that would sound the same gets no cues at all and stays equal to the
    // original, which is how it can be recognised.
    EXPECT_EQ(versions[1], score);
    EXPECT_NE(versions[2], score);
    guitar(score).rig.bypass = true;  // a bypassed rig never sounds the same
    versions = request(score).projects(score, true);
    EXPECT_NE(versions[1], score);
}

class RigKeep : public ::testing::Test {
protected:
    desk::testing::FakeDeskServices3 fakes;
};

TEST_F(RigKeep, KeepsAHeardVersionAsOneUndoStep) {
    const Opus score = project();
    auto desk = desk::Desk3::exercise(score, fakes.services());
    const std::vector<Uuid> ids{desk->session().current().score.parts->at(0).id, guitar(score).id};
    desk->setFocus(ids[1]);
    const RigRequest3 r = RigRequest3::of(*desk, 1, 2, 4);
    EXPECT_EQ(r.track, ids[1]);
    // Built directly from its parts with three empty clips and nothing heard yet, so no rendering
    // is needed.
    RigComparison3 c{r, r.projects(desk->session().current().score, true), std::vector<ideas::Audition3::Clip>(3), {}};
    c.clips[2].blocked = "blocked";

    // None of these three calls may count as heard: playback stopped early, the clip is blocked,
    // and index 7 is outside the three versions.
    c.finished(1, false);
    c.finished(2, true);  // blocked
    c.finished(7, true);
    EXPECT_FALSE(c.canKeep(1, r));
    c.finished(1, true);
    c.finished(0, true);
    // The original can be played but never kept, since keeping it would change nothing.
    EXPECT_FALSE(c.canKeep(0, r));
    EXPECT_FALSE(c.canKeep(2, r));
    EXPECT_TRUE(c.canKeep(1, r));
    RigRequest3 other = r;
    // The next representable value is the smallest possible move, so this shows that the playhead
    // is compared exactly, without a tolerance.
    other.cursor = std::nextafter(r.cursor, 1.0);
    EXPECT_FALSE(c.canKeep(1, other));
    try {
        c.apply(1, other, *desk, true);
        ADD_FAILURE();
    } catch (const OpusError& e) {
        EXPECT_EQ(std::string(e.message()), staleMessage(true));
    }

    // The playhead moved: stale even with the old request.
    desk->seek(1);
    EXPECT_THROW(c.apply(1, r, *desk, true), OpusError);
    // Returning to the old position makes the same request valid again; the refused attempts have
    // not used up the comparison.
    desk->seek(0);

    const Opus original = desk->session().current().score;
    c.apply(1, r, *desk, true);
    EXPECT_EQ(desk->session().current().score, c.projects[1]);
    EXPECT_EQ(desk->session().commands().undoAction(), document::StudioAction3::rig);
    // A second keep is stale: the project changed.
    EXPECT_THROW(c.apply(1, RigRequest3::of(*desk, 1, 2, 4), *desk, true), OpusError);
    // One step back must restore the whole score, which shows that keeping was recorded as a
    // single command.
    desk->history(false);
    EXPECT_EQ(desk->session().current().score, original);
}

TEST_F(RigKeep, WithoutAFocusTheFirstTrackIsNamedAndApplyMatchesIt) {
    // The guitar() helper would now return the piano, so this test reads track 0 directly.
    Opus score = project();
    // The guitar first, so that the first track is the one named when nothing is focused.
    std::swap(score.parts.edit()[0], score.parts.edit()[1]);
    auto desk = desk::Desk3::exercise(score, fakes.services());
    desk->setFocus(Uuid::make());  // names no track
    const RigRequest3 r = RigRequest3::of(*desk, 0, 1, 3);
    EXPECT_EQ(r.track, score.parts->at(0).id);
    RigComparison3 c{r, r.projects(score, true), std::vector<ideas::Audition3::Clip>(3), {}};
    c.finished(2, true);
    // Succeeds only if apply falls back to the first track in the same way as the request did;
    // otherwise the two would differ and the keep would be stale.
    c.apply(2, r, *desk, true);
    EXPECT_EQ(desk->session().current().score, c.projects[2]);
}

}  // namespace
}  // namespace quillmar::scenes
