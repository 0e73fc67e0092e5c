// Ear practice on the stage: opening and closing, the phrase on the live mixer with the beat followed,
// single keys, the exported ending and the way back to the studio window.
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include "core/HostTime.h"
#include "desk/Desk3.h"
#include "devices/Keyboard3.h"
#include "document/Opus.h"
#include "platform/midi/fake/FakeMIDI3.h"
#include "stage/StageFixture.h"

namespace quillmar::stage::testing {
namespace {

using Playback = Practice3::Playback;
using Ending = Practice3::Ending;

// Adds to the shared stage fixture a studio that already has a practice open, and a view of the
// mixer's sounds in frames. Tests move the mixer's clock by hand with advance() and then let the
// event loop run, so the expected beats and lengths are exact frame counts.
class StagePractice : public StageTest {
public:
    // Idle on the piano in the performance desk, with a game open.
    std::unique_ptr<Studio> practising() {
        // The order matters: openPractice() is refused unless the stage already shows the idle
        // piano, so the song, the desk and the track are set first. Tests that need a refused or
        // differently opened practice build the studio themselves.
        auto studio = make();
        studio->setSong(song());
        studio->setProducing(false);
        studio->select(0, 0);
        studio->openPractice();
        return studio;
    }

    // Holds a length instead of a stop frame, and a start relative to a chosen frame, so an
    // expected phrase reads the same wherever the clock stood. The defaulted comparison lets whole
    // vectors be checked at once.
    struct Scheduled {
        std::int64_t n, start, length;
        friend bool operator==(const Scheduled&, const Scheduled&) = default;
    };
    // What the mixer holds, relative to `from`.
    static std::vector<Scheduled> scheduled(Studio& studio, std::int64_t from) {
        std::vector<Scheduled> out;
        for (const auto& s : sounds(studio)) out.push_back({s.n, s.start - from, s.stop - s.start});
        return out;
    }
    // Lets the follow timer tick.
    static void ticks() { QTest::qWait(80); }
};

TEST_F(StagePractice, OpensOnlyOnTheIdlePianoInModeZero) {
    struct Case {
        const char* name;
        std::function<void(Studio&)> set;
        bool opens;
    };
    // Each case departs from the same idle piano in one respect, so a refusal can only come from
    // that one setting.
    const std::vector<Case> cases{
        {"idle piano", [](Studio&) {}, true},
        {"guitar", [](Studio& s) { s.select(1, 0); }, false},
        {"mode 1", [](Studio& s) { s.setMode(1); }, false},
        {"transport", [](Studio& s) { s.setRunning(true); }, false},
        {"alert", [](Studio& s) { s.setAlert("x"); }, false},
        {"sheet", [](Studio& s) { s.setSheet("tempo"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto studio = make();
        studio->setSong(song());
        studio->select(0, 0);
        // Leaves a key held before opening, which gives the check for an empty held() below
        // something to prove.
        studio->hit(0, 60, 0.5);
        c.set(*studio);
        studio->openPractice();
        EXPECT_EQ(studio->practice() != nullptr, c.opens);
        if (c.opens) {
            EXPECT_TRUE(studio->held().empty());
            // An opened game must equal a default one except for inputStart, which differs from
            // run to run and is therefore copied across before comparing.
            EXPECT_EQ(*studio->practice(), [&] {
                Practice3 fresh;
                fresh.inputStart = studio->practice()->inputStart;
                return fresh;
            }());
        }
        // Stops the transport that one case started before its studio is destroyed; in the other
        // cases it was never running.
        studio->setRunning(false);
    }
}

TEST_F(StagePractice, TheOriginalAtEightyBPMIsFollowedBeatByBeat) {
    auto studio = practising();
    QSignalSpy changed(studio.get(), &Studio::practiceChanged);
    // Moves the clock off zero, so a phrase scheduled at frame 0 instead of at the current frame
    // would fail the check.
    advance(*studio, 1'000);
    const std::int64_t start = counter(*studio);
    studio->hearPhrase(Playback::original);
    EXPECT_EQ(changed.count(), 2) << "the pause restarts the input, then the playback starts";
    ASSERT_TRUE(studio->practice()->playback);
    EXPECT_EQ(studio->practice()->beat, 0);
    // At 80 BPM a beat is 44'100 × 60 / 80 = 33'075 frames, so the notes start at 0, 33'075,
    // 66'150 and 99'225. Each sounds for 80% of its beat, 26'460 frames.
    EXPECT_EQ(scheduled(*studio, start), (std::vector<Scheduled>{{66, 0, 26'460},
                                                                  {64, 33'075, 26'460},
                                                                  {62, 66'150, 26'460},
                                                                  {61, 99'225, 26'460}}));
    EXPECT_EQ(studio->practice()->illuminated(), 66);
    // Keys during a playback are ignored, and a preview too.
    const Practice3 playing = *studio->practice();
    // 66 is the pitch now lit, so outside a playback it would count as a match. Both the game and
    // the number of sounds must stay as they were.
    studio->hit(0, 66, 0.5);
    studio->previewKey(66, true);
    EXPECT_EQ(*studio->practice(), playing);
    EXPECT_EQ(sounds(*studio).size(), 4u);

    // advance() moves only the clock; the beat changes when the follow timer next reads it, hence
    // ticks() before each check. Frame 99'224 is the last of the third beat, so the zero-based
    // beat is 2, and one frame later it is 3.
    advance(*studio, start + 99'224);
    ticks();
    EXPECT_EQ(studio->practice()->beat, 2);
    advance(*studio, start + 99'225);
    ticks();
    EXPECT_EQ(studio->practice()->beat, 3);
    EXPECT_EQ(studio->practice()->illuminated(), 61);
    changed.clear();
    // The last frame of the fourth beat: 4 × 33'075 = 132'300, less one. The beat is still 3 and
    // the playback still runs, so the timer has nothing new to publish.
    advance(*studio, start + 132'299);
    ticks();
    EXPECT_TRUE(studio->practice()->playback);
    EXPECT_EQ(changed.count(), 0) << "an unchanged beat is not published";
    // The phrase ends with its fourth beat, not when its last note falls silent at 99'225 + 26'460
    // = 125'685. Ending it is one published change.
    advance(*studio, start + 132'300);
    ticks();
    EXPECT_FALSE(studio->practice()->playback);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(StagePractice, SlowRestAnswerSchedulesOneNoteFewerButLastsEveryBeat) {
    auto studio = practising();
    // Slow practice has beats of 44'100 frames, which is 60 BPM, with notes of 80% of that,
    // 35'280. The rest takes the fourth place, so only three notes reach the mixer.
    studio->updatePractice([](Practice3& g) {
        g.slow = true;
        g.ending = Ending::rest();
    });
    const std::int64_t start = counter(*studio);
    studio->hearPhrase(Playback::answer);
    EXPECT_EQ(scheduled(*studio, start),
              (std::vector<Scheduled>{{66, 0, 35'280}, {64, 44'100, 35'280}, {62, 88'200, 35'280}}));
    // 3 × 44'100 is where the rest begins. The beat moves on to 3 with no key lit, and the
    // playback lasts until 4 × 44'100 = 176'400.
    advance(*studio, start + 132'300);
    ticks();
    EXPECT_EQ(studio->practice()->beat, 3);
    EXPECT_FALSE(studio->practice()->illuminated());
    EXPECT_TRUE(studio->practice()->playback);
    advance(*studio, start + 176'400);
    ticks();
    EXPECT_FALSE(studio->practice()->playback);

    // Hearing the answer while choosing plays nothing after the pause.
    studio->updatePractice([](Practice3& g) { g.ending = Ending::choosing(); });
    studio->hearPhrase(Playback::answer);
    EXPECT_FALSE(studio->practice()->playback);
    EXPECT_TRUE(std::all_of(sounds(*studio).begin(), sounds(*studio).end(),
                            [&](const Heard& h) { return h.stop <= counter(*studio); }));
}

TEST_F(StagePractice, PauseClearsTheChainAndExitRestoresTheSongSound) {
    auto studio = practising();
    // Gives each field the pause must reset a value that differs from its reset state, so that the
    // checks below cannot pass by accident.
    studio->updatePractice([](Practice3& g) {
        g.timingEnabled = true;
        g.previous = Practice3::Stamp{Practice3::Input::surface(), 1};
        g.timing = Practice3::Timing::steady();
        g.inputStart = 0;
    });
    studio->hearPhrase(Playback::original);
    // Taken just before the pause, so an inputStart at or after it shows that the pause set a new
    // one in place of the 0 above.
    const std::uint64_t before = hostTime();
    studio->pausePractice(false);
    const auto& game = *studio->practice();
    EXPECT_FALSE(game.playback || game.previous || game.timing);
    EXPECT_GE(game.inputStart, before);
    // Notes of the phrase that were still to come are cut as well: no sound may stop later than
    // the current frame.
    for (const auto& s : sounds(*studio)) EXPECT_LE(s.stop, counter(*studio));

    // Closing puts the song's room back: pans set aside meanwhile return to the song's.
    Song panned = studio->song();
    panned.pan[0] = 0.6;
    studio->setSong(panned);
    const auto songPans = studio->audio().mix().pans();
    // Applies the fixture's own song, without the changed pan, straight to the mixer. The
    // assertion after it makes sure the pans really differ, or the restoring check would prove
    // nothing.
    studio->audio().mix().setRoom(song(), 0, 0, false);
    ASSERT_NE(studio->audio().mix().pans(), songPans);
    QSignalSpy changed(studio.get(), &Studio::practiceChanged);
    // With true the practice is closed, where false above only paused it. Closing is published
    // once, although nothing was playing any more.
    studio->pausePractice(true);
    EXPECT_FALSE(studio->practice());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(studio->audio().mix().pans(), songPans);
    studio->pausePractice(true);  // nothing open: nothing happens
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(StagePractice, EveryChangeIsPublishedOnce) {
    auto studio = practising();
    QSignalSpy changed(studio.get(), &Studio::practiceChanged);
    const std::vector<std::function<void()>> changes{
        [&] { studio->hit(0, 66, 0.5); },
        [&] { studio->release(0); },
        [&] { studio->hit(0, 60, 0.5); },
        [&] { studio->updatePractice([](Practice3& g) { g.requestHint(std::nullopt); }); },
        [&] { studio->updatePractice([](Practice3& g) { g.showKeys = true; }); },
    };
    // Running totals, not counts per step. The release adds nothing, so the total stays at 1, and
    // each of the other four changes adds exactly one.
    const std::vector<int> expected{1, 1, 2, 3, 4};
    for (std::size_t i = 0; i < changes.size(); ++i) {
        changes[i]();
        EXPECT_EQ(changed.count(), expected[i]) << i;
    }
    // An update that leaves the game equal to what it was must stay silent, even though the
    // function ran.
    studio->updatePractice([](Practice3&) {});
    EXPECT_EQ(changed.count(), 4) << "no change, no notice";
}

TEST_F(StagePractice, KeysPreviewAndAnswerOnThePiano) {
    auto studio = practising();
    // 21 and 108 are the lowest and highest keys of an 88-key piano, and 20 and 109 lie just
    // outside. The outer two must add no sound.
    for (const auto& [pitch, sounds_] : std::vector<std::pair<std::int64_t, bool>>{{108, true}, {21, true},
                                                                                   {109, false}, {20, false}}) {
        const auto before = sounds(*studio).size();
        const Practice3 game = *studio->practice();
        studio->previewKey(pitch, false);
        EXPECT_EQ(sounds(*studio).size(), before + (sounds_ ? 1 : 0)) << pitch;
        EXPECT_EQ(*studio->practice(), game) << "a preview leaves the game as it was";
    }
    // The clock has not moved since the previews, so the newest sound starts at the current frame
    // and lasts the fixed key length.
    const auto last = sounds(*studio).back();
    EXPECT_EQ(last.stop - last.start, Studio::keyFrames);
    EXPECT_EQ(last.start, counter(*studio));
    // As an answer it plays into the game as the accessible input.
    studio->updatePractice([](Practice3& g) { g.timingEnabled = true; });
    studio->previewKey(66, true);
    EXPECT_EQ(studio->practice()->matched, 1);
    EXPECT_EQ(studio->practice()->previous->input, Practice3::Input::accessible());
    // Not on another track, and not while a file waits to be saved.
    studio->setExporting(true);
    // 64 is the right next pitch after 66, so a count that stays at 1 shows the key was refused,
    // not judged wrong. The same key is accepted further down, once exporting has ended.
    studio->previewKey(64, true);
    EXPECT_EQ(studio->practice()->matched, 1);
    studio->setExporting(false);
    // No sound server: the silent clock runs and the key still counts.
    studio->audio().shutdown();
    server.setAvailable(false);
    studio->previewKey(64, true);
    EXPECT_TRUE(studio->silent());
    EXPECT_EQ(studio->practice()->matched, 2);
}

TEST_F(StagePractice, WithoutASoundServerThePhraseStillEnds) {
    // Set before the studio is made, so it never has a sound server. Nothing calls advance() here:
    // the silent clock runs in real time, and four beats at 80 BPM take 3 seconds, well within the
    // 8 allowed.
    server.setAvailable(false);
    auto studio = practising();
    studio->hearPhrase(Playback::original);
    EXPECT_TRUE(studio->silent());
    EXPECT_TRUE(studio->practice()->playback);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !studio->practice()->playback; }, 8000));
    // Stop ends a playback too.
    studio->hearPhrase(Playback::original);
    studio->pausePractice(false);
    EXPECT_FALSE(studio->practice()->playback);
}

TEST_F(StagePractice, ExportOffersTheEndingAndClosingKeepsAnUnexportedOne) {
    auto studio = practising();
    studio->exportAnswer();  // listening: no answer
    EXPECT_FALSE(studio->exporting());
    studio->updatePractice([](Practice3& g) { g.ending = Ending::note(69); });
    studio->exportAnswer();
    EXPECT_TRUE(studio->exporting());
    EXPECT_EQ(studio->filename(), "Jade Steps - My ending.mid");
    EXPECT_EQ(studio->file().format, desk::ExportFile3::Format::mid);
    EXPECT_EQ(studio->file().data, studio->practice()->midi());
    studio->setExporting(false);

    // Unexported: closing is refused until discarded.
    studio->closePractice(false);
    ASSERT_TRUE(studio->practice());
    // An export is remembered as the answer together with its tempo, and only a match on both lets
    // closing go ahead without discarding. At the slow tempo the 80 no longer matches; back at
    // normal speed it does, with no second export.
    studio->updatePractice([](Practice3& g) { g.exported = Practice3::ExportedEnding{*g.answer(), 80}; });
    studio->updatePractice([](Practice3& g) { g.slow = true; });  // another tempo: unexported again
    studio->closePractice(false);
    ASSERT_TRUE(studio->practice());
    studio->updatePractice([](Practice3& g) { g.slow = false; });
    studio->closePractice(false);
    EXPECT_FALSE(studio->practice());

    auto other = practising();
    other->updatePractice([](Practice3& g) { g.ending = Ending::rest(); });
    // A busy stage refuses to close even when told to discard the ending, so the practice outlasts
    // the first call.
    other->setBusy(true);
    other->closePractice(true);
    EXPECT_TRUE(other->practice());
    other->setBusy(false);
    other->closePractice(true);
    EXPECT_FALSE(other->practice());
}

TEST_F(StagePractice, AnExportThatCannotRenderShowsTheAlertAndStaysPaused) {
    auto studio = practising();
    // A length the panel never sets: the file's meter fails validation.
    studio->updatePractice([](Practice3& g) {
        g.length = 0;
        g.ending = Ending::rest();
    });
    for (bool english : {false, true}) {
        // Cleared on each pass, so the text checked below comes from this export and not from the
        // previous language's.
        studio->setAlert("");
        studio->setEnMode(english);
        studio->exportAnswer();
        EXPECT_EQ(studio->alert(), english ? "Could not export your ending" : "无法导出答句");
        EXPECT_FALSE(studio->exporting());
        ASSERT_TRUE(studio->practice());
        EXPECT_FALSE(studio->practice()->playback);
    }
    studio->setEnMode(false);
    studio->setAlert("");
}

TEST_F(StagePractice, FromTheLearningCentreClosingGoesBackAndReopensTheSheet) {
    auto studio = make();
    studio->setSong(song());
    std::shared_ptr<desk::Desk3> desk = desk::Desk3::exercise(document::Opus());
    studio->setDesk(desk);
    // Track 2, mode 1 and a stage that is not full all differ from what practice switches to, so
    // both the switch and the way back can be seen.
    studio->select(2, 1);
    studio->setMode(1);
    studio->setPage(0);
    studio->setFull(false);
    ASSERT_TRUE(studio->producing());
    studio->openPianoPractice(true);
    ASSERT_TRUE(studio->practice());
    EXPECT_FALSE(studio->producing());
    EXPECT_EQ(studio->track(), 0);
    EXPECT_EQ(studio->mode(), 0);
    EXPECT_TRUE(studio->full());
    // The origin recorded at opening is what closing returns to, including track 2 and the stage
    // not being full.
    EXPECT_EQ(studio->practice()->origin, (Practice3::Origin{true, 2, 1, 0, false}));

    studio->closePractice(false);
    EXPECT_FALSE(studio->practice());
    EXPECT_TRUE(studio->producing());
    EXPECT_EQ(studio->track(), 2);
    EXPECT_EQ(studio->mode(), 1);
    EXPECT_FALSE(studio->full());
    EXPECT_EQ(desk->sheet(), desk::Sheet3::learn);

    // From the studio window: back without the sheet.
    desk->setSheet(std::nullopt);
    studio->openPianoPractice(false);
    ASSERT_TRUE(studio->practice());
    studio->closePractice(false);
    EXPECT_TRUE(studio->producing());
    EXPECT_FALSE(desk->sheet());

    // Not from the performance desk, and not on a busy stage.
    studio->setProducing(false);
    studio->openPianoPractice(false);
    EXPECT_FALSE(studio->practice());
    // Back in the studio window, so that being busy is the only reason left for the refusal.
    studio->setProducing(true);
    studio->setBusy(true);
    studio->openPianoPractice(true);
    EXPECT_FALSE(studio->practice());
    EXPECT_TRUE(studio->producing());
}

TEST_F(StagePractice, AMIDINoteReachesTheGameWithItsChannelAndTime) {
    auto studio = practising();
    auto midi = std::make_shared<platform::FakeMIDI3>();
    devices::Keyboard3 keyboard(midi);
    studio->bindPerformanceMIDI(keyboard);
    // Zero puts inputStart ahead of the small invented event times used here.
    studio->updatePractice([](Practice3& g) {
        g.timingEnabled = true;
        g.inputStart = 0;
    });
    keyboard.event(7'000, 9, 5, 66, 90);
    ASSERT_TRUE(studio->practice()->previous);
    EXPECT_EQ(*studio->practice()->previous, (Practice3::Stamp{Practice3::Input::midi(5), 7'000}));
    keyboard.event(7'100, 8, 5, 66, 0);
    // Event times are in nanoseconds, and 750'000'000 is one beat at 80 BPM. Measured from the
    // first note's start at 7'000, not from its release at 7'100, the second note is exactly on
    // the beat, so the timing is steady.
    keyboard.event(7'000 + 750'000'000, 9, 5, 64, 90);
    EXPECT_EQ(studio->practice()->timing, Practice3::Timing::steady());
}

}  // namespace
}  // namespace quillmar::stage::testing
