/*
 * Drives the recording panel without hardware, from opening to a committed take. The fixture
 * installs a fake audio system and hands the panel factories for sessions and audition players, a
 * fake MIDI input and a clock moved by hand. Tests then set the source, finish takes directly or
 * through keyboard events, and read the outcome from the draft, the takes, the problem text and
 * the close signal. Takes live in the panel's draft until add() hands them over. Work that answers
 * later needs the event loop to run before its result is checked.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>

#include "core/Lang.h"
#include "frame/StudioLanguage.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "devices_qt/KeyboardHarness.h"
#include "document/Vault3.h"
#include "platform/audio/fake/FakeInput.h"
#include "platform/defaults/Folders.h"
#include "recording/CapturePanel3.h"
#include "support/EventLoop.h"

namespace quillmar::recording {
namespace {

using namespace std::chrono_literals;
using devices::CaptureSource3;
using document::Clip3;
using document::Opus;
using document::Part3;

// An audition player the test finishes by hand.
struct FakeAudition : Audition3 {
    // Both callbacks stay callable after stop(), so a test can deliver an answer late, from a
    // player that has already been replaced.
    std::function<void(bool)> finished;
    std::function<void(std::optional<std::string>)> ready;
    bool stopped = false;
    Bytes played;
    void run(Bytes data, double, double, float, std::string, std::function<void(bool)> done,
             std::function<void(std::optional<std::string>)> started) override {
        // Nothing plays: the data and callbacks are stored, and the audition goes on until the
        // test calls one of them.
        played = std::move(data);
        finished = std::move(done);
        ready = std::move(started);
    }
    void stop() override { stopped = true; }
};

Part3 track(std::int64_t instrument, std::string name = "Track") {
    Part3 part;
    part.id = Uuid::make();
    part.name = std::move(name);
    part.instrument = instrument;
    return part;
}

// The blank project (eight bars of 4/4 at 96 BPM: 32 beats, 20 s) with the given tracks.
Opus project(std::vector<Part3> parts) {
    Opus score;
    score.parts = std::move(parts);
    return score;
}

Bytes wav(std::size_t size = 1000) { return Bytes(std::string(size, 'w')); }

platform::AudioGraph fourInputs(std::vector<std::string> labels = {}) {
    platform::AudioGraph g;
    platform::AudioNodeInfo n;
    n.id = 50;
    n.name = "desk-in";
    n.description = "Desk";
    n.mediaClass = "Audio/Source";
    // Four positions make the four channels that inputCount() reports later; the panel numbers
    // them from 0 and shows them from IN 1.
    n.positions = {"AUX0", "AUX1", "AUX2", "AUX3"};
    n.rate = 48000;
    g.nodes.push_back(n);
    g.defaultSource = "desk-in";
    (void)labels;
    return g;
}

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The language is shared by the whole process, and the expected texts are English unless a
        // test switches it.
        frame::StudioLanguage::shared().setEnglish(true);
        fake->outputs.setGraph(fourInputs());
        // The system that was in place is kept, so that TearDown can put it back for later tests.
        previous_ = platform::installAudioSystem(fake);
    }
    void TearDown() override {
        // The panel goes first and pending events are drained while the fake is still installed,
        // so late work does not reach the restored system.
        panel.reset();
        testing::settle();
        platform::installAudioSystem(previous_);
    }

    CaptureServices3 services() {
        CaptureServices3 s;
        s.midi = midi;
        s.clock = clock;
        // The factories capture the fixture, so they may be called only while it lives. Sessions
        // record into the temporary folder.
        s.sessions = [this] { return std::make_shared<devices::Session3>(*fake, folder.path()); };
        s.timing = devices::Recorder3::Timing{.watchdog = 2000ms, .tick = 20ms, .stall = 2000ms};
        s.audition = [this] {
            // Every audition gets a player of its own, appended to the list, so players.back() is
            // the latest and its index tells how many were started.
            auto player = std::make_shared<FakeAudition>();
            players.push_back(player);
            return std::shared_ptr<Audition3>(player);
        };
        return s;
    }

    // Builds a new panel and then destroys the former one, so a reference from an earlier call
    // must not be used afterwards. Without a selection the first track is focused, which means the
    // score needs at least one track.
    CapturePanel3& open(Opus score, std::optional<Uuid> selected = std::nullopt, double at = 0) {
        // The id has to be read before the score is moved into the panel on the next line.
        const Uuid focus = selected.value_or(score.parts->front().id);
        panel = std::make_unique<CapturePanel3>(std::move(score), focus, at, "", [this](Opus o) { committed.push_back(o); },
                                                services());
        panel->keyboard()->setMonitor(false);
        return *panel;
    }

    // Lists the fake server's inputs.
    void scan() {
        panel->recorder()->scan();
        // The inputs arrive through the event loop, so this waits until the list fills. A failed
        // ASSERT here returns from scan() alone; the calling test carries on.
        ASSERT_TRUE(testing::spin([&] { return !panel->recorder()->inputs().empty(); }));
    }

    std::shared_ptr<platform::FakeCaptureAudio> fake = std::make_shared<platform::FakeCaptureAudio>();
    std::shared_ptr<platform::FakeMIDI3> midi = std::make_shared<platform::FakeMIDI3>();
    std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>();
    platform::TemporaryFolder folder{"quillmar-capture"};
    std::vector<std::shared_ptr<FakeAudition>> players;
    std::vector<Opus> committed;
    // Declared after the fakes, the folder and the lists it refers to, so it is destroyed before
    // them even if TearDown did not reset it.
    std::unique_ptr<CapturePanel3> panel;

private:
    std::shared_ptr<platform::AudioSystem> previous_;
};

TEST_F(PanelTest, OpeningClampsTheStartAndChoosesThePage) {
    const Part3 piano = track(0);
    const Part3 voice = track(4);
    struct Case {
        const char* name;
        std::vector<Part3> parts;
        std::optional<Uuid> selected;
        double at;
        Uuid focused;
        double start;
        int page;
        double remaining;
    };
    // This id belongs to no track. Focus falls back to the first track, yet the page stays 0
    // although that track is a voice one: the page follows the selected id, not the fallback.
    const Uuid stranger = Uuid::make();
    // A beat at 96 BPM lasts 0.625 s, so from beat 16 the other 16 beats leave 10 s. Beat 40 is
    // cut to 32 with nothing left, while a negative or NaN start becomes 0.
    const Case cases[] = {
        {"past the end", {piano}, piano.id, 40, piano.id, 32, 0, 0},
        {"negative start", {piano}, piano.id, -3, piano.id, 0, 0, 20},
        {"not a number", {piano}, piano.id, std::nan(""), piano.id, 0, 0, 20},
        {"half way", {piano}, piano.id, 16, piano.id, 16, 0, 10},
        {"a voice track", {piano, voice}, voice.id, 0, voice.id, 0, 1, 20},
        {"an unknown id on a voice first track", {voice, piano}, stranger, 0, voice.id, 0, 0, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& p = open(project(c.parts), c.selected, c.at);
        EXPECT_EQ(p.track().id, c.focused);
        EXPECT_DOUBLE_EQ(p.at(), c.start);
        EXPECT_EQ(p.page(), c.page);
        EXPECT_NEAR(p.remaining(), c.remaining, 1e-9);
    }
    auto& end = open(project({piano}), piano.id, 40);
    EXPECT_EQ(end.blocked(), "Move the playhead before the project end.");
}

TEST_F(PanelTest, BlockedRulesApplyInOrder) {
    std::vector<Part3> many;
    // 95 tracks leave room for one more. Two mono channels would make 97, but the same take as a
    // stereo pair adds one track and lands on exactly 96, which is allowed.
    for (int i = 0; i < 95; ++i) many.push_back(track(0));
    auto& p = open(project(many));
    scan();
    p.setSetup(CaptureSource3::multiple);
    p.setChannels({0, 2});
    EXPECT_EQ(p.blocked(), "This take would exceed the 96-track limit.");
    p.setStereo(true);  // from channel 0: the pair 0–1, one track
    EXPECT_EQ(p.channels(), (std::set<int>{0, 1}));
    EXPECT_EQ(p.blocked(), std::nullopt);
    EXPECT_TRUE(p.mayRecordAudio());

    // Exactly 180 MiB embedded: nothing is left for a take.
    Part3 heavy = track(4);
    Clip3 clip;
    // One clip fills the embedded audio limit to the last byte, so available() must come out as
    // exactly 0 and not wrap or go negative.
    clip.audio = Bytes(std::string(static_cast<std::size_t>(document::embeddedAudioLimit), 'a'));
    heavy.clips = std::vector<Clip3>{clip};
    auto& full = open(project({heavy}));
    EXPECT_EQ(full.available(), 0);
    EXPECT_EQ(full.blocked(), "The project has insufficient audio space.");

    // Plans that do not suit the four-channel input; an offline input leaves rule 4 out.
    auto& q = open(project({track(0)}));
    scan();
    EXPECT_EQ(q.inputCount(), 4);
    q.setSetup(CaptureSource3::multiple);
    q.setStereo(true);
    // A pair starts at an even index. Channels 1 and 2 both exist but belong to different pairs,
    // so the plan is refused; 2 and 3 form the second pair.
    q.setChannels({1, 2});
    EXPECT_EQ(q.blocked(), "Choose an available input channel.");
    q.setChannels({2, 3});
    EXPECT_EQ(q.blocked(), std::nullopt);
    // An unknown input has no channel count to check channel 7 against, so blocked() gives no
    // reason. That alone does not permit a take: mayRecordAudio() still refuses because there is
    // no device.
    q.setInput("gone-device");
    EXPECT_EQ(q.inputCount(), 0);
    EXPECT_FALSE(q.device());
    q.setChannels({7});
    EXPECT_EQ(q.blocked(), std::nullopt);
    EXPECT_FALSE(q.mayRecordAudio());
    const auto choices = q.inputChoices();
    ASSERT_EQ(choices.size(), 3);
    // The chosen input keeps a row of its own while it is absent, so the current choice can still
    // be shown.
    EXPECT_EQ(choices[1].toMap()["title"].toString(), "Device offline");

    frame::StudioLanguage::shared().setEnglish(false);
    EXPECT_EQ(open(project({heavy})).blocked(), "工程音频空间不足。");
    // Back to English, since the setting outlives the panel.
    frame::StudioLanguage::shared().setEnglish(true);
}

TEST_F(PanelTest, ChangeHandlersRunOnlyOnAChange) {
    auto& p = open(project({track(0), track(0)}));
    scan();
    p.setSetup(CaptureSource3::multiple);
    p.setChannels({3, 1});
    p.setMonitor(true);
    p.setThrough(true);
    p.setSetup(CaptureSource3::multiple);  // the same value: nothing happens
    EXPECT_TRUE(p.monitor());
    EXPECT_EQ(p.channels(), (std::set<int>{1, 3}));
    // Going from several inputs to one keeps the lowest channel, so {1, 3} becomes {1}, and
    // switches both monitor and through off.
    p.setSetup(CaptureSource3::mic);
    EXPECT_EQ(p.channels(), (std::set<int>{1}));
    EXPECT_FALSE(p.monitor());
    EXPECT_FALSE(p.through());
    // With no channel chosen there is no lowest one to keep, so the change of setup falls back to
    // channel 0.
    p.setChannels({});
    p.setSetup(CaptureSource3::guitar);
    EXPECT_EQ(p.channels(), (std::set<int>{0}));

    p.setChannels({2});
    p.setMonitor(true);
    // A change of input drops the channel choice altogether: {2} becomes {0}, not the lowest
    // channel as after a change of setup.
    p.setInput("desk-in");
    EXPECT_EQ(p.channels(), (std::set<int>{0}));
    EXPECT_FALSE(p.monitor());

    // Stereo on from channel 3 picks the pair holding it; off again keeps its first channel.
    p.setSetup(CaptureSource3::multiple);
    p.setChannels({3});
    // Channel 3 rounds down to the even index 2, which gives {2, 3}. Turning stereo off leaves 2,
    // so the round trip does not return to the channel first chosen.
    p.setStereo(true);
    EXPECT_EQ(p.channels(), (std::set<int>{2, 3}));
    p.setStereo(false);
    EXPECT_EQ(p.channels(), (std::set<int>{2}));
}

TEST_F(PanelTest, AnUnpluggedPortResetsTheSourceAndTheBackgroundStopsTheKeyboard) {
    midi->setSources({{0x1400, "Keys", true, 42}});
    auto& p = open(project({track(0)}));
    p.appear();
    testing::settle();
    ASSERT_EQ(p.keyboard()->ports().size(), 1u);
    p.setSource(0x1400);
    p.connectMidi();
    // The connection is completed through the event loop, so connected() may be read only after
    // this.
    testing::settle();
    EXPECT_TRUE(p.keyboard()->connected());
    // Phase 2 takes the panel to the background, which drops the keyboard; phase 0 is the return.
    p.setPhase(2);
    EXPECT_FALSE(p.midiActive());
    p.setPhase(0);  // a return does not reconnect
    testing::settle();
    EXPECT_FALSE(p.midiActive());
    midi->setSources({});
    // The emptied list has to be announced, and the clock does not move by itself, so a second is
    // added before the events run. With its port gone the source goes back to 0, meaning none.
    midi->change();
    clock->advance(1s);
    testing::settle();
    EXPECT_EQ(p.source(), 0u);
}

TEST_F(PanelTest, TakesChooseWhichTracksSound) {
    const Part3 own = track(0, "Piano");
    Part3 mutedOwn = track(0, "Bass");
    mutedOwn.mute = true;
    auto& p = open(project({own, mutedOwn}));
    p.setPage(1);
    // Channel 2 counts from 0, which is why the track names below say IN 3.
    const devices::AudioTakePlan3 mic{CaptureSource3::mic, {2}, false};
    // takeName() is read before each take is added, so the three names count up as Mic 1, Mic 2
    // and Mic 3.
    for (int i = 0; i < 3; ++i) p.finishAudio(mic, p.takeName(), std::nullopt, {wav()}, 4.5);
    ASSERT_EQ(p.takes().size(), 3u);
    EXPECT_TRUE(p.changed());
    EXPECT_EQ(p.active(), 2);
    const auto& parts = *p.draft().parts;
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_FALSE(parts[0].mute);
    EXPECT_TRUE(parts[1].mute);  // the project's own tracks keep their flag
    // A new take becomes the active one and mutes the tracks of the takes before it, so of the
    // three only the last sounds.
    EXPECT_TRUE(parts[2].mute);
    EXPECT_TRUE(parts[3].mute);
    EXPECT_FALSE(parts[4].mute);
    EXPECT_EQ(parts[2].name, "Mic 1 · IN 3");
    EXPECT_EQ(parts[4].name, "Mic 3 · IN 3");
    EXPECT_EQ(parts[4].sendA, 0);
    EXPECT_EQ(parts[4].instrument, 4);
    EXPECT_EQ(p.takeTitle(0), "Take 1   ·   1 tracks   4.50 s");

    // Choosing a take swaps the mute flags among take tracks alone. The project's muted bass,
    // parts[1], must stay muted, and no take is removed.
    p.use(0);
    const auto& chosen = *p.draft().parts;
    EXPECT_FALSE(chosen[2].mute);
    EXPECT_TRUE(chosen[3].mute);
    EXPECT_TRUE(chosen[4].mute);
    EXPECT_TRUE(chosen[1].mute);
    // The next take is still numbered after the takes so far.
    EXPECT_EQ(p.takeName(), "Mic 4");

    // Page switches keep the takes.
    p.setPage(0);
    // The rows list the tracks of the chosen take, here one, and are empty on page 0. The buttons
    // stand for the takes themselves and remain there.
    EXPECT_TRUE(p.takeRows().isEmpty());
    EXPECT_EQ(p.takeButtons().size(), 3);
    p.setPage(1);
    EXPECT_EQ(p.takes().size(), 3u);
    EXPECT_EQ(p.takeRows().size(), 1);
    EXPECT_TRUE(p.changed());
}

TEST_F(PanelTest, SeveralInputsAndStereoPairs) {
    Part3 soloed = track(0);
    soloed.solo = true;
    // The playhead stands at beat 8 of 32, so 24 beats are left: 24 × 0.625 s = 15 s, the length
    // the second take is cut to.
    auto& p = open(project({soloed}), std::nullopt, 8);
    // Three separate channels need three WAVs and make three tracks. The stereo pair on the next
    // line is one WAV and one track, named after both inputs.
    p.finishAudio({CaptureSource3::multiple, {0, 2, 5}, false}, "Take 1", std::nullopt, {wav(), wav(), wav()}, 3);
    p.finishAudio({CaptureSource3::multiple, {2, 3}, true}, "Take 2", std::nullopt, {wav()}, 30);
    const auto& parts = *p.draft().parts;
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_EQ(parts[1].name, "Take 1 · IN 1");
    EXPECT_EQ(parts[2].name, "Take 1 · IN 3");
    EXPECT_EQ(parts[3].name, "Take 1 · IN 6");
    EXPECT_EQ(parts[4].name, "Take 2 · IN 3–4");
    for (std::size_t i = 1; i < 5; ++i) {
        // Takes from the multiple setup get this send, whereas a mic take has 0.
        EXPECT_DOUBLE_EQ(parts[i].sendA, 0.22);
        // The project has a soloed track, which would leave unsoloed tracks silent, so the new
        // tracks are soloed too.
        EXPECT_TRUE(parts[i].solo);
        ASSERT_EQ(parts[i].clips->size(), 1u);
        const Clip3& clip = parts[i].clips->front();
        // The start is counted in beats, while the duration is counted in seconds.
        EXPECT_DOUBLE_EQ(clip.start, 8);
        EXPECT_DOUBLE_EQ(clip.fadeIn, 0.005);
        EXPECT_DOUBLE_EQ(clip.fadeOut, 0.02);
        EXPECT_EQ(clip.name, parts[i].name);
    }
    // The second take muted the first one's tracks, although they keep their solo flag.
    EXPECT_TRUE(parts[1].mute);
    EXPECT_DOUBLE_EQ(parts[1].clips->front().duration, 3);
    // 30 s recorded from beat 8 of a 20 s project: the clip stops at the end.
    EXPECT_DOUBLE_EQ(parts[4].clips->front().duration, 15);
    // Checks the assembled score as a whole, after the single fields above.
    EXPECT_NO_THROW(p.draft().checked());
}

TEST_F(PanelTest, ABadCompletionChangesNothing) {
    std::vector<Part3> many;
    for (int i = 0; i < 95; ++i) many.push_back(track(0));
    const devices::AudioTakePlan3 mono{CaptureSource3::multiple, {0}, false};
    const devices::AudioTakePlan3 two{CaptureSource3::multiple, {0, 1}, false};
    struct Case {
        const char* name;
        std::vector<Part3> parts;
        double at;
        devices::AudioTakePlan3 plan;
        std::vector<Bytes> files;
        double seconds;
    };
    // Each row breaks one rule and keeps the others: for example, 95 tracks plus two channels make
    // 97, and beat 32 leaves no time to fill. The last row gives the mic setup two channels, which
    // it does not take, though the WAV count matches.
    const Case cases[] = {
        {"wrong WAV count", {track(0)}, 0, two, {wav()}, 2},
        {"an empty WAV", {track(0)}, 0, mono, {Bytes()}, 2},
        {"97 tracks", many, 0, two, {wav(), wav()}, 2},
        {"the start at the end", {track(0)}, 32, mono, {wav()}, 2},
        {"no duration", {track(0)}, 0, mono, {wav()}, 0},
        {"a duration that is not finite", {track(0)}, 0, mono, {wav()}, std::numeric_limits<double>::infinity()},
        {"a broken plan", {track(0)}, 0, {CaptureSource3::mic, {0, 1}, false}, {wav(), wav()}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh panel for each row, so that no row starts with the takes or problem of another.
        auto& p = open(project(c.parts), std::nullopt, c.at);
        // A copy by value, so that the comparison below would see even a partly applied take.
        const Opus before = p.draft();
        p.finishAudio(c.plan, "Take 1", std::nullopt, c.files, c.seconds);
        EXPECT_EQ(p.draft(), before);
        EXPECT_TRUE(p.takes().empty());
        EXPECT_FALSE(p.changed());
        EXPECT_EQ(p.problem(), "Invalid input format or recording range.") << p.problem();
    }
}

TEST_F(PanelTest, AuditionsSwitchRowsAndIgnoreStalePlayers) {
    auto& p = open(project({track(0)}));
    p.setPage(1);
    // The two WAVs differ in size, 10 and 20 bytes, so the length of the played data tells which
    // track was chosen.
    p.finishAudio({CaptureSource3::multiple, {0, 1}, false}, "Take 1", std::nullopt, {wav(10), wav(20)}, 2);
    p.auditionRow(0);
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0]->played.size(), 10u);
    EXPECT_TRUE(p.takeRows()[0].toMap()["playing"].toBool());
    p.auditionRow(1);  // another row: the first stops, the second plays
    ASSERT_EQ(players.size(), 2u);
    EXPECT_TRUE(players[0]->stopped);
    EXPECT_EQ(p.auditioned(), p.takes()[0][1]);
    // Player 1 has taken over by now. Callbacks from player 0 must neither end the running
    // audition nor show their message.
    players[0]->finished(false);  // late, from the replaced player
    players[0]->ready(std::string("音频输出未就绪"));
    EXPECT_EQ(p.auditioned(), p.takes()[0][1]);
    EXPECT_EQ(p.problem(), "");
    // From the current player, false means playback broke off: the audition ends and the problem
    // is shown.
    players[1]->finished(false);
    EXPECT_FALSE(p.auditioned());
    EXPECT_EQ(p.problem(), "Playback was interrupted.");

    p.auditionRow(0);
    p.auditionRow(0);  // the same row again only stops
    // Two players came from the earlier rows and one from the first call here. The second call
    // stops it without asking for a fourth.
    EXPECT_EQ(players.size(), 3u);
    EXPECT_FALSE(p.previewing());
    p.auditionRow(1);
    // A text passed to ready reports a failed start, which ends the audition just as an
    // interrupted one does.
    players.back()->ready(std::string("音频输出未就绪"));
    EXPECT_FALSE(p.previewing());
    EXPECT_NE(p.problem(), "音频输出未就绪");  // shown in English
    p.auditionRow(0);
    players.back()->finished(true);
    EXPECT_FALSE(p.previewing());
    // A normal finish reports nothing, and the problem left by the failed start is gone as well.
    EXPECT_EQ(p.problem(), "");
}

TEST_F(PanelTest, CancelAsksOnlyWhenTakesWouldBeLost) {
    auto& p = open(project({track(0)}));
    int closes = 0;
    QObject::connect(&p, &CapturePanel3::dismissRequested, [&] { ++closes; });
    p.cancel();
    EXPECT_EQ(closes, 1);
    auto& q = open(project({track(0)}));
    QObject::connect(&q, &CapturePanel3::dismissRequested, [&] { ++closes; });
    q.finishAudio({CaptureSource3::mic, {0}, false}, "Mic 1", std::nullopt, {wav()}, 2);
    // With a take in the draft the request is refused and leave() turns true, which is the
    // question to the user. The close signal waits for discard().
    EXPECT_FALSE(q.requestDismiss());
    q.cancel();
    EXPECT_TRUE(q.leave());
    EXPECT_EQ(closes, 1);
    q.discard();
    EXPECT_EQ(closes, 2);
    // Neither cancelling nor discarding hands a score to the commit callback.
    EXPECT_TRUE(committed.empty());
}

// ---- MIDI page over the fake input ----

class MidiPanelTest : public PanelTest {
protected:
    static constexpr std::uint32_t keys = 0x1400;
    // The order matters: the ports are listed by appear(), a source is picked from them, and only
    // then can it be connected. Steps that answer through the event loop are followed by settle().
    void connect(CapturePanel3& p) {
        midi->setSources({{keys, "Keys", true, 42}});
        p.appear();
        testing::settle();
        p.setSource(keys);
        p.connectMidi();
        testing::settle();
        ASSERT_TRUE(p.keyboard()->connected());
    }
    // Plays one 300 ms note. The times are nanoseconds from now, and in MIDI 9 is note-on and 8 is
    // note-off. Advancing 500 ms puts both events in the past before the take is stopped.
    void play(CapturePanel3& p, int pitch) {
        const auto now = clock->now();
        p.keyboard()->event(now + 100'000'000, 9, 0, pitch, 90);
        p.keyboard()->event(now + 400'000'000, 8, 0, pitch, 0);
        clock->advance(500ms);
    }
};

TEST_F(MidiPanelTest, TakesOverdubTheFocusedTrack) {
    auto& p = open(project({track(0)}));
    connect(p);
    // recordMidi() is a switch: the first call starts a take and the next one ends it and keeps
    // its notes.
    p.recordMidi();
    ASSERT_TRUE(p.keyboard()->running());
    EXPECT_TRUE(p.engaged());
    p.recordMidi();  // an empty take changes nothing
    EXPECT_FALSE(p.changed());

    p.recordMidi();
    play(p, 60);
    p.recordMidi();
    EXPECT_TRUE(p.changed());
    ASSERT_EQ(p.track().notes->size(), 1u);
    p.recordMidi();
    play(p, 64);
    p.recordMidi();
    // The second take is added to the first one's notes instead of replacing them, so the count
    // goes from 1 to 2.
    ASSERT_EQ(p.track().notes->size(), 2u);
    EXPECT_TRUE(committed.empty());
}

TEST_F(MidiPanelTest, TheNoteLimitAndVoiceTracks) {
    Part3 full = track(0);
    std::vector<document::Tone3> notes(100'000);
    // The project already holds the full 100,000 notes. Taking i % 30 keeps every start inside the
    // 32 beats, so the note count is what refuses the take.
    for (std::size_t i = 0; i < notes.size(); ++i) notes[i].start = static_cast<double>(i % 30);
    full.notes = notes;
    auto& p = open(project({full}));
    connect(p);
    p.recordMidi();
    EXPECT_FALSE(p.keyboard()->running());
    EXPECT_EQ(p.problem(), "Project note limit reached");

    // Ten places are left for the twelve note-ons below, so counting must stop at 10 while the
    // take is running.
    notes.resize(99'990);
    full.notes = notes;
    auto& q = open(project({full}));
    connect(q);
    q.recordMidi();
    ASSERT_TRUE(q.keyboard()->running());
    for (int i = 0; i < 12; ++i) q.keyboard()->event(clock->now() + 1000 * (i + 1), 9, 0, 48 + i, 90);
    EXPECT_LE(q.keyboard()->count(), 10);

    auto& v = open(project({track(4)}));
    // The steps of connect() are repeated here because that helper asserts a connection, and a
    // focused voice track must refuse one.
    midi->setSources({{keys, "Keys", true, 42}});
    v.appear();
    testing::settle();
    v.setSource(keys);
    EXPECT_TRUE(v.voiceFocused());
    v.connectMidi();
    testing::settle();
    EXPECT_FALSE(v.keyboard()->connected());

    // At the project's end the keyboard still connects, but there is no room to record.
    auto& end = open(project({track(0)}), std::nullopt, 32);
    connect(end);
    EXPECT_FALSE(end.mayRecordMidi());
}

TEST_F(MidiPanelTest, ATrackGoneBeforeTheTakeEndsDropsIt) {
    auto& p = open(project({track(0)}));
    // track() makes a new id, so this part matches nothing in the draft. The take is dropped even
    // though it holds a note.
    Part3 stranger = track(0);
    stranger.notes = std::vector<document::Tone3>(1);
    const Opus before = p.draft();
    p.finishMidi(stranger);
    EXPECT_EQ(p.draft(), before);
    EXPECT_FALSE(p.changed());
}

// ---- Add on a real desk ----

class DeskPanelTest : public PanelTest {
protected:
    desk::testing::FakeDeskServices3 fakes;
};

TEST_F(DeskPanelTest, AddCommitsOneUndoableRecordingStep) {
    auto vault = std::make_shared<document::Vault3>(folder.path() / "vault", 1LL << 30);
    desk::Desk3 desk(vault, fakes.services());
    // Copied before the panel opens, to compare with the score after undo.
    const Opus original = desk.session().current().score;
    // Opened on a desk, the panel gets no commit callback and no score: it reads both the project
    // and the playhead from the desk.
    panel = std::make_unique<CapturePanel3>(desk, services());
    auto& p = *panel;
    EXPECT_TRUE(p.hasDesk());
    EXPECT_TRUE(p.phraseOffered());
    int closes = 0;
    QObject::connect(&p, &CapturePanel3::dismissRequested, [&] { ++closes; });
    p.finishAudio({CaptureSource3::mic, {0}, false}, "Mic 1", std::nullopt, {wav()}, 2);
    p.finishAudio({CaptureSource3::mic, {0}, false}, "Mic 2", std::nullopt, {wav()}, 2);
    // Take 1 is chosen although take 2 is newer, so the focus checked below must follow the chosen
    // take and not the last one.
    p.use(0);
    EXPECT_FALSE(p.phraseOffered());
    p.add();
    EXPECT_EQ(closes, 1) << p.problem();
    // The whole draft is committed, the muted second take included.
    EXPECT_EQ(desk.session().current().score, p.draft());
    EXPECT_EQ(desk.session().current().focus, p.takes()[0][0]);
    EXPECT_EQ(desk.tab(), 4);
    EXPECT_EQ(desk.hint(), "Take added. Choose Transcribe in Audio to extract a melody.");
    EXPECT_EQ(desk.session().commands().undoAction(), document::StudioAction3::recording);
    // Both takes were committed as one step, so a single step back restores the score from before
    // the panel.
    desk.history(false);
    EXPECT_EQ(desk.session().current().score, original);
}

TEST_F(DeskPanelTest, AMovedPlayheadOrARefusedCommitKeepsThePanelOpen) {
    desk::Desk3 desk(project({track(0)}), fakes.services());
    panel = std::make_unique<CapturePanel3>(desk, services());
    auto& p = *panel;
    int closes = 0;
    QObject::connect(&p, &CapturePanel3::dismissRequested, [&] { ++closes; });
    p.finishAudio({CaptureSource3::mic, {0}, false}, "Mic 1", std::nullopt, {wav()}, 2);
    // The take was placed from the playhead the panel opened with. Once the desk's playhead moves,
    // add() refuses instead of committing at a place the user has left.
    desk.seek(4);
    p.add();
    EXPECT_EQ(p.problem(), "Project or selection changed. Reopen Recording.");
    EXPECT_EQ(closes, 0);
    // The take is still in the draft, so nothing recorded is lost by the refusal.
    EXPECT_NE(desk.session().current().score, p.draft());
}

}  // namespace
}  // namespace quillmar::recording
