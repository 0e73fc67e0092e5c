#pragma once

// A real routing session over a fake sound server, fake application folders and a route driver that does
// nothing, with the companion's views hosted in an offscreen sheet.

#include <gtest/gtest.h>

#include <QElapsedTimer>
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
#include "platform/appicons/fake/FakeDesktopEntries.h"
#include "platform/audio/fake/FakeAudio.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "routing/LoopPresets3.h"
#include "routing/LoopSession3.h"

namespace quillmar::companion::test {

namespace fs = std::filesystem;
using quillmar::testing::Scene;

class NullDriver final : public appaudio::AppPlaybackDriver3 {
public:
    void createTap(const std::string&) override {}
    void createAggregate(const std::string&) override {}
    void install(const std::function<appaudio::PlaybackEffect3(double)>& factory,
                 std::function<void(const std::string&)>) override {
        effect_ = factory(48'000);
    }
    void begin() override {}
    void end() override {}
    void destroy() override {}

private:
    appaudio::PlaybackEffect3 effect_;
};

template <class P>
bool waitFor(P done, int ms = 5'000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QTest::qWait(10);
    }
    return true;
}

struct Mixer : ::testing::Test {
    std::shared_ptr<platform::FakeAudio> audio = std::make_shared<platform::FakeAudio>();
    std::shared_ptr<platform::FakeDesktopEntries> entries = std::make_shared<platform::FakeDesktopEntries>();
    std::shared_ptr<platform::AudioSystem> previousAudio;
    std::shared_ptr<platform::DesktopEntries> previousEntries;
    platform::AudioGraph graph;
    platform::MemoryDefaults prefs;
    fs::path leases;
    std::unique_ptr<routing::LoopSession3> session;
    std::mutex lock;
    std::vector<appaudio::AppEntry3> playing;
    std::atomic<int> lists{0};

    void SetUp() override {
        frame::StudioLanguage::shared().setEnglish(true);
        previousAudio = platform::installAudioSystem(audio);
        previousEntries = platform::installDesktopEntries(entries);
        std::string pattern = (fs::temp_directory_path() / "leases-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        leases = pattern;
        std::error_code ignored;
        fs::remove(appaudio::PlaybackProfiles3::defaultLocation(), ignored);
        fs::remove(routing::LoopPresets3::file(), ignored);
        device(2, "speakers", "Speakers", {"FL", "FR"});
        device(4, "headset", "USB Headphones", {"FL", "FR"});
        audio->setGraph(graph);
        for (const auto& [id, name] : std::vector<std::pair<std::string, std::string>>{
                 {"mpv", "mpv Media Player"}, {"vlc", "VLC media player"}, {"spotify", "Spotify"}})
            entries->addApp(id, name);
        // No favourites stored: the rows are the playing applications.
        prefs.set(appaudio::PlaybackDesk3::favoriteKey, platform::DefaultsList{});
        session = std::make_unique<routing::LoopSession3>(prefs, leases);
        session->playback().makeDriver = [] { return std::make_unique<NullDriver>(); };
        session->playback().listPlayers = [this] {
            ++lists;
            std::lock_guard guard(lock);
            return playing;
        };
    }
    void TearDown() override {
        std::vector<std::string> ids;
        for (const auto& r : session->playback().routes()) ids.push_back(r.first);
        for (const auto& id : ids) session->playback().stop(id);
        waitFor([&] { return session->playback().routes().empty(); });
        session.reset();
        platform::installAudioSystem(previousAudio);
        platform::installDesktopEntries(previousEntries);
        fs::remove_all(leases);
        frame::StudioLanguage::shared().setEnglish(false);
    }
    void device(std::uint32_t id, std::string name, std::string description, std::vector<std::string> positions) {
        platform::AudioNodeInfo n;
        n.id = id;
        n.name = std::move(name);
        n.description = std::move(description);
        n.mediaClass = "Audio/Sink";
        n.channels = int(positions.size());
        n.positions = std::move(positions);
        n.rate = 48'000;
        graph.nodes.push_back(n);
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
    static QQuickItem* item(Scene& scene, const QString& name) {
        QCoreApplication::processEvents();
        // Menus open in the window's overlay, beside the sheet rather than under it.
        return Scene::searchVisible(scene.view().contentItem(), name);
    }
    static void click(Scene& scene, QQuickItem* target, Qt::MouseButton button = Qt::LeftButton) {
        ASSERT_NE(target, nullptr) << "no item to click";
        const QPoint p = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        QTest::mouseClick(&scene.view(), button, {}, p);
        scene.settle(30);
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
