/*
 * Checks what inserting a recorded take changes in the project, what a single undo restores, and
 * when the insert is refused. Each test records a one-note take against the desk's current loop
 * and position, then hands it to insertPhrase with the id of the take that counts as heard. The
 * messages are compared in English, so the fixture switches the language and puts it back.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "core/Failure.h"
#include "core/Lang.h"
#include "desk/Desk3.h"
#include "phrase/PhraseInsert3.h"
#include "phrase/PhraseRecording3.h"
#include "support/ProjectDesk.h"

namespace quillmar::phrase {
namespace {

using document::Opus;

struct PhraseInsert : ::testing::Test {
    bool was = Lang::english();
    test::ProjectDesk project;
    desk::Desk3& desk = *project.desk;

    void SetUp() override {
        Lang::setEnglish(true);
        ASSERT_NO_FATAL_FAILURE(project.install());
    }
    void TearDown() override { Lang::setEnglish(was); }

    // A one-note take recorded against the desk as it stands.
    PhraseTake3 take() {
        PhraseRecording3 r(PhraseSelection3(desk), 0, 1'000'000'000, {});
        r.touch(1, 60, r.origin() + 1);
        return r.finish(r.end());
    }
};

// Turns the outcome into text: the error's message, or an empty string on success, in which case
// the take really has been inserted. Exceptions other than OpusError pass through to the test.
std::string refusal(desk::Desk3& desk, const PhraseTake3& take, std::optional<Uuid> heard) {
    try {
        insertPhrase(desk, take, heard);
        return "";
    } catch (const OpusError& e) {
        return e.message();
    }
}

TEST_F(PhraseInsert, OneUndoRemovesExactlyTheNewTrack) {
    desk.seek(4 * 5 + 2);  // bar 5
    desk.setTab(2);
    const Opus before = desk.session().current().score;
    const PhraseTake3 t = take();
    insertPhrase(desk, t, t.id);
    const auto& now = desk.session().current();
    EXPECT_EQ(now.score, t.score);
    EXPECT_EQ(now.score.parts->back().id, t.part.id);
    EXPECT_EQ(now.focus, t.part.id);
    // The desk moves from beat 22 to the phrase's first beat, 4 * 5 = 20.
    EXPECT_EQ(now.at, 20);
    EXPECT_EQ(desk.tab(), 0);
    EXPECT_EQ(desk.hint(), "Take inserted. Undo removes the new track.");
    desk.history(false);
    EXPECT_EQ(desk.session().current().score, before);
}

TEST_F(PhraseInsert, APhraseFromBarZeroSeeksToBeatZero) {
    desk.setLoop(BarLoop3{0, 4});
    desk.seek(3);
    const PhraseTake3 t = take();
    insertPhrase(desk, t, t.id);
    EXPECT_EQ(desk.session().current().at, 0);
}

TEST_F(PhraseInsert, RefusesUnheardTakesAndStaleSelections) {
    const PhraseTake3 t = take();
    const PhraseTake3 other = take();
    const Opus before = desk.session().current().score;
    const std::string listen = "Listen to this take before inserting.";
    EXPECT_EQ(refusal(desk, t, std::nullopt), listen);
    EXPECT_EQ(refusal(desk, t, other.id), listen);
    // One beat's move is enough to make the take stale, even though it was heard.
    desk.seek(1);
    EXPECT_EQ(refusal(desk, t, t.id), "Project or selection changed. Reopen Recording.");
    desk.seek(0);
    desk.setLoop(BarLoop3{0, 4});
    EXPECT_EQ(refusal(desk, t, t.id), "Project or selection changed. Reopen Recording.");
    EXPECT_EQ(desk.session().current().score, before);
    // With the loop off and the position back at 0, the desk matches the take again.
    desk.setLoop(std::nullopt);
    desk.seek(0);
    EXPECT_EQ(refusal(desk, t, t.id), "");  // the take stayed usable
}

}  // namespace
}  // namespace quillmar::phrase
