/*
 * These tests check the pure functions behind an application's mixer row, then the same row
 * working against a live desk. The table tests build a RowFacts3 by hand and compare the texts,
 * symbols, tints and styles derived from it, so they need no audio desk. The AppMixRowDesk tests
 * obtain the facts through RowFacts3::read and act through choose, pressRoute and the fader
 * functions. A RowFacts3 is a snapshot, so those tests read it again after a change before judging
 * the row. Selection, undo history and route state live in the desk and its racks, which is where
 * the effects of an action are checked.
 */
#include "companion/AppMixRowModel3.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeskFixture.h"
#include "platform/audio/VirtualDevices.h"
#include "support/CommaLocale.h"

namespace quillmar::companion {
namespace {

using namespace appMixRow;
using devices::AudioPort3;
using State = appaudio::PlaybackDesk3::State;
using Kind = RouteButton3::Kind;

// Stereo is the default, so a case names a channel count just where the count matters to it.
AudioPort3 port(std::string id, std::string name, int channels = 2) {
    AudioPort3 p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.channels = channels;
    return p;
}

// Eight positions are asked for so that the wrap shows: the order 4, 0, 3, 1, 2, 5 has six
// entries, so position 6 gives 4 again and position 7 gives 0.
TEST(AppMixRow, EmbeddedSlotsByPosition) {
    std::vector<int> got;
    for (int i = 0; i < 8; ++i) got.push_back(embeddedSlot(i));
    EXPECT_EQ(got, (std::vector<int>{4, 0, 3, 1, 2, 5, 4, 0}));
}

// Four of the six ports must go: one has a single channel, one has an empty id, one carries the
// prefix of the program's own playback routes and one is the virtual bus itself. The eight-channel
// port stays, so the rule is at least two channels, not exactly two.
TEST(AppMixRow, OfferedDevicesKeepOnlyForeignStereoOnesInOrder) {
    const std::vector<AudioPort3> outputs{
        port("mono", "Mono", 1),
        port("", "No id"),
        port(std::string(platform::playbackRoutePrefix) + "1234", "Our route"),
        port("desk", "Desk speakers"),
        port(std::string(platform::virtualBusNode), "Velun Virtual Bus"),
        port("usb", "USB headphones", 8),
    };
    std::vector<std::string> ids;
    for (const auto& d : offeredDevices(outputs)) ids.push_back(d.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"desk", "usb"}));
}

TEST(AppMixRow, DeviceSymbol) {
    struct Case {
        std::optional<std::string> name;
        bool chosenEmpty;
        const char* symbol;
    };
    // A missing name has two meanings. With something chosen the device is gone and the warning
    // triangle appears; with nothing chosen it is a plain speaker. An empty name still counts as a
    // name and gets the general speaker symbol. The headphone words are tested before AirPods,
    // which is why a name holding both gives "headphones".
    const std::vector<Case> cases{
        {std::nullopt, false, "exclamationmark.triangle"},
        {std::nullopt, true, "speaker"},
        {"USB HEADPHONES", false, "headphones"},
        {"蓝牙耳机", false, "headphones"},
        {"my airpods pro", false, "airpods"},
        {"ＡＩＲＰＯＤＳ", false, "airpods"},  // the program's fold matches full-width letters too
        {"AirPods with headphone mode", false, "headphones"},
        {"Built-in Audio", false, "speaker.wave.2"},
        {"", false, "speaker.wave.2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.value_or("(none)"));
        EXPECT_EQ(deviceSymbol(c.name, c.chosenEmpty), c.symbol);
    }
}

// The chosen argument is the stored device id, while destination is the name that id resolves to
// among the present outputs. An id with no destination therefore describes an output that is
// offline, and an empty id means that nothing was picked. Fields not set here, such as gain,
// opened and outputLocked, keep their RowFacts3 defaults.
RowFacts3 facts(std::optional<State> route, bool listed, std::string chosen, std::optional<std::string> destination,
                bool muted = false, bool standalone = true) {
    RowFacts3 f;
    f.id = "mpv";
    f.name = "mpv Media Player";
    f.route = route;
    f.listed = listed;
    f.chosen = std::move(chosen);
    f.destination = std::move(destination);
    f.muted = muted;
    f.standalone = standalone;
    return f;
}

TEST(AppMixRow, StatusTable) {
    struct Case {
        RowFacts3 row;
        const char* symbol;
        const char* en;
        const char* zh;
        AudioTint3 tint;
    };
    // The rows follow the order of precedence. A route state decides first, so a playing app that
    // is no longer listed is still "Active". Without a route, an unlisted app is "Idle" even
    // though its destination is present. For a listed app an empty choice gives "Not routed", a
    // choice without a destination "Offline", and mute is considered once a destination exists.
    const std::vector<Case> cases{
        {facts(State::playing, true, "desk", "Desk", true), "speaker.slash.fill", "Active · Muted", "已接管 · 静音", AudioTint3::accent},
        {facts(State::playing, false, "desk", "Desk"), "waveform", "Active", "已接管", AudioTint3::track2},
        {facts(State::starting, true, "desk", "Desk"), "arrow.triangle.2.circlepath", "Connecting", "正在接管", AudioTint3::quiet},
        {facts(State::stopping, true, "desk", "Desk"), "arrow.uturn.backward", "Restoring", "正在还原", AudioTint3::quiet},
        {facts(std::nullopt, false, "desk", "Desk"), "pause.circle", "Idle", "等待播放", AudioTint3::quiet},
        {facts(std::nullopt, true, "", std::nullopt), "circle", "Not routed", "未接管", AudioTint3::quiet},
        {facts(std::nullopt, true, "gone", std::nullopt), "exclamationmark.triangle", "Offline", "输出离线", AudioTint3::accent},
        {facts(std::nullopt, true, "desk", "Desk", true), "speaker.slash", "Muted preset", "预设静音", AudioTint3::quiet},
        {facts(std::nullopt, true, "desk", "Desk"), "circle", "Ready", "就绪", AudioTint3::quiet},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.en);
        const Status3 s = status(c.row);
        // The in() argument picks the language: true reads the English text, false the Chinese
        // one.
        EXPECT_EQ(s.symbol, c.symbol);
        EXPECT_EQ(s.text.in(true), c.en);
        EXPECT_EQ(s.text.in(false), c.zh);
        EXPECT_EQ(s.tint, c.tint);
    }
}

TEST(AppMixRow, RouteButtonTable) {
    // The fields en and zh hold the full label, while shown is what the button displays. They
    // differ when stopping: the label stays "Restoring" but the button shows an ellipsis.
    struct Case {
        const char* what;
        RowFacts3 row;
        Kind kind;
        const char* en;
        const char* zh;
        bool enabled, waiting, disabled;
        double opacity;
        const char* shown;
        const char* tooltipEn;
        const char* symbol;
    };
    const char* routeTip = "Route this app. Stopping may restore the speakers.";
    // Dimming is not the same as being disabled. A route button that cannot be pressed drops to
    // 0.56, yet the stopping button is disabled at full opacity. The waiting flag is set just for
    // apps that are not listed, which also changes the tooltip to the request to start playback.
    // An embedded row then reads "Idle" where a standalone one keeps "Route".
    const std::vector<Case> cases{
        {"starting", facts(State::starting, true, "desk", "Desk"), Kind::cancel, "Cancel", "取消", true, false, false, 1,
         "Cancel", "Restore output", "xmark"},
        {"playing, no longer listed", facts(State::playing, false, "desk", "Desk"), Kind::restore, "Restore", "还原", true,
         false, false, 1, "Restore", "Restore output", "arrow.uturn.backward"},
        {"stopping keeps full opacity", facts(State::stopping, true, "desk", "Desk"), Kind::restoring, "Restoring",
         "正在还原", false, false, true, 1, "…", "Restore output", "arrow.uturn.backward"},
        {"listed with a destination", facts(std::nullopt, true, "desk", "Desk"), Kind::route, "Route", "接管", true, false,
         false, 1, "Route", routeTip, "arrow.up.right"},
        {"listed, nothing chosen", facts(std::nullopt, true, "", std::nullopt), Kind::route, "Route", "接管", false, false,
         true, 0.56, "Route", routeTip, "arrow.up.right"},
        {"listed, output offline", facts(std::nullopt, true, "gone", std::nullopt), Kind::route, "Route", "接管", false,
         false, true, 0.56, "Route", routeTip, "arrow.up.right"},
        {"not listed, standalone", facts(std::nullopt, false, "desk", "Desk"), Kind::route, "Route", "接管", false, true,
         true, 0.56, "Route", "Start playback in this app first.", "arrow.up.right"},
        {"not listed, embedded", facts(std::nullopt, false, "desk", "Desk", false, false), Kind::route, "Idle", "等待播放",
         false, true, true, 0.56, "Idle", "Start playback in this app first.", "arrow.up.right"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RouteButton3 b = routeButton(c.row);
        EXPECT_EQ(b.kind, c.kind);
        EXPECT_EQ(b.label.in(true), c.en);
        EXPECT_EQ(b.label.in(false), c.zh);
        EXPECT_EQ(b.enabled, c.enabled);
        EXPECT_EQ(b.waiting, c.waiting);
        EXPECT_EQ(b.disabled(), c.disabled);
        EXPECT_EQ(b.opacity(), c.opacity);
        EXPECT_EQ(b.shown().in(true), c.shown);
        EXPECT_EQ(b.tooltip(false).in(true), c.tooltipEn);
        EXPECT_EQ(b.tooltip(true), b.label);  // while transitioning the tooltip repeats the label
        EXPECT_EQ(b.symbol(), c.symbol);
        EXPECT_EQ(b.circleSelected(), c.kind == Kind::restore);
    }
    // This app is neither listed nor given an output. The tooltip asks for playback first, so the
    // missing listing outranks the missing choice.
    EXPECT_EQ(routeButton(facts(std::nullopt, false, "", std::nullopt)).tooltip(false).in(false), "请先在此应用中播放声音。");
    EXPECT_EQ(routeButton(facts(std::nullopt, true, "", std::nullopt)).tooltip(false).in(false),
              "接管此应用的播放，停止后可能恢复外放。");
    // The spoken label uses the display name, whereas the identifier below is built from the app's
    // id and so does not vary with name or language.
    EXPECT_EQ(routeAccessibilityLabel(facts(State::playing, true, "desk", "Desk"), true), "mpv Media Player · Restore");
    EXPECT_EQ(routeIdentifier(facts(State::playing, true, "desk", "Desk")), "audio.playback.route.mpv");
}

TEST(AppMixRow, OutputMenuTexts) {
    struct Case {
        const char* what;
        RowFacts3 row;
        bool locked;
        const char* label;
        const char* tooltip;
        const char* tooltipZh;
    };
    // Standalone and embedded rows differ in two ways here. A locked standalone row adds the
    // advice to restore first, while a locked embedded row shows the bare device name. An offline
    // embedded row keeps "Offline" as its label but uses the tooltip to ask for a stereo output.
    const std::vector<Case> cases{
        {"standalone destination", facts(std::nullopt, true, "desk", "Desk"), false, "Desk", "Desk", "Desk"},
        {"standalone locked", facts(State::playing, true, "desk", "Desk"), true, "Desk",
         "Desk · Restore first to change output", "Desk · 先还原才能更换输出"},
        {"standalone offline", facts(std::nullopt, true, "gone", std::nullopt), false, "Offline", "Offline", "离线"},
        {"standalone nothing chosen", facts(std::nullopt, true, "", std::nullopt), false, "Choose output", "Choose output",
         "选择设备"},
        {"embedded destination", facts(std::nullopt, true, "desk", "Desk", false, false), true, "Desk", "Desk", "Desk"},
        {"embedded offline", facts(std::nullopt, true, "gone", std::nullopt, false, false), false, "Offline",
         "Choose a stereo output", "选择立体声输出"},
    };
    // Each case is copied because the lock is written into its row, which facts() has no parameter
    // for.
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        c.row.outputLocked = c.locked;
        EXPECT_EQ(outputLabel(c.row, true), c.label);
        EXPECT_EQ(outputTooltip(c.row, true), c.tooltip);
        EXPECT_EQ(outputTooltip(c.row, false), c.tooltipZh);
        EXPECT_EQ(outputAccessibilityLabel(c.row, false), "mpv Media Player · 输出");
        // An embedded row reports no accessibility value at all, which is different from reporting
        // an empty one.
        EXPECT_EQ(outputAccessibilityValue(c.row, true),
                  c.row.standalone ? std::optional<std::string>(c.label) : std::nullopt);
    }
}

// Whole styles are compared by position, so reordering the fields of OutputMenuStyle3 would change
// what these initialisers mean. After the two full comparisons, the other checks look at single
// fields that a changed fact or argument should move.
TEST(AppMixRow, OutputMenuStyleTable) {
    using Style = OutputMenuStyle3;
    RowFacts3 standalone = facts(std::nullopt, true, "desk", "Desk");
    EXPECT_EQ(outputMenuStyle(standalone, false),
              (Style{false, false, Style::Ink::ink, 10, 30, Style::Fill::ink, 0.055, 10, false, 0.88}));
    // With the same row, the second argument alone raises the fill opacity from 0.055 to 0.09.
    EXPECT_EQ(outputMenuStyle(standalone, true).fillOpacity, 0.09);
    RowFacts3 offline = facts(std::nullopt, true, "gone", std::nullopt);
    EXPECT_EQ(outputMenuStyle(offline, false).foreground, Style::Ink::quiet);
    RowFacts3 embedded = facts(std::nullopt, true, "desk", "Desk", false, false);
    EXPECT_EQ(outputMenuStyle(embedded, true),
              (Style{true, true, Style::Ink::unset, 8, 30, Style::Fill::base, 0.55, 9, false, 1}));
    // Locking disables the menu for both kinds of row; the embedded one must also show no
    // indicator.
    embedded.outputLocked = true;
    const Style locked = outputMenuStyle(embedded, false);
    EXPECT_FALSE(locked.indicator);
    EXPECT_TRUE(locked.disabled);
    standalone.outputLocked = true;
    EXPECT_TRUE(outputMenuStyle(standalone, false).disabled);
    EXPECT_EQ(outputTrailingSymbol(true), "lock.fill");
    EXPECT_EQ(outputTrailingSymbol(false), "chevron.up.chevron.down");
}

TEST(AppMixRow, FavouriteEffectsAndGlyph) {
    RowFacts3 r = facts(State::playing, true, "desk", "Desk");
    // Words3 takes the Chinese text first and the English one second, the order in which the
    // braces must be filled.
    EXPECT_EQ(favorite(r), (Favorite3{{"添加收藏", "Add favorite"}, "star", AudioTint3::quiet}));
    r.favorite = true;
    EXPECT_EQ(favorite(r), (Favorite3{{"取消收藏", "Remove favorite"}, "star.fill", AudioTint3::track2}));
    EXPECT_EQ(favoriteAccessibilityLabel(r, true), "mpv Media Player · Remove favorite");
    EXPECT_EQ(favoriteIdentifier(r), "audio.playback.favorite.mpv");

    EXPECT_EQ(effectsValue(r), (Words3{"已收起", "Collapsed"}));
    EXPECT_EQ(effectsCircleTint(r), std::nullopt);
    EXPECT_EQ(effectsChevronRotation(r), 0);
    // An active chain is enough to tint the circle while the effects are still collapsed.
    r.activeChain = true;
    EXPECT_EQ(effectsCircleTint(r), AudioTint3::track2);
    EXPECT_EQ(effectsSliderTint(r), AudioTint3::track2);
    r.activeChain = false;  // inserts present but bypassed
    EXPECT_EQ(effectsSliderTint(r), AudioTint3::quiet);
    // Now the chain is off and the row is open. The circle gets its tint back from being open
    // alone, so either condition suffices for it.
    r.opened = true;
    EXPECT_EQ(effectsValue(r), (Words3{"已展开", "Expanded"}));
    EXPECT_EQ(effectsCircleTint(r), AudioTint3::track2);
    EXPECT_EQ(effectsChevronRotation(r), 90);
    EXPECT_EQ(effectsAccessibilityLabel(r, false), "mpv Media Player · 效果器");

    std::vector<std::string> symbols;
    // There are four symbols, so index 4 comes round to "music.note" again.
    for (int i = 0; i < 5; ++i) symbols.emplace_back(glyphSymbol(i));
    EXPECT_EQ(symbols, (std::vector<std::string>{"music.note", "play.fill", "headphones", "waveform", "music.note"}));
    EXPECT_TRUE(glyphPlaying(r));
    r.gain = 0;  // routed at gain 0: still "Active", but the glyph is still
    EXPECT_FALSE(glyphPlaying(r));
    EXPECT_EQ(status(r).text.in(true), "Active");
    // Gain is put back first so that the missing listing is the one reason left for the glyph to
    // stand still. The route is still playing.
    r.gain = 1;
    r.listed = false;
    EXPECT_FALSE(glyphPlaying(r));

    EXPECT_EQ(sizes(true), (RowSizes3{72, 40, 32, 22, 12}));
    EXPECT_EQ(sizes(false), (RowSizes3{68, 36, 26, 18, 16}));
}

TEST(PlaybackFader, ReadoutFollowsTheLocaleAndTitles) {
    testing::CommaLocale comma;  // the C library's locale plays no part
    // The locales are built explicitly, so the expected texts do not depend on the settings of the
    // machine running the test.
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(playbackFader::readout(0.5, en), "50%");
    EXPECT_EQ(playbackFader::readout(0, en), "0%");
    EXPECT_EQ(playbackFader::readout(1, en), "100%");
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    // The expected text is assembled from QLocale's own digits and percent sign instead of being
    // spelled out. The next check makes sure that it really differs from the plain "50%", as
    // otherwise the first one could pass with the locale ignored.
    EXPECT_EQ(playbackFader::readout(0.5, arabic), arabic.toString(50) + arabic.percent());
    EXPECT_NE(playbackFader::readout(0.5, arabic), "50%");

    // The title names what a press will do, so a muted app offers "Unmute". The icon below shows
    // the present state instead, and a muted app gets the crossed-out speaker.
    EXPECT_EQ(playbackFader::muteTitle("mpv", true, true), "mpv · Unmute");
    EXPECT_EQ(playbackFader::muteTitle("mpv", false, false), "mpv · 静音");
    EXPECT_EQ(playbackFader::faderTitle("mpv", false), "mpv · 播放音量");
    EXPECT_EQ(playbackFader::muteIcon(true), "speaker.slash.fill");
    EXPECT_EQ(playbackFader::muteIcon(false), "speaker.wave.2.fill");
    EXPECT_EQ(playbackFader::tint(true), AudioTint3::quiet);
    EXPECT_EQ(playbackFader::tint(false), std::nullopt);
}

// The second port is the ordinary choice in these tests; the first is the one that the route test
// actually starts playing to.
struct AppMixRowDesk : test::DeskFixture {
    const std::vector<AudioPort3> outputs{port("quillmar-test-out", "Test out"), port("desk", "Desk speakers")};
};

TEST_F(AppMixRowDesk, FactsFromTheDesk) {
    scan({{"mpv", "mpv Media Player"}});
    auto& r = rack("mpv");
    RowFacts3 f = RowFacts3::read(*desk, r, outputs, 2, true);
    EXPECT_EQ(f.name, "mpv Media Player");
    EXPECT_TRUE(f.listed);
    EXPECT_TRUE(f.favorite);
    EXPECT_FALSE(f.destination);
    EXPECT_EQ(status(f).text.in(true), "Not routed");

    // Choosing an output also selects the app, which the next read shows together with the id
    // "desk" resolved to its display name.
    appMixRow::choose(*desk, r, "desk");
    f = RowFacts3::read(*desk, r, outputs, 2, true);
    EXPECT_TRUE(f.selected);
    EXPECT_EQ(f.destination, "Desk speakers");
    EXPECT_TRUE(routeButton(f).enabled);

    f = RowFacts3::read(*desk, r, {port("desk", "Desk speakers", 1)}, 2, true);  // no longer stereo: offline
    EXPECT_FALSE(f.destination);
    EXPECT_EQ(outputLabel(f, true), "Offline");

    // The scan did not report this app, yet it has a rack. Its facts can be read, and its effects
    // opened, while it is not listed.
    auto& other = rack("vlc");
    f = RowFacts3::read(*desk, other, outputs, 1, true);
    EXPECT_FALSE(f.listed);
    EXPECT_FALSE(f.selected);
    desk->toggleEffects("vlc");
    f = RowFacts3::read(*desk, other, outputs, 1, true);
    EXPECT_TRUE(f.opened);
}

TEST_F(AppMixRowDesk, EditsSelectFirstAndMakeOneStep) {
    scan({{"mpv", "mpv Media Player"}});
    // Another app is selected before each kind of edit, so the later selection checks can pass
    // only if the edit itself moved the selection.
    desk->select("vlc");
    auto& r = rack("mpv");
    appMixRow::choose(*desk, r, "desk");
    EXPECT_EQ(desk->selected(), &r);
    EXPECT_EQ(r.profile().outputUID, "desk");
    appMixRow::choose(*desk, r, "");  // "Clear selection"
    EXPECT_EQ(r.profile().outputUID, "");
    // Passing false steps back through the history. One step restores "desk", so clearing the
    // output was a single entry.
    r.history(false);
    EXPECT_EQ(r.profile().outputUID, "desk");

    // A fader drag is one step; Reset during it ends the group first.
    desk->select("vlc");
    // The fader functions work on a rack and are handed the way to select it as a callback, so
    // they need no desk.
    const auto select = [&] { desk->select("mpv"); };
    playbackFader::drag(r, true, select);
    EXPECT_EQ(desk->selected(), &r);
    playbackFader::change(r, 0.3, select);
    playbackFader::change(r, 0.4, select);
    // The drag is still open here. Had the reset joined its group, one undo would bring back gain
    // 1.0 rather than 0.4.
    appMixRow::resetRow(*desk, r);
    EXPECT_EQ(r.profile(), appaudio::PlaybackProfile3{});
    r.history(false);
    EXPECT_EQ(r.profile().gain, 0.4);
    // The second undo goes from 0.4 straight to 1.0. The intermediate 0.3 is never a stop, because
    // both changes belong to the one drag.
    r.history(false);
    EXPECT_EQ(r.profile().gain, 1.0);

    desk->select("vlc");
    playbackFader::toggleMute(r, select);
    EXPECT_EQ(desk->selected(), &r);
    EXPECT_TRUE(r.profile().muted);
}

TEST_F(AppMixRowDesk, RouteButtonRoutesThroughTheSessionAndStopsThroughTheDesk) {
    scan({{"mpv", "mpv Media Player"}});
    auto& r = rack("mpv");
    appMixRow::choose(*desk, r, "quillmar-test-out");
    // Moving the selection away lets the callback prove that pressRoute selects the app before
    // calling it.
    desk->select("vlc");
    int redirected = 0;
    // This plays the part of the session: it counts the requests and starts the desk itself.
    const auto redirect = [&](appaudio::PlaybackRack3& which) {
        ++redirected;
        EXPECT_EQ(desk->selected(), &which);  // selected before the session is asked
        desk->start(&which);
    };
    appMixRow::pressRoute(*desk, r, routeButton(RowFacts3::read(*desk, r, outputs, 0, true)).kind, redirect);
    EXPECT_EQ(redirected, 1);
    // Starting does not finish at once, so the state is polled. The count check comes first
    // because at() throws for an id that has no state yet.
    ASSERT_TRUE(test::waitFor([&] { return desk->states().count("mpv") && desk->states().at("mpv") == State::playing; }));
    RowFacts3 f = RowFacts3::read(*desk, r, outputs, 0, true);
    EXPECT_EQ(status(f).text.in(true), "Active");
    EXPECT_TRUE(f.outputLocked);

    // The button's kind is now restore, which goes to the desk directly, so the redirect count
    // must stay at one. The state is already stopping when the call returns.
    appMixRow::pressRoute(*desk, r, routeButton(f).kind, redirect);
    EXPECT_EQ(redirected, 1);
    EXPECT_EQ(desk->states().at("mpv"), State::stopping);
    // A finished stop removes the entry altogether, so the next facts have no route and the row
    // falls back to "Ready".
    ASSERT_TRUE(test::waitFor([&] { return desk->states().empty(); }));
    f = RowFacts3::read(*desk, r, outputs, 0, true);
    EXPECT_EQ(status(f).text.in(true), "Ready");
}

// With its effects closed, an app's profile change leaves the selection where it is. After opening
// them, "vlc" is selected once more, so the final check credits profileChanged and not
// toggleEffects.
TEST_F(AppMixRowDesk, AProfileChangeReselectsOnlyWhileOpen) {
    scan();
    auto& r = rack("mpv");
    desk->select("vlc");
    appMixRow::profileChanged(*desk, r);
    EXPECT_NE(desk->selected(), &r);
    desk->toggleEffects("mpv");
    desk->select("vlc");
    appMixRow::profileChanged(*desk, r);
    EXPECT_EQ(desk->selected(), &r);
}

}  // namespace
}  // namespace quillmar::companion
