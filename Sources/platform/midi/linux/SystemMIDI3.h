#pragma once

#include <alsa/asoundlib.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/midi/MIDIInput3.h"

namespace quillmar::platform {

// The receive handler of one connection; the receiving thread finds it by the connection's port.
class MIDIReceiver3 {
public:
    explicit MIDIReceiver3(Receive3 receive) : receive(std::move(receive)) {}
    const Receive3 receive;
};

class SystemMIDI3;

// An open connection from one source into a port "Velun Studio In" of its own. Destroying it stops
// delivery at once and closes the port on the MIDI setup queue.
class MIDIConnection3 final : public MIDIInput3::Handle {
public:
    // Runs on the setup queue. Throws `OpusError` `midiFailureText` of the errno; a port already made is
    // deleted on the setup queue.
    MIDIConnection3(SystemMIDI3& owner, std::uint32_t source, Receive3 receive);
    ~MIDIConnection3() override;

    int port() const noexcept { return port_; }                // -1 while none exists
    std::uint32_t endpoint() const noexcept { return endpoint_; }  // 0 while none is connected

private:
    SystemMIDI3* owner_;
    int port_ = -1;
    std::uint32_t endpoint_ = 0;
};

// The process's one sequencer client, "Velun Studio". It is opened by the first listing (on the setup
// queue) and kept for the life of the process; a failed open is tried again by the next listing. One
// thread reads the client's events: system announcements become change signals, and channel messages
// go to the receiver of the port they arrive at.
class SystemMIDI3 final : public MIDIInput3 {
public:
    // Created on first use and never destroyed: connections close on the setup queue, which may run
    // after static destruction has begun.
    static SystemMIDI3& shared();

    std::vector<Port3> sources() override;
    std::unique_ptr<Handle> open(std::uint32_t source, Receive3 receive) override;
    std::unique_ptr<Subscription3> changes(std::function<void()> signal) override;

    // Our client number; 0 until the client exists.
    std::uint32_t client() const noexcept { return client_.load(); }

private:
    friend class MIDIConnection3;
    SystemMIDI3() = default;

    void openClient();            // setup queue; throws
    std::vector<Port3> listing();  // setup queue
    void pump();                  // receiving thread
    void attach(int port, std::shared_ptr<MIDIReceiver3> receiver);
    void detach(int port);
    static void closeLater(snd_seq_t* seq, int port, std::uint32_t endpoint);

    snd_seq_t* seq_ = nullptr;  // touched on the setup queue; the pump only reads events from it
    std::atomic<std::uint32_t> client_{0};
    int announce_ = -1;
    ChangeSignal3 updates_;
    std::mutex table_;  // held while a receiver is called, so one that left is never called again
    std::map<int, std::shared_ptr<MIDIReceiver3>> receivers_;
    std::thread pump_;
};

}  // namespace quillmar::platform
