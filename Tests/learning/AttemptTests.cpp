/*
 * Checks the guided lessons against the real desk running on fake services. A LessonAttempt3
 * builds the four-bar exercise, keeps it as a baseline and makes a desk for the lesson. The tests
 * edit that desk as a learner would, then ask the attempt whether the goal is met by comparing the
 * desk with the baseline. An Assessment sits on top and remembers across updates what has been
 * heard, passed and earned. The last test covers how finished lessons are stored as text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/GuitarRig.h"
#include "core/Lang.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "learning/LessonAttempt3.h"

namespace quillmar::learning {
namespace {

using desk::Desk3;
using document::Opus;
using document::Part3;
using document::Tone3;
using Placement = LessonAttempt3::Placement;

// Sets the process-wide language for one scope and puts the previous one back. Two in the same
// scope nest properly, because the later one is destroyed first and restores what the earlier one
// had set.
struct Language {
    explicit Language(bool english) : was(Lang::english()) { Lang::setEnglish(english); }
    ~Language() { Lang::setEnglish(was); }
    bool was;
};

// A half-beat note with a new id, so it can never be taken for one of the baseline's notes.
Tone3 added(double start, std::int64_t pitch = 60) {
    Tone3 t;
    t.id = Uuid::make();
    t.start = start;
    t.pitch = pitch;
    t.duration = 0.5;
    return t;
}

// Works on its own copy of the project, so the baseline passed in stays as it was and can serve
// the next case.
Opus withNotes(Opus project, std::size_t part, const std::vector<Tone3>& notes) {
    auto& parts = project.parts.edit();
    auto& list = parts.at(part).notes.edit();
    list.insert(list.end(), notes.begin(), notes.end());
    return project;
}

// An attempt with its desk and the fakes behind it. The member order matters: the desk is made
// from the attempt and the fakes, so both must be constructed first and destroyed last.
struct Lesson {
    desk::testing::FakeDeskServices3 fakes;
    LessonAttempt3 attempt;
    std::shared_ptr<Desk3> desk;

    explicit Lesson(Lesson3 lesson) : attempt(lesson), desk(attempt.desk("", fakes.services())) {}

    const Opus& project() const { return desk->session().current().score; }
    Part3 part(std::size_t k) const { return project().parts->at(k); }
    // Changes a copy of one part and applies it, which gives the desk one edit that history(false)
    // can take back.
    void edit(std::size_t k, const std::function<void(Part3&)>& change) {
        Part3 p = part(k);
        change(p);
        desk->apply(p);
    }
    // Replaces the project as a whole, for changes outside a single existing part such as tempo,
    // master or a new track.
    void editProject(const std::function<void(Opus&)>& change) {
        Opus p = project();
        change(p);
        desk->install(p);
    }
    // Moves first and starts playing afterwards, so the desk is never playing at the old position.
    void playPast(double beat) {
        desk->seek(beat);
        desk->setPlaying(true);
    }
};

TEST(ExercisePiece, FourBarsPianoAndGuitar) {
    Language zh(false);
    const LessonAttempt3 attempt(Lesson3::listen);
    const Opus& b = attempt.baseline();
    EXPECT_EQ(b.title, "练习 · 四小节");
    // checked() throws on an invalid project, so this covers the rules that are not spelled out
    // below.
    EXPECT_NO_THROW((void)b.checked());
    ASSERT_EQ(b.bars->size(), 4u);
    const char* labels[] = {"C", "Am", "F", "G"};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& bar = b.bars->at(i);
        EXPECT_EQ(bar.label, labels[i]);
        EXPECT_EQ(bar.n, 4);
        EXPECT_EQ(bar.d, 4);
        EXPECT_EQ(bar.bpm, 100);
        EXPECT_EQ(bar.endBPM, 100);
        EXPECT_FALSE(bar.keySignature);
    }
    ASSERT_EQ(b.parts->size(), 2u);
    const Part3& piano = b.parts->at(0);
    const Part3& guitar = b.parts->at(1);
    EXPECT_EQ(piano.name, "钢琴");
    EXPECT_EQ(guitar.name, "吉他");
    EXPECT_EQ(piano.instrument, 0);
    EXPECT_EQ(guitar.instrument, 1);
    // Four bars of four beats hold 16 quarter positions. The piano has 15 notes and none at 2,
    // which leaves beat 3 of the first bar open for the lesson on placing a note.
    ASSERT_EQ(piano.notes->size(), 15u);
    ASSERT_EQ(guitar.notes->size(), 8u);
    for (const Tone3& n : *piano.notes) {
        EXPECT_NE(n.start, 2);
        EXPECT_EQ(n.duration, 0.8);
        // The first beat of a bar is accented: starts 0, 4, 8 and 12 leave no remainder and get
        // 86, the others 70.
        EXPECT_EQ(n.velocity, static_cast<int>(n.start) % 4 == 0 ? 86 : 70) << n.start;
    }
    for (const Tone3& n : *guitar.notes) {
        EXPECT_EQ(n.duration, 1.6);
        EXPECT_EQ(n.velocity, 75);
    }
    EXPECT_EQ(piano.volume, 0.83);
    EXPECT_EQ(guitar.volume, 0.7);
    EXPECT_EQ(guitar.rig, GuitarRig::nylon());
    EXPECT_EQ(piano.rig, GuitarRig{});
    for (const Part3* p : {&piano, &guitar}) {
        EXPECT_EQ(p->sendA, 0.22);
        EXPECT_EQ(p->piano, PianoVoice::concert);
        EXPECT_EQ(p->tone, (std::vector<double>{0.75, 0.5, 0.5, 0.15}));
        EXPECT_EQ(p->root, 60);
        EXPECT_EQ(p->pan, 0);
        EXPECT_TRUE(p->curves->empty());
    }
    EXPECT_FALSE(b.strudelOriginal);

    // Nests inside the Chinese setting above. The names are chosen when the attempt is built, so b
    // keeps its Chinese title.
    Language en(true);
    const LessonAttempt3 other(Lesson3::listen);
    EXPECT_EQ(other.baseline().title, "Four-bar practice");
    EXPECT_EQ(other.baseline().parts->at(0).name, "Piano");
    EXPECT_EQ(other.baseline().parts->at(1).name, "Guitar");
    // Project, parts and notes get new ids for each attempt, so work from one attempt cannot match
    // another's baseline.
    EXPECT_NE(other.baseline().id, b.id);
    EXPECT_NE(other.baseline().parts->at(0).id, piano.id);
    EXPECT_NE(other.baseline().parts->at(1).notes->at(0).id, guitar.notes->at(0).id);
}

// Placement looks for new notes on the piano. A start from 2 up to but not including 3 is filled,
// elsewhere in bar 1 is wrongBeat, and from 4 on is wrongBar. Touching an original note overrides
// this.
TEST(Placement, EdgesAsOneTable) {
    const LessonAttempt3 attempt(Lesson3::place);
    const Opus& b = attempt.baseline();
    struct Case {
        const char* name;
        std::function<Opus()> project;
        Placement expected;
    };
    // Alters the fourth note of a part in a copy of the baseline. The note keeps its id, so it is
    // still recognised as an original that has changed.
    auto moved = [&](std::size_t part, const std::function<void(Tone3&)>& change) {
        Opus p = b;
        change(p.parts.edit().at(part).notes.edit().at(3));
        return p;
    };
    // With several new notes the best one counts, whatever their order. 5.0 with 1.0 gives
    // wrongBeat, since 1.0 is at least in the right bar, and 6.0 with 2.5 gives filled.
    const std::vector<Case> cases{
        {"untouched", [&] { return b; }, Placement::waiting},
        {"2.0", [&] { return withNotes(b, 0, {added(2.0)}); }, Placement::filled},
        {"2.75", [&] { return withNotes(b, 0, {added(2.75)}); }, Placement::filled},
        {"3.0", [&] { return withNotes(b, 0, {added(3.0)}); }, Placement::wrongBeat},
        {"1.5", [&] { return withNotes(b, 0, {added(1.5)}); }, Placement::wrongBeat},
        {"4.0", [&] { return withNotes(b, 0, {added(4.0)}); }, Placement::wrongBar},
        {"5.0 then 1.0", [&] { return withNotes(b, 0, {added(5.0), added(1.0)}); }, Placement::wrongBeat},
        {"6.0 and 2.5", [&] { return withNotes(b, 0, {added(6.0), added(2.5)}); }, Placement::filled},
        {"guitar only", [&] { return withNotes(b, 1, {added(2.0)}); }, Placement::waiting},
        {"moved piano note", [&] { return moved(0, [](Tone3& t) { t.start += 0.25; }); }, Placement::originalChanged},
        {"re-velocitied guitar note", [&] { return moved(1, [](Tone3& t) { t.velocity = 100; }); },
         Placement::originalChanged},
        {"deleted note",
         [&] {
             Opus p = b;
             p.parts.edit().at(0).notes.edit().pop_back();
             return p;
         },
         Placement::originalChanged},
        {"removed part",
         [&] {
             // With the guitar missing there is nothing to compare against, so the answer is
             // waiting and not originalChanged.
             Opus p = b;
             p.parts.edit().pop_back();
             return p;
         },
         Placement::waiting},
        {"third part with a note at 2",
         [&] {
             // The note is at the right beat but on a new track, so it does not count. The next
             // case shows that an extra track does no harm either.
             Opus p = b;
             Part3 extra;
             extra.id = Uuid::make();
             extra.notes.set({added(2.0)});
             p.parts.edit().push_back(extra);
             return p;
         },
         Placement::waiting},
        {"third part beside a placed note",
         [&] {
             Opus p = withNotes(b, 0, {added(2.0)});
             Part3 extra;
             extra.id = Uuid::make();
             p.parts.edit().push_back(extra);
             return p;
         },
         Placement::filled},
        {"another project",
         [&] {
             // The note alone would be filled. The different project id makes the comparison with
             // this baseline meaningless, so the result falls back to waiting.
             Opus p = withNotes(b, 0, {added(2.0)});
             p.id = Uuid::make();
             return p;
         },
         Placement::waiting},
    };
    for (const Case& c : cases) EXPECT_EQ(attempt.placement(c.project()), c.expected) << c.name;
}

TEST(Placement, FeedbackFollowsTheLanguage) {
    Language en(true);
    EXPECT_EQ(feedback(Placement::wrongBeat), "Right bar. Start your note on beat 3.");
    // Waiting and filled have no text: in the first there is nothing to correct yet, and in the
    // second nothing left to correct.
    EXPECT_FALSE(feedback(Placement::waiting));
    EXPECT_FALSE(feedback(Placement::filled));
    Language zh(false);
    EXPECT_EQ(feedback(Placement::originalChanged), "原来的音变了。先撤销，或点「重来」。");
    EXPECT_EQ(feedback(Placement::wrongBar), "小节不对。试试第 1 小节第 3 拍。");
}

TEST(AddAnswer, AddsOneNoteOnlyWhenEveryConditionHolds) {
    {
        // Two refusals in a row on one desk, each compared with the whole project so that any side
        // effect would show.
        Lesson lesson(Lesson3::place);
        const Opus before = lesson.project();
        lesson.attempt.addAnswer(64, *lesson.desk);
        EXPECT_EQ(lesson.project(), before) << "64 is no answer";
        // The pitch 60 is accepted in the next block, so the focus on the guitar is the one thing
        // that stops it here.
        lesson.desk->setFocus(lesson.part(1).id);
        lesson.attempt.addAnswer(60, *lesson.desk);
        EXPECT_EQ(lesson.project(), before) << "guitar focused";
    }
    {
        Lesson lesson(Lesson3::place);
        lesson.attempt.addAnswer(60, *lesson.desk);
        // 15 notes in the exercise and the answer make 16. The answer takes the length and
        // velocity of an ordinary piano beat, not those of the added() helper.
        ASSERT_EQ(lesson.part(0).notes->size(), 16u);
        const Tone3& answer = lesson.part(0).notes->back();
        EXPECT_EQ(answer.pitch, 60);
        EXPECT_EQ(answer.start, 2);
        EXPECT_EQ(answer.duration, 0.8);
        EXPECT_EQ(answer.velocity, 70);
        EXPECT_EQ(lesson.attempt.placement(lesson.project()), Placement::filled);
        EXPECT_TRUE(lesson.attempt.achieved(*lesson.desk));
        // 62 is a valid answer too, as the next block shows, so it is refused because the gap is
        // already filled.
        lesson.attempt.addAnswer(62, *lesson.desk);
        EXPECT_EQ(lesson.part(0).notes->size(), 16u) << "already placed";
    }
    {
        Lesson lesson(Lesson3::place);
        // 15 notes plus this misplaced one make 16, and the answer then brings the part to 17. The
        // wrong note is left where it is.
        lesson.edit(0, [](Part3& p) { p.notes.edit().push_back(added(4.0)); });
        lesson.attempt.addAnswer(62, *lesson.desk);
        EXPECT_EQ(lesson.part(0).notes->size(), 17u) << "a wrong bar may still be answered";
    }
    {
        Lesson lesson(Lesson3::tone);
        const Opus before = lesson.project();
        lesson.attempt.addAnswer(60, *lesson.desk);
        EXPECT_EQ(lesson.project(), before) << "another lesson";
    }
}

TEST(LessonDesk, SetUpForTheLesson) {
    // This desk starts with an edit already made: a wrong note, pitch 61, sits in the gap at beat
    // 2. It is on the undo stack, so the learner has something to take back.
    Lesson undo(Lesson3::undo);
    EXPECT_NE(undo.project(), undo.attempt.baseline());
    const auto& notes = *undo.part(0).notes;
    EXPECT_EQ(notes.size(), 16u);
    EXPECT_EQ(notes.back().pitch, 61);
    EXPECT_EQ(notes.back().start, 2);
    EXPECT_EQ(notes.back().duration, 0.5);
    EXPECT_EQ(notes.back().velocity, 88);
    EXPECT_TRUE(undo.desk->session().commands().undoAction().has_value());

    // These lessons work on the guitar, so its part is selected from the start, and the project is
    // untouched with nothing to undo.
    for (Lesson3 l : {Lesson3::mix, Lesson3::pan, Lesson3::pedals, Lesson3::compare}) {
        Lesson lesson(l);
        EXPECT_EQ(lesson.desk->index(), 1) << rawValue(l);
        EXPECT_EQ(lesson.project(), lesson.attempt.baseline());
        EXPECT_FALSE(lesson.desk->session().commands().undoAction().has_value());
    }
    Lesson place(Lesson3::place);
    EXPECT_EQ(place.desk->index(), 0);
    EXPECT_EQ(place.project(), place.attempt.baseline());
    desk::testing::FakeDeskServices3 fakes;
    // One attempt can make more than one desk, and the first argument becomes the desk's output
    // device.
    EXPECT_EQ(place.attempt.desk("out-7", fakes.services())->device(), "out-7");
}

// One passing and one failing change per lesson, each on a fresh desk.
TEST(LessonGoals, OnRealExerciseDesks) {
    struct Case {
        Lesson3 lesson;
        const char* name;
        std::function<void(Lesson&)> act;
        bool achieved;
    };
    // Returns an action that sets the first bar's tempo at both ends. The values are captured by
    // copy, as tempo() has returned by the time the action runs.
    auto tempo = [](double start, double end) {
        return [=](Lesson& l) {
            l.editProject([&](Opus& p) {
                auto& bar = p.bars.edit().front();
                bar.bpm = start;
                bar.endBPM = end;
            });
        };
    };
    // Puts the given knots on the piano's volume curve, again holding its own copy of them.
    auto curve = [](std::vector<document::Knot3> knots) {
        return [=](Lesson& l) { l.edit(0, [&](Part3& p) { p.curves.edit()["volume"] = knots; }); };
    };
    // Adds a new track with one note, which is what the record lesson looks for and half of what
    // the strudel lesson needs.
    auto thirdPart = [](Lesson& l) {
        l.editProject([](Opus& p) {
            Part3 extra;
            extra.id = Uuid::make();
            extra.instrument = 2;
            extra.notes.set({added(1.0)});
            p.parts.edit().push_back(extra);
        });
    };
    // Failing rows are mostly near misses. Listening needs beat 4, the start of bar 2, so 3.9
    // fails. A tempo ramp from 99 to 100 fails although its start has changed. A volume curve
    // needs two points of different height. Panning the guitar passes with the piano centred but
    // fails once the piano moves as well.
    const std::vector<Case> cases{
        {Lesson3::listen, "stopped at bar 2", [](Lesson& l) { l.desk->seek(5); }, false},
        {Lesson3::listen, "playing at beat 4", [](Lesson& l) { l.playPast(4); }, true},
        {Lesson3::listen, "playing in bar 1", [](Lesson& l) { l.playPast(3.9); }, false},
        {Lesson3::select, "guitar solo", [](Lesson& l) { l.edit(1, [](Part3& p) { p.solo = true; }); }, true},
        {Lesson3::select, "both soloed",
         [](Lesson& l) {
             // Soloing both parts leaves the guitar no more exposed than before, so the goal is
             // not met.
             l.edit(1, [](Part3& p) { p.solo = true; });
             l.edit(0, [](Part3& p) { p.solo = true; });
         },
         false},
        {Lesson3::select, "soloed but muted",
         [](Lesson& l) { l.edit(1, [](Part3& p) { p.solo = p.mute = true; }); }, false},
        {Lesson3::tone, "felt", [](Lesson& l) { l.edit(0, [](Part3& p) { p.piano = PianoVoice::felt; }); }, true},
        {Lesson3::tone, "guitar voice", [](Lesson& l) { l.edit(1, [](Part3& p) { p.piano = PianoVoice::felt; }); },
         false},
        {Lesson3::tempo, "99", tempo(99, 99), true},
        {Lesson3::tempo, "100", tempo(100, 100), false},
        {Lesson3::tempo, "ramp 99 to 100", tempo(99, 100), false},
        {Lesson3::undo, "untouched", [](Lesson&) {}, false},
        {Lesson3::undo, "undone", [](Lesson& l) { l.desk->history(false); }, true},
        {Lesson3::undo, "undone and redone",
         [](Lesson& l) {
             // The redo brings the wrong note back, so the state of the desk counts and not the
             // fact that undo was once pressed.
             l.desk->history(false);
             l.desk->history(true);
         },
         false},
        {Lesson3::place, "beat 3", [](Lesson& l) { l.edit(0, [](Part3& p) { p.notes.edit().push_back(added(2)); }); },
         true},
        {Lesson3::place, "beat 4", [](Lesson& l) { l.edit(0, [](Part3& p) { p.notes.edit().push_back(added(3)); }); },
         false},
        {Lesson3::record, "a third track with a note", thirdPart, true},
        {Lesson3::record, "a note on the piano",
         [](Lesson& l) { l.edit(0, [](Part3& p) { p.notes.edit().push_back(added(9)); }); }, false},
        {Lesson3::mix, "guitar lower", [](Lesson& l) { l.edit(1, [](Part3& p) { p.volume = 0.6; }); }, true},
        {Lesson3::mix, "piano lower", [](Lesson& l) { l.edit(0, [](Part3& p) { p.volume = 0.6; }); }, false},
        {Lesson3::pan, "guitar 0.1, piano centred", [](Lesson& l) { l.edit(1, [](Part3& p) { p.pan = 0.1; }); },
         true},
        {Lesson3::pan, "guitar 0.1, piano -0.1",
         [](Lesson& l) {
             l.edit(1, [](Part3& p) { p.pan = 0.1; });
             l.edit(0, [](Part3& p) { p.pan = -0.1; });
         },
         false},
        {Lesson3::reverb, "piano send", [](Lesson& l) { l.edit(0, [](Part3& p) { p.sendA = 0.4; }); }, true},
        {Lesson3::reverb, "guitar send", [](Lesson& l) { l.edit(1, [](Part3& p) { p.sendA = 0.4; }); }, false},
        {Lesson3::automation, "low then high", curve({{0, 0.2}, {8, 0.9}}), true},
        {Lesson3::automation, "same height", curve({{0, 0.5}, {8, 0.5}}), false},
        {Lesson3::automation, "one point", curve({{2, 0.5}}), false},
        {Lesson3::master, "-3 dB", [](Lesson& l) { l.editProject([](Opus& p) { p.master.gainDB = -3; }); }, true},
        {Lesson3::master, "+1 dB", [](Lesson& l) { l.editProject([](Opus& p) { p.master.gainDB = 1; }); }, false},
        {Lesson3::pedals, "a knob moved",
         [](Lesson& l) { l.edit(1, [](Part3& p) { p.rig.pedals.at(0).values.at(1) = 0.9; }); }, true},
        {Lesson3::pedals, "a pedal switched off",
         [](Lesson& l) { l.edit(1, [](Part3& p) { p.rig.pedals.at(0).on = false; }); }, false},
        {Lesson3::compare, "a rig cue",
         [](Lesson& l) {
             l.edit(1, [](Part3& p) { p.rigCues.edit().push_back({4, GuitarRig::crunch()}); });
         },
         true},
        {Lesson3::compare, "a rig cue and a piano change",
         [](Lesson& l) {
             // The same cue passes in the row above. The piano's volume is the extra change that
             // spoils it, so this goal also looks at the part outside the task.
             l.edit(1, [](Part3& p) { p.rigCues.edit().push_back({4, GuitarRig::crunch()}); });
             l.edit(0, [](Part3& p) { p.volume = 0.5; });
         },
         false},
        {Lesson3::strudel, "pattern and track",
         [&](Lesson& l) {
             // The track alone fails in the next row. The two edits together satisfy the lesson.
             thirdPart(l);
             l.editProject([](Opus& p) { p.strudelOriginal = Bytes(std::string_view(R"(s("bd ~ sd ~"))")); });
         },
         true},
        {Lesson3::strudel, "a track without a pattern", thirdPart, false},
        {Lesson3::plugins, "untouched", [](Lesson&) {}, false},
    };
    for (const Case& c : cases) {
        Lesson lesson(c.lesson);
        c.act(lesson);
        // An edit the desk refused would leave the project unchanged and could make a failing row
        // pass for the wrong reason, so errors are ruled out first.
        EXPECT_EQ(lesson.desk->error(), "") << rawValue(c.lesson) << ": " << c.name;
        EXPECT_EQ(lesson.attempt.achieved(*lesson.desk), c.achieved) << rawValue(c.lesson) << ": " << c.name;
    }
}

TEST(LessonGoals, AnotherProjectOrMissingPartsNeverPass) {
    Lesson lesson(Lesson3::mix);
    lesson.editProject([](Opus& p) {
        // Lowering the guitar is what the mix lesson asks for. With the part's id replaced, the
        // attempt can no longer find its guitar, so the goal stays unmet.
        p.parts.edit().at(1).volume = 0.1;
        p.parts.edit().at(1).id = Uuid::make();
    });
    EXPECT_FALSE(lesson.attempt.achieved(*lesson.desk));
}

// For these two lessons the right setting is not enough: the desk must also play into bar 2 after
// the latest change. The test follows one assessment through a change, listening, another change
// and listening again.
TEST(Assessment, SelectAndToneMustBeHeard) {
    for (Lesson3 l : {Lesson3::select, Lesson3::tone}) {
        SCOPED_TRACE(std::string(rawValue(l)));
        Lesson lesson(l);
        LessonAttempt3::Assessment a;
        // Meets the lesson's goal each time and varies the volume, so a second call is a real edit
        // that leaves the goal itself fulfilled.
        auto change = [&](double value) {
            if (l == Lesson3::select)
                lesson.edit(1, [&](Part3& p) {
                    p.solo = true;
                    p.volume = value;
                });
            else
                lesson.edit(0, [&](Part3& p) {
                    p.piano = PianoVoice::felt;
                    p.volume = value;
                });
        };
        // The goal is met but nothing has been played, so neither heard nor passed is set.
        change(0.8);
        EXPECT_FALSE(a.update(lesson.attempt, *lesson.desk));
        EXPECT_FALSE(a.passed);
        EXPECT_FALSE(a.heard);
        // Beat 3 is still in the first bar, and 4.5 further down is in the second.
        lesson.playPast(3);
        EXPECT_FALSE(a.update(lesson.attempt, *lesson.desk));
        EXPECT_FALSE(a.passed) << "still in bar 1";
        lesson.playPast(4.5);
        EXPECT_TRUE(a.update(lesson.attempt, *lesson.desk));
        EXPECT_TRUE(a.passed);
        EXPECT_TRUE(a.earned);
        // update() reports the moment of success once. passed and earned stay true, so callers can
        // read the state without another true being returned.
        EXPECT_FALSE(a.update(lesson.attempt, *lesson.desk)) << "true once";
        // The new sound has not been heard, so passed drops. earned stays, because a success once
        // reached is not taken away.
        change(0.6);
        EXPECT_FALSE(a.update(lesson.attempt, *lesson.desk));
        EXPECT_FALSE(a.passed) << "a change after listening";
        EXPECT_TRUE(a.earned);
        lesson.playPast(6);
        // Listening again restores passed, but update() stays false since the lesson was already
        // earned.
        EXPECT_FALSE(a.update(lesson.attempt, *lesson.desk));
        EXPECT_TRUE(a.passed);
    }
}

// Listening is an event and not a state of the project, so the pass must survive the desk going
// back to the start.
TEST(Assessment, ListenStaysPassedAfterStopping) {
    Lesson lesson(Lesson3::listen);
    LessonAttempt3::Assessment a;
    EXPECT_FALSE(a.update(lesson.attempt, *lesson.desk));
    lesson.playPast(4);
    EXPECT_TRUE(a.update(lesson.attempt, *lesson.desk));
    lesson.desk->stop();
    lesson.desk->seek(0);
    // The goal itself reads the desk as it is now and is false again; the memory lies in the
    // assessment.
    EXPECT_FALSE(lesson.attempt.achieved(*lesson.desk));
    EXPECT_FALSE(a.update(lesson.attempt, *lesson.desk));
    EXPECT_TRUE(a.passed);
}

TEST(Assessment, PlaceRecordsThePlacement) {
    Lesson lesson(Lesson3::place);
    LessonAttempt3::Assessment a;
    // 3.5 lies in bar 1 after the gap, so it is the right bar with the wrong beat.
    lesson.edit(0, [](Part3& p) { p.notes.edit().push_back(added(3.5)); });
    EXPECT_FALSE(a.update(lesson.attempt, *lesson.desk));
    EXPECT_EQ(a.placement, Placement::wrongBeat);
    // Takes the wrong note away, and the answer then goes into the gap. The undo further down
    // removes the answer, which brings the placement back to waiting and clears passed but not
    // earned.
    lesson.desk->history(false);
    lesson.attempt.addAnswer(62, *lesson.desk);
    EXPECT_TRUE(a.update(lesson.attempt, *lesson.desk));
    EXPECT_EQ(a.placement, Placement::filled);
    lesson.desk->history(false);
    EXPECT_FALSE(a.update(lesson.attempt, *lesson.desk));
    EXPECT_FALSE(a.passed);
    EXPECT_TRUE(a.earned);
    EXPECT_EQ(a.placement, Placement::waiting);
}

TEST(Assessment, KeptOriginalIsCancelledByALaterEdit) {
    Lesson lesson(Lesson3::plugins);
    LessonAttempt3::Assessment a;
    // Keeping the original is tied to the score's revision at that moment, so it holds just as
    // long as the score is not edited.
    a.originalRevision = lesson.desk->session().scoreRevision();
    EXPECT_TRUE(a.update(lesson.attempt, *lesson.desk));
    EXPECT_TRUE(a.passed);
    lesson.edit(0, [](Part3& p) { p.volume = 0.5; });
    EXPECT_FALSE(a.update(lesson.attempt, *lesson.desk));
    EXPECT_FALSE(a.originalRevision);
    EXPECT_FALSE(a.passed);
    // The content equals the original again, yet the update after the edit has already cleared
    // originalRevision, and undo does not set it.
    lesson.desk->history(false);
    EXPECT_FALSE(a.update(lesson.attempt, *lesson.desk)) << "undoing back does not bring the choice back";
    EXPECT_FALSE(a.passed);
}

TEST(Assessment, ChosenVariationPassesWhileTheDeskHoldsIt) {
    Lesson lesson(Lesson3::plugins);
    LessonAttempt3::Assessment a;
    lesson.edit(0, [](Part3& p) { p.notes.edit().at(1).velocity = 40; });
    // A copy of the project as it stands after the edit. The pass lasts while the desk's project
    // matches it, so the undo below ends it.
    a.chosenVariation = lesson.project();
    EXPECT_TRUE(a.update(lesson.attempt, *lesson.desk));
    lesson.desk->history(false);
    EXPECT_FALSE(a.update(lesson.attempt, *lesson.desk));
    EXPECT_FALSE(a.passed);
}

// Known lessons come out in lesson order with duplicates and empty entries dropped. Matching is
// exact, so a leading space or capitals make a name unknown. Unknown names keep the order in which
// they first appeared: "later,listen,later,sooner" becomes "listen,later,sooner".
TEST(LearningProgress, StorageRoundTrip) {
    struct Case {
        std::string stored;
        std::string storage;
    };
    const std::vector<Case> cases{
        // A lesson this build does not know (a newer build's) is kept, after the known ones.
        {"listen,,bogus,undo", "listen,undo,bogus"},
        {" listen", " listen"},
        {"LISTEN", "LISTEN"},
        {"undo,listen,select", "listen,select,undo"},
        {"", ""},
        {",,,", ""},
        {"plugins,plugins", "plugins"},
        {"later,listen,later,sooner", "listen,later,sooner"},
        {std::string(100000, 'x') + ",tempo", "tempo," + std::string(100000, 'x')},
    };
    // The message shows at most 40 characters, as one case is over 100000 long.
    for (const Case& c : cases) EXPECT_EQ(LearningProgress3(c.stored).storage(), c.storage) << c.stored.substr(0, 40);

    EXPECT_EQ(LearningProgress3("").next(), Lesson3::listen);
    // next() gives the first lesson in order that is not completed, and nothing once the whole
    // list is done.
    EXPECT_EQ(LearningProgress3("listen,select").next(), Lesson3::tone);
    LearningProgress3 all;
    for (Lesson3 l : allLessons) all.completed.insert(l);
    EXPECT_FALSE(all.next());
    // With every lesson completed, writing and reading back must give an equal value.
    EXPECT_EQ(LearningProgress3(all.storage()), all);
}

}  // namespace
}  // namespace quillmar::learning
