/*
 * Tests the edits of a single note at two levels. The static functions take a note by value and
 * return the changed one, so they are checked without an editor. The rest goes through an editor
 * on a desk of fakes, where a tap first chooses the note, each call then edits the chosen one, and
 * the desk's undo ledger shows how many steps were recorded. The tapped point comes from the
 * visible window, so the page has to be set before the tap.
 */
#include <gtest/gtest.h>

#include "Fixture.h"

namespace quillmar::editors {
namespace {

using document::Tone3;
using testing::Editing;
using testing::project;
using testing::tone;

TEST(NoteDetails, FormulasClampStepAndRound) {
    // Lambdas without captures convert to the plain function pointer, so different step functions
    // share one loop.
    struct Case {
        const char* what;
        Tone3 (*edit)(Tone3);
        Tone3 in;
        double start, duration;
    };
    // The song has 32 beats and 4 steps to a beat, so one step is 0.25. A start of 30.9 would move
    // to 31.15 but stops at 32 − 1 = 31, and a length of 0.5 from 31.5 cannot grow because it
    // already ends at 32.
    const Case cases[] = {
        {"start stays at 0", [](Tone3 t) { return NoteEdit3::startStep(t, -1, 32, 4); }, tone(60, 0, 1), 0, 1},
        {"start stops at the end", [](Tone3 t) { return NoteEdit3::startStep(t, 1, 32, 4); }, tone(60, 30.9, 1), 31, 1},
        {"a short note keeps its length", [](Tone3 t) { return NoteEdit3::durationStep(t, -1, 32, 4); },
         tone(60, 1, 0.0625), 1, 0.0625},
        {"a beat shrinks by a step", [](Tone3 t) { return NoteEdit3::durationStep(t, -1, 32, 4); }, tone(60, 1, 1), 1, 0.75},
        {"a length never passes the end", [](Tone3 t) { return NoteEdit3::durationStep(t, 1, 32, 4); },
         tone(60, 31.5, 0.5), 31.5, 0.5},
        {"no note below 1/3840", [](Tone3 t) { return NoteEdit3::durationStep(t, -1, 32, 4); },
         tone(60, 1, 0.0001), 1, 1.0 / 3840},
    };
    for (const Case& c : cases) {
        const Tone3 out = c.edit(c.in);
        EXPECT_DOUBLE_EQ(out.start, c.start) << c.what;
        EXPECT_DOUBLE_EQ(out.duration, c.duration) << c.what;
    }
    EXPECT_EQ(NoteEdit3::pitchStep(tone(108, 0, 1), 1, 21, 108).pitch, 108);
    EXPECT_EQ(NoteEdit3::pitchStep(tone(60, 0, 1), -1, 21, 108).pitch, 59);

    // A bend turns only a normal note into a "bend" one; another style, such as vibrato, is kept.
    // An amount as small as 0.0005 counts as no bend.
    Tone3 normal = tone(60, 0, 1);
    EXPECT_EQ(NoteEdit3::bent(normal, 2.5).style, "bend");
    EXPECT_DOUBLE_EQ(NoteEdit3::bent(normal, 2.5).bend, 2.5);
    EXPECT_EQ(NoteEdit3::bent(normal, 0.0005).style, "normal");
    Tone3 vibrato = normal;
    vibrato.style = "vibrato";
    EXPECT_EQ(NoteEdit3::bent(vibrato, 2.5).style, "vibrato");

    // The copy starts where the original ends, at 31.875, and is cut to the 0.125 beats left. A
    // note that ends exactly at 32 leaves no room and gives no copy.
    auto copy = NoteEdit3::copied(tone(60, 30.875, 1), 32);  // ends 1/8 before the end
    ASSERT_TRUE(copy);
    EXPECT_DOUBLE_EQ(copy->start, 31.875);
    EXPECT_DOUBLE_EQ(copy->duration, 0.125);
    EXPECT_FALSE(NoteEdit3::copied(tone(60, 31, 1), 32));
}

TEST(NoteDetails, EveryEditOfTheChosenNoteIsOneUndoStep) {
    Tone3 note = tone(60, 1.13, 0.3);
    Editing e(project(0, {note}));
    e.tap(e.x(1.2), e.y(60));
    ASSERT_EQ(e.editor->chosen(), note.id);

    // With steps of 0.25, 1.13 is 4.52 steps and goes to 5, and the length 0.3 is 1.2 steps and
    // goes to 1. The tap before it recorded nothing, so this is the first undo step.
    e.editor->quantizeActive();
    EXPECT_DOUBLE_EQ(e.notes()[0].start, 1.25);
    EXPECT_DOUBLE_EQ(e.notes()[0].duration, 0.25);
    EXPECT_EQ(e.undos(), 1u);

    e.editor->stepPitch(1);
    // Velocity is stored whole, with 100.5 rounding up to 101. Lag is given in milliseconds but
    // stored in seconds.
    e.editor->setVelocity(100.5);
    e.editor->setBend(2.5);
    e.editor->setLagMs(20);
    // Changing the style leaves the bend amount of 2.5 in the note.
    e.editor->setStyle("legato");
    EXPECT_EQ(e.undos(), 6u);
    const Tone3& edited = e.notes()[0];
    EXPECT_EQ(edited.pitch, 61);
    EXPECT_EQ(edited.velocity, 101);
    EXPECT_DOUBLE_EQ(edited.bend, 2.5);
    EXPECT_DOUBLE_EQ(edited.lag, 0.02);
    EXPECT_EQ(edited.style, "legato");
    EXPECT_EQ(e.editor->activeValue().value("lag").toDouble() * 1000, 20);
    // An unknown style is ignored and adds no undo step.
    e.editor->setStyle("nonsense");
    EXPECT_EQ(e.undos(), 6u);

    e.editor->copyActive();
    ASSERT_EQ(e.notes().size(), 2u);
    EXPECT_EQ(e.editor->chosen(), e.notes()[1].id);  // the details move to the copy
    EXPECT_EQ(e.undos(), 7u);

    // The copy is the chosen note now, so it is the one deleted, and nothing stays chosen.
    e.editor->deleteActive();
    EXPECT_EQ(e.notes().size(), 1u);
    EXPECT_FALSE(e.editor->chosen());
    EXPECT_EQ(e.undos(), 8u);
}

TEST(NoteDetails, CopyAtTheEndShowsTheMessageAndTheAlertTranslatesIt) {
    Tone3 last = tone(60, 31, 1);
    Editing e(project(0, {last}));
    // The window of 4 beats must start at 28 for beat 31.5 to lie on the canvas.
    e.editor->setPage(28);
    e.tap(e.x(31.5), e.y(60));
    e.editor->copyActive();
    EXPECT_EQ(e.notes().size(), 1u);
    EXPECT_EQ(e.editor->info(), "工程末端没有空间");
    EXPECT_EQ(e.editor->alertText(), "工程末端没有空间");
    // The alert is translated when it is read, so a message already raised follows a language
    // switch.
    e.editor->setEnglish(true);
    EXPECT_EQ(e.editor->alertText(), "No space left at the end of the project.");
    e.editor->clearInfo();
    EXPECT_TRUE(e.editor->info().empty());
}

TEST(NoteToolbar, PagingZoomAndFaces) {
    Editing e(project(0, {}));
    EXPECT_DOUBLE_EQ(e.editor->start(), 0);
    e.editor->nextPage();
    EXPECT_DOUBLE_EQ(e.editor->start(), 4);
    EXPECT_FALSE(e.editor->following());
    // Eleven pages of 4 beats would reach 44; the start stops at 32 − 4 = 28.
    for (int i = 0; i < 10; ++i) e.editor->nextPage();
    EXPECT_DOUBLE_EQ(e.editor->start(), 28);  // never past T − span
    e.editor->followPlayhead();
    EXPECT_TRUE(e.editor->following());
    // Each zoom step doubles or halves the window within 1 … 16 beats; the repeated last value in
    // each list checks the limit.
    for (double w : {8.0, 16.0, 16.0}) {
        e.editor->zoomOut();
        EXPECT_DOUBLE_EQ(e.editor->window(), w);
    }
    for (double w : {8.0, 4.0, 2.0, 1.0, 1.0}) {
        e.editor->zoomIn();
        EXPECT_DOUBLE_EQ(e.editor->window(), w);
    }
    EXPECT_EQ(e.editor->gridLabel(), "1/16");
    // Five steps to a beat have no note value to show, so the label falls back to the plain word.
    e.editor->setGrid(5);
    EXPECT_EQ(e.editor->gridLabel(), "网格");
    EXPECT_EQ(e.editor->drawLabel(2), "2 格");
    e.editor->setEnglish(true);
    EXPECT_EQ(e.editor->gridLabel(), "Grid");
    EXPECT_EQ(e.editor->drawLabel(1), "1 step");
    EXPECT_EQ(e.editor->drawLabel(8), "8 steps");
    EXPECT_EQ(e.editor->styleTitle("odd"), "Normal");
    EXPECT_EQ(e.editor->styleTitle("bend"), "Bend");
}

TEST(NoteToolbar, TurningPreviewOffStopsTheAudition) {
    Editing e(project(0, {}));
    e.editor->setAudition(true);
    e.tap(e.x(1), e.y(60));
    // Waiting for the render to begin makes sure that switching off stops a running one.
    ASSERT_TRUE(e.fakes.renderer->waitForCalls(1));
    EXPECT_TRUE(e.editor->auditioning());
    e.editor->setAudition(false);
    EXPECT_FALSE(e.editor->auditioning());
    EXPECT_TRUE(e.fakes.renderer->waitForEnd(0));  // the render saw its stop
}

}  // namespace
}  // namespace quillmar::editors
