/*
 * Lets companion tests scan, edit and route applications without real players or sound hardware.
 * SetUp fills the fake application entries, builds the desk and replaces its driver factory and
 * player list with its own hooks. A test then calls scan(), and takes a rack by id or has route()
 * start one; TearDown stops the routes before the desk goes.
 */
#pragma once

// A playback desk over a fake sound server, fake application folders and a route driver that does
// nothing, with real racks writing to the test's private data folder.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "appaudio/FakeServer.h"
#include "appaudio/PlaybackDesk3.h"
#include "appaudio/PlaybackProfiles3.h"
#include "frame/StudioLanguage.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "support/RoutingGraph.h"

namespace quillmar::companion::test {

using appaudio::AppEntry3;
using appaudio::PlaybackDesk3;
using appaudio::PlaybackProfile3;
using appaudio::PlaybackRack3;

using quillmar::test::NullDriver;
using quillmar::test::waitFor;

struct DeskFixture : ::testing::Test {
    appaudio::test::FakeServer server;
    platform::MemoryDefaults prefs;
    // Guards playing, which the test writes and the listPlayers hook reads. The scan is waited
    // for, so the hook may run on another thread.
    std::mutex playersLock;
    std::vector<AppEntry3> playing;
    // Declared last, so it would be destroyed before the lock and list that its hook reaches
    // through this.
    std::unique_ptr<PlaybackDesk3> desk;

    void SetUp() override {
        // Every test starts from no stored profiles.
        std::error_code ignored;
        // The error_code overload does not throw.
        std::filesystem::remove(appaudio::PlaybackProfiles3::defaultLocation(), ignored);
        // The language is shared by the whole process, so TearDown has to set it back for the
        // tests that follow.
        frame::StudioLanguage::shared().setEnglish(true);
        for (const auto& [id, name] : std::vector<std::pair<std::string, std::string>>{
                 {"mpv", "mpv Media Player"}, {"vlc", "VLC media player"}, {"spotify", "Spotify"},
                 {"google-chrome", "Google Chrome"}})
            server.entries->add(entry(id, name));
        desk = std::make_unique<PlaybackDesk3>(prefs);
        desk->makeDriver = [] { return std::make_unique<NullDriver>(); };
        desk->listPlayers = [this] {
            // The returned copy is made while the lock is still held.
            std::lock_guard guard(playersLock);
            return playing;
        };
    }
    void TearDown() override {
        quillmar::test::stopRoutes(*desk);
        desk.reset();
        frame::StudioLanguage::shared().setEnglish(false);
    }

    static platform::DesktopEntry entry(const std::string& id, const std::string& name) {
        platform::DesktopEntry e;
        e.id = id;
        e.type = "Application";
        e.name = name;
        e.path = platform::FakeDesktopEntries::root / (id + ".desktop");
        return e;
    }

    // Lists the given playing applications beside the default favourites.
    void scan(std::vector<AppEntry3> players = {}) {
        {
            // The inner block frees the lock before the scan starts; holding it would block the
            // hook that scan() leads to.
            std::lock_guard guard(playersLock);
            playing = std::move(players);
        }
        desk->scan();
        ASSERT_TRUE(waitFor([&] { return !desk->scanning(); }));
        QCoreApplication::processEvents();
    }

    PlaybackRack3& rack(const std::string& id) {
        auto* found = desk->profile(id);
        EXPECT_NE(found, nullptr) << id;
        return *found;
    }

    // Routes a playing application onto the output and waits until it plays.
    void route(const std::string& id, const std::string& output = "quillmar-test-out") {
        // Selecting comes first because selected() is what gets edited and started, and the output
        // must be set before the start.
        desk->select(id);
        desk->selected()->edit([&](PlaybackProfile3& p) { p.outputUID = output; });
        desk->start(desk->selected());
        ASSERT_TRUE(waitFor([&] {
            // Looked up afresh on each poll, since the application may have no state yet.
            auto s = desk->states().find(id);
            return s != desk->states().end() && s->second == PlaybackDesk3::State::playing;
        }));
    }
};

}  // namespace quillmar::companion::test
