/*
 * Plays a MIDI input from one shared state guarded by one mutex. Opening stores the receiver under
 * a fresh number, sending a message calls the stored receivers, and destroying a handle removes
 * its receiver again. Handles share ownership of the state, so they may outlive the fake that made
 * them. Change signals run through their own object and don't take this mutex.
 */
#include "platform/midi/fake/FakeMIDI3.h"

#include "core/Failure.h"

namespace quillmar::platform {

class FakeMIDI3::Connection final : public MIDIInput3::Handle {
public:
    Connection(std::shared_ptr<State> state, std::uint64_t id) : state_(std::move(state)), id_(id) {}
    ~Connection() override {
        {
            // Sending holds the same lock while it calls receivers, so once this block is left no
            // call is running and none will follow.
            std::lock_guard guard(state_->lock);
            state_->receivers.erase(id_);
        }
        // The count drops only when the queue reaches this work. By then the connection is gone,
        // so the lambda holds the state itself and not this object.
        midiSetupQueue().async([state = state_] {
            std::lock_guard guard(state->lock);
            --state->handles;
        });
    }

private:
    std::shared_ptr<State> state_;
    std::uint64_t id_;
};

FakeMIDI3::FakeMIDI3() : state_(std::make_shared<State>()) {}

FakeMIDI3::~FakeMIDI3() { releaseOpens(); }

void FakeMIDI3::setSources(std::vector<Port3> ports) {
    std::lock_guard guard(state_->lock);
    state_->ports = std::move(ports);
    // Only the listing failure is cleared; a failure set for openings stays until it is replaced.
    state_->listingFailure.reset();
}

void FakeMIDI3::failListing(std::string message) {
    std::lock_guard guard(state_->lock);
    state_->listingFailure = std::move(message);
}

void FakeMIDI3::failOpen(std::optional<std::string> message) {
    std::lock_guard guard(state_->lock);
    state_->openFailure = std::move(message);
}

void FakeMIDI3::holdOpens() {
    std::lock_guard guard(state_->lock);
    state_->held = true;
}

void FakeMIDI3::releaseOpens() {
    {
        std::lock_guard guard(state_->lock);
        state_->held = false;
    }
    state_->released.notify_all();
}

int FakeMIDI3::waitingOpens() const {
    std::lock_guard guard(state_->lock);
    return state_->waiting;
}

void FakeMIDI3::change() { updates_.send(); }

void FakeMIDI3::send(std::uint64_t time, int status, int channel, int first, int second) {
    std::lock_guard guard(state_->lock);
    // Receivers run under the lock in the order they were opened. A receiver that called back into
    // the fake or destroyed a handle here would block on the mutex its own thread holds.
    for (const auto& [id, receive] : state_->receivers) receive(time, status, channel, first, second);
}

int FakeMIDI3::listings() const {
    std::lock_guard guard(state_->lock);
    return state_->listings;
}

int FakeMIDI3::openings() const {
    std::lock_guard guard(state_->lock);
    return state_->openings;
}

int FakeMIDI3::openHandles() const {
    std::lock_guard guard(state_->lock);
    return state_->handles;
}

std::vector<std::uint32_t> FakeMIDI3::opened() const {
    std::lock_guard guard(state_->lock);
    return state_->opened;
}

void FakeMIDI3::onListing(std::function<void()> f) {
    std::lock_guard guard(state_->lock);
    state_->onListing = std::move(f);
}

std::vector<Port3> FakeMIDI3::sources() {
    std::function<void()> hook;
    {
        std::lock_guard guard(state_->lock);
        ++state_->listings;
        hook = state_->onListing;
    }
    // Runs without the lock, so the hook may call the fake's setters. Ports and failure are read
    // afterwards, so what the hook sets already shows in this listing.
    if (hook) hook();
    std::lock_guard guard(state_->lock);
    if (state_->listingFailure) throw OpusError(*state_->listingFailure);
    return state_->ports;
}

std::unique_ptr<MIDIInput3::Handle> FakeMIDI3::open(std::uint32_t source, Receive3 receive) {
    std::unique_lock guard(state_->lock);
    ++state_->openings;
    ++state_->waiting;
    // Waiting gives up the lock, so a test can read the waiting count, change the sources or
    // release the hold meanwhile. The checks below come after the wait and therefore see those
    // changes.
    state_->released.wait(guard, [this] { return !state_->held; });
    --state_->waiting;
    if (state_->listingFailure) throw OpusError(*state_->listingFailure);
    bool listed = false;
    for (const auto& p : state_->ports) listed = listed || p.id == source;
    if (!listed) throw OpusError("MIDI 设备已断开，请重新连接");
    if (state_->openFailure) throw OpusError(*state_->openFailure);
    // Numbers only go up, so a handle that closes late cannot erase the receiver of a newer one.
    const auto id = state_->next++;
    state_->receivers.emplace(id, std::move(receive));
    ++state_->handles;
    state_->opened.push_back(source);
    return std::make_unique<Connection>(state_, id);
}

std::unique_ptr<Subscription3> FakeMIDI3::changes(std::function<void()> signal) {
    return updates_.subscribe(std::move(signal));
}

}  // namespace quillmar::platform
