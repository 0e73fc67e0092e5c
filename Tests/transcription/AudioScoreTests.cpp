/*
 * Follows a passage of a recording on its way to a melody track: a selection is made on a desk
 * whose focus is the audio track, read as 12 kHz samples, detected into events, corrected in a
 * review, previewed as a WAV and inserted as a new part. Refusals are compared as message text in
 * a chosen language, with the empty string standing for success. The fixture's recording and desk
 * have to match, because selections take their clip from the one and their focus from the other. A
 * test that swaps the recording therefore reopens the desk before it selects again.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stop_token>

#include "core/Catalogue.h"
#include "core/Failure.h"
#include "desk/Desk3.h"
#include "desk/fake/EditGroupSeam.h"
#include "desk/fake/FakeDeskServices3.h"
#include "document/BeatClock3.h"
#include "support/Tools.h"
#include "transcription/AudioScore3.h"
#include "transcription/Support.h"

namespace quillmar::transcription {
namespace {

using document::Opus;
using document::Part3;
using testing::hz;
using testing::Language;
using testing::note;
using testing::Recording;
using testing::tone;
using testing::wav;


MelodyReview3 reviewOf(std::vector<Event> events, std::int64_t index = 0) {
    MelodyReview3 r;
    // Copied before the move on the next line; in the other order detected would be copied from a
    // moved-from vector and no longer match events.
    r.detected = events;
    r.events = std::move(events);
    r.index = index;
    return r;
}

// ---- MelodyReview3 ------------------------------------------------------------------------------------

TEST(MelodyReview, PickSelectsTheNearestNoteAndTheEarlierOnATie) {
    // The notes cover 0 to 1 s, 2 to 3 s and 4 to 4.5 s, with gaps between them in which the
    // nearest edge decides.
    MelodyReview3 r = reviewOf({note(0, 1, 60), note(2, 1, 62), note(4, 0.5, 64)});
    struct Case {
        double at;
        std::int64_t index;
    } cases[] = {{0.5, 0}, {1.5, 0} /* halfway between 0's end and 1's start */, {1.6, 1}, {2.5, 1},
                 {3.9, 2}, {60, 2} /* after the last */, {-5, 0}};
    // One review serves all the cases, so each pick has to replace the index left by the one
    // before. At 1.6 s, for example, note 0 ended 0.6 s ago and note 1 starts in 0.4 s, which
    // makes it note 1.
    for (const auto& c : cases) {
        r.pick(c.at);
        EXPECT_EQ(r.index, c.index) << c.at;
    }
    // The last case above left index 0, and a time that is not a number must not move it to
    // anything else.
    r.pick(std::nan(""));
    EXPECT_EQ(r.index, 0);
    // With no notes the index still has to come out as 0, not as -1 or a position past the end.
    MelodyReview3 empty;
    empty.pick(1);
    EXPECT_EQ(empty.index, 0);
}

TEST(MelodyReview, AdjustMovesOneSemitoneWithinTheInstrument) {
    const std::int64_t piano = 0, drums = 3, voice = 4;
    // Note 0 sits on the piano's highest pitch and note 1 well inside the range, so one review
    // covers both the limit and free movement.
    MelodyReview3 r = reviewOf({note(0, 1, static_cast<int>(high()[piano])), note(1, 1, 60)});
    r.adjust(1, piano);  // already at the top
    EXPECT_EQ(r.events[0].pitch, high()[piano]);
    EXPECT_FALSE(r.corrected());
    r.adjust(-1, piano);
    EXPECT_EQ(r.events[0].pitch, high()[piano] - 1);
    EXPECT_TRUE(r.corrected());
    r.index = 1;
    // Only steps of one semitone count; 2, 0 and -2 are ignored, not cut down to 1.
    for (int step : {2, 0, -2}) r.adjust(step, piano);
    // Drums and voice are in the instrument list but take no correction. The other two indexes lie
    // just outside the list on either side, -1 before it and cn().size() after it, and must be
    // ignored without a lookup.
    for (std::int64_t instrument : {drums, voice, std::int64_t(-1), std::int64_t(cn().size())}) r.adjust(1, instrument);
    EXPECT_EQ(r.events[1].pitch, 60);
    // Note 0 is still a semitone below its detected pitch, so corrected() answers for the selected
    // note and not for the whole melody.
    EXPECT_FALSE(r.corrected());
    // Past the two notes there is nothing selected: the adjustment does nothing and corrected() is
    // false.
    r.index = 7;
    r.adjust(1, piano);
    EXPECT_FALSE(r.corrected());
}

TEST(MelodyReview, PreviewWindow) {
    struct Case {
        // length is that of the passage. The window opens 0.35 s before the selected note, but not
        // before 0, and closes 30 s later or at the passage's end, whichever comes first. A note
        // at 10 s gives 9.65 to 39.65, cut to 20 in a 20 s passage. A note at 70 s in a 50 s
        // passage gives 50 to 50, an empty window.
        double start, length, lower, upper;
    } cases[] = {{0.2, 60, 0, 30}, {10, 60, 9.65, 39.65}, {10, 20, 9.65, 20}, {40, 50, 39.65, 50}, {70, 50, 50, 50}};
    for (const auto& c : cases) {
        const auto [lower, upper] = reviewOf({note(c.start, 1, 60)}).window(c.length);
        EXPECT_NEAR(lower, c.lower, 1e-9) << c.start;
        EXPECT_NEAR(upper, c.upper, 1e-9) << c.start;
    }
    MelodyReview3 none;
    // Without a note to centre on, the window starts at 0 and takes in the whole 12 s.
    EXPECT_EQ(none.window(12), (std::pair<double, double>{0, 12}));
}

// ---- AudioSelection3 ----------------------------------------------------------------------------------

struct SelectionTest : ::testing::Test {
    desk::testing::FakeDeskServices3 fakes;
    static constexpr double seconds = 3;
    Recording recording{wav({tone(hz(69), seconds, 44100)}, 44100), seconds};
    // Declared after fakes and so destroyed before it, which keeps the fakes in place for the
    // desk's whole life.
    std::unique_ptr<desk::Desk3> desk;

    void SetUp() override { open(recording.opus); }
    // Replaces the desk with a new one on this score. The score must contain the fixture's audio
    // track, since the focus goes to it and a selection is refused on another track.
    void open(Opus opus) {
        desk = std::make_unique<desk::Desk3>(opus.checked(), fakes.services());
        desk->setFocus(recording.audioTrack);
    }
    AudioSelection3 select(double left, double right) { return AudioSelection3(*desk, recording.clip, left, right); }
};

// Turns the outcome of work into text that a table can hold: the message of a Failure, or an empty
// string when nothing was thrown. Exceptions of other types are not caught here and fail the test.
std::string refusal(const std::function<void()>& work) {
    try {
        work();
    } catch (const Failure& f) {
        // Invalid failures get a word of their own, so that one without a message cannot be
        // mistaken for success.
        return f.isInvalid() ? "invalid" : f.message();
    }
    return "";
}

TEST_F(SelectionTest, InitChecksThePassageAndTheTrackCount) {
    // The flag picks the language of the messages: false gives the Chinese text expected here,
    // true the English one further down.
    Language chinese(false);
    // Has to outlive the table below, which keeps pointers into it.
    const std::string passage = "请在当前音频轨选择至少 80 毫秒的旋律。";
    struct Case {
        // The shortest passage is 80 ms inclusive, so 0 to 0.08 passes and 0 to 0.079 does not. A
        // start before the clip, an end 1 ms after it and reversed ends all get the same message.
        double left, right;
        const char* message;
    } cases[] = {{0, 0.079, passage.c_str()}, {0, 0.08, ""},           {1, 1.08, ""}, {-0.001, 1, passage.c_str()},
                 {0, seconds + 0.001, passage.c_str()}, {0, seconds, ""}, {2, 1, passage.c_str()}};
    for (const auto& c : cases)
        EXPECT_EQ(refusal([&] { select(c.left, c.right); }), c.message) << c.left << " " << c.right;

    // 900 s is accepted and 900.01 s refused.
    document::Clip3 longClip = recording.clip;
    // Only the stated duration grows; the sound is still 3 s long. That is enough here, because
    // creating a selection does not ask for the audio to be that long.
    longClip.duration = 1000;
    Opus opus = recording.opus;
    opus.parts.edit()[1].clips.set({longClip});
    // select() takes its clip from recording, so the long clip has to be put there as well as in
    // the score; the copy brings the fixture back afterwards.
    Recording saved = recording;
    recording.clip = longClip;
    // Built directly and not through open(), which would pass the score through checked() first.
    desk = std::make_unique<desk::Desk3>(opus, fakes.services());
    desk->setFocus(recording.audioTrack);
    EXPECT_EQ(refusal([&] { select(10, 910); }), "");
    EXPECT_EQ(refusal([&] { select(10, 910.01); }), passage);
    recording = saved;
    open(recording.opus);

    // The clip must be on the focused track.
    desk->setFocus((*recording.opus.parts)[0].id);
    EXPECT_EQ(refusal([&] { select(0, 1); }), passage);
    desk->setFocus(recording.audioTrack);
    Language english(true);
    EXPECT_EQ(refusal([&] { select(0, 0.01); }), "Select at least 80 ms on the current audio track.");

    // Focus, clip and range stay valid while the score is filled to 96 parts, so the track count
    // alone causes the refusal. It comes at selection time, before any work on a melody that could
    // not be added.
    Opus crowded = recording.opus;
    auto& parts = crowded.parts.edit();
    while (parts.size() < 96) {
        Part3 p;
        p.id = Uuid::make();
        p.name = "T" + std::to_string(parts.size());
        parts.push_back(p);
    }
    open(crowded);
    EXPECT_EQ(refusal([&] { select(0, 1); }), "Make room for one more track first.");
}

TEST_F(SelectionTest, InitCapturesTheProjectState) {
    const AudioSelection3 a = select(0.5, 2), b = select(0.5, 2);
    // Two selections of the same passage are still told apart by their ids.
    EXPECT_NE(a.id, b.id);
    // The revision and the source track are recorded for later: the freshness cases at the end
    // expect an insert to be refused once the score or the focus has changed.
    EXPECT_EQ(a.revision, desk->session().scoreRevision());
    EXPECT_EQ(a.source, recording.audioTrack);
    EXPECT_EQ(a.clip, recording.clip);
    EXPECT_EQ(a.left, 0.5);
    EXPECT_EQ(a.right, 2);
}

// A selection over a clip made of these channels, bypassing the desk's checks of the clip.
AudioSelection3 over(desk::Desk3& desk, const Recording& r, double left, double right) {
    return AudioSelection3(desk, r.clip, left, right);
}

// Samples, one vector for each channel, with the length and offset the project claims for them.
// The two may disagree on purpose: 12,000 samples at 12 kHz with a duration of 1.003 claim 3 ms
// that do not exist.
struct Clip {
    std::vector<std::vector<float>> channels;
    std::uint32_t rate;
    double duration;  // the clip's stated duration
    // Seconds into the audio at which the clip begins; a passage's times are counted from there.
    double offset = 0;
};

std::vector<float> readClip(const Clip& c, double left, double right, std::stop_token stop = {}) {
    desk::testing::FakeDeskServices3 fakes;
    Recording r(wav(c.channels, c.rate), c.duration, 0, c.offset);
    // The score goes in without checked(), so a clip whose length or offset does not fit its audio
    // still gets as far as the reader.
    desk::Desk3 desk(r.opus, fakes.services());
    desk.setFocus(r.audioTrack);
    return over(desk, r, left, right).read(stop);
}

TEST(SelectionRead, ResamplesThePassageTo12kHz) {
    // A 440 Hz tone at 44.1 kHz from 0.5 s to 1.5 s becomes 12,000 samples of the same tone.
    const std::vector<float> source = tone(440, 2, 44100);
    const std::vector<float> x = readClip({{source}, 44100, 2}, 0.5, 1.5);
    ASSERT_EQ(x.size(), 12000u);
    const std::vector<float> expected = tone(440, 2, 12000);
    double error = 0, energy = 0;
    // Leaves out 100 samples at each end, where the rate converter works across the passage's cut
    // edges and the result differs from an endless tone.
    for (std::size_t i = 100; i + 100 < x.size(); ++i) {
        // The passage starts 0.5 s into the tone, which is sample 6000 at 12 kHz.
        const double e = expected[i + 6000];
        error += (x[i] - e) * (x[i] - e);
        energy += e * e;
    }
    // The ratio is one of energies, so -60 dB means the error holds less than a millionth of the
    // tone's energy, about a thousandth in amplitude.
    EXPECT_LT(10 * std::log10(error / energy), -60);
}

TEST(SelectionRead, TakesTheLouderChannelAndTheLeftOnEqualEnergies) {
    const std::vector<float> quiet = tone(440, 1, 12000, 0.1f), loud = tone(660, 1, 12000, 0.4f);
    const std::vector<float> right = readClip({{quiet, loud}, 12000, 1}, 0, 1);
    const std::vector<float> left = readClip({{loud, quiet}, 12000, 1}, 0, 1);
    // Both channels have the same amplitude at different pitches: neither is louder, yet they can
    // be told apart.
    const std::vector<float> equal = readClip({{quiet, tone(880, 1, 12000, 0.1f)}, 12000, 1}, 0, 1);
    ASSERT_EQ(right.size(), 12000u);
    EXPECT_NEAR(right[3000], loud[3000], 1e-3);
    EXPECT_NEAR(left[3000], loud[3000], 1e-3);
    EXPECT_NEAR(equal[1234], quiet[1234], 1e-3);
}

TEST(SelectionRead, RefusesUnusableRecordingsAndRanges) {
    Language english(true);
    const std::string check = "Check the selection and recording length.";
    const std::vector<float> second = tone(440, 1, 12000);
    // Limits are approached from both sides: 500 Hz is refused while the last case passes at 1000
    // Hz, 1 ms of missing audio is tolerated and 3 ms is not, and 900 s passes where 900.002 s
    // does not. The long clips use 1000 Hz so that 900 s takes only 900,000 samples.
    struct Case {
        const char* name;
        Clip clip;
        double left, right;
        std::string message;
    } cases[] = {
        {"three channels", {{second, second, second}, 12000, 1}, 0, 1, check},
        {"500 Hz", {{tone(100, 1, 500)}, 500, 1}, 0, 1, check},
        {"1 ms past the end", {{second}, 12000, 1.001}, 0, 1.001, ""},
        {"3 ms past the end", {{second}, 12000, 1.003}, 0, 1.003, check},
        {"offset beyond the audio", {{second}, 12000, 1, 2}, 0, 0.5, check},
        {"900.002 s", {{std::vector<float>(900'002, 0.1f)}, 1000, 900.002}, 0, 1, check},
        {"900 s", {{std::vector<float>(900'000, 0.1f)}, 1000, 900}, 899, 900, ""},
    };
    for (const auto& c : cases) {
        std::string got;
        try {
            const auto x = readClip(c.clip, c.left, c.right);
            // A tolerated shortfall may cost a few samples: the 1.001 s passage would be 12,012
            // samples, and 11,980 or more are accepted.
            EXPECT_GE(static_cast<double>(x.size()), std::round((c.right - c.left) * 12000) - 32) << c.name;
        } catch (const Failure& f) {
            got = f.isInvalid() ? "invalid" : f.message();
        }
        EXPECT_EQ(got, c.message) << c.name;
    }
}

TEST(SelectionRead, GarbageAndEmptyDataAreRefusedWithoutACrash) {
    desk::testing::FakeDeskServices3 fakes;
    // Three kinds of bad data: plain text, a WAV whose only channel is empty, and a real WAV cut
    // after 30 bytes, before its samples begin.
    for (const Bytes& data : {Bytes(std::string("definitely not audio at all, just words")), wav({{}}, 12000),
                              Bytes(wav({tone(440, 1, 12000)}, 12000).view().substr(0, 30))}) {
        Recording r(data, 1);
        desk::Desk3 desk(r.opus, fakes.services());
        desk.setFocus(r.audioTrack);
        // The stated length is 1 s, so 0 to 0.5 s is a proper range and the refusal has to come
        // from the data.
        EXPECT_THROW(over(desk, r, 0, 0.5).read(), Failure);
    }
}

TEST(SelectionRead, CancelledReadThrowsTheCancellation) {
    std::stop_source stop;
    // Requested before the read begins, so the outcome does not depend on timing.
    stop.request_stop();
    try {
        readClip({{tone(440, 1, 12000)}, 12000, 1}, 0, 1, stop.get_token());
        // FAIL records the failure and returns from the test; it does not throw a Failure, so the
        // handler below does not see it.
        FAIL() << "not cancelled";
    } catch (const Failure& f) {
        EXPECT_TRUE(f.isCancelled());
    }
}

// Recordings are decoded from memory: nothing lands in the temporary folder on any way out.
TEST(SelectionRead, LeavesTheTemporaryFolderEmpty) {
    quillmar::testing::TempFolder folder;
    const char* was = std::getenv("TMPDIR");
    // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
    // Later was serves only to tell an unset variable from a set one.
    const std::string saved = was ? was : "";
    // The folder already exists at this point and becomes the process's temporary folder, so a
    // stray temporary file would show up in it.
    setenv("TMPDIR", folder.path().c_str(), 1);
    std::stop_source cancelled;
    cancelled.request_stop();
    // The three ways out in turn: a finished read, a refusal because the passage ends 10 ms after
    // the clip, and a cancellation.
    EXPECT_NO_THROW(readClip({{tone(440, 1, 12000)}, 12000, 1}, 0, 1));
    EXPECT_THROW(readClip({{tone(440, 1, 12000)}, 12000, 1}, 0, 1.01), Failure);
    EXPECT_THROW(readClip({{tone(440, 1, 12000)}, 12000, 1}, 0, 1, cancelled.get_token()), Failure);
    // The EXPECT checks above carry on after a failure, so the variable is restored for later
    // tests even when one of them fails.
    if (was) setenv("TMPDIR", saved.c_str(), 1);
    else unsetenv("TMPDIR");
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST_F(SelectionTest, DetectFindsTheToneAndRefusesSilence) {
    const auto events = select(0, seconds).detect();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].pitch, 69);

    Language english(true);
    Recording quiet(wav({std::vector<float>(44100, 0.0f)}, 44100), 1);
    // The recording and the desk are swapped together; with the old clip the selection would not
    // match the track in focus.
    recording = quiet;
    open(recording.opus);
    EXPECT_EQ(refusal([&] { select(0, 1).detect(); }),
              "No stable notes found. Select a shorter phrase or try a cleaner solo.");
}

// ---- preview --------------------------------------------------------------------------------------------

TEST_F(SelectionTest, PreviewRefusals) {
    Language english(true);
    const AudioSelection3 s = select(0, seconds);
    // The note lies inside the passage and the instruments differ from call to call, so the
    // instrument alone causes these refusals: drums, voice and the first index after the list.
    const MelodyReview3 r = reviewOf({note(0.5, 1, 69)});
    EXPECT_EQ(refusal([&] { s.preview(r, 3); }), "invalid");
    EXPECT_EQ(refusal([&] { s.preview(r, 4); }), "invalid");
    EXPECT_EQ(refusal([&] { s.preview(r, static_cast<std::int64_t>(cn().size())); }), "invalid");
    // A selected note past the passage leaves an empty window.
    EXPECT_EQ(refusal([&] { s.preview(reviewOf({note(5, 1, 69)}), 0); }), "invalid");
    // The window starts 0.35 s before the selected note: the earlier note is outside it.
    EXPECT_EQ(refusal([&] { s.preview(reviewOf({note(0, 0.5, 60), note(2.5, 0.6, 62)}, 1), 0); }), "");
    // The same window as before, from 2.15 s on, but the selected note now lasts 0.4 ms and the
    // earlier one is still outside. Nothing usable is left to play, and this case has a message of
    // its own.
    EXPECT_EQ(refusal([&] { s.preview(reviewOf({note(0, 0.5, 60), note(2.5, 0.0004, 62)}, 1), 0); }),
              "Start the selection closer to the first note.");
}

TEST_F(SelectionTest, PreviewIsA44kHz16BitWav) {
    const Bytes data = select(0, seconds).preview(reviewOf({note(0.1, 0.8, 69), note(1, 1, 72)}), 13);
    quillmar::testing::TempFolder folder;
    const auto path = folder.path() / "preview.wav";
    quillmar::testing::writeAll(path, data.view());
    // ffprobe gives a reading of the header that does not depend on the code that wrote it.
    const std::string probe = quillmar::testing::mustRun(
        {"ffprobe", "-v", "error", "-show_entries", "stream=sample_rate,bits_per_sample,channels", "-of", "csv=p=0",
         path.string()});
    // ffprobe prints the fields in its own order and not in the one requested: rate, channels,
    // bits. The trailing newline is cut off before comparing.
    EXPECT_EQ(probe.substr(0, probe.find_last_not_of("\n") + 1), "44100,2,16");
}

// ---- insert ----------------------------------------------------------------------------------------------

TEST_F(SelectionTest, InsertAddsTheMelodyBelowTheRecordingInOneUndoStep) {
    Language english(true);
    // A copy and not a reference, since the insert replaces the current score and the undo is
    // compared with this one.
    const Opus before = desk->session().current().score;
    const AudioSelection3 s = select(0.5, 2.5);
    const std::vector<Event> events{note(0.1, 0.5, 69), note(0.8, 1, 72)};
    s.insert(events, 9, *desk);

    // Refers into the session, so everything that reads it has to come before the undo below.
    const Opus& after = desk->session().current().score;
    ASSERT_EQ(after.parts->size(), 3u);
    const Part3& melody = (*after.parts)[2];
    EXPECT_EQ(melody.name, "Melody · Violin");
    EXPECT_EQ(melody.instrument, 9);
    EXPECT_TRUE(melody.clips->empty());
    ASSERT_EQ(melody.notes->size(), 2u);
    const document::BeatClock3 clock(after.bars);
    // 96 BPM: base 0.5 s; the first note starts at 0.6 s.
    EXPECT_NEAR((*melody.notes)[0].start, clock.beat(0.6), 1e-9);
    // The second note runs from 0.8 to 1.8 s in the passage, which is 1.3 to 2.3 s in the project.
    // Its length in beats is the difference of the two converted ends.
    EXPECT_NEAR((*melody.notes)[1].duration, clock.beat(2.3) - clock.beat(1.3), 1e-9);
    EXPECT_EQ((*melody.notes)[1].pitch, 72);
    EXPECT_EQ((*melody.notes)[0].velocity, 90);
    EXPECT_EQ(desk->session().current().focus, melody.id);
    // The cursor goes to the first note, 0.1 s into the passage, and not to the start of the
    // passage.
    EXPECT_NEAR(desk->cursor(), clock.beat(0.6), 1e-9);
    EXPECT_EQ(desk->tab(), 0);
    EXPECT_EQ(desk->hint(), "Melody added. Solo it to compare, or undo to keep only the recording.");
    EXPECT_EQ((*after.parts)[1].clips->front(), recording.clip);  // the recording stays

    // One step back has to restore the whole score, which shows that track and notes went in as a
    // single edit.
    desk->history(false);
    EXPECT_EQ(desk->session().current().score, before);
}

TEST_F(SelectionTest, InsertNamesInChineseAndCopiesSolo) {
    Language chinese(false);
    Opus soloed = recording.opus;
    // Part 1 is the recording's track; the melody has to take over its solo flag.
    soloed.parts.edit()[1].solo = true;
    open(soloed);
    select(0, 2).insert({note(0, 1, 69)}, 7, *desk);
    const Part3& melody = (*desk->session().current().score.parts)[2];
    EXPECT_EQ(melody.name, "旋律 · 古筝");
    EXPECT_TRUE(melody.solo);
}

TEST_F(SelectionTest, InsertRefusalsLeaveTheProjectUnchanged) {
    Language english(true);
    const std::string changed = "The project or track changed. Select the waveform again.";
    const std::string voice = "Choose an instrument that covers the whole melody.";
    const std::string fit = "Add bars or select a shorter phrase.";
    const std::vector<Event> good{note(0.1, 0.5, 69)};

    // An empty melody gets the same message as an unsuitable instrument. The last two cases
    // bracket the slack at the end of the 2 s passage: 1.5 + 0.503 = 2.003 s is refused, 1.5 +
    // 0.5019 = 2.0019 s is accepted.
    struct Case {
        const char* name;
        std::vector<Event> events;
        std::int64_t instrument;
        std::string message;
    } cases[] = {
        {"no notes", {}, 0, voice},
        {"drums", good, 3, voice},
        {"voice", good, 4, voice},
        {"unknown", good, 500, voice},
        {"pitch 20 on the piano", {note(0.1, 0.5, 20)}, 0, voice},
        {"flute too low", {note(0.1, 0.5, 50)}, 13, voice},
        {"negative start", {note(-0.01, 0.5, 69)}, 0, fit},
        {"zero duration", {note(0.1, 0, 69)}, 0, fit},
        {"past the passage", {note(1.5, 0.503, 69)}, 0, fit},
        {"within the slack", {note(1.5, 0.5019, 69)}, 0, ""},
    };
    for (const auto& c : cases) {
        // A new desk for each case, because an accepted insert changes the project that the next
        // one would start from.
        open(recording.opus);
        const Opus before = desk->session().current().score;
        const std::string got = refusal([&] { select(0, 2).insert(c.events, c.instrument, *desk); });
        EXPECT_EQ(got, c.message) << c.name;
        if (!c.message.empty()) { EXPECT_EQ(desk->session().current().score, before) << c.name; }
    }

    // A melody running past the last bar (eight bars of 4/4 at 96 BPM: 20 s).
    Recording late(wav({tone(440, 3, 12000)}, 12000), 3, document::BeatClock3(recording.opus.bars).beat(18));
    recording = late;
    open(recording.opus);
    // The clip starts at 18 s, so this note would end at 18 + 1.5 + 1 = 20.5 s, after the last
    // bar. The shorter one below ends at exactly 20 s and still fits.
    EXPECT_EQ(refusal([&] { select(0, 3).insert({note(1.5, 1, 69)}, 0, *desk); }), fit);
    EXPECT_EQ(refusal([&] { select(0, 3).insert({note(1.5, 0.5, 69)}, 0, *desk); }), "");

    // Freshness: another edit, another focus, an open edit group, a running progress.
    open(recording.opus);
    // The late recording is still in use, and this passage ends at the last bar line. The melody
    // fits, so the refusals that follow come from the changed state alone.
    AudioSelection3 s = select(0, 2);
    // Only the title changes; track and clip stay as they were, yet the selection counts as out of
    // date.
    desk->commit(document::ProjectSession3::Edit::score([&] {
        Opus o = desk->session().current().score;
        o.title = "Edited";
        return o;
    }()));
    EXPECT_EQ(refusal([&] { s.insert(good, 0, *desk); }), changed);

    open(recording.opus);
    // Taken again, because the earlier selection holds the revision of the desk that was just
    // replaced.
    s = select(0, 2);
    desk->setFocus((*recording.opus.parts)[0].id);
    EXPECT_EQ(refusal([&] { s.insert(good, 0, *desk); }), changed);
    desk->setFocus(recording.audioTrack);
    {
        // Lives only in this block, so the edit group is closed before the progress case.
        desk::testing::EditGroupSeam group(*desk);
        EXPECT_EQ(refusal([&] { s.insert(good, 0, *desk); }), changed);
    }
    desk->presentation().setProgress(0.5);
    EXPECT_EQ(refusal([&] { s.insert(good, 0, *desk); }), changed);
    desk->presentation().setProgress(std::nullopt);
    // With every obstacle gone the same selection goes in: the refusals neither used it up nor
    // changed the score.
    EXPECT_EQ(refusal([&] { s.insert(good, 0, *desk); }), "");
}

}  // namespace
}  // namespace quillmar::transcription
