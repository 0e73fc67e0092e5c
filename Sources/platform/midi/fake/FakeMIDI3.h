#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/midi/MIDIInput3.h"

namespace quillmar::platform {

// A MIDI input whose sources, failures and messages a test writes. Safe to drive from any thread.
class FakeMIDI3 final : public MIDIInput3 {
public:
    FakeMIDI3();
    ~FakeMIDI3() override;

    // The next listings give `ports` (and no longer fail).
    void setSources(std::vector<Port3> ports);
    // The next listings throw `OpusError` with `message`.
    void failListing(std::string message);
    // The next openings throw `OpusError` with `message`; none to let them succeed.
    void failOpen(std::optional<std::string> message);
    // While held, an opening waits (on the caller's thread, the setup queue) until `releaseOpens`.
    void holdOpens();
    void releaseOpens();
    // How many openings are waiting now.
    int waitingOpens() const;

    // Sends one change signal to the subscribers, on the calling thread.
    void change();
    // Hands a message to every open connection, as the receiving thread would.
    void send(std::uint64_t time, int status, int channel, int first, int second);

    int listings() const;     // calls of `sources`
    int openings() const;     // calls of `open`
    int openHandles() const;  // handles not yet closed; a handle counts until its close ran on the setup queue
    std::vector<std::uint32_t> opened() const;  // the source of every successful opening, in order

    // Called at the start of every listing, on the listing's thread.
    void onListing(std::function<void()> f);

    std::vector<Port3> sources() override;
    std::unique_ptr<Handle> open(std::uint32_t source, Receive3 receive) override;
    std::unique_ptr<Subscription3> changes(std::function<void()> signal) override;

private:
    struct State {
        mutable std::mutex lock;
        std::condition_variable released;
        std::vector<Port3> ports;
        std::optional<std::string> listingFailure;
        std::optional<std::string> openFailure;
        bool held = false;
        int waiting = 0;
        int listings = 0;
        int openings = 0;
        int handles = 0;
        std::vector<std::uint32_t> opened;
        std::function<void()> onListing;
        std::map<std::uint64_t, Receive3> receivers;
        std::uint64_t next = 0;
    };
    class Connection;

    std::shared_ptr<State> state_;
    ChangeSignal3 updates_;
};

}  // namespace quillmar::platform
