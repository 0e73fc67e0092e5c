/*
 * Checks how a MIDI keyboard finds its sources, opens one, loses it and lets go, against a
 * scripted MIDI system and a clock that the tests move by hand. Requests such as scan() and
 * connect() are answered later, so settle() or pump() runs before a result is checked. Retries,
 * throttling and time-outs follow the test clock, which lets a test stop one millisecond before a
 * deadline. The label, the disconnect counter and the number of open handles are the main
 * evidence.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "KeyboardHarness.h"
#include "core/Catalogue.h"

namespace quillmar::testing {
namespace {

using platform::Port3;

TEST_F(KeyboardTest, StartsIdle) {
    EXPECT_TRUE(keyboard->ports().empty());
    EXPECT_FALSE(keyboard->scanning());
    EXPECT_FALSE(keyboard->scanIssue());
    EXPECT_FALSE(keyboard->connected() || keyboard->connecting() || keyboard->running());
    EXPECT_EQ(keyboard->label(), "等待 MIDI 输入");
    EXPECT_TRUE(keyboard->monitor());
    EXPECT_EQ(keyboard->count(), 0);
    EXPECT_FALSE(keyboard->pedal());
    EXPECT_EQ(keyboard->elapsed(), 0);
    EXPECT_FALSE(keyboard->audio());
    EXPECT_EQ(keyboard->target(), document::Part3{});
}

TEST_F(KeyboardTest, WithNoSourcesListsFourTimesThenGivesUp) {
    std::vector<double> times;
    midi->onListing([&] { times.push_back(clock->seconds()); });
    keyboard->scan();
    settle();
    EXPECT_TRUE(keyboard->scanning());
    clock->advance(10s);
    // The waits between listings are 0.35, 0.9 and 1.8 s, so the listings fall at 0, 0.35, 1.25
    // and 3.05 s. The 10 s advance leaves room for a fifth, which must not come.
    EXPECT_EQ(times, (std::vector<double>{0, 0.35, 0.35 + 0.9, 0.35 + 0.9 + 1.8}));
    EXPECT_FALSE(keyboard->scanning());
}

TEST_F(KeyboardTest, FoundSourcesEndTheRetries) {
    keyboard->scan();
    settle();
    // The source appears only after the first, empty listing, so the retry at 0.35 s finds it and
    // the second listing is the last.
    midi->setSources({keys()});
    clock->advance(10s);
    EXPECT_EQ(midi->listings(), 2);
    EXPECT_EQ(keyboard->ports(), std::vector<Port3>{keys()});
    EXPECT_FALSE(keyboard->scanning());
}

TEST_F(KeyboardTest, AFailedListingKeepsTheLastGoodListAndRetries) {
    midi->setSources({keys()});
    keyboard->scan();
    settle();
    ASSERT_EQ(keyboard->ports().size(), 1u);
    midi->failListing("MIDI 连接失败（-2）");
    midi->change();
    settle();
    EXPECT_EQ(keyboard->scanIssue(), "MIDI 连接失败（-2）");
    EXPECT_EQ(keyboard->ports(), std::vector<Port3>{keys()});
    const int failed = midi->listings();
    midi->setSources({keys(), Port3{0x1500, "Pads", true, 7}});
    // 400 ms covers the first retry wait of 350 ms. One good listing then clears the issue and
    // replaces the kept ports.
    clock->advance(400ms);
    EXPECT_EQ(midi->listings(), failed + 1);
    EXPECT_FALSE(keyboard->scanIssue());
    EXPECT_EQ(keyboard->ports().size(), 2u);
}

TEST_F(KeyboardTest, ChangeBurstsRefreshAtMostOncePer80msKeepingTheLast) {
    midi->setSources({keys()});
    keyboard->scan();
    settle();
    ASSERT_EQ(midi->listings(), 1);
    // The spy starts after the first listing, so the single publication it counts is the one that
    // adds Pads.
    QSignalSpy published(keyboard.get(), &devices::Keyboard3::portsChanged);
    // Five signals cost two listings: the first signal is served at once, and the other four share
    // one listing when the 80 ms window closes.
    for (int i = 0; i < 5; ++i) midi->change();
    settle();
    EXPECT_EQ(midi->listings(), 2);  // the first signal at once
    midi->setSources({keys(), Port3{0x1500, "Pads", true, 7}});  // what the burst's last signal announced
    clock->advance(79ms);
    EXPECT_EQ(midi->listings(), 2);
    clock->advance(1ms);
    EXPECT_EQ(midi->listings(), 3);
    EXPECT_EQ(keyboard->ports().size(), 2u);
    clock->advance(1s);
    EXPECT_EQ(midi->listings(), 3);
    // An unchanged listing publishes nothing.
    EXPECT_EQ(published.count(), 1);
    midi->change();
    settle();
    EXPECT_EQ(midi->listings(), 4);
    EXPECT_EQ(published.count(), 1);
}

TEST_F(KeyboardTest, InvalidConnectionsChangeOnlyTheLabel) {
    struct Case {
        std::uint32_t source;
        int channel;
        std::int64_t instrument;
    };
    // Source 0 is refused, and so are values just outside the channel settings 0 to 16 and the
    // instruments 0 to catalogueSize - 1.
    const Case cases[] = {{0, 0, 0}, {keys().id, -1, 0}, {keys().id, 17, 0}, {keys().id, 0, -1},
                          {keys().id, 0, catalogueSize}};
    midi->setSources({keys()});
    for (const auto& c : cases) {
        keyboard->connect(c.source, track(c.instrument), c.channel);
        settle();
        EXPECT_EQ(keyboard->label(), "请选择有效的 MIDI 输入和通道") << c.source << " " << c.channel << " " << c.instrument;
        EXPECT_FALSE(keyboard->connected() || keyboard->connecting());
        EXPECT_EQ(keyboard->target(), document::Part3{});
    }
    // The check comes before any MIDI work, so there is no listing and no opening, and
    // onDisconnect stays silent because nothing was connected.
    EXPECT_EQ(midi->listings(), 0);
    EXPECT_EQ(midi->openings(), 0);
    EXPECT_EQ(disconnects, 0);
    EXPECT_TRUE(keyboard->ports().empty());
}

TEST_F(KeyboardTest, ConnectsAndReceivesUnderItsToken) {
    QSignalSpy connecting(keyboard.get(), &devices::Keyboard3::connectingChanged);
    connect(track(0), 0, false);
    EXPECT_EQ(connecting.count(), 2);
    EXPECT_FALSE(keyboard->connecting());
    EXPECT_EQ(keyboard->label(), "已连接 · 可试奏");
    EXPECT_EQ(midi->openHandles(), 1);
    midi->send(clock->now(), 9, 0, 60, 100);
    settle();
    EXPECT_EQ(keyboard->label(), "C4  ·  力度 100  ·  CH 1");

    // A message still queued when the connection ends has no effect.
    midi->send(clock->now(), 9, 0, 62, 90);
    keyboard->disconnect();
    settle();
    EXPECT_EQ(keyboard->label(), "等待 MIDI 输入");
    EXPECT_EQ(midi->openHandles(), 0);
    EXPECT_EQ(disconnects, 1);
}

TEST_F(KeyboardTest, ALostSourceDisconnects) {
    struct Case {
        const char* what;
        std::vector<Port3> listing;
    };
    // An id can come back on another device, so a matching id alone is not enough to stay
    // connected.
    const Case cases[] = {
        {"unplugged", {}},
        {"another device on the same id", {keys(43)}},
    };
    for (const auto& c : cases) {
        // The counter belongs to the fixture and would otherwise carry the first case's disconnect
        // into the second.
        disconnects = 0;
        connect();
        midi->setSources(c.listing);
        midi->change();
        settle();
        EXPECT_FALSE(keyboard->connected()) << c.what;
        EXPECT_EQ(keyboard->label(), "MIDI 设备已断开，请重新连接") << c.what;
        EXPECT_EQ(disconnects, 1) << c.what;
        EXPECT_EQ(midi->openHandles(), 0) << c.what;
        clock->advance(80ms);  // let the throttle window close
    }
}

TEST_F(KeyboardTest, ASourceMissingFromAListingWhileConnectingEndsTheOpening) {
    midi->setSources({});
    midi->holdOpens();
    keyboard->setMonitor(false);
    // No scan() is needed first, as connect() asks for a listing itself. With openings held, that
    // listing is the only answer pump() can deliver, which fixes the order this test depends on.
    keyboard->connect(keys().id, track(), 0);
    ASSERT_TRUE(openingHeld(*midi));
    ASSERT_EQ(midi->waitingOpens(), 1);
    pump();  // the listing made before the opening arrives while it still waits
    EXPECT_FALSE(keyboard->connecting());
    EXPECT_EQ(keyboard->label(), "MIDI 设备已断开，请重新连接");
    EXPECT_EQ(disconnects, 1);
    // Whatever the opening gives later belongs to the old token.
    midi->setSources({keys()});
    midi->releaseOpens();
    settle();
    EXPECT_FALSE(keyboard->connected());
    EXPECT_EQ(midi->openHandles(), 0);
    EXPECT_EQ(keyboard->label(), "MIDI 设备已断开，请重新连接");
    EXPECT_EQ(disconnects, 1);
}

TEST_F(KeyboardTest, ARenamedSourceWithTheSameIdentityStaysConnected) {
    connect();
    midi->setSources({Port3{keys().id, "Keys (renamed)", true, 42}});
    midi->change();
    settle();
    EXPECT_TRUE(keyboard->connected());
    EXPECT_EQ(keyboard->ports()[0].name, "Keys (renamed)");
}

TEST_F(KeyboardTest, AnOpeningThatNeverAnswersTimesOutAndItsLateSuccessIsClosed) {
    midi->setSources({keys()});
    midi->holdOpens();
    keyboard->setMonitor(false);
    keyboard->connect(keys().id, track(), 0);
    ASSERT_TRUE(openingHeld(*midi));
    ASSERT_EQ(midi->waitingOpens(), 1);
    pump();
    EXPECT_TRUE(keyboard->connecting());
    // The time-out is 6 s exactly: still connecting at 5999 ms, over at 6000 ms.
    clock->advance(5999ms, false);
    EXPECT_TRUE(keyboard->connecting());
    clock->advance(1ms, false);
    EXPECT_FALSE(keyboard->connecting());
    EXPECT_EQ(keyboard->label(), "连接超时，请检查 MIDI 设备");
    EXPECT_EQ(disconnects, 1);

    midi->releaseOpens();
    settle();
    // One handle was opened and none is left, so the late success was closed and not merely
    // ignored.
    EXPECT_EQ(midi->opened().size(), 1u);
    EXPECT_EQ(midi->openHandles(), 0);
    EXPECT_FALSE(keyboard->connected());
    EXPECT_EQ(keyboard->label(), "连接超时，请检查 MIDI 设备");
}

TEST_F(KeyboardTest, AQuickReconnectDropsTheFirstOpening) {
    midi->setSources({keys()});
    midi->holdOpens();
    keyboard->setMonitor(false);
    keyboard->connect(keys().id, track(), 0);
    ASSERT_TRUE(openingHeld(*midi));
    // The second connect() replaces the first while that opening is still held. Both are then
    // released, and only one handle may stay open.
    keyboard->connect(keys().id, track(), 0);
    midi->releaseOpens();
    settle();
    EXPECT_TRUE(keyboard->connected());
    EXPECT_EQ(midi->openHandles(), 1);
    // The earlier opening's time-out is void too.
    clock->advance(7s);
    EXPECT_TRUE(keyboard->connected());
    EXPECT_EQ(keyboard->label(), "已连接 · 可试奏");
}

TEST_F(KeyboardTest, AFailedOpeningShowsItsMessage) {
    midi->failOpen("MIDI 连接失败（-19）");
    midi->setSources({keys()});
    keyboard->connect(keys().id, track(), 0);
    settle();
    EXPECT_FALSE(keyboard->connected() || keyboard->connecting());
    EXPECT_EQ(keyboard->label(), "MIDI 连接失败（-19）");
    // A failed opening counts as a disconnect too, although the keyboard was never connected.
    EXPECT_EQ(disconnects, 1);

    // A source gone before the opening gives the disconnection text.
    midi->failOpen(std::nullopt);
    keyboard->connect(0x9900, track(), 0);
    settle();
    EXPECT_EQ(keyboard->label(), "MIDI 设备已断开，请重新连接");
}

TEST_F(KeyboardTest, PanicDropsWhatWasStampedBefore) {
    connect();
    const auto before = clock->now();
    clock->advance(10ms);
    keyboard->panic();
    EXPECT_EQ(keyboard->label(), "已释放全部音符");
    // This message is handled after the panic but stamped 10 ms before it, like one that waited in
    // a queue, so it must not start a note again.
    keyboard->event(before, 9, 0, 60, 100);
    EXPECT_EQ(keyboard->label(), "已释放全部音符");
    // A stamp equal to the panic time is accepted; only earlier ones are dropped.
    keyboard->event(clock->now(), 9, 0, 60, 100);
    EXPECT_EQ(keyboard->label(), "C4  ·  力度 100  ·  CH 1");
}

TEST_F(KeyboardTest, BadMessagesAreDroppedBeforeTheOwnerSeesThem) {
    struct Case {
        int status, channel, first, second;
        bool accepted;
    };
    // Status 8 is note off, 9 note on, 11 controller and 14 pitch bend; the other kinds are
    // dropped. Channels run from 0 to 15 and data bytes from 0 to 127, but a bend carries its
    // whole 14-bit value in `first`, so 16383 passes and 16384 does not.
    const Case cases[] = {
        {9, 0, 60, 100, true},    {8, 15, 127, 127, true}, {11, 3, 64, 0, true},   {14, 0, 16383, 0, true},
        {14, 0, 16384, 0, false}, {9, 0, 128, 100, false}, {9, 0, 60, 128, false}, {11, 0, 64, 200, false},
        {9, 16, 60, 100, false},  {10, 0, 60, 100, false}, {12, 0, 5, 0, false},   {13, 0, 70, 0, false},
        {9, 0, -1, 100, false},
    };
    int forwarded = 0;
    // Set before connect(), because a keyboard that forwards its messages makes no audio output of
    // its own.
    keyboard->onTimedPerformance = [&](std::uint64_t, int, int, int, int) { ++forwarded; };
    connect();
    EXPECT_FALSE(keyboard->audio()) << "the owner plays the messages itself";
    for (const auto& c : cases) {
        const int before = forwarded;
        keyboard->event(clock->now(), c.status, c.channel, c.first, c.second);
        EXPECT_EQ(forwarded - before, c.accepted ? 1 : 0) << c.status << " " << c.channel << " " << c.first << " " << c.second;
    }
    EXPECT_EQ(keyboard->label(), "已连接 · 可试奏");
}

TEST_F(KeyboardTest, ShutdownForgetsAndStopsWatching) {
    connect();
    keyboard->stagePreference = devices::StageMIDIChoice3{};
    keyboard->shutdown();
    EXPECT_TRUE(keyboard->ports().empty());
    EXPECT_FALSE(keyboard->connected() || keyboard->scanning());
    EXPECT_FALSE(keyboard->stagePreference);
    EXPECT_EQ(disconnects, 1);
    // Read after the shutdown, so neither the change signal nor a leftover retry within the 5 s
    // may add to it.
    const int listings = midi->listings();
    midi->change();
    clock->advance(5s);
    EXPECT_EQ(midi->listings(), listings);
}

TEST_F(KeyboardTest, AStageChoiceSteersTheRetries) {
    struct Case {
        const char* what;
        std::optional<devices::StageMIDIChoice3> choice;
        std::vector<Port3> ports;
        int listings;
    };
    devices::StageMIDIChoice3 manual;
    manual.automatic = false;
    devices::StageMIDIChoice3 automatic;
    automatic.automatic = true;
    automatic.preferredName = "Piano";
    automatic.preferredHardware = true;
    // The choice decides when a listing is good enough. Without one, a listed port ends the
    // retries. A manual choice accepts even an empty list. An automatic choice waits for its own
    // port and uses up all four listings when only another port is there.
    const Case cases[] = {
        {"no choice, a port", std::nullopt, {keys()}, 1},
        {"manual choice, nothing listed", manual, {}, 1},
        {"automatic choice, its port missing", automatic, {keys()}, 4},
        {"automatic choice, its port there", automatic, {Port3{0x1600, "Piano", true, 1}}, 1},
    };
    for (const auto& c : cases) {
        // Each case gets a new keyboard, but the MIDI system is shared, so its listings are
        // counted from `before`.
        auto kb = std::make_unique<devices::Keyboard3>(midi, clock);
        kb->stagePreference = c.choice;
        midi->setSources(c.ports);
        const int before = midi->listings();
        kb->scan();
        settle();
        clock->advance(10s);
        EXPECT_EQ(midi->listings() - before, c.listings) << c.what;
        EXPECT_FALSE(kb->scanning()) << c.what;
    }
}

}  // namespace
}  // namespace quillmar::testing
