// The app mixer over a sound server that stops answering: the window keeps evaluating and answering while
// every read of the server waits, and shows the same areas once the server speaks again.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "SessionFixture.h"
#include "companion/AppMixerView3.h"
#include "platform/audio/Audio.h"
#include "platform/audio/fake/FakeAudio.h"

namespace quillmar::companion {
namespace {

using test::waitFor;

// The fixture's fake server behind a gate: while it is shut, every read of the graph waits for it to
// open (at most `bound`, so a window that waits fails instead of hanging the run).
class StalledAudio final : public platform::AudioSystem {
public:
    explicit StalledAudio(std::shared_ptr<platform::FakeAudio> server) : server_(std::move(server)) {}

    void shut() {
        std::lock_guard guard(lock_);
        open_ = false;
    }
    void open() {
        {
            std::lock_guard guard(lock_);
            open_ = true;
        }
        opened_.notify_all();
    }
    int asked() const { return asked_.load(); }
    // Reads that came from the window's thread.
    int askedOnMain() const { return askedOnMain_.load(); }

    bool available() override {
        hold();
        return server_->available();
    }
    platform::AudioGraph graph() override {
        hold();
        return server_->graph();
    }
    std::unique_ptr<platform::OutputStream> output(platform::StreamRequest request,
                                                   platform::AudioCallback render) override {
        return server_->output(std::move(request), std::move(render));
    }
    std::unique_ptr<platform::AppCaptureStream> appCapture(std::string name,
                                                           std::function<void(platform::CapturedBlock&&)> deliver,
                                                           std::function<void()> broken) override {
        return server_->appCapture(std::move(name), std::move(deliver), std::move(broken));
    }
    std::unique_ptr<platform::VirtualDevice> createVirtualBus() override { return server_->createVirtualBus(); }
    std::unique_ptr<platform::RouteStreams> playbackRoute() override { return server_->playbackRoute(); }
    void setStreamTarget(std::uint32_t subject, const std::string& value) override {
        server_->setStreamTarget(subject, value);
    }

private:
    static constexpr std::chrono::seconds bound{3};
    void hold() {
        const bool main = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
        // One wait on the window's thread is enough to fail; later ones would only slow the failing run.
        if (main && askedOnMain_++ > 0) return;
        std::unique_lock guard(lock_);
        ++asked_;
        opened_.wait_for(guard, bound, [this] { return open_; });
    }

    std::shared_ptr<platform::FakeAudio> server_;
    std::mutex lock_;
    std::condition_variable opened_;
    bool open_ = true;
    std::atomic<int> asked_{0};
    std::atomic<int> askedOnMain_{0};
};

struct StalledMixer : test::Mixer {
    std::shared_ptr<StalledAudio> stalled;
    std::shared_ptr<platform::AudioSystem> previous;

    void stall() {
        stalled = std::make_shared<StalledAudio>(audio);
        stalled->shut();
        previous = platform::installAudioSystem(stalled);
    }
    void TearDown() override {
        if (stalled) {
            stalled->open();
            QThreadPool::globalInstance()->waitForDone();
        }
        test::Mixer::TearDown();
        if (stalled) platform::installAudioSystem(previous);
    }
    AppMixerView3* view(test::Scene& scene) {
        return scene.root()->findChild<AppMixerView3*>(QStringLiteral("appMixerView"));
    }
};

TEST_F(StalledMixer, WindowAnswersWhileTheServerDoesNot) {
    play({{"mpv", "mpv Media Player"}, {"vlc", "VLC media player"}});
    open();
    auto scene = sheet();
    ASSERT_TRUE(rowsShown(*scene, 2));
    auto* mixer = view(*scene);
    ASSERT_NE(mixer, nullptr);
    ASSERT_EQ(mixer->mainArea(), QStringLiteral("list"));

    stall();
    // Reading the panel and asking for a refresh go on while the server is silent.
    EXPECT_EQ(mixer->mainArea(), QStringLiteral("list"));
    mixer->refresh();
    EXPECT_EQ(mixer->mainArea(), QStringLiteral("list"));
    EXPECT_EQ(mixer->rows().size(), 2);
    ASSERT_TRUE(waitFor([&] { return stalled->asked() > 0; })) << "the refresh never asked the server";
    EXPECT_TRUE(session->playback().scanning());
    EXPECT_TRUE(rowsShown(*scene, 2));
    EXPECT_EQ(stalled->askedOnMain(), 0) << "the window waited on the sound server";

    // Once it answers the scan ends as before.
    stalled->open();
    ASSERT_TRUE(waitFor([&] { return !session->playback().scanning(); }));
    EXPECT_EQ(mixer->mainArea(), QStringLiteral("list"));
    EXPECT_TRUE(rowsShown(*scene, 2));

    // A server that has gone shows the unsupported area, found off the window's thread too.
    audio->setAvailable(false);
    stalled->shut();
    mixer->refresh();
    EXPECT_EQ(mixer->mainArea(), QStringLiteral("list"));
    stalled->open();
    ASSERT_TRUE(waitFor([&] { return mixer->mainArea() == QStringLiteral("unsupported"); }))
        << mixer->mainArea().toStdString();
    EXPECT_FALSE(session->playback().scanning());
    EXPECT_NE(item(*scene, "appMixerUnsupported"), nullptr);
    EXPECT_EQ(stalled->askedOnMain(), 0) << "the window waited on the sound server";
}

}  // namespace
}  // namespace quillmar::companion
