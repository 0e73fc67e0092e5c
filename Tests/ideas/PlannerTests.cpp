/*
 * Runs each Idea3 on small songs and compares the proposal it plans, edit by edit, with values
 * worked out by hand. Each test builds a Song track by track, takes a Selection3 from it and
 * passes both to `plan`, which either returns a Candidate3 holding edits or throws an OpusError
 * whose text is compared. The song has to be complete before the selection is made, because making
 * the selection also replaces the song with its checked form. Texts depend on the Language object
 * alive at the time of the call, so tests that compare them set one first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/Failure.h"
#include "ideas/Idea3.h"
#include "IdeasFixture.h"

namespace quillmar::ideas {
namespace {

using namespace fixture;

// Four bars of 4/4 at 120 BPM; tracks added one by one, the phrase is bars 0–1 (beats 0–8, 4 s).
struct Song {
    Opus opus;
    Song() {
        // Both tempo ends of a bar are equal, so a beat lasts 0.5 s throughout and seconds become
        // beats by doubling: a lag of 0.1 s takes 0.2 beats.
        Bar3 bar;
        bar.bpm = 120;
        bar.endBPM = 120;
        opus.bars.set(std::vector<Bar3>(4, bar));
        opus.parts.set({});
    }
    // Returns the id by which tests select the track and recognise its edits. Tracks stay in the
    // order of the calls, which counts when reply looks for the first usable reference.
    Uuid add(std::int64_t instrument, std::vector<Tone3> notes, bool mute = false) {
        Part3 p;
        p.id = Uuid::make();
        p.name = "T" + std::to_string(opus.parts->size());
        p.instrument = instrument;
        p.mute = mute;
        p.notes.set(std::move(notes));
        opus.parts.edit().push_back(p);
        return p.id;
    }
    // Stores the checked opus before selecting from it, so call this after the last `add` and plan
    // with the same `opus`. `first` and `count` are bars: 1 and 1 select beats 4 to 8.
    Selection3 phrase(std::set<Uuid> tracks, std::int64_t first = 0, std::int64_t count = 2) {
        opus = opus.checked();
        return Selection3(opus, "base", first, count, std::move(tracks));
    }
};

// Raises the pitch by one semitone per note, so at({0, 1, 2}) gives pitches 60, 61 and 62 and no
// two notes of a phrase are alike.
std::vector<Tone3> at(std::vector<double> starts, std::int64_t pitch = 60, double duration = 1) {
    std::vector<Tone3> notes;
    for (std::size_t i = 0; i < starts.size(); ++i) notes.push_back(tone(starts[i], pitch + static_cast<int>(i), duration));
    return notes;
}

// Gives the text of the OpusError, or "(planned)" when the idea went through, so a missing refusal
// shows up as a plain string mismatch. Other exceptions pass on and fail the test.
std::string refusal(Idea3 idea, const Opus& opus, const Selection3& phrase) {
    try {
        (void)idea.plan(opus, phrase);
    } catch (const OpusError& e) {
        return e.what();
    }
    return "(planned)";
}

std::vector<std::string> ops(const Candidate3& c) {
    std::vector<std::string> out;
    for (const auto& e : c.proposal.edits) out.push_back(e.op);
    return out;
}

TEST(Idea3, NamesTitlesAndRawValues) {
    const std::vector<std::tuple<Idea3::Value, int, const char*, const char*, const char*>> rows{
        {Idea3::space, 0, "space", "留白", "More space"},
        {Idea3::reply, 1, "reply", "呼应", "Call and response"},
        {Idea3::soften, 2, "soften", "轻奏", "Softer touch"},
        {Idea3::swell, 3, "swell", "渐强", "Crescendo"},
    };
    for (const auto& [value, raw, stored, zh, en] : rows) {
        const Idea3 idea(value);
        EXPECT_EQ(idea.raw(), raw);
        EXPECT_EQ(idea.stored(), stored);
        EXPECT_EQ(Idea3::named(stored), idea);
        {
            Language l(false);
            EXPECT_EQ(idea.title(), zh);
        }
        Language l(true);
        EXPECT_EQ(idea.title(), en);
    }
    // The lookup is exact: a capital letter, an empty string and an unknown word each give no idea
    // instead of a default.
    EXPECT_FALSE(Idea3::named("Space"));
    EXPECT_FALSE(Idea3::named(""));
    EXPECT_FALSE(Idea3::named("unknown"));
}

TEST(Idea3, RefusesPhraseWithoutCompleteNotes) {
    Song s;
    // One note that starts before bar 1 and one that ends past it.
    const Uuid piano = s.add(0, {tone(3.5, 60, 1), tone(7.5, 62, 1)});
    // Bar 1 spans beats 4 to 8. The first note sounds from 3.5 to 4.5 and the second from 7.5 to
    // 8.5, so each crosses one border and neither counts as complete.
    const Selection3 phrase = s.phrase({piano}, 1, 1);
    for (Idea3::Value v : Idea3::all) {
        Language zh(false);
        EXPECT_EQ(refusal(v, s.opus, phrase), "选区内没有完整的音符。");
        Language en(true);
        EXPECT_EQ(refusal(v, s.opus, phrase), "There are no complete notes in this selection.");
    }
}

TEST(Idea3, SpaceErasesEverySecondInnerOnset) {
    Language en(true);
    Song s;
    std::vector<Tone3> notes = at({0, 1, 2, 3, 4});
    notes.push_back(tone(3, 72));  // a chord on beat 3 goes whole
    const Uuid piano = s.add(0, notes);
    // The onsets are 0, 1, 2, 3 and 4. The first and last stay, and of the inner ones 1, 2 and 3
    // every second is taken, starting with beat 1. Beat 3 is one onset with two notes, hence three
    // edits.
    const Candidate3 c = Idea3(Idea3::space).plan(s.opus, s.phrase({piano}));
    EXPECT_EQ(c.name, "More space");
    ASSERT_EQ(c.proposal.edits.size(), 3u);
    EXPECT_EQ(c.proposal.edits[0].id, notes[1].id);
    EXPECT_EQ(c.proposal.edits[1].id, notes[3].id);
    EXPECT_EQ(c.proposal.edits[2].id, notes[5].id);
    EXPECT_EQ(ops(c), (std::vector<std::string>{"erase", "erase", "erase"}));

    // With two onsets there is nothing between first and last, and a plan without edits is
    // reported as a refusal.
    Song two;
    const Uuid p2 = two.add(0, at({0, 2}));
    EXPECT_EQ(refusal(Idea3::space, two.opus, two.phrase({p2})), "This phrase needs no change.");
}

TEST(Idea3, SpaceAndReplyPreferTheirInstrument) {
    Language en(true);
    Song s;
    const Uuid piano = s.add(0, at({0, 1, 2, 3}));
    const Uuid zheng = s.add(7, at({0, 1, 2, 3}, 50));
    // Both tracks have the same rhythm and the piano comes first, so only the instrument can make
    // the choice. The inner onsets are 1 and 2, of which beat 1 is erased: one edit.
    const Candidate3 c = Idea3(Idea3::space).plan(s.opus, s.phrase({piano, zheng}));
    ASSERT_EQ(c.proposal.edits.size(), 1u);
    EXPECT_EQ(c.proposal.edits[0].trackId, zheng);

    Song r;
    const Uuid pianoR = r.add(0, at({0, 1}));
    const Uuid erhu = r.add(8, at({0, 1}, 70));
    r.add(2, {tone(4, 40, 1)});  // unselected reference
    const Candidate3 answer = Idea3(Idea3::reply).plan(r.opus, r.phrase({pianoR, erhu}));
    for (const auto& e : answer.proposal.edits) EXPECT_EQ(e.trackId, erhu);
}

TEST(Idea3, SoftenAndSwellScaleVelocities) {
    Language en(true);
    Song s;
    // The phrase is 8 beats long, and the notes sit at different distances into it so that swell
    // gives each its own factor, while soften uses 0.75 for all.
    std::vector<Tone3> notes = at({0, 1, 2, 4, 7});
    notes[0].velocity = 1;
    notes[1].velocity = 2;
    notes[2].velocity = 100;
    notes[3].velocity = 80;
    notes[4].velocity = 110;
    const Uuid piano = s.add(0, notes);
    const Uuid bass = s.add(2, {tone(0, 40, 2)});
    const Selection3 phrase = s.phrase({piano, bass});

    const Candidate3 soft = Idea3(Idea3::soften).plan(s.opus, phrase);
    EXPECT_EQ(soft.name, "Softer touch");
    std::vector<std::pair<Uuid, std::int64_t>> got;
    for (const auto& e : soft.proposal.edits) got.emplace_back(e.id, e.note->velocity);
    // 1 → 0.75 → 1 and 2 → 1.5 → 2 stay; 100 → 75; 80 → 60; 110 → 82.5 → 83; the bass's 100 → 75.
    EXPECT_EQ(got, (std::vector<std::pair<Uuid, std::int64_t>>{
                       {notes[2].id, 75}, {notes[3].id, 60}, {notes[4].id, 83}, {(*s.opus.parts)[1].notes->at(0).id, 75}}));

    const Candidate3 swell = Idea3(Idea3::swell).plan(s.opus, phrase);
    got.clear();
    // The bass belongs to the selection as well, so its edits are filtered out and the list below
    // covers the piano alone.
    for (const auto& e : swell.proposal.edits)
        if (e.trackId == piano) got.emplace_back(e.id, e.note->velocity);
    // factor 0.75 + 0.55 × start / 8: beat 2 → 0.8875 (88.75 → 89), beat 4 → 1.025 (82), beat 7 →
    // 1.23125 (135.4 → 127); beat 0 and 1 stay at 1 and 2 (2 × 0.81875 = 1.6 → 2).
    EXPECT_EQ(got, (std::vector<std::pair<Uuid, std::int64_t>>{{notes[2].id, 89}, {notes[3].id, 82}, {notes[4].id, 127}}));

    // Velocities 1 and 2 both round back to themselves at 0.75, which leaves no edit and so brings
    // the refusal.
    Song quiet;
    std::vector<Tone3> low = at({0, 1});
    low[0].velocity = 1;
    low[1].velocity = 2;
    const Uuid q = quiet.add(0, low);
    EXPECT_EQ(refusal(Idea3::soften, quiet.opus, quiet.phrase({q})), "This phrase needs no change.");
}

TEST(Idea3, SwellStartsAtThreeQuarters) {
    Song s;
    const Uuid piano = s.add(0, at({0}));
    // At the phrase's start the factor is 0.75 + 0.55 × 0 / 8 = 0.75, so the velocity of 100
    // becomes 75.
    const Candidate3 c = Idea3(Idea3::swell).plan(s.opus, s.phrase({piano}));
    ASSERT_EQ(c.proposal.edits.size(), 1u);
    EXPECT_EQ(c.proposal.edits[0].note->velocity, 75);
}

TEST(Idea3, ReplyMovesLeadNotesIntoTheReferenceRests) {
    Language en(true);
    Song s;
    const std::vector<Tone3> lead = at({0, 1, 2, 3, 4, 5, 6, 7});
    const Uuid piano = s.add(0, lead);
    // A gap keeps 0.125 beats clear of each reference note: the one ending at 2 opens it at 2.125,
    // the one starting at 4 closes it at 3.875. The phrase's own end needs no such margin, so the
    // last gap reaches 8.
    s.add(2, {tone(0, 40, 2), tone(4, 43, 2)});
    // Gaps [2.125, 3.875] and [6.125, 8]: the first note moves into the first, the last into the last.
    const Candidate3 c = Idea3(Idea3::reply).plan(s.opus, s.phrase({piano}));
    EXPECT_EQ(c.name, "Call and response");
    ASSERT_EQ(c.proposal.edits.size(), 8u);
    EXPECT_EQ(c.proposal.edits[0].note->start, 2.125);
    EXPECT_EQ(c.proposal.edits[0].note->duration, 1);
    // Two gaps can take two notes, so the six between the first and the last are erased. Every
    // lead note still has its own edit, in note order.
    for (int i = 1; i < 7; ++i) EXPECT_EQ(c.proposal.edits[static_cast<std::size_t>(i)].op, "erase");
    EXPECT_EQ(c.proposal.edits[7].id, lead[7].id);
    EXPECT_EQ(c.proposal.edits[7].note->start, 6.125);
}

TEST(Idea3, ReplyPlacementTable) {
    Language en(true);
    struct Case {
        const char* what;
        std::vector<Tone3> lead;
        std::vector<Tone3> reference;
        std::vector<std::string> ops;
        std::vector<std::pair<double, double>> moved;  // start, duration of each "note" edit
    };
    // The gaps are [0, 3.875] in the first case, and [0, 0.875], [1.625, 2.875], [3.625, 8] in the
    // second. A single place goes to the last note, and a single note goes to the last gap. In the
    // third case the last gap is [7.625, 8], and both notes of 3 beats are cut to the length of
    // their gaps.
    const std::vector<Case> cases{
        {"three notes, one gap", at({0, 1, 2}), {tone(4, 40, 4)}, {"erase", "erase", "note"}, {{0, 1}}},
        {"one note, three gaps", at({0}), {tone(1, 40, 0.5), tone(3, 41, 0.5)}, {"note"}, {{3.625, 1}}},
        {"longer than its gaps", at({0, 5}, 60, 3), {tone(1, 40, 0.5), tone(3, 41, 4.5)}, {"note", "note"},
         {{0, 0.875}, {7.625, 0.375}}},
    };
    for (const Case& c : cases) {
        Song s;
        const Uuid piano = s.add(0, c.lead);
        s.add(2, c.reference);
        const Candidate3 got = Idea3(Idea3::reply).plan(s.opus, s.phrase({piano}));
        EXPECT_EQ(ops(got), c.ops) << c.what;
        std::vector<std::pair<double, double>> moved;
        // An erase carries no note, so only the moved notes reach the comparison.
        for (const auto& e : got.proposal.edits)
            if (e.note) moved.emplace_back(e.note->start, e.note->duration);
        EXPECT_EQ(moved, c.moved) << c.what;
    }
}

TEST(Idea3, ReplyReferenceVoice) {
    Language en(true);
    {  // A Qudi anywhere is the reference, even when it rests here.
        Song s;
        const Uuid piano = s.add(0, at({0, 1}));
        s.add(2, {tone(4, 40, 1)});
        // Beat 12 lies in bar 3, outside the phrase. The bass does have a complete note here, yet
        // it is not used as a substitute.
        s.add(93, {tone(12, 60, 1)});
        EXPECT_EQ(refusal(Idea3::reply, s.opus, s.phrase({piano})), "The reference voice rests here.");
    }
    {  // A muted one is passed over for the first unmuted unselected track with complete notes.
        Song s;
        const Uuid piano = s.add(0, at({0, 1}));
        s.add(93, {tone(2, 60, 6)}, true);
        s.add(2, {tone(4, 40, 4)});
        const Candidate3 c = Idea3(Idea3::reply).plan(s.opus, s.phrase({piano}));
        // The bass sounds from 4 to 8 and leaves the one gap [0, 3.875], which goes to the last
        // lead note while the first is erased.
        EXPECT_EQ(ops(c), (std::vector<std::string>{"erase", "note"}));
    }
    {  // Nothing else to answer.
        Song s;
        const Uuid piano = s.add(0, at({0, 1}));
        s.add(2, {tone(4, 40, 4)}, true);
        EXPECT_EQ(refusal(Idea3::reply, s.opus, s.phrase({piano})), "A second voice is needed for an answer.");
        Language zh(false);
        EXPECT_EQ(refusal(Idea3::reply, s.opus, s.phrase({piano})), "需要一个对答声部。");
    }
    {  // A reference that never rests.
        Song s;
        const Uuid piano = s.add(0, at({0, 1}));
        // The note covers beats 0 to 8, the whole phrase, so no gap is left on either side.
        s.add(2, {tone(0, 40, 8)});
        EXPECT_EQ(refusal(Idea3::reply, s.opus, s.phrase({piano})), "No open space. Keep the original phrase.");
    }
    {  // A lead note from outside the phrase blocks its span as well.
        Song s;
        std::vector<Tone3> lead = at({1, 2});
        lead.push_back(tone(7, 70, 2));  // ends past the phrase
        const Uuid piano = s.add(0, lead);
        s.add(2, {tone(0, 40, 0.5)});
        // Gap [0.625, 6.875] only: the first note is erased, the last (beat 2) moves to 0.625.
        const Candidate3 c = Idea3(Idea3::reply).plan(s.opus, s.phrase({piano}));
        // The note crossing the phrase's end gets no edit of its own. It only closes the gap at 7
        // - 0.125 = 6.875.
        ASSERT_EQ(c.proposal.edits.size(), 2u);
        EXPECT_EQ(c.proposal.edits[1].note->start, 0.625);
    }
}

TEST(Idea3, ReplyShortensAMovedNoteWithLagToStayInsideThePhrase) {
    Language en(true);
    {  // Gap [6.125, 8]: 0.1 s of lag (0.2 beats) leaves 1.675 beats.
        Song s;
        std::vector<Tone3> lead = at({0}, 60, 4);
        lead[0].lag = 0.1;
        const Uuid piano = s.add(0, lead);
        s.add(2, {tone(0, 40, 6)});
        const Candidate3 c = Idea3(Idea3::reply).plan(s.opus, s.phrase({piano}));
        ASSERT_EQ(c.proposal.edits.size(), 1u);
        const Tone3& moved = *c.proposal.edits[0].note;
        EXPECT_EQ(moved.start, 6.125);
        // The gap holds 8 - 6.125 = 1.875 beats, less 0.2 for the lag. The value has no exact
        // binary form, so it is compared with a tolerance.
        EXPECT_NEAR(moved.duration, 1.675, 1e-9);
        EXPECT_EQ(moved.lag, 0.1);
        EXPECT_TRUE(c.selection.complete(moved));
    }
    {  // Gap [7.625, 8] is 0.1875 s, less than 0.3 s of lag: the note is erased.
        Song s;
        std::vector<Tone3> lead = at({0});
        lead[0].lag = 0.3;
        const Uuid piano = s.add(0, lead);
        s.add(2, {tone(0, 40, 7.5)});
        const Candidate3 c = Idea3(Idea3::reply).plan(s.opus, s.phrase({piano}));
        EXPECT_EQ(ops(c), (std::vector<std::string>{"erase"}));
    }
    {  // Without lag the gap is filled to the phrase's end.
        Song s;
        const Uuid piano = s.add(0, at({0}, 60, 4));
        s.add(2, {tone(0, 40, 6)});
        const Candidate3 c = Idea3(Idea3::reply).plan(s.opus, s.phrase({piano}));
        // This is the same gap as in the first block, but with no lag to subtract, and 1.875 is
        // exact in binary.
        EXPECT_EQ(c.proposal.edits[0].note->duration, 1.875);
    }
}

TEST(Idea3, GateRefusalsPassThrough) {
    Language en(true);
    Song s;
    // 513 velocity changes are more than one proposal may hold.
    std::vector<Tone3> notes;
    // The last note starts at 512 × 0.015 = 7.68 and ends at 7.69, so all 513 lie complete within
    // the phrase and each would change from 100 to 75.
    for (int i = 0; i < 513; ++i) notes.push_back(tone(i * 0.015, 30 + i % 60, 0.01));
    const Uuid piano = s.add(0, notes);
    EXPECT_EQ(refusal(Idea3::soften, s.opus, s.phrase({piano})), "Over 512 changes. Choose a shorter phrase.");
}

}  // namespace
}  // namespace quillmar::ideas
