/*
 * Feeds proposals of note edits to Candidate3 and checks both outcomes: a refusal with its exact
 * text in two languages, or a new score with a list of changes. The fixture supplies a project and
 * a phrase over bar 1, and the tests wrap edits in a proposal whose base must match the phrase's.
 * Refusals arrive as exceptions, so a helper turns them into text that a table can compare. Later
 * tests cover notes that share a pitch and start, the digest that serves as a candidate's id, and
 * the merging of two candidates.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/Catalogue.h"
#include "core/Failure.h"
#include "core/Files3.h"
#include "ideas/Candidate3.h"
#include "IdeasFixture.h"

namespace quillmar::ideas {
namespace {

using namespace fixture;

struct CandidateTest : ::testing::Test {
    // Declared before phrase because members are initialized in declaration order and phrase is
    // built from f.
    Project f;
    Selection3 phrase = f.phrase(1, 1);  // bar 1: beats 4 … 8, piano and bass

    // Returns a reference into the fixture's notes, so callers that want to change a note copy it
    // first. An index past the end throws from at() instead of reading beyond the list.
    const Tone3& piano(std::size_t i) const { return f.part(f.piano).notes->at(i); }
    // The default base equals the one the selections here are made with. The stale case passes
    // "old" to break that match.
    NoteProposal3 proposal(std::vector<NoteProposal3::Edit> edits, std::string base = "base") const {
        return NoteProposal3{1, std::move(base), std::move(edits)};
    }
    // Catches OpusError alone, so an exception of another type escapes and fails the test instead
    // of passing as a refusal. The copy taken first is what the project is compared with after the
    // throw.
    std::string refusal(const NoteProposal3& p) const {
        const Opus before = f.opus;
        try {
            Candidate3(f.opus, phrase, p, "x");
        } catch (const OpusError& e) {
            // EXPECT rather than ASSERT, because ASSERT returns without a value and would not
            // compile in a function that returns a string.
            EXPECT_EQ(f.opus, before);
            return e.message();
        }
        // No refusal text looks like this, so a proposal that gets through by mistake fails the
        // comparison and shows what happened.
        return "(accepted)";
    }
};

TEST_F(CandidateTest, EveryRefusalNamesTheEditAndTheRuleAndLeavesTheProjectAlone) {
    // Copies piano note i, applies the change and writes the copy back under the same id, which
    // makes the edit a replacement and not a new note.
    auto changed = [&](std::function<void(Tone3&)> change, std::size_t i = 5) {
        Tone3 t = piano(i);
        change(t);
        return write(f.piano, t);
    };
    // The limits come from the first entries of the range tables, so the expected texts follow the
    // catalogue when a range there changes.
    const std::string top = std::to_string(high()[0] + 1);
    const std::string range = std::to_string(low()[0]) + " to " + std::to_string(high()[0]);
    const std::string zhRange = std::to_string(low()[0]) + " 到 " + std::to_string(high()[0]);
    std::vector<NoteProposal3::Edit> many;
    // One more than the limit of 512. The ids are fresh and belong to no note, yet the expected
    // refusal is about the count, so the count has to be checked before any note is looked up.
    for (int n = 0; n < 513; ++n) many.push_back(erase(f.piano, Uuid::make()));
    struct Case {
        const char* name;
        NoteProposal3 proposal;
        std::string en, zh;
    };
    // Edit numbers in the messages start at 1. For a note already outside the phrase and one moved
    // out of it, English uses one sentence and Chinese two. A start of 7.5 lies before the
    // phrase's end at 8 and is still refused, so the note's end counts too. NaN compares false
    // with both limits, so a test for "below -24 or above 24" would let it through; the check has
    // to ask whether the value is inside.
    const std::vector<Case> cases{
        {"a stale base", proposal({changed([](Tone3& t) { t.velocity = 50; })}, "old"),
         "Stale, conflicting or out-of-scope edit.", "提案已过期、冲突或超出授权范围。"},
        {"version 2", NoteProposal3{2, "base", {changed([](Tone3& t) { t.velocity = 50; })}},
         "Unsupported proposal version 2.", "不支持的提案版本 2。"},
        {"no edit", proposal({}), "The proposal holds no edit.", "提案不含任何改动。"},
        {"513 edits", proposal(many), "Over 512 changes. Choose a shorter phrase.", "改动超过 512 个音符，请缩短选区。"},
        {"an unselected track", proposal({erase(f.voice, Uuid::make())}), "Edit 1: track outside the phrase.",
         "第 1 项改动：音轨不在选区内。"},
        {"a track the project lacks", proposal({changed([](Tone3& t) { t.velocity = 50; }), erase(Uuid::make(), Uuid::make())}),
         "Edit 2: track outside the phrase.", "第 2 项改动：音轨不在选区内。"},
        {"the same note twice", proposal({changed([](Tone3& t) { t.velocity = 50; }), erase(f.piano, piano(5).id)}),
         "Edit 2: the same note edited twice.", "第 2 项改动：同一音符改动了两次。"},
        {"a note before the phrase", proposal({erase(f.piano, piano(3).id)}), "Edit 1: note outside the phrase.",
         "第 1 项改动：音符不在选区内。"},
        {"moved past the phrase's end", proposal({changed([](Tone3& t) { t.start = 7.5; })}),
         "Edit 1: note outside the phrase.", "第 1 项改动：音符超出选区。"},
        {"moved before the phrase", proposal({changed([](Tone3& t) { t.start = 3; })}),
         "Edit 1: note outside the phrase.", "第 1 项改动：音符超出选区。"},
        {"a length of zero", proposal({changed([](Tone3& t) { t.duration = 0; })}), "Edit 1: length must be above 0.",
         "第 1 项改动：时值必须大于 0。"},
        {"an unchanged note", proposal({write(f.piano, piano(5))}), "Edit 1: the edit changes nothing.",
         "第 1 项改动：改动没有改变音符。"},
        {"erasing what is not there", proposal({erase(f.piano, Uuid::make())}), "Edit 1: unknown note.",
         "第 1 项改动：未知音符。"},
        {"velocity 0", proposal({changed([](Tone3& t) { t.velocity = 0; })}), "Edit 1: velocity 0 outside 1 to 127.",
         "第 1 项改动：力度 0 超出 1 到 127。"},
        {"velocity 128", proposal({changed([](Tone3& t) { t.velocity = 128; })}),
         "Edit 1: velocity 128 outside 1 to 127.", "第 1 项改动：力度 128 超出 1 到 127。"},
        {"lag 0.31", proposal({changed([](Tone3& t) { t.lag = 0.31; })}), "Edit 1: lag outside 0 to 0.3 seconds.",
         "第 1 项改动：延迟超出 0 到 0.3 秒。"},
        {"negative lag", proposal({changed([](Tone3& t) { t.lag = -0.01; })}), "Edit 1: lag outside 0 to 0.3 seconds.",
         "第 1 项改动：延迟超出 0 到 0.3 秒。"},
        {"bend 24.5", proposal({changed([](Tone3& t) { t.bend = 24.5; })}), "Edit 1: bend outside -24 to 24.",
         "第 1 项改动：弯音超出 -24 到 24。"},
        {"bend NaN", proposal({changed([](Tone3& t) { t.bend = std::nan(""); })}), "Edit 1: bend outside -24 to 24.",
         "第 1 项改动：弯音超出 -24 到 24。"},
        {"pitch 128", proposal({changed([](Tone3& t) { t.pitch = 128; })}), "Edit 1: pitch 128 outside 0 to 127.",
         "第 1 项改动：音高 128 超出 0 到 127。"},
        {"a pitch one above the highest", proposal({changed([&](Tone3& t) { t.pitch = high()[0] + 1; })}),
         "Edit 1: pitch " + top + " outside " + range + " for the track's instrument.",
         "第 1 项改动：音高 " + top + " 超出该音轨乐器的 " + zhRange + "。"},
        {"an unknown style", proposal({changed([](Tone3& t) { t.style = "Legato"; })}),
         "Edit 1: unknown style \"Legato\".", "第 1 项改动：未知演奏法“Legato”。"},
        {"a note with another id", proposal({{"note", f.piano, Uuid::make(), piano(5)}}),
         "Edit 1: the note's id differs from the edit's.", "第 1 项改动：音符的 id 与改动的 id 不同。"},
        {"erase with a note",
         [&] {
             NoteProposal3::Edit e = changed([](Tone3& t) { t.velocity = 50; });
             // Only the op changes, so the edit still carries its note. The erase helper takes no
             // note and could not build this case.
             e.op = "erase";
             return proposal({e});
         }(),
         "Edit 1: only a note edit carries a note.", "第 1 项改动：只有 note 改动可以带音符。"},
        {"a new note on an untouched note's pitch and start", proposal({write(f.piano, tone(6, 66))}),
         "Edit 1: lands on the pitch and start of another note.", "第 1 项改动：与另一音符的音高和起点重合。"},
        {"two new notes on one pitch and start",
         proposal({write(f.bass, tone(5, 40)), write(f.piano, tone(6.5, 70)), write(f.piano, tone(6.5, 70))}),
         "Edit 3: lands on the pitch and start of another note.", "第 3 项改动：与另一音符的音高和起点重合。"},
    };
    for (const Case& c : cases) {
        for (bool english : {false, true}) {
            // Lives for one pass of the loop, so both the refusal and the reading of its message
            // happen under the language being tested.
            Language language(english);
            EXPECT_EQ(refusal(c.proposal), english ? c.en : c.zh) << c.name;
        }
    }
}

// Mixes a replacement, an erasure and two additions over two tracks, then compares the score with
// a list built by hand.
TEST_F(CandidateTest, ChangesReplaceInPlaceAppendNewNotesAndKeepEditOrder) {
    Tone3 softer = piano(5);
    softer.velocity = 40;
    const Tone3 added = tone(6.5, 72, 0.5);
    const Tone3 bassNote = tone(5, 45);
    const NoteProposal3 p = proposal({write(f.piano, softer), erase(f.piano, piano(4).id), write(f.piano, added),
                                      write(f.bass, bassNote)});
    const Candidate3 c(f.opus, phrase, p, "Idea");
    EXPECT_EQ(c.name, "Idea");
    EXPECT_EQ(c.selection, phrase);
    EXPECT_EQ(c.proposal, p);

    std::vector<Tone3> expected(f.part(f.piano).notes->begin(), f.part(f.piano).notes->end());
    // Replaced before the erasure below, because removing index 4 moves this note from index 5 to
    // index 4.
    expected[5] = softer;
    expected.erase(expected.begin() + 4);
    // A new note goes to the end of the stored list, which is not sorted by start.
    expected.push_back(added);
    EXPECT_EQ(*c.score.parts->at(0).notes, expected);
    EXPECT_EQ(c.score.parts->at(1).notes->back(), bassNote);

    // Stops the test on a wrong count, since the lines below index up to 3.
    ASSERT_EQ(c.changes.size(), 4U);
    // A change holds the track, the note before and the note after. An erased note has no after
    // and a new note has no before.
    EXPECT_EQ(c.changes[0], (Candidate3::Change{f.piano, piano(5), softer}));
    EXPECT_EQ(c.changes[1], (Candidate3::Change{f.piano, piano(4), std::nullopt}));
    EXPECT_EQ(c.changes[2], (Candidate3::Change{f.piano, std::nullopt, added}));
    EXPECT_EQ(c.changes[3], (Candidate3::Change{f.bass, std::nullopt, bassNote}));

    // The summary leaves an absent side out.
    const std::string summaryText = json::write(c.summary());
    // Reads the summary back from its written text, so the checks see what a reader of that text
    // gets.
    const json::Value summary = json::parse(summaryText);
    EXPECT_EQ(summary.members().size(), 2U);
    EXPECT_EQ(summary.find("proposalId")->string(), c.id);
    const auto& changes = summary.find("changes")->items();
    ASSERT_EQ(changes.size(), 4U);
    // Three members for a replacement: the track, before and after.
    EXPECT_EQ(changes[0].members().size(), 3U);
    EXPECT_EQ(changes[1].find("after"), nullptr);
    EXPECT_EQ(changes[2].find("before"), nullptr);
    EXPECT_EQ(changes[3].find("trackId")->string(), f.bass.text());
    // Reading the note back and comparing it whole shows that no field is lost or rounded on the
    // way through the text.
    EXPECT_EQ(Tone3::fromJson(json::In(*changes[0].find("after"))), softer);
}

// Two things that look like conflicts and are not: one note id used in two tracks, and a pair
// already on one pitch and start that the proposal leaves alone.
TEST_F(CandidateTest, TheSameNoteIdInTwoTracksAndTwoUntouchedTwinsAreAccepted) {
    Opus twins = f.opus;
    twins.parts.edit()[0].notes.edit().push_back(tone(5, 65));  // same pitch and start as note 5
    const Tone3 shared = tone(6.5, 50);
    // The copy keeps the id of shared; only the pitch differs.
    Tone3 bassTwin = shared;
    bassTwin.pitch = 40;
    const NoteProposal3 p = proposal({write(f.piano, shared), write(f.bass, bassTwin)});
    // Made from the changed project, because the fixture's phrase was taken from the project
    // without the twin.
    const Selection3 s(twins, "base", 1, 1, {f.piano, f.bass});
    EXPECT_NO_THROW(Candidate3(twins, s, p, "x"));
}

// A track may hold two notes of one pitch at one start: an edit that keeps a note's pitch and start
// changes nothing of where it lands, whichever twin it touches; a note brought onto them still lands on them.
TEST_F(CandidateTest, AnEditThatKeepsPitchAndStartNeverLandsOnItsTwin) {
    Opus twins = f.opus;
    const Tone3 twin = tone(5, 65);  // the pitch and start of piano note 5
    twins.parts.edit()[0].notes.edit().push_back(twin);
    const Selection3 s(twins, "base", 1, 1, {f.piano, f.bass});
    // Takes the note by value, so the project's own note stays as it was and can be used again in
    // the next row.
    auto with = [](Tone3 t, std::function<void(Tone3&)> change) {
        change(t);
        return t;
    };
    const auto softer = [](Tone3& t) { t.velocity = 40; };
    const auto shorter = [](Tone3& t) { t.duration = 0.5; };
    struct Case {
        const char* name;
        std::vector<NoteProposal3::Edit> edits;
        std::string refused;  // empty: accepted
    };
    // A place is pitch and start only, so a new velocity or length keeps it. In the last row the
    // first edit is harmless, and the message names edit 2, the one that moves.
    const std::vector<Case> cases{
        {"the first twin softer", {write(f.piano, with(piano(5), softer))}, ""},
        {"the second twin softer", {write(f.piano, with(twin, softer))}, ""},
        {"both twins softer", {write(f.piano, with(piano(5), softer)), write(f.piano, with(twin, softer))}, ""},
        {"one shorter, the other softer", {write(f.piano, with(piano(5), shorter)), write(f.piano, with(twin, softer))}, ""},
        {"a twin moved off, the other left", {write(f.piano, with(twin, [](Tone3& t) { t.start = 5.5; }))}, ""},
        {"a note moved onto the twins",
         {write(f.piano, with(piano(6), [](Tone3& t) { t.start = 5; t.pitch = 65; }))},
         "Edit 1: lands on the pitch and start of another note."},
        {"a twin moved onto another note's place",
         {write(f.piano, with(piano(5), softer)), write(f.piano, with(twin, [&](Tone3& t) { t.start = piano(6).start; t.pitch = piano(6).pitch; }))},
         "Edit 2: lands on the pitch and start of another note."},
    };
    const Language english(true);
    for (const Case& c : cases) {
        std::string got = "(accepted)";
        try {
            Candidate3(twins, s, proposal(c.edits), "x");
        } catch (const OpusError& e) {
            got = e.message();
        }
        EXPECT_EQ(got, c.refused.empty() ? "(accepted)" : c.refused) << c.name;
    }
}

TEST_F(CandidateTest, TheIdIsTheDigestOfTheSortedProposalWhateverTheKeyOrderOfItsText) {
    const std::string a = R"({"v":1,"base":"base","edits":[{"op":"erase","trackId":"0F8C5D0A-3E4B-4C2D-9A1B-2C3D4E5F6A7B","id":"11111111-2222-4333-8444-555555555555"},{"op":"note","trackId":"0F8C5D0A-3E4B-4C2D-9A1B-2C3D4E5F6A7B","id":"AAAAAAAA-2222-4333-8444-555555555555","note":{"id":"AAAAAAAA-2222-4333-8444-555555555555","pitch":64,"start":4.5,"duration":0.5,"velocity":80,"style":"staccato","bend":0,"lag":0.02}}]})";
    // The same proposal as above with its keys reordered and some ids in lower case. Both have to
    // parse to equal values before the digests can agree.
    const std::string b = R"({"edits":[{"id":"11111111-2222-4333-8444-555555555555","trackId":"0f8c5d0a-3e4b-4c2d-9a1b-2c3d4e5f6a7b","op":"erase"},{"note":{"lag":0.02,"bend":0,"style":"staccato","velocity":80,"duration":0.5,"start":4.5,"pitch":64,"id":"aaaaaaaa-2222-4333-8444-555555555555"},"id":"AAAAAAAA-2222-4333-8444-555555555555","trackId":"0F8C5D0A-3E4B-4C2D-9A1B-2C3D4E5F6A7B","op":"note"}],"base":"base","v":1})";

    // A project whose piano has the fixed ids the proposal names.
    Opus project = f.opus;
    auto& piano = project.parts.edit()[0];
    piano.id = *Uuid::parse("0F8C5D0A-3E4B-4C2D-9A1B-2C3D4E5F6A7B");
    // Gives note 5 the id that the erase edit names. The other id is left out of the project, so
    // the second edit adds a note from 4.5 to 5, inside the phrase.
    piano.notes.edit()[5].id = *Uuid::parse("11111111-2222-4333-8444-555555555555");
    const Selection3 s(project, "base", 1, 1, {piano.id});

    const Candidate3 first(project, s, NoteProposal3::parse(a), "A");
    const Candidate3 second(project, s, NoteProposal3::parse(b), "B");
    // The two candidates have different names, so equal ids also show that the name is not part of
    // the digest.
    EXPECT_EQ(first.id, second.id);
    EXPECT_EQ(first.id, Files3::hash(json::write(NoteProposal3::parse(a).toJson())));
    // Agents and the command line compare this digest across runs and versions.
    // Agrees with Python's json.dumps(sort_keys=True, separators=(",", ":")) of the same proposal.
    EXPECT_EQ(first.id, "f3afb243b97450cfcbefdbf28b768d929f2e694f4e72342bb8fbd66c558220ae");
}

TEST_F(CandidateTest, MergingAppendsTheOthersEditsAndRefusesOtherPhrasesAndOverlaps) {
    Tone3 softer = piano(5);
    softer.velocity = 40;
    const Candidate3 a(f.opus, phrase, proposal({write(f.piano, softer)}), "Softer");
    const Candidate3 b(f.opus, phrase, proposal({erase(f.piano, piano(6).id), write(f.bass, tone(6, 47))}), "Space");

    const Candidate3 ab = a.merged(b, f.opus);
    // The merged name is this fixed text and does not come from "Softer" and "Space".
    EXPECT_EQ(ab.name, "A + B");
    ASSERT_EQ(ab.changes.size(), 3U);
    EXPECT_EQ(ab.changes[0], a.changes[0]);
    EXPECT_EQ(ab.changes[1], b.changes[0]);
    EXPECT_EQ(ab.changes[2], b.changes[1]);
    EXPECT_NE(ab.id, a.id);

    // The edit is the same as in a; only the phrase differs, so the refusal can come from nothing
    // else.
    const Candidate3 other(f.opus, f.phrase(1, 2), proposal({write(f.piano, softer)}), "Other");
    try {
        a.merged(other, f.opus);
        // Reached only when merged() does not throw. Without it a missing refusal would go
        // unnoticed.
        ADD_FAILURE() << "merged over two phrases";
    } catch (const Failure& e) {
        EXPECT_TRUE(e.isInvalid());
    }

    Tone3 louder = piano(5);
    louder.velocity = 120;
    const Candidate3 same(f.opus, phrase, proposal({write(f.piano, louder)}), "Louder");
    Language english(true);
    try {
        a.merged(same, f.opus);
        ADD_FAILURE() << "merged two edits of one note";
    } catch (const OpusError& e) {
        // Numbered in the joined list: a brings one edit, so the first edit of the other candidate
        // is number 2.
        EXPECT_EQ(e.message(), "Edit 2: the same note edited twice.");
    }
}

}  // namespace
}  // namespace quillmar::ideas
