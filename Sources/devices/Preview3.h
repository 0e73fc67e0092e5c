#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/Bytes.h"
#include "devices/Playback3.h"

namespace quillmar::devices {

// How long a listen's position may stand still before the listen counts as interrupted: a lost output
// stops its clock for good, a busy desktop only for a moment.
constexpr double listenStallSeconds = 3;
// How long a listen waits for its player's first answer: the player itself gives the stream two seconds to
// run on any device, so one that never answers has hung.
constexpr double listenStartSeconds = 5;

// Watches a listen by its output's clock rather than the wall clock, which on a busy desktop runs ahead
// of the output without anything being wrong. Every `listenStallSeconds` of `after`'s clock it reads
// `position`: while that moves the watch goes on, once it stands still `stalled` runs; no position (the
// listen is over) ends the watch.
void watchListen(std::function<void(double seconds, std::function<void()> task)> after,
                 std::function<std::optional<double>()> position, std::function<void()> stalled);

// A one-shot audition: plays a stretch of audio at a level on an output device and stops on its own after
// it, or reports the natural end. `stop` silences it for good: no callback of any run follows, so callers
// make a new Preview3 for each audition. Player work runs on its own worker; callbacks on the main thread.
class Preview3 {
public:
    using Ready = std::function<void(std::optional<std::string> message)>;

    Preview3();
    ~Preview3();
    Preview3(const Preview3&) = delete;
    Preview3& operator=(const Preview3&) = delete;

    // Plays `length` seconds of `data` from `from` at `level`. `device`: the output's stored id; empty for
    // the default output. With `finished` the audio plays to its end and `finished` gets the player's
    // success flag; without it playback stops after `length`. `ready` is called once: with no message
    // when playback started, else with the reason. A previous run still playing is stopped.
    void run(Bytes data, double from, double length, float level, std::string device,
             std::function<void(bool)> finished, Ready ready);
    // Cancels for good.
    void stop();
    // Seconds into `data` where the run plays now, by the output's own clock; -1 while nothing plays.
    double position() const;

private:
    struct State;

    std::shared_ptr<State> state_;
    std::shared_ptr<platform::AudioPlayer> player_;  // touched on `io_` only
    PlayerQueue io_;                                 // last: its work uses the player
};

}  // namespace quillmar::devices
