// The patch canvas at rest during a run: the audio companion, as the program starts it, on a private X
// server, rendered in software (Mesa's rasteriser), over a private PipeWire graph, in a window of
// 1380×900, routes two playing applications into its first bus and runs. Its process CPU (every
// thread, user and system) is measured over windows of 10 s with the patch canvas shown and with the app
// mixer shown, alternated, each after a second of settling; then with the canvas shown and the run
// stopped (idle). Figures: the canvas's CPU as a ratio to the app mixer's in the same pair of windows,
// as min/median/max over the pairs, and the idle CPU. Goals: ratio ≤ 2×, idle 0 % (under 0.5 % of a
// core).
//
// Then the app mixer with a route: the first application goes through its playback route to an output
// device of the bench's own, chosen and started through its row's own actions, and the app mixer and
// the canvas are shown in turn as before; then the window is hidden with the app mixer in it, and last
// the route is restored with the app mixer shown. Figures: the app mixer's CPU as a ratio to the canvas's in the same
// pair of windows, the frames drawn while hidden, and the CPU after the restore. Goals: ratio ≤ 2×, no
// frame while hidden, and after the restore at most 1 % of a core.
//
// --quick runs one short pair and a short idle window so that the program keeps building and running
// under ctest; it checks no timings.
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <QApplication>
#include <QEventLoop>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Median.h"
#include "PrivateDesktop.h"
#include "app/StudioParts.h"
#include "appaudio/PlaybackDesk3.h"
#include "companion/AppMixerView3.h"
#include "companion/AudioCompanion3.h"
#include "frame/StudioTypes.h"
#include "platform/defaults/Defaults.h"
#include "routing/LoopSession3.h"

using namespace quillmar;
namespace fs = std::filesystem;
using routing::LoopSession3;
using routing::LoopSource3;

namespace {

constexpr double ratioGoal = 2.0;
constexpr double idleGoal = 0.5;  // % of one core
constexpr double restoredGoal = 1.0;  // % of one core, the app mixer shown after its route is restored
const char* const benchOutput = "quillmar-bench-out";
const char* const players[] = {"org.quillmar.BenchToneA", "org.quillmar.BenchToneB"};

// SIGINT or SIGTERM: the bench stops measuring and ends what it started.
volatile sig_atomic_t interrupted = 0;
void interrupt(int) { interrupted = 1; }

// When the event loop last ran; the watchdog below reads it.
std::atomic<double> heartbeat{0};

// Runs the event loop, sleeping while nothing happens, for `seconds` or until `done` holds (looked at
// every 50 ms); whether it holds. A loop that polled instead would be the busiest thing measured.
bool spinUntil(const std::function<bool()>& done, double seconds) {
    QEventLoop loop;
    QTimer look;
    look.setInterval(50);
    heartbeat = bench::wallNow();
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        heartbeat = bench::wallNow();
        if (interrupted || (done && done())) loop.quit();
    });
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    look.start();
    if (!(done && done())) loop.exec();
    return done && done();
}

void spin(double seconds) { spinUntil({}, seconds); }

// Frames the window has drawn.
std::atomic<long> frames{0};

struct Window {
    double cpu = 0;  // % of one core
    double fps = 0;  // frames drawn a second
};

// The process's CPU and the window's frames over `seconds` of the event loop.
Window measure(double seconds) {
    const double c0 = bench::cpuNow(), w0 = bench::wallNow();
    const long f0 = frames.load();
    spin(seconds);
    const double wall = bench::wallNow() - w0;
    return {100.0 * (bench::cpuNow() - c0) / wall, double(frames.load() - f0) / wall};
}

struct Stage {
    bench::PrivateDesktop desktop;
    std::vector<pid_t> tones;

    ~Stage() { end(); }
    void end() {
        for (auto& pid : tones) bench::end(pid);
        desktop.end();
    }
};

// Ends the bench when the companion's event loop stops for a minute (a call on its thread that never
// returns), after ending what the bench started, rather than leaving it to hang.
class Watchdog {
public:
    explicit Watchdog(Stage& stage) : thread_([this, &stage] {
        while (!over_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            if (!over_ && heartbeat > 0 && bench::wallNow() - heartbeat > 60) {
                std::fprintf(stderr, "canvas_rest: the companion's event loop stalled for a minute; no figures\n");
                stage.end();
                std::_Exit(1);
            }
        }
    }) {}
    ~Watchdog() {
        over_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> over_{false};
    std::thread thread_;
};

// The app mixer panel's controller among the items under `item`; views made from C++ hang from their
// visual parent only, so the items are walked rather than the objects.
companion::AppMixerView3* mixerView(QQuickItem* item) {
    if (auto* view = item->findChild<companion::AppMixerView3*>(QString(), Qt::FindDirectChildrenOnly)) return view;
    for (QQuickItem* child : item->childItems())
        if (auto* view = mixerView(child)) return view;
    return nullptr;
}

// The app mixer with a route against the canvas, min/median/max over the pairs.
struct Routed {
    std::vector<double> canvas, mixer, ratio;
    double mixerFps = 0;
};

void routedFigures(const Routed& r, const Window& hidden, const Window& restored, bool quick) {
    std::printf("canvas_rest: one application routed from the app mixer\n");
    std::printf("  canvas shown     %6.1f %% / %6.1f %% / %6.1f %% of a core\n", r.canvas[0], r.canvas[1], r.canvas[2]);
    std::printf("  app mixer shown  %6.1f %% / %6.1f %% / %6.1f %%, %5.1f frames/s (median)\n", r.mixer[0], r.mixer[1],
                r.mixer[2], r.mixerFps);
    if (quick) {
        std::printf("  ratio app mixer / canvas %.2f×; hidden %.1f %%, %.1f frames/s; restored %.1f %% (quick run: no goal "
                    "checked)\n",
                    r.ratio[1], hidden.cpu, hidden.fps, restored.cpu);
        return;
    }
    std::printf("  ratio app mixer / canvas %.2f× / %.2f× / %.2f×  (goal ≤ %.0f×: %s)\n", r.ratio[0], r.ratio[1], r.ratio[2],
                ratioGoal, r.ratio[1] <= ratioGoal ? "met" : "NOT MET");
    std::printf("  hidden, app mixer in the window: %.2f %% of a core, %.1f frames/s  (goal no frame: %s)\n", hidden.cpu,
                hidden.fps, hidden.fps == 0 ? "met" : "NOT MET");
    std::printf("  restored, app mixer shown: %.2f %% of a core, %.1f frames/s  (goal ≤ %.0f %%: %s)\n", restored.cpu,
                restored.fps, restoredGoal, restored.cpu <= restoredGoal ? "met" : "NOT MET");
}

int fail(const char* what) {
    std::fprintf(stderr, "canvas_rest: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const double window = quick ? 1.0 : 10.0, settle = quick ? 0.5 : 1.0;
    const int pairs = quick ? 1 : 5;

    signal(SIGINT, interrupt);
    signal(SIGTERM, interrupt);
    Stage stage;
    if (const char* why = stage.desktop.start("qcrest", QUILLMAR_PIPEWIRE_START, QUILLMAR_PIPEWIRE_STOP)) return fail(why);

    // Two applications playing long tones of their own, each known to the desktop by its entry.
    fs::create_directories(stage.desktop.root() / "data" / "applications");
    for (int i = 0; i < 2; ++i)
        std::ofstream(stage.desktop.root() / "data" / "applications" / (std::string(players[i]) + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=Bench tone " << i + 1 << "\nExec=pw-play %f\n";
    const int seconds = int(2 * settle + (pairs * 4 + 3) * (window + settle)) + 90;
    for (int i = 0; i < 2; ++i) {
        const std::string wav = (stage.desktop.root() / ("tone" + std::to_string(i) + ".wav")).string();
        if (bench::runQuiet({"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", wav, "synth", std::to_string(seconds),
                             "sine", i ? "660" : "440", "vol", "0.4"}) != 0)
            return fail("sox could not make a tone");
        const pid_t pid = bench::startQuiet(
            {"pw-play", "-P", std::string("{ application.id = \"") + players[i] + "\" application.name = \"Bench tone " +
                                  std::to_string(i + 1) + "\" }",
             wav});
        if (pid <= 0) return fail("pw-play did not start");
        stage.tones.push_back(pid);
    }

    // The output device the routed application plays to.
    if (bench::runQuiet({"pw-cli", "create-node", "adapter",
                         std::string("{ factory.name=support.null-audio-sink node.name=") + benchOutput +
                             " media.class=Audio/Sink audio.position=[ FL FR ] object.linger=true"
                             " session.suspend-timeout-seconds=0 }"}) != 0)
        return fail("the bench's output device could not be made");

    Watchdog watchdog(stage);
    app::installStudioParts();
    QApplication application(argc, argv);
    frame::registerStudioTypes();
    auto companion = std::make_unique<companion::AudioCompanion3>(platform::defaults(),
                                                                  companion::AudioCompanion3::Options{});
    if (!companion->start() || !companion->window()) return fail("the companion's window did not open");
    // The size of the studio's own window, so the canvas has the room a person gives it.
    companion->window()->resize(1380, 900);
    QObject::connect(companion->window(), &QQuickWindow::frameSwapped, [] { ++frames; });
    LoopSession3& session = companion->session();
    if (!spinUntil([&] { return companion->window()->isExposed() && session.readyToEdit(); }, 30))
        return fail("the companion never became ready to edit");

    // Both applications, both sides, into the first bus.
    const auto listed = [&] {
        int n = 0;
        for (const auto& a : session.apps()) n += (a.id == players[0] || a.id == players[1]) ? 1 : 0;
        return n == 2;
    };
    // The players reach the server a moment after they start: ask again until both are listed.
    bool both = false;
    for (int turn = 0; turn < 30 && !both && !interrupted; ++turn) {
        session.listApps();
        both = spinUntil(listed, 1.0);
    }
    if (!both) return fail("the two tones were never listed as applications");
    const auto bus = session.edits().patch.graph.buses.front().id;
    for (const char* id : players)
        session.add({LoopSource3::application(id, 0), LoopSource3::application(id, 1)}, bus);
    session.setPane(LoopSession3::Pane::canvas);
    session.start(nullptr);
    if (!spinUntil([&] { return session.phase() == LoopSession3::Phase::running; }, 30))
        return fail("the run did not start");
    if (!spinUntil([&] { return !session.levels().empty() && session.levels().front() > 0.01f; }, 15))
        return fail("the routed tones never reached the bus's meter");

    std::vector<double> canvas, mixer, ratios, canvasFps, mixerFps;
    for (int i = 0; i < pairs && !interrupted; ++i) {
        for (pid_t& pid : stage.tones)
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                return fail("a tone stopped playing");
            }
        std::fprintf(stderr, "canvas_rest: pair %d of %d\n", i + 1, pairs);
        session.setPane(LoopSession3::Pane::canvas);
        spin(settle);
        const Window c = measure(window);
        canvas.push_back(c.cpu);
        canvasFps.push_back(c.fps);
        session.setPane(LoopSession3::Pane::playback);
        spin(settle);
        const Window m = measure(window);
        mixer.push_back(m.cpu);
        mixerFps.push_back(m.fps);
        ratios.push_back(mixer.back() > 0 ? canvas.back() / mixer.back() : 0);
    }

    if (interrupted) return fail("interrupted");
    session.stop(std::string());
    if (!spinUntil([&] { return session.phase() == LoopSession3::Phase::idle; }, 30)) return fail("the run did not stop");
    session.setPane(LoopSession3::Pane::canvas);
    spin(settle * 2);
    const Window idle = measure(window);

    // The first application routed from its row in the app mixer.
    using State = appaudio::PlaybackDesk3::State;
    auto& desk = session.playback();
    const QString routed = QString::fromLatin1(players[0]);
    session.setPane(LoopSession3::Pane::playback);
    companion::AppMixerView3* view = nullptr;
    if (!spinUntil([&] {
            view = mixerView(companion->window()->contentItem());
            return view && view->ids().contains(routed);
        }, 30))
        return fail("the app mixer never listed the first tone");
    const auto state = [&]() -> std::optional<State> {
        const auto found = desk.states().find(players[0]);
        if (found == desk.states().end()) return std::nullopt;
        return found->second;
    };
    // The output device is listed once the session has read the devices again: choose it until it takes.
    const auto routable = [&] { return !view->row(routed).value(QStringLiteral("routeDisabled")).toBool(); };
    bool chosen = false;
    for (int turn = 0; turn < 30 && !chosen && !interrupted; ++turn) {
        session.refresh();
        spin(0.5);
        view->choose(routed, QString::fromLatin1(benchOutput));
        chosen = spinUntil(routable, 1.0);
    }
    if (!chosen) return fail("the bench's output could not be chosen for the first tone");
    view->pressRoute(routed);
    if (!spinUntil([&] { return state() == State::playing; }, 30)) return fail("the first tone's route did not start");

    std::vector<double> routedCanvas, routedMixer, routedRatios, routedMixerFps;
    for (int i = 0; i < pairs && !interrupted; ++i) {
        std::fprintf(stderr, "canvas_rest: routed pair %d of %d\n", i + 1, pairs);
        session.setPane(LoopSession3::Pane::canvas);
        spin(settle);
        const Window c = measure(window);
        routedCanvas.push_back(c.cpu);
        session.setPane(LoopSession3::Pane::playback);
        spin(settle);
        const Window m = measure(window);
        routedMixer.push_back(m.cpu);
        routedMixerFps.push_back(m.fps);
        routedRatios.push_back(c.cpu > 0 ? m.cpu / c.cpu : 0);
    }
    if (interrupted) return fail("interrupted");
    if (state() != State::playing) return fail("the first tone's route ended by itself");

    // Hidden with the route running and the app mixer in the window.
    companion->window()->hide();
    spin(settle);
    const Window hidden = measure(window);
    companion->window()->show();
    if (!spinUntil([&] { return companion->window()->isExposed(); }, 30)) return fail("the window did not come back");
    spin(settle);

    // Restored from its row, the app mixer shown.
    view->pressRoute(routed);
    if (!spinUntil([&] { return !state(); }, 30)) return fail("the first tone's route was not restored");
    spin(settle * 2);
    const Window restored = measure(window);
    companion.reset();

    const auto range = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return std::vector<double>{v.front(), bench::median(v), v.back()};
    };
    const auto c = range(canvas), m = range(mixer), r = range(ratios);
    std::printf("canvas_rest: companion CPU during a run of two routed applications, %d pair(s) of %.0f s windows\n",
                pairs, window);
    const auto cf = range(canvasFps), mf = range(mixerFps);
    std::printf("  canvas shown     %6.1f %% / %6.1f %% / %6.1f %% of a core (min/median/max), %5.1f frames/s (median)\n",
                c[0], c[1], c[2], cf[1]);
    std::printf("  app mixer shown  %6.1f %% / %6.1f %% / %6.1f %%, %5.1f frames/s\n", m[0], m[1], m[2], mf[1]);
    const auto rc = range(routedCanvas), rm = range(routedMixer), rr = range(routedRatios);
    const Routed figures{rc, rm, rr, range(routedMixerFps)[1]};
    if (quick) {
        std::printf("  ratio canvas / app mixer %.2f×; idle canvas %.1f %%, %.1f frames/s (quick run: no goal checked)\n",
                    r[1], idle.cpu, idle.fps);
        routedFigures(figures, hidden, restored, true);
        return 0;
    }
    std::printf("  ratio canvas / app mixer %.2f× / %.2f× / %.2f×  (goal ≤ %.0f×: %s)\n", r[0], r[1], r[2], ratioGoal,
                r[1] <= ratioGoal ? "met" : "NOT MET");
    std::printf("  idle, canvas shown, no run: %.2f %% of a core, %.1f frames/s  (goal 0 %%, under %.1f: %s)\n", idle.cpu,
                idle.fps, idleGoal, idle.cpu < idleGoal ? "met" : "NOT MET");
    routedFigures(figures, hidden, restored, false);
    return 0;
}
