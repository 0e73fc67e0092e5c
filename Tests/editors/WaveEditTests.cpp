/*
 * Drives the waveform editor's model through a real desk, with a fake player and a replaceable
 * waveform reader in place of sound output and decoding. `Host` closes the loop: a tool's result
 * is applied to the desk, and the desk's new clock and part are handed back to the editor at once.
 * Tests set a selection with `drag(from, to, width)`, run a tool, then read the clips from the
 * desk's session and count its undo steps. Peaks are loaded in the background, so a test that
 * looks at them has to wait first. The last tests call the drawing helpers directly, without a
 * host.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Support.h"
#include "core/Failure.h"
#include "desk/Desk3.h"
#include "editors/WaveEdit3.h"
#include "support/EventLoop.h"

namespace quillmar::editors {
namespace {

using document::Clip3;
using document::Opus;
using document::Part3;
using engine::Peaks3;
using testing::Language;
using testing::song;
using testing::undoSteps;

using namespace std::chrono_literals;
using quillmar::testing::spin;
using quillmar::testing::waitFor;

// A player that remembers what it was asked and answers `ready` with `reply` right away.
struct FakePlayer final : transcription::ScorePlayer {
    struct Log {
        int runs = 0;
        int stops = 0;
        double from = 0, length = 0;
        float level = 0;
        // Starts as "unset" so that an empty name passed to `run` can be told from no call at all.
        std::string device = "unset";
    };
    // Shared with the host, which can still read it after the player has been handed over to the
    // editor.
    std::shared_ptr<Log> log;
    // With no value the editor counts as playing; a text is taken as the player's refusal and
    // shown as the error.
    std::optional<std::string> reply;
    void run(Bytes, double from, double length, float level, std::string device, Ready ready) override {
        ++log->runs;
        log->from = from;
        log->length = length;
        log->level = level;
        log->device = device;
        ready(reply);
    }
    void stop() override { ++log->stops; }
};

// `seconds` is a duration but `start` is in beats: at 120 BPM take(10, 4) sounds from 2 s to 12 s.
// The audio is five placeholder bytes, which is enough because the readers in these tests never
// decode it.
Clip3 take(double seconds, double start, std::string name = "Take 1") {
    Clip3 c;
    c.id = Uuid::make();
    c.name = std::move(name);
    c.audio = Bytes(std::string("audio"));
    c.start = start;
    c.duration = seconds;
    return c;
}

// An audio track of 10 bars at 120 BPM (20 s), focused, with `clips`, edited through a real desk.
struct Host {
    // Declared before `editor`, which is built on `*desk`, so that the desk is destroyed after it.
    std::shared_ptr<desk::Desk3> desk;
    std::unique_ptr<WaveEdit3> editor;
    std::shared_ptr<FakePlayer::Log> log = std::make_shared<FakePlayer::Log>();
    // Copied into a player when the editor asks for one, so a test has to set it before that.
    std::optional<std::string> reply;
    Uuid track;

    explicit Host(std::vector<Clip3> clips, std::size_t bars = 10, WaveEdit3::Reader read = {}) {
        Opus opus = song(bars);
        Part3 voice;
        // The same id goes to `track`, by which `part()` finds the audio track again after every
        // edit.
        voice.id = track = Uuid::make();
        voice.name = "Voice";
        voice.instrument = 4;
        voice.clips.set(std::move(clips));
        opus.parts.edit().push_back(voice);
        desk = desk::Desk3::exercise(opus.checked());
        // The project already has a first track, so the appended audio track is focused
        // explicitly.
        desk->setFocus(track);
        // The default waveform has two bins and lasts 30 s, longer than the clips that use it
        // reach into their recording, so it raises no message about a clip's tail.
        if (!read) read = [](const Bytes&, std::stop_token) {
            Peaks3 p;
            p.lo = {-0.5f, -0.25f};
            p.hi = {0.5f, 0.25f};
            p.duration = 30;
            return p;
        };
        // This callback and the commit below capture `this`, so a host has to stay at the address
        // where it was built.
        WaveEdit3::Services services{read, [this] {
            auto p = std::make_unique<FakePlayer>();
            p->log = log;
            p->reply = reply;
            return p;
        }};
        editor = std::make_unique<WaveEdit3>(*desk, part(), testing::clockOf(desk->session().current().score), 0,
                                             [this](const Part3& p) {
                                                 desk->apply(p);
                                                 refresh();
                                             },
                                             services);
    }
    void refresh() {
        editor->setClock(testing::clockOf(desk->session().current().score));
        editor->setPart(part());
    }
    Part3 part() const {
        // Looked up in the session on each call, so that undo and redo made through the desk are
        // seen too. An empty part comes back if the track is gone.
        for (const Part3& p : *desk->session().current().score.parts)
            if (p.id == track) return p;
        return {};
    }
    const std::vector<Clip3>& clips() const {
        // `part()` returns a temporary, so the list is kept here for the returned reference to
        // stay valid. The next call overwrites it, for any host on this thread: copy what has to
        // survive an edit.
        static thread_local std::vector<Clip3> held;
        held = *part().clips;
        return held;
    }
};

// A tap leaves a selection of no length. Split accepts it as a position, zoom ignores it silently,
// and the tools that need a range refuse with a message and change nothing.
TEST(WaveEdit, AfterATap) {
    // The table expects the Chinese texts; the previous language comes back when this goes out of
    // scope.
    Language chinese(false);
    struct Case {
        const char* tool;
        std::function<void(WaveEdit3&)> run;
        std::string error;
        std::size_t clips;
    } cases[] = {
        {"split", [](WaveEdit3& e) { e.split(); }, "", 2},
        {"cut", [](WaveEdit3& e) { e.cut(); }, "请拖选要剪掉的局部区间", 1},
        {"trim", [](WaveEdit3& e) { e.trim(); }, "请先拖选一段有效波形", 1},
        {"copy", [](WaveEdit3& e) { e.copy(); }, "请先拖选一段有效波形", 1},
        {"zoom", [](WaveEdit3& e) { e.zoomIn(); }, "", 1},
        {"transcribe", [](WaveEdit3& e) { e.transcribe(); }, "请在当前音频轨选择至少 80 毫秒的旋律。", 1},
    };
    for (const auto& c : cases) {
        Host h({take(10, 4)});
        h.editor->drag(300, 300, 1000);  // a tap at 30 %
        ASSERT_DOUBLE_EQ(h.editor->a(), 0.3);
        ASSERT_DOUBLE_EQ(h.editor->b(), 0.3);
        c.run(*h.editor);
        EXPECT_EQ(h.editor->errorText(), c.error) << c.tool;
        EXPECT_EQ(h.clips().size(), c.clips) << c.tool;
        // Split is the only case that ends with two clips, so the clip count also tells whether
        // one undo step is due.
        EXPECT_EQ(undoSteps(*h.desk), c.clips == 2 ? 1 : 0) << c.tool;
        EXPECT_FALSE(h.editor->clipboard()) << c.tool;
        EXPECT_EQ(h.editor->viewStart(), 0) << c.tool;
        EXPECT_EQ(h.editor->viewEnd(), 1) << c.tool;
    }
    // The split lands at the tap, and the new left part becomes current with the selection reset.
    Host h({take(10, 4)});
    h.editor->drag(300, 300, 1000);
    h.editor->split();
    ASSERT_EQ(h.clips().size(), 2u);
    // The tap at 0.3 of a 10 s clip leaves 3 s on the left.
    EXPECT_DOUBLE_EQ(h.clips()[0].duration, 3);
    EXPECT_EQ(h.editor->current()->id, h.clips()[0].id);
    EXPECT_EQ(h.editor->a(), 0);
    EXPECT_EQ(h.editor->b(), 1);
    // One undo joins both halves again, so the split is a single step.
    h.desk->history(false);
    EXPECT_EQ(h.clips().size(), 1u);
}

TEST(WaveEdit, PlayAfterATapShowsTheEngineMessage) {
    Host h({take(10, 4)});
    h.reply = "请重新选择试听区间";
    h.editor->drag(300, 300, 1000);
    // The editor does not refuse the empty range itself: the player is still asked, and its answer
    // becomes the error text.
    h.editor->preview();
    EXPECT_EQ(h.editor->errorText(), "请重新选择试听区间");
    EXPECT_FALSE(h.editor->playing());
    EXPECT_DOUBLE_EQ(h.log->length, 0);
    // 0.3 of 10 s, with no offset into the recording to add.
    EXPECT_DOUBLE_EQ(h.log->from, 3);
    EXPECT_EQ(h.log->device, "");
    h.editor->clearError();
    EXPECT_EQ(h.editor->errorText(), "");
}

TEST(WaveEdit, PreviewRunsTheSelectionAndStops) {
    Clip3 loud = take(10, 4);
    loud.offset = 2;
    loud.gain = 2.5;
    Host h({loud});
    // 0.1 to 0.15 of 10 s is 1 s to 1.5 s in the clip. The offset of 2 s is added to the start, so
    // the player is asked for 0.5 s from 3 s.
    h.editor->drag(100, 150, 1000);
    h.editor->preview();
    EXPECT_TRUE(h.editor->playing());
    EXPECT_DOUBLE_EQ(h.log->from, 3);
    EXPECT_DOUBLE_EQ(h.log->length, 0.5);
    // The clip's gain is 2.5, yet the level passed on is 1.
    EXPECT_FLOAT_EQ(h.log->level, 1);
    // Mute keeps it playing; Play stops it; the length ends it on its own.
    h.editor->toggleMute();
    EXPECT_TRUE(h.editor->playing());
    EXPECT_FALSE(h.clips()[0].enabled);
    h.editor->preview();
    EXPECT_FALSE(h.editor->playing());
    EXPECT_EQ(h.log->stops, 1);
    h.editor->preview();
    // The fake never reports an end, so the editor itself has to notice that the 0.5 s are over.
    EXPECT_TRUE(waitFor([&] { return !h.editor->playing(); }));
    // Select all and zoom do not stop a preview; the other tools do.
    h.editor->preview();
    h.editor->selectAll();
    h.editor->zoomIn();
    EXPECT_TRUE(h.editor->playing());
    h.editor->copy();
    EXPECT_FALSE(h.editor->playing());
}

TEST(WaveEdit, CutTrimCopyAndPaste) {
    Host h({take(10, 4)});
    h.editor->drag(200, 300, 1000);  // 2 … 3 s
    h.editor->cut();
    // Taking 2 s to 3 s out of the middle leaves two pieces, 0 to 2 s and 3 to 10 s.
    ASSERT_EQ(h.clips().size(), 2u);
    EXPECT_DOUBLE_EQ(h.clips()[1].duration, 7);
    EXPECT_DOUBLE_EQ(h.clips()[1].start, 4 + 4);  // at 4 s = beat 8, 2 s after the clip's start
    // The whole clip cannot be cut.
    h.editor->selectAll();
    h.editor->cut();
    EXPECT_EQ(h.editor->errorText(), tr2("请拖选要剪掉的局部区间", "Drag to select a region to cut."));
    h.editor->clearError();
    // Trim keeps the kept audio where it sounded.
    h.editor->choose(h.clips()[1].id);
    h.editor->drag(500, 1000, 1000);
    h.editor->trim();
    ASSERT_EQ(h.clips().size(), 2u);
    // The second half of the 7 s piece begins 3.5 s in, which is 7 beats later: the start moves
    // from beat 8 to beat 15.
    EXPECT_NEAR(h.clips()[1].start, 8 + 3.5 * 2, 1e-9);
    EXPECT_NEAR(h.clips()[1].duration, 3.5, 1e-9);
    // Copy, then paste at the cursor and after the last clip.
    h.editor->drag(0, 500, 1000);
    h.editor->copy();
    ASSERT_TRUE(h.editor->clipboard());
    // Half of the trimmed 3.5 s clip.
    EXPECT_NEAR(h.editor->clipboard()->duration, 1.75, 1e-9);
    h.editor->setAt(2);
    h.editor->paste(false);
    ASSERT_EQ(h.clips().size(), 3u);
    EXPECT_DOUBLE_EQ(h.clips()[2].start, 2);
    EXPECT_EQ(h.editor->current()->id, h.clips()[2].id);
    h.editor->paste(true);
    ASSERT_EQ(h.clips().size(), 4u);
    // Appending goes by the latest end, not by list order. The clip pasted at beat 2 is last in
    // the list but ends at 2.75 s; the trimmed one starts at 7.5 s and lasts 3.5 s, so the new
    // clip starts at 11 s, beat 22.
    EXPECT_NEAR(h.clips()[3].start, 2 * (7.5 + 3.5), 1e-9);
    EXPECT_TRUE(h.editor->clipboard());
    // Cut, trim and two pastes. The copy and the refused cut leave no step.
    EXPECT_EQ(undoSteps(*h.desk), 4);
    for (int i = 0; i < 4; ++i) h.desk->history(false);
    EXPECT_EQ(h.clips().size(), 1u);
}

TEST(WaveEdit, PasteAndMoveAtTheProjectEnd) {
    Language chinese(false);
    // The 1 s clip is 2 beats long, so beat 38 is the last start that fits before beat 40. The
    // tolerance lies between the next two cases: 2e-6 beats is 1 µs over and passes, 4e-6 beats is
    // 2 µs over and is refused.
    Host h({take(1, 0)});
    h.editor->selectAll();
    h.editor->copy();
    struct Case {
        double cursor;  // beats; the project ends at 40 (20 s)
        std::string error;
    } cases[] = {{38, ""}, {38 + 2e-6, ""}, {38 + 4e-6, "片段超过工程末端，请先增加小节"}, {40, "片段超过工程末端，请先增加小节"}};
    for (const auto& c : cases) {
        h.editor->clearError();
        h.editor->setAt(c.cursor);
        h.editor->paste(false);
        EXPECT_EQ(h.editor->errorText(), c.error) << c.cursor;
    }
    h.editor->clearError();
    // A paste makes the new clip current, so the first one is chosen again before it is moved.
    h.editor->choose(h.clips()[0].id);
    h.editor->setAt(40);
    h.editor->moveToCursor();
    EXPECT_EQ(h.editor->errorText(), "光标已在工程末端");
    h.editor->clearError();
    h.editor->setAt(0);
    h.editor->moveToCursor();
    EXPECT_EQ(h.editor->errorText(), "");
    // An append on a track without clips goes to 0 s.
    Host empty({});
    empty.editor->paste(true);  // an empty clipboard does nothing
    EXPECT_EQ(undoSteps(*empty.desk), 0);
    EXPECT_EQ(empty.editor->current(), nullptr);
}

TEST(WaveEdit, ATrackHoldsAtMost512Clips) {
    Language english(true);
    std::vector<Clip3> clips;
    // Each clip is 0.02 beats long and they start 0.05 beats apart, so none overlap; the last
    // starts at beat 25.55, well inside the 40 beats.
    for (int i = 0; i < 512; ++i) clips.push_back(take(0.01, i * 0.05));
    Host h(clips);
    h.editor->drag(500, 500, 1000);
    // Splitting would make a 513th clip, so it is refused before anything changes.
    h.editor->split();
    EXPECT_EQ(h.editor->errorText(), "A track can hold up to 512 clips.");
    h.editor->clearError();
    h.editor->selectAll();
    h.editor->copy();
    h.editor->paste(true);
    EXPECT_EQ(h.editor->errorText(), "A track can hold up to 512 clips.");
    h.editor->clearError();
    // A cut in the middle would leave two pieces and pass the limit. This one begins at the clip's
    // edge, so the count stays at 512 and the cut is allowed.
    h.editor->drag(0, 500, 1000);
    h.editor->cut();  // at the clip's start: one piece stays
    EXPECT_EQ(h.editor->errorText(), "");
    EXPECT_EQ(h.clips().size(), 512u);
    h.editor->removeClip();
    EXPECT_EQ(h.clips().size(), 511u);
    // The cut and the removal; the refused split and paste add nothing.
    EXPECT_EQ(undoSteps(*h.desk), 2);
}

TEST(WaveEdit, SlidersCommitOnceAndKeepTheSelection) {
    Clip3 c = take(10, 4);
    // Longer than the clip's 10 s. The slider's maximum follows the stored 12 s, so the value
    // stays within its range.
    c.fadeOut = 12;
    Host h({c, take(0.004, 30)});
    EXPECT_EQ(h.editor->maximum(WaveEdit3::Field::gain), 4);
    EXPECT_EQ(h.editor->maximum(WaveEdit3::Field::fadeIn), 10);
    EXPECT_EQ(h.editor->maximum(WaveEdit3::Field::fadeOut), 12);
    h.editor->drag(100, 200, 1000);
    h.editor->setField(WaveEdit3::Field::gain, 3.5);
    h.editor->setField(WaveEdit3::Field::fadeIn, 0.25);
    EXPECT_EQ(h.clips()[0].gain, 3.5);
    EXPECT_EQ(h.clips()[0].fadeIn, 0.25);
    EXPECT_DOUBLE_EQ(h.editor->a(), 0.1);
    // One step for each field that was set.
    EXPECT_EQ(undoSteps(*h.desk), 2);
    h.editor->choose(h.clips()[1].id);
    // The second clip lasts only 4 ms, but the slider's range does not shrink below 0.01 s.
    EXPECT_EQ(h.editor->maximum(WaveEdit3::Field::fadeIn), 0.01);
}

TEST(WaveEdit, TextsOfTheView) {
    Host h({take(10, 4), take(1, 0.5, "一段非常长的录音名字超过二十个字符的情况下会被截断吧")});
    EXPECT_EQ(h.editor->chip(0, true), "1 · Take 1  4.000 beats");
    EXPECT_EQ(h.editor->chip(0, false), "1 · Take 1  4.000 拍");
    // The name is cut after 20 characters, counted as characters and not as UTF-8 bytes.
    EXPECT_EQ(h.editor->chip(1, false), "2 · 一段非常长的录音名字超过二十个字符的情况  0.500 拍");
    h.editor->drag(125, 250, 1000);
    EXPECT_EQ(h.editor->info(true), "1.250 – 2.500 s  ·  Selection 1.250 s");
    EXPECT_EQ(h.editor->info(false), "1.250 – 2.500 s  ·  已选 1.250 s");
    // A drag past the view's edges stays inside it.
    h.editor->zoomIn();
    // After the zoom the view is the old selection, 0.125 to 0.25, and positions are measured
    // within it; both ends of this drag are held at its edges.
    h.editor->drag(-100, 5000, 1000);
    EXPECT_DOUBLE_EQ(h.editor->a(), 0.125);
    EXPECT_DOUBLE_EQ(h.editor->b(), 0.25);
}

TEST(WaveEdit, OnlyTheLastLoadLands) {
    // The first clip's read blocks until released and then meets its stop token, as the real reader does
    // before each block. Which read starts first is up to the threads, so the clip is told by its audio.
    struct Gate {
        std::mutex m;
        std::condition_variable cv;
        bool open = false;
        void release() {
            {
                // Set under the mutex, so a reader between its check and its wait cannot miss the
                // change.
                std::lock_guard lock(m);
                open = true;
            }
            cv.notify_all();
        }
    };
    auto gate = std::make_shared<Gate>();
    auto sawStop = std::make_shared<std::atomic<bool>>(false);
    // The reader holds the gate and the flag by shared pointer, so they live as long as any copy
    // of it does.
    WaveEdit3::Reader read = [gate, sawStop](const Bytes& audio, std::stop_token stop) {
        if (audio.size() == 5) {
            std::unique_lock lock(gate->m);
            gate->cv.wait(lock, [&] { return gate->open; });
            if (stop.stop_requested()) {
                *sawStop = true;
                throw Failure::cancelled();
            }
        }
        // The height encodes which audio was read: 5 bytes give 0.05, 40 bytes give 0.4.
        Peaks3 p;
        p.lo = {-static_cast<float>(audio.size()) / 100};
        p.hi = {static_cast<float>(audio.size()) / 100};
        p.duration = 100;
        return p;
    };
    // Whatever happens below, the blocked reader is let go before the test ends.
    struct Release {
        std::shared_ptr<Gate> gate;
        ~Release() { gate->release(); }
    } release{gate};
    Clip3 first = take(10, 0);  // "audio": 5 bytes
    Clip3 second = take(10, 20);
    second.audio = Bytes(std::string(40, 'x'));
    Host h({first, second}, 10, read);
    EXPECT_EQ(h.editor->message(), "正在读取波形…");
    // The first clip's load is still blocked at the gate; choosing another clip asks it to stop
    // and starts a second load.
    h.editor->choose(second.id);
    ASSERT_TRUE(waitFor([&] { return h.editor->peaks().has_value(); }));
    EXPECT_FLOAT_EQ(h.editor->peaks()->hi[0], 0.4f);
    gate->release();
    EXPECT_TRUE(waitFor([&] { return sawStop->load(); }));
    // Gives a late result time to arrive through the event loop; without this the next checks
    // would prove nothing.
    spin({}, 100ms);
    EXPECT_FLOAT_EQ(h.editor->peaks()->hi[0], 0.4f);
    EXPECT_EQ(h.editor->message(), "");
}

TEST(WaveEdit, LoadMessages) {
    struct Case {
        const char* what;
        WaveEdit3::Reader read;
        std::string message;
        bool peaks;
    } cases[] = {
        {"short recording", [](const Bytes&, std::stop_token) { return Peaks3{{0}, {0}, 9.997}; },
         "片段尾部超过素材长度", true},
        {"just long enough", [](const Bytes&, std::stop_token) { return Peaks3{{0}, {0}, 9.998}; }, "", true},
        {"reader refuses", [](const Bytes&, std::stop_token) -> Peaks3 { throw Failure("录音含无效采样"); },
         "录音含无效采样", false},
    };
    for (const auto& c : cases) {
        // The clip needs 10 s of recording. One that is 2 ms short is accepted, one that is 3 ms
        // short gives a message but keeps its peaks, and a reader that throws leaves no peaks.
        Host h({take(10, 0)}, 10, c.read);
        ASSERT_TRUE(waitFor([&] { return h.editor->message() != "正在读取波形…"; })) << c.what;
        EXPECT_EQ(h.editor->message(), c.message) << c.what;
        EXPECT_EQ(h.editor->peaks().has_value(), c.peaks) << c.what;
    }
}

TEST(WaveColumns, BinsUnderEachColumn) {
    Peaks3 p;
    // Bin i covers 0.1 s and has the height i / 100, so a column's extent tells the highest bin it
    // took in.
    for (int i = 0; i < 100; ++i) {
        p.lo.push_back(-static_cast<float>(i) / 100);
        p.hi.push_back(static_cast<float>(i) / 100);
    }
    p.duration = 10;
    Clip3 c = take(5, 0);
    c.offset = 2;
    // 10 columns over the clip's second half: seconds 4.5 … 7, bins 45 … 70.
    const auto cols = waveColumns(p, c, 0.5, 1, 10, 100);
    ASSERT_EQ(cols.size(), 10u);
    EXPECT_DOUBLE_EQ(cols[0].x, 0);
    // The canvas is 100 high, so full scale is 50 on either side of the middle: bin 46 reaches 23
    // up, to 27.
    EXPECT_NEAR(cols[0].top, 50 - 50 * 0.46, 1e-5);  // bins 45 and 46; 47 begins the next column
    EXPECT_NEAR(cols[9].bottom, 50 + 50 * 0.69, 1e-5);  // bins 67 … 69
    // Silence still draws one point; a degenerate canvas or a view past the recording draws nothing.
    Peaks3 quiet{{0, 0}, {0, 0}, 1};
    const auto flat = waveColumns(quiet, take(1, 0), 0, 1, 4, 10);
    ASSERT_EQ(flat.size(), 4u);
    EXPECT_DOUBLE_EQ(flat[0].bottom - flat[0].top, 1);
    EXPECT_TRUE(waveColumns(p, c, 0, 1, 0, 100).empty());
    EXPECT_TRUE(waveColumns(p, c, 0, 1, 100, 0).empty());
    Clip3 late = take(5, 0);
    late.offset = 20;
    EXPECT_TRUE(waveColumns(p, late, 0, 1, 100, 100).empty());
    // The number of columns stops at 4096, however wide the canvas is.
    EXPECT_EQ(waveColumns(p, c, 0, 1, 100000, 100).size(), 4096u);
}

TEST(WaveColumns, FadeEnvelope) {
    Clip3 c = take(10, 0);
    c.fadeIn = 1;
    c.fadeOut = 2;
    // Width 100 gives a point at each x from 0 to 100, so x stands for tenths of a second. At
    // height 106 the middle is 53 and full level reaches 50 above it. Point 5 is 0.5 s into the 1
    // s fade-in, and point 90 is 1 s before the end of the 2 s fade-out: both at half level.
    const auto env = fadeEnvelope(c, 0, 1, 100, 106);
    ASSERT_EQ(env.size(), 101u);
    EXPECT_DOUBLE_EQ(env[0].second, 53);
    EXPECT_DOUBLE_EQ(env[5].second, 53 - 50 * 0.5);
    EXPECT_DOUBLE_EQ(env[50].second, 3);
    EXPECT_DOUBLE_EQ(env[90].second, 53 - 50 * 0.5);
    EXPECT_DOUBLE_EQ(env[100].first, 100);
}

}  // namespace
}  // namespace quillmar::editors
