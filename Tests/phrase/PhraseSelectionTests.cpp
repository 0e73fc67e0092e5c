/*
 * Checks how a selection settles on four whole bars or refuses, how the timing converts between
 * seconds, frames and beats, and how a take adds its track to the project. The timing tests
 * assemble a selection by hand from a score, a playhead and an optional loop, and timing() either
 * returns the phrase or throws an OpusError in the current language. The desk test captures a
 * selection from a live session instead, and expects validate() to reject it after a change to the
 * playhead, loop, focus or score.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "core/Failure.h"
#include "core/Lang.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "phrase/PhraseSelection3.h"

namespace quillmar::phrase {
namespace {

using document::Bar3;
using document::Opus;
using document::Part3;
using document::Tone3;

// Switches messages to English for one scope and puts the earlier language back even when an
// assertion returns early. `was` is initialised before the constructor body runs, so it holds the
// old setting.
struct English {
    bool was = Lang::english();
    English() { Lang::setEnglish(true); }
    ~English() { Lang::setEnglish(was); }
};

// The score is not passed through checked(), which lets tests build ones with no bars or with too
// few.
Opus bars(int count, Bar3 bar = {}) {
    Opus opus;
    opus.bars.set(std::vector<Bar3>(static_cast<std::size_t>(count), bar));
    return opus;
}

PhraseSelection3 selection(Opus score, double at, std::optional<BarLoop3> loop = std::nullopt) {
    PhraseSelection3 s;
    s.score = std::move(score);
    s.revision = Uuid::make();
    s.at = at;
    s.loop = loop;
    return s;
}

// Returns an empty string when timing() succeeds. An exception of another type passes through and
// fails the test.
std::string refusal(const PhraseSelection3& s) {
    try {
        s.timing();
        return "";
    } catch (const OpusError& e) {
        return e.message();
    }
}

const std::string fourBars = "Set a four-bar loop, or turn off Loop and start with at least four bars left.";
const std::string limit = "Track or note limit reached.";

TEST(PhraseTiming, ChoosesFourWholeBarsOrRefuses) {
    English english;
    Opus many = bars(12);
    Opus tracks95 = bars(8), tracks96 = bars(8);
    tracks95.parts.set(std::vector<Part3>(95));
    tracks96.parts.set(std::vector<Part3>(96));
    // The notes are all default ones, which is enough here because the limit depends on how many
    // there are.
    auto withNotes = [](std::size_t count, int bars_) {
        Opus o = bars(bars_);
        o.parts.edit()[0].notes.set(std::vector<Tone3>(count));
        return o;
    };
    // With 12 bars the last possible first bar is 12 - 4 = 8. Beat 35.9 still lies in bar 8 (32 to
    // 36) and passes, while beat 36 opens bar 9 and is refused. A loop overrides the playhead and
    // must be exactly four bars inside the project. A playhead before the start counts as bar 0.
    // The limits leave room for one more track and one more note, so 95 and 99,999 pass, and the
    // bar check comes before them.
    struct Case {
        const char* name;
        PhraseSelection3 s;
        std::string error;
        std::int64_t first;
    } cases[] = {
        {"loop from bar 8 of 12", selection(many, 0, BarLoop3{8, 4}), "", 8},
        {"loop from bar 9 of 12", selection(many, 0, BarLoop3{9, 4}), fourBars, 0},
        {"3-bar loop", selection(many, 0, BarLoop3{0, 3}), fourBars, 0},
        {"5-bar loop", selection(many, 0, BarLoop3{2, 5}), fourBars, 0},
        {"negative loop", selection(many, 0, BarLoop3{-1, 4}), fourBars, 0},
        {"fourth bar from the end", selection(many, 8 * 4 + 3.9), "", 8},
        {"third bar from the end", selection(many, 9 * 4), fourBars, 0},
        {"last bar", selection(many, 11 * 4 + 1), fourBars, 0},
        {"past the end", selection(many, 500), fourBars, 0},
        {"before the start", selection(many, -3), "", 0},
        {"three bars", selection(bars(3), 0), fourBars, 0},
        {"no bars", selection(bars(0), 0), fourBars, 0},
        {"95 tracks", selection(tracks95, 0), "", 0},
        {"96 tracks", selection(tracks96, 0), limit, 0},
        {"99,999 notes", selection(withNotes(99'999, 4), 0), "", 0},
        {"100,000 notes", selection(withNotes(100'000, 4), 0), limit, 0},
        {"both: four bars first", selection(withNotes(100'000, 3), 0), fourBars, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal(c.s), c.error);
        // A refused selection has no first bar to compare, so the 0 in those rows is unused.
        if (c.error.empty()) {
            EXPECT_EQ(c.s.timing().first, c.first);
        }
    }
}

TEST(PhraseTiming, RefusalsFollowTheLanguage) {
    const bool was = Lang::english();
    Lang::setEnglish(false);
    // The same refusals as in the table, worded in the language set when timing() throws.
    EXPECT_EQ(refusal(selection(bars(2), 0)), "请设置四小节循环，或关闭循环并定位到至少还剩四小节的位置。");
    Opus full = bars(4);
    full.parts.set(std::vector<Part3>(96));
    EXPECT_EQ(refusal(selection(full, 0)), "工程已达轨道或音符上限。");
    Lang::setEnglish(was);
}

TEST(PhraseTiming, CountInIsOneBarAtTheStartTempo) {
    // The count-in lasts n * 4 / d quarter notes at the bar's starting tempo: 7/8 at 60 is 3.5
    // beats, or 3.5 s, which is 154,350 frames.
    struct Case {
        std::int64_t n, d;
        double bpm, endBPM;
        std::int64_t frames;
    } cases[] = {
        {4, 4, 120, 120, 88'200}, {3, 4, 120, 120, 66'150}, {6, 8, 90, 90, 88'200},
        {7, 8, 60, 60, 154'350},  {4, 4, 120, 60, 88'200},  // a ramp inside the bar is not used
    };
    for (const Case& c : cases) {
        Bar3 bar;
        bar.n = c.n;
        bar.d = c.d;
        bar.bpm = c.bpm;
        bar.endBPM = c.endBPM;
        EXPECT_EQ(selection(bars(4, bar), 0).timing().countFrames(), c.frames) << c.n << "/" << c.d;
    }
}

TEST(PhraseTiming, FramesRoundEachEndThenSubtract) {
    Bar3 odd;
    odd.bpm = odd.endBPM = 97;  // neither end of the phrase falls on a whole frame
    const PhraseTiming3 t = selection(bars(6, odd), 5).timing();
    ASSERT_EQ(t.first, 1);
    // times() holds the second at which each bar starts, so the end of bar 4 is entry 5. A bar of
    // 240 / 97 s is about 109,113.40 frames: the phrase starts at 109,113, ends at 545,567 and is
    // 436,454 long. Rounding the ends rather than the length keeps it on the same frames as a cut
    // of the whole mix.
    const double from = t.clock.times()[1], to = t.clock.times()[5];
    EXPECT_EQ(t.startFrame(), std::llround(from * 44100));
    EXPECT_EQ(t.frames(), std::llround(to * 44100) - std::llround(from * 44100));
    EXPECT_EQ(phraseFrame(0.5 / 44100), 1);   // halves away from zero
    EXPECT_EQ(phraseFrame(-0.5 / 44100), -1);
}

// Seconds from the start of a ramped bar to `x` beats into it, summed in small steps.
double integrated(const Bar3& bar, double x) {
    // Sums 60 / tempo over small slices, taking the tempo at the middle of each, as it changes
    // linearly with the beat. From 60 to 180 over four beats, the first beat takes 2 * ln(1.5),
    // about 0.811 s.
    const int steps = 200'000;
    double sum = 0;
    const double length = bar.length();
    for (int i = 0; i < steps; ++i) {
        const double b = (i + 0.5) * x / steps;
        sum += 60.0 / (bar.bpm + (bar.endBPM - bar.bpm) * b / length) * (x / steps);
    }
    return sum;
}

TEST(PhraseTiming, BeatFollowsATempoRampAndStaysInsideTheFourBars) {
    Bar3 steady, ramp;
    ramp.bpm = 60;
    ramp.endBPM = 180;
    std::vector<Bar3> list{steady, steady, ramp, steady, steady, steady};
    Opus score;
    score.bars.set(list);
    // Beat 9 lies in the ramped bar 2, so the phrase starts with the ramp and seconds into the
    // phrase equal seconds into the ramp. The four bars span beats 8 to 24, and beat() clamps to
    // both ends.
    const PhraseTiming3 t = selection(score, 4 * 2 + 1).timing();  // bars 2 to 5, the ramp first
    ASSERT_EQ(t.first, 2);
    EXPECT_EQ(t.beat(-1), 8);
    EXPECT_EQ(t.beat(0), 8);
    EXPECT_EQ(t.beat(1e6), 24);
    EXPECT_EQ(t.beat(double(t.frames()) / 44100), 24);
    for (double x : {0.25, 1.0, 2.5, 3.75}) {
        const double seconds = integrated(ramp, x);
        EXPECT_NEAR(t.beat(seconds), 8 + x, 1e-6) << x;
    }
    // Just before the end the clock may round past the last beat; the phrase never does.
    EXPECT_LE(t.beat(double(t.frames()) / 44100 - 1e-12), 24);
}

// Holds a desk over fake services and a valid eight-bar score. The second track gives the tests
// another one to focus.
struct DeskFixture : ::testing::Test {
    desk::testing::FakeDeskServices3 fakes;
    Opus opus = [] {
        Opus o = bars(8);
        Part3 second;
        second.id = Uuid::make();
        second.name = "Second";
        o.parts.edit().push_back(second);
        return o.checked();
    }();
    // Declared last because it is built from the two members above, and is therefore destroyed
    // before them.
    desk::Desk3 desk{opus, fakes.services()};
};

using PhraseSelectionDesk = DeskFixture;

TEST_F(PhraseSelectionDesk, CapturesTheSessionAndRefusesAnyLaterChange) {
    English english;
    desk.setLoop(BarLoop3{2, 4});  // moves the playhead to the loop's start
    // Comes after setLoop(), which would otherwise move the playhead away from 4.5.
    desk.seek(4.5);
    const PhraseSelection3 s(desk);
    EXPECT_EQ(s.score, desk.session().current().score);
    EXPECT_EQ(s.revision, desk.session().scoreRevision());
    EXPECT_EQ(s.at, 4.5);
    EXPECT_EQ(s.loop, (BarLoop3{2, 4}));
    EXPECT_NO_THROW(s.validate(desk));

    // Refers into the session's current score, so it is used just in the loop below, before
    // install() puts in another.
    const auto& parts = *desk.session().current().score.parts;
    struct Case {
        const char* name;
        std::function<void()> change, undo;
    } cases[] = {
        {"playhead by a hair", [&] { desk.seek(4.5 + 1e-9); }, [&] { desk.seek(4.5); }},
        {"loop off", [&] { desk.setLoop(std::nullopt); }, [&] { desk.setLoop(BarLoop3{2, 4}); }},
        {"loop longer", [&] { desk.setLoop(BarLoop3{2, 5}); }, [&] { desk.setLoop(BarLoop3{2, 4}); }},
        {"loop moved", [&] { desk.setLoop(BarLoop3{3, 4}); }, [&] { desk.setLoop(BarLoop3{2, 4}); }},
        {"other focus", [&] { desk.setFocus(parts[1].id); }, [&] { desk.setFocus(s.focus); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        try {
            s.validate(desk);
            ADD_FAILURE() << "validated";
        } catch (const OpusError& e) {
            EXPECT_EQ(e.message(), "Project or selection changed. Reopen Recording.");
        }
        c.undo();
        // Undoing a loop change moves the playhead to the loop's start, and validate() compares it
        // exactly: even 1e-9 of a beat is refused.
        desk.seek(4.5);
        EXPECT_NO_THROW(s.validate(desk));
    }

    Opus edited = desk.session().current().score;
    // Playhead, loop and focus are left as captured, so the refusal must come from the changed
    // score.
    edited.title = "Edited";
    desk.install(edited);
    EXPECT_THROW(s.validate(desk), OpusError);
}

TEST(PhraseTake, RefusesAnEmptyTrackAndPassesOnTheProjectCheck) {
    English english;
    PhraseSelection3 s = selection(bars(4), 0);
    // Starting from a score that passes the check leaves the clashing id as the fault found below.
    s.score = s.score.checked();
    Part3 part;
    part.id = Uuid::make();
    try {
        PhraseTake3 take(s, part);
        ADD_FAILURE() << "took an empty track";
    } catch (const OpusError& e) {
        EXPECT_EQ(e.message(), "No notes recorded. Play after the count-in.");
    }

    Tone3 tone;
    tone.id = Uuid::make();
    part.notes.set({tone});
    Part3 twin = part;
    twin.id = s.score.parts->front().id;  // a track id the project already holds
    std::string expected;
    // Gets the wording from checked() itself, so the test requires the take to pass that message
    // on unchanged, whatever it says.
    try {
        Opus o = s.score;
        o.parts.edit().push_back(twin);
        o.checked();
    } catch (const OpusError& e) {
        expected = e.message();
    }
    ASSERT_FALSE(expected.empty());
    try {
        PhraseTake3 take(s, twin);
        ADD_FAILURE() << "took a clashing id";
    } catch (const OpusError& e) {
        EXPECT_EQ(e.message(), expected);
    }

    // Two takes of the same part get different ids, and the track is appended after the existing
    // ones without alteration.
    const PhraseTake3 a(s, part), b(s, part);
    EXPECT_NE(a.id, b.id);
    ASSERT_EQ(a.score.parts->size(), s.score.parts->size() + 1);
    EXPECT_EQ(a.score.parts->back(), part);
    EXPECT_EQ(a.part, part);
}

}  // namespace
}  // namespace quillmar::phrase
