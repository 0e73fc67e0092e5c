// The audio companion at rest: the companion as the program starts it, from a fresh profile, on a
// private X server and a private PipeWire graph, nothing routed and nothing touched. Its process CPU
// (every thread, user and system) is measured over windows of 10 s, each after the companion has
// started and settled, with the graph watch it has (finding applications that start and quit without a
// Refresh) and, side by side in the same run, over the same audio layer with no watch, as the companion
// was before it had one. Each window also counts, on a registry of the bench's own, the clients the
// process added to the graph and removed, and every global removed.
//
// Figures: the CPU with the watch as a ratio to the CPU without it, per pair of windows, as
// min/median/max; the counts of each window. Goals: ratio ≤ 1.25×, and no client added or removed at
// rest with the watch.
//
// --quick runs one short pair so that the program keeps building and running under ctest; it checks
// no timings.
#include <signal.h>

#include <QApplication>
#include <QEventLoop>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../Tests/support/GraphLog.h"
#include "Median.h"
#include "PrivateDesktop.h"
#include "app/StudioParts.h"
#include "companion/AudioCompanion3.h"
#include "frame/StudioTypes.h"
#include "platform/audio/AppCapture.h"
#include "platform/audio/InputStream.h"
#include "platform/audio/PlaybackRoute.h"
#include "platform/audio/VirtualDevices.h"
#include "platform/audio/linux/PipeWireAudio.h"
#include "platform/defaults/Defaults.h"
#include "routing/LoopSession3.h"

using namespace quillmar;

namespace {

constexpr double ratioGoal = 1.25;

volatile sig_atomic_t interrupted = 0;
void interrupt(int) { interrupted = 1; }

// Runs the event loop, sleeping while nothing happens, for `seconds` or until `done` holds (looked at
// every 50 ms); whether it holds.
bool spinUntil(const std::function<bool()>& done, double seconds) {
    QEventLoop loop;
    QTimer look;
    look.setInterval(50);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (interrupted || (done && done())) loop.quit();
    });
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    look.start();
    if (!(done && done())) loop.exec();
    return done && done();
}

// The PipeWire layer with no graph watch: everything else is PipeWire's own.
class Unwatched final : public platform::AudioSystem {
public:
    bool available() override { return pw_.available(); }
    platform::AudioGraph graph() override { return pw_.graph(); }
    std::unique_ptr<platform::OutputStream> output(platform::StreamRequest request, platform::AudioCallback render) override {
        return pw_.output(std::move(request), std::move(render));
    }
    std::unique_ptr<platform::InputStream> input(platform::InputRequest request, platform::AudioCallback capture,
                                                 std::function<void()> changed) override {
        return pw_.input(std::move(request), std::move(capture), std::move(changed));
    }
    std::unique_ptr<platform::AppCaptureStream> appCapture(std::string name,
                                                           std::function<void(platform::CapturedBlock&&)> deliver,
                                                           std::function<void()> broken) override {
        return pw_.appCapture(std::move(name), std::move(deliver), std::move(broken));
    }
    std::unique_ptr<platform::VirtualDevice> createVirtualBus() override { return pw_.createVirtualBus(); }
    std::unique_ptr<platform::RouteStreams> playbackRoute() override { return pw_.playbackRoute(); }
    void setStreamTarget(std::uint32_t subject, const std::string& value) override { pw_.setStreamTarget(subject, value); }

private:
    platform::PipeWireAudio pw_;
};

struct Window {
    double cpu = 0;  // % of one core
    testing::GraphLog::Counts counts;
};

int fail(const char* what) {
    std::fprintf(stderr, "companion_rest: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const double window = quick ? 1.0 : 10.0, settle = quick ? 0.5 : 3.0;
    const int pairs = quick ? 1 : 4;

    signal(SIGINT, interrupt);
    signal(SIGTERM, interrupt);
    bench::PrivateDesktop desktop;
    if (const char* why = desktop.start("qcmrest", QUILLMAR_PIPEWIRE_START, QUILLMAR_PIPEWIRE_STOP)) return fail(why);

    app::installStudioParts();
    QApplication application(argc, argv);
    frame::registerStudioTypes();
    testing::GraphLog log;
    if (!log.ready()) return fail("no registry of the bench's own");

    // One window of a fresh companion over `layer`.
    const auto atRest = [&](std::shared_ptr<platform::AudioSystem> layer, Window& out) -> const char* {
        platform::installAudioSystem(std::move(layer));
        auto companion = std::make_unique<companion::AudioCompanion3>(platform::defaults(),
                                                                      companion::AudioCompanion3::Options{});
        if (!companion->start() || !companion->window()) return "the companion's window did not open";
        routing::LoopSession3& session = companion->session();
        if (!spinUntil([&] { return companion->window()->isExposed() && session.readyToEdit(); }, 30))
            return "the companion never became ready to edit";
        spinUntil({}, settle);
        log.roundtrip();
        log.reset();
        const double c0 = bench::cpuNow(), w0 = bench::wallNow();
        spinUntil({}, window);
        const double wall = bench::wallNow() - w0;
        out.cpu = 100.0 * (bench::cpuNow() - c0) / wall;
        log.roundtrip();
        out.counts = log.counts();
        companion.reset();
        return nullptr;
    };

    std::vector<Window> watched, unwatched;
    std::vector<double> ratios;
    for (int i = 0; i < pairs && !interrupted; ++i) {
        std::fprintf(stderr, "companion_rest: pair %d of %d\n", i + 1, pairs);
        Window with, without;
        if (const char* why = atRest(std::make_shared<platform::PipeWireAudio>(), with)) return fail(why);
        if (const char* why = atRest(std::make_shared<Unwatched>(), without)) return fail(why);
        watched.push_back(with);
        unwatched.push_back(without);
        ratios.push_back(without.cpu > 0 ? with.cpu / without.cpu : 0);
    }
    if (interrupted) return fail("interrupted");

    const auto range = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return std::vector<double>{v.front(), bench::median(v), v.back()};
    };
    const auto cpus = [](const std::vector<Window>& w) {
        std::vector<double> v;
        for (const auto& x : w) v.push_back(x.cpu);
        return v;
    };
    const auto w = range(cpus(watched)), u = range(cpus(unwatched)), r = range(ratios);
    std::printf("companion_rest: the companion at rest, nothing routed, %d pair(s) of %.0f s windows\n", pairs, window);
    std::printf("  with the watch     %6.2f %% / %6.2f %% / %6.2f %% of a core (min/median/max)\n", w[0], w[1], w[2]);
    std::printf("  without a watch    %6.2f %% / %6.2f %% / %6.2f %%\n", u[0], u[1], u[2]);
    int added = 0, removed = 0;
    for (std::size_t i = 0; i < watched.size(); ++i) {
        std::printf("  window %zu: with the watch %d client(s) added, %d removed, %d global(s) removed; "
                    "without %d added, %d removed, %d global(s) removed\n",
                    i + 1, watched[i].counts.clientsAdded, watched[i].counts.clientsRemoved,
                    watched[i].counts.globalsRemoved, unwatched[i].counts.clientsAdded,
                    unwatched[i].counts.clientsRemoved, unwatched[i].counts.globalsRemoved);
        added += watched[i].counts.clientsAdded;
        removed += watched[i].counts.clientsRemoved;
    }
    if (quick) {
        std::printf("  ratio with / without %.2f× (quick run: no goal checked)\n", r[1]);
        return 0;
    }
    std::printf("  ratio with / without %.2f× / %.2f× / %.2f×  (goal ≤ %.2f×: %s)\n", r[0], r[1], r[2], ratioGoal,
                r[1] <= ratioGoal ? "met" : "NOT MET");
    std::printf("  clients added/removed at rest with the watch: %d / %d  (goal none: %s)\n", added, removed,
                added == 0 && removed == 0 ? "met" : "NOT MET");
    return 0;
}
