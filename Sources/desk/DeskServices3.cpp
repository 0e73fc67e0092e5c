/*
 * Supplies the desk with working services: thin adapters over the renderer, the player and the
 * clock, and the rules for filling a partial set. A caller's own members win; the opening and the
 * demo then come from what install() stored for the process, and last from built-in fallbacks.
 * Because complete() copies the stored functions, a later install() does not reach sets that are
 * already completed.
 */
#include "desk/DeskServices3.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <cmath>

#include "core/Failure.h"
#include "devices/Playback3.h"
#include "engine/Render3.h"

namespace quillmar::desk {

namespace {

class SystemRenderer final : public DeskRenderer3 {
public:
    engine::Bounce3 bounce(const document::Opus& opus, std::optional<Uuid> solo, double tail,
                           const std::function<void(double)>& progress, std::stop_token stop) override {
        return engine::Render3::bounce(opus, solo, tail, std::nullopt, progress, std::move(stop));
    }
};

class SystemPlayer final : public DeskPlayer3 {
public:
    void play(Bytes wav, double from, document::BeatClock3 clock, std::string device, std::optional<BarLoop3> loop,
              Callback callback) override {
        player_.play(std::move(wav), from, std::move(clock), std::move(device), loop, std::move(callback));
    }
    void stop() override { player_.stop(); }

private:
    devices::Playback3 player_;
};

class SystemClock final : public DeskClock3 {
public:
    double now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    void after(double seconds, std::function<void()> task) override {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        // Rounding up keeps a task from running early: 0.0015 s becomes 2 ms, not 1. Negative
        // delays count as 0.
        const int ms = static_cast<int>(std::ceil(std::max(0.0, seconds) * 1000.0));
        // Qt timers belong to the thread that starts them; this one must fire on the main thread. A
        // coarse timer (Qt's default) may fire up to 5 % early, so a 3.0 s start check would give up on
        // a player at 2.85 s; a precise one never fires before its time.
        QMetaObject::invokeMethod(
            app,
            [app, ms, task = std::move(task)]() mutable {
                // With app as the timer's context object, the task runs in app's thread and is
                // dropped if app is destroyed first.
                QTimer::singleShot(ms, Qt::PreciseTimer, app, std::move(task));
            },
            Qt::AutoConnection);
    }
};

// A function-local static is built on first use, so install() works however early it is called.
DeskServices3::Open& installedOpen() {
    static DeskServices3::Open open;
    return open;
}

DeskServices3::Demo& installedDemo() {
    static DeskServices3::Demo demo;
    return demo;
}

}  // namespace

void DeskServices3::install(Open open, Demo demo) {
    installedOpen() = std::move(open);
    installedDemo() = std::move(demo);
}

// Leaves demo and open empty; complete() finds those.
DeskServices3 DeskServices3::system() {
    DeskServices3 services;
    services.renderer = std::make_shared<SystemRenderer>();
    services.makePlayer = [] { return std::make_unique<SystemPlayer>(); };
    services.clock = std::make_shared<SystemClock>();
    return services;
}

// Works on a copy, so the set it is called on keeps its gaps.
DeskServices3 DeskServices3::complete() const {
    DeskServices3 done = *this;
    if (!done.renderer) done.renderer = std::make_shared<SystemRenderer>();
    if (!done.makePlayer) done.makePlayer = [] { return std::make_unique<SystemPlayer>(); };
    if (!done.demo) done.demo = installedDemo();
    // Reached only when neither the caller nor install() gave a demo. It throws instead of
    // returning an empty project, so the caller can tell that there is none; Desk3::restore()
    // catches this and starts with an empty Opus.
    if (!done.demo) done.demo = []() -> document::Opus { throw OpusError("演示工程资源缺失"); };
    if (!done.open) done.open = installedOpen();
    if (!done.open) done.open = [](const Bytes& data, std::string_view) { return document::Opus::read(data); };
    if (!done.clock) done.clock = std::make_shared<SystemClock>();
    return done;
}

}  // namespace quillmar::desk
