#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/SerialQueue.h"

namespace quillmar::platform {

// One MIDI source as the program lists it.
struct Port3 {
    std::uint32_t id = 0;  // client << 8 | port on the sequencer; never 0, valid while the process runs
    std::string name{};
    bool hardware = false;  // a sound card's port, or one that says it is hardware
    std::optional<std::int32_t> uniqueID{};  // stable across re-plugs of the same device; absent when unknown

    friend bool operator==(const Port3&, const Port3&) = default;
};

// Called for every decoded channel-voice message: host time (core/HostTime.h), status nibble (8, 9, 11
// or 14), channel 0 … 15 as sent, first and second data. It runs on the receiving thread and must only
// hand the values on.
using Receive3 = std::function<void(std::uint64_t time, int status, int channel, int first, int second)>;

// Held by a subscriber of change signals; destroying it ends the subscription, after which no call is
// made or still running.
class Subscription3 {
public:
    virtual ~Subscription3() = default;
};

// Empty signals sent from any thread to any number of subscribers.
class ChangeSignal3 {
public:
    ChangeSignal3();
    std::unique_ptr<Subscription3> subscribe(std::function<void()> signal);
    void send();

private:
    struct State {
        std::recursive_mutex sending;  // held while calling; a subscriber may leave from inside its call
        std::mutex lock;
        std::map<std::uint64_t, std::function<void()>> subscribers;
        std::uint64_t next = 0;
    };
    class Entry;
    std::shared_ptr<State> state_;
};

// The MIDI input the program reads keyboards from. The system one runs over the ALSA sequencer; tests
// use the fake.
class MIDIInput3 {
public:
    // A connection lasts exactly as long as its handle.
    class Handle {
    public:
        virtual ~Handle() = default;
    };

    virtual ~MIDIInput3() = default;

    // The sources now. Throws `OpusError` when the input cannot be reached.
    virtual std::vector<Port3> sources() = 0;
    // Connects to a listed source. Throws `OpusError` ("MIDI 设备已断开，请重新连接" when it is no longer
    // listed).
    virtual std::unique_ptr<Handle> open(std::uint32_t source, Receive3 receive) = 0;
    // One empty signal per change in the sources, from any thread.
    virtual std::unique_ptr<Subscription3> changes(std::function<void()> signal) = 0;
};

// The message of a failed sequencer call that returned `code` (a negative errno): "MIDI 连接失败（" + the
// reason in words + "）". The words of every reason have an English fragment in the status table.
std::string midiFailureText(int code);

// The process's MIDI input over the ALSA sequencer.
std::shared_ptr<MIDIInput3> systemMIDI();

// The one serial worker for MIDI setup: listings, openings and closings run here, one at a time.
SerialQueue& midiSetupQueue();

}  // namespace quillmar::platform
