/*
 * Exercises Transcribe against a stage Studio, with the decoder and, in one test, the source
 * player replaced through Transcribe::Services. A test sets the song, input, bar or offset on the
 * studio, starts an analysis, spins the event loop until busy clears, and reads the notes, span
 * and alert back from the studio. HeldDecoder keeps runs open so that a test chooses the order in
 * which they finish. Most apply tests place an analysis on the studio themselves; the replacing
 * one needs the target and span of a real run.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <future>
#include <map>
#include <mutex>

#include "devices/Playback3.h"
#include "platform/audio/AudioPlayer.h"
#include "stage/StageFixture.h"
#include "support/EventLoop.h"
#include "transcription/Support.h"
#include "transcription/Transcribe.h"

namespace quillmar::transcription {
namespace {

using stage::testing::StageTest;
using quillmar::testing::waitFor;

// The arguments go in the order n, s, d, t, which is not the order of the assignments. Left out, t
// is 0. Fields not set here keep the defaults of Note.
Note piano(std::int64_t n, std::int64_t s, std::int64_t d, std::int64_t t = 0) {
    Note note;
    note.t = t;
    note.n = n;
    note.s = s;
    note.d = d;
    return note;
}


// A decoder whose runs finish when the test releases them, each with its own samples. Runs are named by
// their input data, since their threads may start in either order.
struct HeldDecoder {
    struct Run {
        std::promise<std::vector<float>> result;
        // The initializer takes the future from result, so result has to be declared first. A
        // promise gives its future out once; sharing it lets get be called without using it up.
        std::shared_future<std::vector<float>> future = result.get_future().share();
        quillmar::testing::ThreadEnds ends;
    };
    // Guards runs, which the test's thread and the decoding threads both reach through run().
    std::mutex lock;
    std::map<std::string, std::shared_ptr<Run>> runs;

    // Makes the entry on first request, so it does not matter whether the test or the decoding
    // thread asks first: finish may come before the decoder has been entered.
    std::shared_ptr<Run> run(const std::string& name) {
        // Held for the lookup alone. The wait for the samples happens outside it, or finish could
        // never get in to release them.
        std::lock_guard hold(lock);
        auto& r = runs[name];
        if (!r) r = std::make_shared<Run>();
        return r;
    }
    // The lambda keeps a pointer to this decoder, so the decoder must outlive the Transcribe that
    // uses it. It ignores the stop token: a superseded run stays blocked until the test finishes
    // it.
    Transcribe::Services services() {
        Transcribe::Services s;
        s.decode = [this](const Bytes& data, std::stop_token) {
            auto r = run(data.string());
            r->ends.enter();
            return r->future.get();
        };
        return s;
    }
    // Once per name: setting the value of a promise a second time throws.
    void finish(const std::string& name, std::vector<float> samples) { run(name)->result.set_value(std::move(samples)); }
    // The run's thread has ended and what it posted has been delivered.
    bool landed(const std::string& name) { return run(name)->ends.settled(1); }
};

struct TranscribeTest : StageTest {
    std::unique_ptr<stage::Studio> studio;
    void SetUp() override {
        studio = make();
        studio->setSong(song());  // four bars at 120 BPM: steps of 0.125 s
        studio->setInput(Bytes(std::string("audio")));
    }
    static std::vector<float> a440(double seconds) { return testing::tone(440, seconds, Transcribe::rate); }
    // Runs one analysis through `decode` and waits for its result.
    void analyze(Transcribe& t) {
        t.analyze();
        // The result arrives through the event loop that waitFor spins. A failed assertion leaves
        // this helper only, and the calling test goes on.
        ASSERT_TRUE(waitFor([&] { return !studio->busy(); }));
    }
    Transcribe::Services returning(std::vector<float> samples) {
        Transcribe::Services s;
        // The samples are captured by value and copied out, so one service can answer several
        // analyses.
        s.decode = [samples](const Bytes&, std::stop_token) { return samples; };
        return s;
    }
};

TEST_F(TranscribeTest, AnalyzesFromTheSelectedBar) {
    Transcribe t(*studio, returning(a440(1)));
    // The bar is chosen after the panel is made, so a target fixed at construction would fail
    // here.
    studio->setBar(1);
    analyze(t);
    // Bars count from zero and hold 16 steps, so bar 1 starts at step 16; the result line counts
    // from one and says bar 2.
    EXPECT_EQ(t.target(), 16);
    ASSERT_EQ(studio->analysis().size(), 1u);
    const Note& n = studio->analysis()[0];
    EXPECT_EQ(n.n, 69);
    EXPECT_EQ(n.s, 16);
    EXPECT_EQ(n.d, 8);
    EXPECT_EQ(n.v, 96);
    EXPECT_EQ(studio->span(), 8);  // one second covers eight steps
    EXPECT_TRUE(studio->alert().empty());
    EXPECT_EQ(t.resultLine(true).toStdString(), "1   notes · bar 2");
    EXPECT_EQ(t.resultLine(false).toStdString(), "1   个音符 · 起始小节 2");
}

TEST_F(TranscribeTest, NothingWithoutInputAndAnAlertForNoNotes) {
    Transcribe t(*studio, returning({}));
    studio->setInput(std::nullopt);
    t.analyze();
    // Read at once, without spinning the loop, so a run that had wrongly started would still show
    // as busy.
    EXPECT_FALSE(studio->busy());

    studio->setInput(Bytes(std::string("undecodable")));
    Transcribe::Services refusing;
    // The exception has to end inside the run: busy clears and the person sees the alert for no
    // notes.
    refusing.decode = [](const Bytes&, std::stop_token) -> std::vector<float> { throw Failure::invalid(); };
    Transcribe r(*studio, refusing);
    studio->setEnMode(true);
    analyze(r);
    EXPECT_TRUE(studio->analysis().empty());
    EXPECT_EQ(studio->alert(), "No stable notes detected");
    studio->setAlert("");
    studio->setEnMode(false);
    analyze(r);
    EXPECT_EQ(studio->alert(), "未识别到稳定单音");
}

// 700 s is used as 616 s: of 617 s of audio the last second remains and covers eight steps.
TEST_F(TranscribeTest, OffsetIsLimitedTo616Seconds) {
    std::vector<float> samples(static_cast<std::size_t>(617 * Transcribe::rate), 0.0f);
    Transcribe t(*studio, returning(std::move(samples)));
    studio->setOffset(700);
    analyze(t);
    EXPECT_EQ(studio->span(), 8);
    studio->setOffset(-3);
    analyze(t);
    // A negative offset counts as the start. All 617 s would be 4936 steps, which are cut to the
    // 64 of the song.
    EXPECT_EQ(studio->span(), 64);  // the whole song
}

// The later analysis wins whichever finishes first: an older result never lands over a newer start.
TEST_F(TranscribeTest, OnlyTheLatestAnalysisIsApplied) {
    for (bool newerFirst : {true, false}) {
        // New for each round, since a promise can be fulfilled only once, and declared before the
        // panel so that it is destroyed after it.
        HeldDecoder decoder;
        Transcribe t(*studio, decoder.services());
        // Clears the notes of the previous round, which would otherwise fail the check for an
        // empty analysis below.
        studio->setAnalysis({});
        studio->setBar(2);
        studio->setInput(Bytes(std::string("older")));
        t.analyze();  // target 32
        studio->setBar(0);
        studio->setInput(Bytes(std::string("newer")));
        t.analyze();  // target 0
        EXPECT_TRUE(studio->busy());

        if (newerFirst) {
            // The lengths tell the runs apart: 0.5 s covers 4 steps, 2 s would cover 16.
            decoder.finish("newer", a440(0.5));
            ASSERT_TRUE(waitFor([&] { return !studio->busy(); }));
            decoder.finish("older", a440(2));
            // Busy has already cleared, so only the end of the older run's thread shows that its
            // result had its chance to land.
            ASSERT_TRUE(decoder.landed("older"));
        } else {
            decoder.finish("older", a440(2));
            ASSERT_TRUE(decoder.landed("older"));
            EXPECT_TRUE(studio->busy()) << "busy ends with the latest run";
            EXPECT_TRUE(studio->analysis().empty());
            decoder.finish("newer", a440(0.5));
            ASSERT_TRUE(waitFor([&] { return !studio->busy(); }));
        }
        EXPECT_EQ(t.target(), 0) << newerFirst;
        EXPECT_EQ(studio->span(), 4) << newerFirst;
        ASSERT_EQ(studio->analysis().size(), 1u) << newerFirst;
        EXPECT_EQ(studio->analysis()[0].s, 0);
        EXPECT_EQ(studio->analysis()[0].d, 4);
    }
}

TEST_F(TranscribeTest, MergeAddsOnlyNewNotesThatFitTheSong) {
    const Note existing = piano(69, 4, 2), drum = piano(2, 4, 1, 3);
    studio->setSong(song({existing, drum}));
    Transcribe t(*studio, {});
    // The first note is a duplicate although its duration differs. The third would end at 62 + 3 =
    // 65 and is left out; the last ends at 60 + 4 = 64 and just fits.
    studio->setAnalysis({piano(69, 4, 3) /* same start and pitch */, piano(72, 8, 2), piano(74, 62, 3) /* past 64 */,
                         piano(76, 60, 4)});
    t.apply(false);
    const auto& events = studio->song().events;
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0], existing);
    EXPECT_EQ(events[1], drum);
    EXPECT_EQ(events[2].n, 72);
    EXPECT_EQ(events[3].n, 76);
    EXPECT_EQ(studio->mode(), 1);
    EXPECT_EQ(studio->page(), 0);

    t.apply(false);  // merging twice adds nothing
    EXPECT_EQ(studio->song().events.size(), 4u);
}

TEST_F(TranscribeTest, ReplaceCutsTheCoveredStepsOfThePianoOnly) {
    // target 32 and span 16: steps 32 … 47.
    Transcribe t(*studio, returning(a440(2)));
    studio->setBar(2);
    analyze(t);
    ASSERT_EQ(t.target(), 32);
    ASSERT_EQ(studio->span(), 16);
    // One note for each case: before ends at 14 and stays, across runs from 30 to 34 and is cut to
    // end at 32, inside goes, after starts beyond 47 and stays. The guitar note lies in the
    // covered steps but on another track.
    const Note before = piano(60, 10, 4), across = piano(62, 30, 4), inside = piano(64, 36, 2), after = piano(65, 50, 2),
               guitar = piano(50, 36, 4, 1);
    Song s = studio->song();
    s.events = {before, across, inside, after, guitar};
    studio->setSong(s);
    t.apply(true);
    const auto& events = studio->song().events;
    std::vector<std::pair<std::int64_t, std::int64_t>> pianoSteps;  // start, duration of track 0
    for (const Note& e : events)
        if (e.t == 0) pianoSteps.emplace_back(e.s, e.d);
    // The new note is appended after the kept ones, not sorted in by start: 32 comes after 50.
    EXPECT_EQ(pianoSteps, (std::vector<std::pair<std::int64_t, std::int64_t>>{{10, 4}, {30, 2}, {50, 2}, {32, 16}}));
    EXPECT_NE(std::find(events.begin(), events.end(), guitar), events.end());
    EXPECT_EQ(studio->bar(), 2);
}

TEST_F(TranscribeTest, AnApplyPastTheEventLimitChangesNothing) {
    std::vector<Note> many;
    // Fills the song to exactly 16384 events on tracks 1 and 2. None is on track 0, so the added
    // note cannot be dropped as a duplicate; only the limit can keep it out.
    for (std::int64_t i = 0; i < 16384; ++i) many.push_back(piano(20 + i % 80, i % 64, 1, 1 + i % 2));
    Song full = song(many);
    studio->setSong(full);
    Transcribe t(*studio, {});
    studio->setAnalysis({piano(69, 0, 1)});
    t.apply(false);
    EXPECT_EQ(studio->song().events.size(), 16384u);
    EXPECT_EQ(studio->song(), full);
}

TEST_F(TranscribeTest, SourcePreviewIsTheStagesSourcePlayer) {
    Transcribe::Services s;
    s.player = [this](const Bytes& data) -> std::unique_ptr<platform::AudioPlayer> {
        // A failed decode becomes a null player, which the last check sees as no preview.
        try {
            return std::make_unique<platform::AudioPlayer>(devices::decodeSound(data.span()), server);
        } catch (const std::exception&) {
            return nullptr;
        }
    };
    Transcribe t(*studio, s);
    studio->setInput(Bytes(stage::testing::toneWave(44100 * 3)));
    studio->setOffset(1.25);
    t.previewSource();
    ASSERT_NE(studio->preview(), nullptr);
    EXPECT_NEAR(studio->preview()->currentTime(), 1.25, 1e-3);
    EXPECT_TRUE(studio->preview()->playing());
    t.stopSource();  // the stage's stop stops it
    EXPECT_FALSE(studio->preview()->playing());

    t.previewSource();
    EXPECT_TRUE(studio->preview()->playing());
    studio->setAnalysis({piano(60, 0, 1)});
    t.disappear();
    EXPECT_FALSE(studio->preview()->playing());
    EXPECT_TRUE(studio->analysis().empty());

    studio->setInput(Bytes(std::string("not audio")));
    t.previewSource();
    EXPECT_EQ(studio->preview(), nullptr);
}

TEST_F(TranscribeTest, VoiceAndFileChoices) {
    Transcribe t(*studio, {});
    EXPECT_FALSE(t.hasVoice());
    Song s = studio->song();
    s.voice = Bytes(stage::testing::toneWave(4410));
    studio->setSong(s);
    studio->setAnalysis({piano(60, 0, 1)});
    EXPECT_TRUE(t.hasVoice());
    t.useVoice();
    EXPECT_EQ(studio->input(), s.voice);
    // The notes found in the earlier input go when the input is replaced.
    EXPECT_TRUE(studio->analysis().empty());

    t.chooseFile();
    EXPECT_TRUE(studio->inputMode());
    EXPECT_TRUE(studio->opening());
}

TEST_F(TranscribeTest, NotePreviewSchedulesTheFirstSixtyNotes) {
    Transcribe t(*studio, {});
    std::vector<Note> notes;
    // The remainder keeps the starts inside the four bars, so the last six notes share steps 0 to
    // 5.
    for (int i = 0; i < 70; ++i) notes.push_back(piano(60 + i % 12, i % 64, 1));
    studio->setAnalysis(notes);
    EXPECT_NO_THROW(t.previewNotes());
}

}  // namespace
}  // namespace quillmar::transcription
