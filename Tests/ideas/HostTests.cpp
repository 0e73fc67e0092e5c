/*
 * Runs note transforms over a selected phrase through ArrangementHost3::plan and checks the
 * candidate that results. The host hands over the notes of the selected tracks with the number of
 * their onset, turns the notes that come back changed into edits, and refuses when nothing
 * changed, too much changed or a stop was requested. Some tests use parsed plug-ins, others a
 * transform made from a function that counts or records its calls.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/Catalogue.h"
#include "core/Failure.h"
#include "ideas/ArrangementHost3.h"
#include "ideas/ArrangementPlugin3.h"
#include "IdeasFixture.h"

namespace quillmar::ideas {
namespace {

using namespace fixture;

// A transform from a function, counting its calls.
class Transform final : public NoteTransform3 {
public:
    explicit Transform(std::function<Tone3(Tone3, std::int64_t)> f) : f_(std::move(f)) {}
    std::string name() const override { return "Test transform"; }
    Tone3 transform(const Tone3& note, std::int64_t onset) const override {
        ++calls;
        return f_(note, onset);
    }
    // Mutable because transform() is const in the interface and still has to count.
    mutable int calls = 0;

private:
    std::function<Tone3(Tone3, std::int64_t)> f_;
};

// Takes the step objects without the surrounding brackets, separated by commas when there are
// several, and wraps them in the smallest description the tests need.
ArrangementPlugin3 plugin(const std::string& steps) {
    return ArrangementPlugin3::parse(R"({"api":1,"id":"test.host","name":"Host test","version":1,"steps":[)" + steps + "]}");
}

std::string refusal(const NoteTransform3& t, const Opus& opus, const Selection3& phrase, std::stop_token stop = {}) {
    try {
        (void)ArrangementHost3::plan(t, opus, phrase, stop);
    } catch (const Failure& e) {
        // A stop is recognized by its kind and not by its text, so the result does not depend on
        // the language.
        return e.isCancelled() ? "(cancelled)" : e.what();
    }
    return "(planned)";
}

// Bars 0–1 of a four-bar project; the piano holds `notes`, the bass its own two notes.
struct Phrase {
    Project p;
    explicit Phrase(std::vector<Tone3> notes) {
        auto& parts = p.opus.parts.edit();
        parts[0].notes.set(std::move(notes));
        // The replaced notes go through checked() before a test uses the project.
        p.opus = p.opus.checked();
    }
    // Built on each call from the current project. The numbers are the first bar and the count of
    // bars, so this covers beats 0 to 8 of the piano alone.
    Selection3 scope() const { return Selection3(p.opus, "base", 0, 2, {p.piano}); }
};

TEST(ArrangementHost3, EverySecondOnsetChangesChordsWhole) {
    // Onsets 0, 1 (a chord, stored out of order), 2, 3; a note past the phrase is never touched.
    std::vector<Tone3> notes{tone(0, 60), tone(1, 64), tone(2, 62), tone(1, 60), tone(3, 65), tone(9, 70)};
    Phrase f(notes);
    // Every 2 with offset 1 picks onsets 1 and 3. Onset 1 is the chord, so both of its notes
    // change: 100 - 20 = 80.
    const Candidate3 c = ArrangementHost3::plan(plugin(R"({"op":"velocity","value":-20,"every":2,"offset":1})"),
                                                f.p.opus, f.scope());
    EXPECT_EQ(c.name, "Host test");
    std::vector<Uuid> changed;
    for (const auto& e : c.proposal.edits) {
        EXPECT_EQ(e.op, "note");
        EXPECT_EQ(e.note->velocity, 80);
        changed.push_back(e.id);
    }
    // Edits follow the stored order of the notes, so the two chord notes stand on either side of
    // the note at beat 2, which is left out.
    EXPECT_EQ(changed, (std::vector<Uuid>{notes[1].id, notes[3].id, notes[4].id}));
}

TEST(ArrangementHost3, StepsTable) {
    Language en(true);
    struct Case {
        const char* steps;
        std::int64_t velocity, pitch;
        double lag;
        std::string expected;   // "(planned)" or the message
        std::function<void(const Tone3&)> check;
    };
    // Velocity is clamped: 40 - 63 gives 1 and 100 + 63 gives 127. Lag and pitch are not, so 0.05
    // + 0.3 seconds and pitch 100 + 24 are refused. The clamp applies after each step: 100 + 30
    // stops at 127 and then falls to 117, where a single clamp at the end would give 120.
    const std::vector<Case> cases{
        {R"({"op":"velocity","value":-63,"every":1,"offset":0})", 40, 60, 0, "(planned)",
         [](const Tone3& t) { EXPECT_EQ(t.velocity, 1); }},
        {R"({"op":"velocity","value":63,"every":1,"offset":0})", 100, 60, 0, "(planned)",
         [](const Tone3& t) { EXPECT_EQ(t.velocity, 127); }},
        {R"({"op":"gate","value":50,"every":1,"offset":0})", 100, 60, 0, "(planned)",
         [](const Tone3& t) { EXPECT_EQ(t.duration, 0.5); }},
        {R"({"op":"gate","value":100,"every":1,"offset":0})", 100, 60, 0,
         "This plug-in did not change the selected notes.", nullptr},
        {R"({"op":"delay","value":300,"every":1,"offset":0})", 100, 60, 0.05, "Edit 1: lag outside 0 to 0.3 seconds.",
         nullptr},
        {R"({"op":"delay","value":200,"every":1,"offset":0})", 100, 60, 0.05, "(planned)",
         [](const Tone3& t) { EXPECT_NEAR(t.lag, 0.25, 1e-12); }},
        {R"({"op":"transpose","value":24,"every":1,"offset":0})", 100, 100, 0,
         "Edit 1: pitch 124 outside " + std::to_string(low()[0]) + " to " + std::to_string(high()[0]) +
             " for the track's instrument.",
         nullptr},
        // Steps accumulate: the second sees the first's result.
        {R"({"op":"velocity","value":30,"every":1,"offset":0},{"op":"velocity","value":-10,"every":1,"offset":0})",
         100, 60, 0, "(planned)", [](const Tone3& t) { EXPECT_EQ(t.velocity, 117); }},
    };
    for (const Case& c : cases) {
        Tone3 note = tone(0, c.pitch);
        note.velocity = c.velocity;
        note.lag = c.lag;
        Phrase f({note});
        const ArrangementPlugin3 p = plugin(c.steps);
        EXPECT_EQ(refusal(p, f.p.opus, f.scope()), c.expected) << c.steps;
        // Plans a second time to get at the note, since refusal() returns only text. Rows that
        // expect a refusal have a null check and skip this.
        if (c.check) c.check(*ArrangementHost3::plan(p, f.p.opus, f.scope()).proposal.edits.at(0).note);
    }
    Language zh(false);
    const Phrase one({tone(0)});
    EXPECT_EQ(refusal(plugin(R"({"op":"gate","value":100,"every":1,"offset":0})"), one.p.opus, one.scope()),
              "插件没有改变选中的音符。");
}

TEST(ArrangementHost3, FiveHundredTwelveChangesAndNoMore) {
    auto notes = [](int n) {
        std::vector<Tone3> out;
        // Steps of 0.015 put the 513th note at 7.68, still inside the 8 beats, so the limit is
        // crossed within the phrase. The starts all differ, so no two notes share a place.
        for (int i = 0; i < n; ++i) out.push_back(tone(i * 0.015, 30 + i % 60, 0.01));
        return out;
    };
    const Transform louder([](Tone3 t, std::int64_t) {
        t.velocity -= 1;
        return t;
    });
    {
        Phrase f(notes(512));
        EXPECT_EQ(ArrangementHost3::plan(louder, f.p.opus, f.scope()).proposal.edits.size(), 512u);
    }
    Phrase f(notes(600));
    Language en(true);
    // A fresh transform, because louder has already counted 512 calls above.
    const Transform counted([](Tone3 t, std::int64_t) {
        t.velocity -= 1;
        return t;
    });
    EXPECT_EQ(refusal(counted, f.p.opus, f.scope()), "Over 512 changes. Choose a shorter phrase.");
    EXPECT_EQ(counted.calls, 513);  // counting stops at the first note past the limit
    Language zh(false);
    EXPECT_EQ(refusal(louder, f.p.opus, f.scope()), "改动超过 512 个音符，请缩短选区。");
}

TEST(ArrangementHost3, CancelledMidTrackStopsBeforeTheNextNote) {
    Phrase f({tone(0), tone(1, 61), tone(2, 62), tone(3, 63)});
    std::stop_source source;
    // Requests the stop from inside the second note's call. That call still returns, and the host
    // looks at the token before the third.
    const Transform stopping([&](Tone3 t, std::int64_t onset) {
        if (onset == 1) source.request_stop();
        t.velocity = 90;
        return t;
    });
    // The two notes already changed are not returned as a shorter plan.
    EXPECT_EQ(refusal(stopping, f.p.opus, f.scope(), source.get_token()), "(cancelled)");
    EXPECT_EQ(stopping.calls, 2);
}

TEST(ArrangementHost3, OnsetsCountPerTrackAndSkipUnselectedTracks) {
    Project p;
    const Selection3 both = p.phrase();  // piano: onsets 0…7; bass: notes at 0 and 4, onsets 0 and 1
    std::vector<std::pair<Uuid, std::int64_t>> seen;
    // Returns the note untouched, so the plan is refused in the end, but only after the transform
    // has seen the whole selection.
    const Transform record([&](Tone3 t, std::int64_t onset) {
        seen.emplace_back(t.id, onset);
        return t;
    });
    Language en(true);
    EXPECT_EQ(refusal(record, p.opus, both), "This plug-in did not change the selected notes.");
    ASSERT_EQ(seen.size(), 10u);
    EXPECT_EQ(seen[7].second, 7);
    // The count starts again at 0 for the bass and does not run on from the piano's 7.
    EXPECT_EQ(seen[8], std::make_pair(p.part(p.bass).notes->at(0).id, std::int64_t{0}));
    EXPECT_EQ(seen[9], std::make_pair(p.part(p.bass).notes->at(1).id, std::int64_t{1}));

    seen.clear();
    (void)refusal(record, p.opus, Selection3(p.opus, "base", 0, 2, {p.bass}));
    EXPECT_EQ(seen.size(), 2u);
}

TEST(ArrangementHost3, RunsTheExamplePlugin) {
    Project p;
    const ArrangementPlugin3 example = ArrangementPlugin3::example();
    const Candidate3 c = ArrangementHost3::plan(example, p.opus, Selection3(p.opus, "base", 0, 2, {p.piano}));
    EXPECT_EQ(c.name, "Chamber Pulse");
    ASSERT_EQ(c.proposal.edits.size(), 4u);  // onsets 1, 3, 5, 7
    for (const auto& e : c.proposal.edits) {
        EXPECT_EQ(e.note->velocity, 80);
        EXPECT_NEAR(e.note->duration, 0.6, 1e-12);
    }
    // The candidate carries the base of the selection it was planned from.
    EXPECT_EQ(c.proposal.base, "base");
}

}  // namespace
}  // namespace quillmar::ideas
