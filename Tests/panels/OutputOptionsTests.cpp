/*
 * Checks how the output options build their device list and how choices reach the desk. The list
 * is tested first as a plain function of stored id, ports and language, then through the options
 * object bound to a desk with fake services. Rate and bit depth go to the desk and, once a
 * preference history is attached, also become steps that can be undone.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "panels/OutputOptions3.h"

namespace quillmar::panels {
namespace {

using devices::AudioPort3;

AudioPort3 port(std::string id, std::string name) {
    AudioPort3 p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.channels = 2;
    p.sampleRate = 48000;
    return p;
}

TEST(OutputOptions3, EntriesShowAStoredDeviceThatIsGoneAsOffline) {
    const std::vector<AudioPort3> ports{port("desk.a", "Desk A"), port("desk.b", "Desk B")};
    EXPECT_EQ(outputEntries("", {}, false), (std::vector<OutputEntry3>{{"", "系统默认"}}));
    EXPECT_EQ(outputEntries("", ports, true),
              (std::vector<OutputEntry3>{{"", "System default"}, {"desk.a", ports[0].description()}, {"desk.b", ports[1].description()}}));
    EXPECT_EQ(outputEntries("desk.b", ports, true).size(), 3u);
    // The entry for the missing device comes right after the system default, ahead of the
    // connected ports.
    EXPECT_EQ(outputEntries("gone", ports, false)[1], (OutputEntry3{"gone", "设备未连接"}));
    EXPECT_EQ(outputEntries("gone", {}, true), (std::vector<OutputEntry3>{{"", "System default"}, {"gone", "Device offline"}}));
}

TEST(OutputOptions3, ChoosingWritesTheDeviceAndRatesAreTrackedOnlyWithAHistory) {
    desk::testing::FakeDeskServices3 fakes;
    desk::Desk3 desk(document::Opus{}, fakes.services());
    OutputOptions3 options;
    options.setDeskObject(&desk);
    options.setDevices({port("desk.a", "Desk A")});
    desk.setDeviceValue(QStringLiteral("gone"));
    // Three entries: the system default, the stored device that is gone, and Desk A. The current
    // index 1 is the missing one.
    EXPECT_EQ(options.entries().size(), 3);
    EXPECT_EQ(options.current(), 1);
    options.choose(QStringLiteral("desk.a"));
    EXPECT_EQ(desk.deviceValue(), QStringLiteral("desk.a"));
    EXPECT_EQ(options.entries().size(), 2);  // "Device offline" is gone once another is chosen
    EXPECT_EQ(options.current(), 1);

    options.setRate(48000);
    EXPECT_EQ(desk.rate(), 48000);
    frame::PreferenceHistory3 history;
    options.setPreferencesObject(&history);
    options.setRate(96000);
    options.setRate(96000);
    EXPECT_EQ(history.commands().ledger.past.size(), 1u);
    const int bits = desk.bits();
    // Picks a depth that differs from the current one whatever the default is, so a step must be
    // recorded.
    options.setBits(bits == 32 ? 16 : 32);
    EXPECT_NE(desk.bits(), bits);
    EXPECT_EQ(history.commands().ledger.past.size(), 2u);
    // Steps are undone newest first: the bit depth returns, then the rate goes back to 48000.
    history.step(false);
    EXPECT_EQ(desk.bits(), bits);
    history.step(false);
    EXPECT_EQ(desk.rate(), 48000);
    // Choosing a device is never a preference step.
    options.choose(QString());
    EXPECT_EQ(history.commands().ledger.past.size(), 0u);
}

TEST(OutputOptions3, RefreshListsOnAWorkerAndNeverTouchesTheDevice) {
    desk::testing::FakeDeskServices3 fakes;
    desk::Desk3 desk(document::Opus{}, fakes.services());
    desk.setDeviceValue(QStringLiteral("stored"));
    OutputOptions3 options;
    options.setDeskObject(&desk);
    // The spy is connected before the refresh starts. Its wait counts only signals that arrive
    // while it is waiting, so the refresh must report back through the event loop and not before
    // it returns.
    QSignalSpy done(&options, &OutputOptions3::refreshed);
    options.refresh();
    EXPECT_TRUE(done.wait(15000));
    EXPECT_EQ(desk.deviceValue(), QStringLiteral("stored"));
}

}  // namespace
}  // namespace quillmar::panels
