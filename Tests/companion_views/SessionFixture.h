#pragma once

// A real routing session over the shared fake routing graph (two outputs, three known players) and a
// route driver that does nothing, with the companion's views hosted in an offscreen sheet.

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "appaudio/PlaybackProfiles3.h"
#include "appaudio/PlaybackRack3.h"
#include "frame/StudioLanguage.h"
#include "frame_gui/Scene.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "routing/LoopSession3.h"
#include "support/RoutingGraph.h"

namespace quillmar::companion::test {

namespace fs = std::filesystem;
using quillmar::testing::Scene;

using quillmar::test::NullDriver;

// Waits with the views running: timers, animations and deferred deletions go on while it waits.
template <class P>
bool waitFor(P done, int ms = quillmar::testing::patience) {
    return quillmar::testing::settleUntil(done, ms);
}

struct Mixer : ::testing::Test, quillmar::test::RoutingGraph {
    platform::MemoryDefaults prefs;
    std::unique_ptr<routing::LoopSession3> session;
    std::mutex lock;
    std::vector<appaudio::AppEntry3> playing;
    std::atomic<int> lists{0};

    void SetUp() override {
        frame::StudioLanguage::shared().setEnglish(true);
        std::error_code ignored;
        fs::remove(appaudio::PlaybackProfiles3::defaultLocation(), ignored);
        device(2, "speakers", "Speakers", "Audio/Sink", {"FL", "FR"});
        device(4, "headset", "USB Headphones", "Audio/Sink", {"FL", "FR"});
        publish();
        for (const auto& [id, name] : std::vector<std::pair<std::string, std::string>>{
                 {"mpv", "mpv Media Player"}, {"vlc", "VLC media player"}, {"spotify", "Spotify"}})
            entries->addApp(id, name);
        // No favourites stored: the rows are the playing applications.
        prefs.set(appaudio::PlaybackDesk3::favoriteKey, platform::DefaultsList{});
        session = quillmar::test::quietSession<routing::LoopSession3>(prefs, leases);
        session->playback().listPlayers = [this] {
            ++lists;
            std::lock_guard guard(lock);
            return playing;
        };
    }
    void TearDown() override {
        quillmar::test::stopRoutes(session->playback());
        session.reset();
        frame::StudioLanguage::shared().setEnglish(false);
    }
    void play(std::vector<appaudio::AppEntry3> list) {
        std::lock_guard guard(lock);
        playing = std::move(list);
    }
    void open() {
        session->open();
        ASSERT_TRUE(session->ownsWorkspace()) << session->message();
        ASSERT_TRUE(waitFor([&] { return !session->outputs().empty(); }));
    }
    std::unique_ptr<Scene> sheet(bool standalone = true, const QString& skin = QStringLiteral("candy"),
                                 const QString& file = QStringLiteral("MixerSheet.qml")) {
        return std::make_unique<Scene>(file,
                                       QVariantMap{{"session", QVariant::fromValue<QObject*>(session.get())},
                                                   {"standalone", standalone},
                                                   {"skin", skin}});
    }
    // The visible item of that name, after the rows have been rebuilt for the latest change.
    // Menus open in the window's overlay, beside the sheet rather than under it: searched there too.
    static QQuickItem* item(Scene& scene, const QString& name) { return scene.shown(name); }
    static void click(Scene& scene, QQuickItem* target, Qt::MouseButton button = Qt::LeftButton) {
        scene.click(target, button);
    }
    bool rowsShown(Scene& scene, int n) {
        return waitFor([&] {
            int found = 0;
            for (const char* id : {"mpv", "vlc", "spotify"})
                if (item(scene, QStringLiteral("player.") + id)) ++found;
            return found == n;
        });
    }
};

}  // namespace quillmar::companion::test
