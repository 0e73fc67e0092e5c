#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/BarLoop3.h"
#include "core/Bytes.h"
#include "core/Uuid.h"
#include "document/BeatClock3.h"
#include "document/Opus.h"
#include "engine/Bounce3.h"

// What the desk needs from the outside world, behind interfaces so that tests can hand in renderers
// and players they complete by hand and a clock they drive.
namespace quillmar::desk {

// The offline renderer. Called on a background thread; polls `stop` and throws `Failure::cancelled()`
// once it is requested; calls `progress` on its own thread with fractions 0 … 1.
class DeskRenderer3 {
public:
    virtual ~DeskRenderer3() = default;
    virtual engine::Bounce3 bounce(const document::Opus& opus, std::optional<Uuid> solo, double tail,
                                   const std::function<void(double)>& progress, std::stop_token stop) = 0;
};

// The project player. `callback` runs on the main thread: (beat, none) while playing, (none, none) at
// the end, (none, message) when playback could not start. `stop` ends the current playback without a
// callback.
class DeskPlayer3 {
public:
    using Callback = std::function<void(std::optional<double> beat, std::optional<std::string> message)>;

    virtual ~DeskPlayer3() = default;
    virtual void play(Bytes wav, double from, document::BeatClock3 clock, std::string device,
                      std::optional<BarLoop3> loop, Callback callback) = 0;
    virtual void stop() = 0;
};

// Time as the desk sees it.
class DeskClock3 {
public:
    virtual ~DeskClock3() = default;
    // Monotonic seconds.
    virtual double now() const = 0;
    // Runs `task` once on the main thread `seconds` from now. There is no cancelling: a task checks on
    // its own whether it still applies (a token, a flag).
    virtual void after(double seconds, std::function<void()> task) = 0;
};

struct DeskServices3 {
    using PlayerMaker = std::function<std::unique_ptr<DeskPlayer3>()>;

    // Empty members are filled with the system's own by `complete()`.
    std::shared_ptr<DeskRenderer3> renderer;
    PlayerMaker makePlayer;
    std::shared_ptr<DeskClock3> clock;
    using Demo = std::function<document::Opus()>;
    using Open = std::function<document::Opus(const Bytes& data, std::string_view ext)>;

    // The built-in production demo, and a project read from a file's bytes with its extension; both
    // throw on failure. Their readers sit above the desk, so the program's entry hands them in once
    // with `install`; without that, only project JSON opens and there is no demo.
    Demo demo;
    Open open;

    // This set with every missing member taken from `system()`.
    DeskServices3 complete() const;
    // `Render3::bounce`, `devices::Playback3`, the steady clock and Qt timers on the main thread.
    static DeskServices3 system();
    // The process's opening and demo, taken by every later `complete()`. Call it before any desk exists.
    static void install(Open open, Demo demo);
};

}  // namespace quillmar::desk
