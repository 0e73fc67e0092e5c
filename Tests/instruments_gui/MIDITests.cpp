/*
 * Runs the MIDI panel's model against a fake MIDI system. The fixture replaces the process-wide
 * input factory, so PerformanceMIDI opens the fake; tests plug in sources, connect, send events or
 * make opening fail, and then read the panel's status texts and the notes held by the Studio.
 * Device changes and events are delivered through the event loop, so a settle() stands between a
 * change on the fake and the checks that depend on it.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "devices_qt/KeyboardHarness.h"
#include "frame/StudioLanguage.h"
#include "instruments/PerformanceMIDI.h"
#include "platform/midi/fake/FakeMIDI3.h"
#include "stage/StageFixture.h"

namespace quillmar::instrument {
namespace {

class MIDIPanel : public stage::testing::StageTest {
public:
    // Shared between the test, which plugs and unplugs sources, and the panel, which gets it from
    // the factory.
    std::shared_ptr<platform::FakeMIDI3> fake = std::make_shared<platform::FakeMIDI3>();
    std::unique_ptr<stage::Studio> studio;
    std::unique_ptr<PerformanceMIDI> midi;

    void SetUp() override {
        // Set before the panel is created below, so the panel never sees the system's MIDI. The
        // lambda captures the fixture, so TearDown must replace it.
        PerformanceMIDI::inputFactory() = [this] { return fake; };
        frame::StudioLanguage::shared().setEnglish(false);
        studio = make();
        studio->setProducing(false);
        studio->select(0, 0);
        midi = std::make_unique<PerformanceMIDI>();
        midi->setStage(studio.get());
    }
    void TearDown() override {
        // The panel goes first, while the Studio and the fake still exist, and the events it left
        // behind are run before the factory is restored.
        midi.reset();
        quillmar::testing::settle();
        PerformanceMIDI::inputFactory() = [] { return platform::systemMIDI(); };
        frame::StudioLanguage::shared().setEnglish(false);
    }
};

TEST_F(MIDIPanel, ConnectsPlaysAndFollowsTheStage) {
    // No sources: the empty-list text once the scan is over.
    midi->open();
    quillmar::testing::settle();
    EXPECT_TRUE(midi->showing());
    // The scan may still be running after the settle, so the empty-list text is checked only once
    // it is over.
    if (!midi->keyboard().scanning()) {
        EXPECT_EQ(midi->status(), QStringLiteral("未发现 MIDI 输入。请解锁设备，重新插入 USB 数据线后刷新。"));
    }

    fake->setSources({{.id = 0x1400, .name = "Keys", .hardware = true}});
    fake->change();
    quillmar::testing::settle();
    // One device makes two rows: "Keys" comes second, after an entry that stands for no particular
    // device.
    ASSERT_EQ(midi->sources().size(), 2);
    EXPECT_EQ(midi->sources()[1].toMap().value("label").toString(), QStringLiteral("Keys"));
    // Value 0 comes first and channels 1 to 16 follow, so index and channel number agree.
    EXPECT_EQ(midi->channels().size(), 17);
    EXPECT_EQ(midi->channels()[0].toMap().value("value").toInt(), 0);
    EXPECT_EQ(midi->channels()[16].toMap().value("label").toString(), QStringLiteral("CH 16"));
    EXPECT_TRUE(midi->choice().automatic);
    midi->chooseSource(0x1400);
    midi->chooseChannel(16);
    EXPECT_FALSE(midi->choice().automatic);
    midi->connectChosen();
    quillmar::testing::settle();
    ASSERT_TRUE(midi->connected());
    EXPECT_TRUE(midi->engaged());
    EXPECT_EQ(midi->status(), QStringLiteral("已连接 · 可试奏"));
    frame::StudioLanguage::shared().setEnglish(true);
    // The same connection now reads in English without reconnecting: the text is made when it is
    // asked for.
    EXPECT_EQ(midi->status(), QStringLiteral("Connected. Play a note."));
    EXPECT_TRUE(midi->hint().isEmpty());
    // Pickers do not move while engaged.
    midi->chooseChannel(3);
    EXPECT_EQ(midi->channel(), 16);

    // A note on channel 16 reaches the stage; the pedal changes the icon.
    fake->send(devices::systemKeyboardClock()->now(), 9, 15, 60, 100);
    QTest::qWait(30);
    quillmar::testing::settle();
    EXPECT_EQ(studio->held().size(), 1u);
    EXPECT_EQ(midi->symbol(), QStringLiteral("cable.connector"));
    studio->setMidiPedals({15});
    EXPECT_EQ(midi->symbol(), QStringLiteral("pianokeys"));
    studio->setMidiPedals({});

    // Acceptance turning false while engaged lets every MIDI note go.
    studio->setMode(1);
    quillmar::testing::settle();
    EXPECT_TRUE(studio->held().empty());
    studio->setMode(0);

    // Unplugged: the translated status; the vanished source resets the picker.
    QTest::qWait(120);  // past the keyboard's rescan throttle
    fake->setSources({});
    fake->change();
    quillmar::testing::settle();
    EXPECT_FALSE(midi->connected());
    EXPECT_EQ(midi->source(), 0);
    EXPECT_EQ(midi->label(), QStringLiteral("MIDI device disconnected. Reconnect it to continue."));
    EXPECT_EQ(midi->status(), QStringLiteral("No MIDI inputs found. Unlock the device, reconnect the USB data cable and refresh."));
}

TEST_F(MIDIPanel, LeavingTheActivePhaseClosesAndDisconnectsForGood) {
    fake->setSources({{.id = 0x1400, .name = "Keys", .hardware = true}});
    midi->open();
    quillmar::testing::settle();
    midi->connectInput(0x1400, 0);
    quillmar::testing::settle();
    ASSERT_TRUE(midi->connected());
    // Remembered so the end of the test can show that neither becoming active again nor a device
    // change opened the input a second time.
    const int openings = fake->openings();
    midi->setActive(false);
    quillmar::testing::settle();
    EXPECT_FALSE(midi->showing());
    EXPECT_FALSE(midi->engaged());
    midi->setActive(true);
    fake->change();
    quillmar::testing::settle();
    EXPECT_FALSE(midi->engaged());  // nothing reconnects by itself
    EXPECT_EQ(fake->openings(), openings);
}

TEST_F(MIDIPanel, AnInvalidTargetIsRefused) {
    fake->setSources({{.id = 0x1400, .name = "Keys"}});
    midi->open();
    quillmar::testing::settle();
    // 17 is one past the last channel, so the request is refused although the source exists.
    midi->connectInput(0x1400, 17);
    quillmar::testing::settle();
    EXPECT_FALSE(midi->connected());
    EXPECT_EQ(midi->status(), QStringLiteral("请选择有效的 MIDI 输入和通道"));
    // The target is valid this time and the opening itself fails; the reason given must appear in
    // the label.
    fake->failOpen("busy");
    midi->connectInput(0x1400, 0);
    quillmar::testing::settle();
    EXPECT_FALSE(midi->connected());
    EXPECT_TRUE(midi->label().contains(QStringLiteral("busy"))) << midi->label().toStdString();
}

TEST_F(MIDIPanel, OutputRows) {
    midi->setOutputs({{.id = "sink.b", .name = "Sink B"}});
    auto rows = midi->outputRows();
    // Without a project desk the stored choice is empty: the default and the devices.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toMap().value("label").toString(), QStringLiteral("系统默认"));
    EXPECT_EQ(rows[1].toMap().value("value").toString(), QStringLiteral("sink.b"));
    EXPECT_FALSE(midi->hasDesk());
    studio->hit(3, 60, 0.5);
    EXPECT_FALSE(midi->outputEnabled());  // no switch while notes are held
}

}  // namespace
}  // namespace quillmar::instrument
