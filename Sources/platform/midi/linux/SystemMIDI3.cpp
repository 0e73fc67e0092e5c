/*
 * Reaches MIDI devices through one sequencer client that the first listing opens. Listing,
 * connecting and closing run on the setup queue, while one detached thread reads the events. The
 * two sides meet in a table from port number to receiver: a connection enters its receiver there,
 * and the thread looks up the port each message was sent to. Announcements from the system arrive
 * at a separate port and become change signals.
 */
#include "platform/midi/linux/SystemMIDI3.h"

#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "core/Failure.h"
#include "core/HostTime.h"
#include "platform/midi/linux/SeqDecode.h"

namespace quillmar::platform {

namespace {

// A source needs both bits: it can be read, and other clients may subscribe to it.
constexpr unsigned readable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;

OpusError failed(int code) { return OpusError(midiFailureText(code)); }

// Building a string from a null pointer is undefined, so null becomes the empty string.
std::string text(const char* s) { return s ? std::string(s) : std::string(); }

// The card's id string ("USB", "MPK"), which stays with the device across re-plugs; empty when unreadable.
std::string cardID(int card) {
    char name[32];
    std::snprintf(name, sizeof name, "hw:%d", card);
    snd_ctl_t* ctl = nullptr;
    if (snd_ctl_open(&ctl, name, 0) < 0) return {};
    snd_ctl_card_info_t* info = nullptr;
    snd_ctl_card_info_alloca(&info);
    std::string id;
    // The id points into the info block on this function's stack, so it is copied into a string
    // before returning.
    if (snd_ctl_card_info(ctl, info) >= 0) id = text(snd_ctl_card_info_get_id(info));
    snd_ctl_close(ctl);
    return id;
}

// Relies on the client and port start, exit and change events being numbered in one run.
// Subscription events lie after it, so connecting two ports gives no change signal.
bool announcement(int type) { return type >= SND_SEQ_EVENT_CLIENT_START && type <= SND_SEQ_EVENT_PORT_CHANGE; }

}  // namespace

std::shared_ptr<MIDIInput3> systemMIDI() {
    // Not owned: the shared instance lives as long as the process.
    return std::shared_ptr<MIDIInput3>(std::shared_ptr<MIDIInput3>(), &SystemMIDI3::shared());
}

SystemMIDI3& SystemMIDI3::shared() {
    midiSetupQueue();  // exists before the instance that posts to it
    static SystemMIDI3* instance = new SystemMIDI3();
    return *instance;
}

void SystemMIDI3::openClient() {
    if (seq_) return;
    snd_seq_t* seq = nullptr;
    // In non-blocking mode a read with nothing left returns an error at once, which is how the
    // pump knows to go back to polling.
    int err = snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
    if (err < 0) throw failed(err);
    snd_seq_set_client_name(seq, "Velun Studio");
    // A hidden port of our own that hears the system's announcements of clients and ports.
    int announce = snd_seq_create_simple_port(seq, "Velun Studio Announce",
                                              SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
                                              SND_SEQ_PORT_TYPE_APPLICATION);
    if (announce < 0) {
        snd_seq_close(seq);
        throw failed(announce);
    }
    err = snd_seq_connect_from(seq, announce, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
    if (err < 0) {
        snd_seq_close(seq);
        throw failed(err);
    }
    // The members are set only after every step has worked, so a failed attempt leaves the pointer
    // null and the next listing starts over. They are also set before the thread starts, because
    // the pump reads them without a lock.
    seq_ = seq;
    announce_ = announce;
    client_ = static_cast<std::uint32_t>(snd_seq_client_id(seq));
    pump_ = std::thread([this] { pump(); });
    pump_.detach();
}

std::vector<Port3> SystemMIDI3::sources() {
    return midiSetupQueue().sync([this] {
        openClient();
        return listing();
    });
}

std::vector<Port3> SystemMIDI3::listing() {
    std::vector<Port3> ports;
    snd_seq_client_info_t* client = nullptr;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_t* port = nullptr;
    snd_seq_port_info_alloca(&port);
    const int own = static_cast<int>(client_.load());
    int position = 0;  // every port seen, skipped ones included
    // The query returns the next client above the number held in the info block, so -1 starts
    // before client 0. The port loop below works the same way.
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq_, client) >= 0) {
        const int c = snd_seq_client_info_get_client(client);
        if (c == SND_SEQ_CLIENT_SYSTEM || c == own) continue;
        const std::string clientName = text(snd_seq_client_info_get_name(client));
        const int card = snd_seq_client_info_get_card(client);
        const bool kernelCard = snd_seq_client_info_get_type(client) == SND_SEQ_KERNEL_CLIENT && card >= 0;
        const std::string cardName = card >= 0 ? cardID(card) : std::string();
        snd_seq_port_info_set_client(port, c);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq_, port) >= 0) {
            ++position;
            const unsigned caps = snd_seq_port_info_get_capability(port);
            if ((caps & readable) != readable || (caps & SND_SEQ_PORT_CAP_NO_EXPORT)) continue;
            const int p = snd_seq_port_info_get_port(port);
            const std::string portName = text(snd_seq_port_info_get_name(port));
            Port3 entry;
            // Client 20 with port 1 gives 20 * 256 + 1 = 5121; opening and closing split it again
            // with a shift and a mask.
            entry.id = static_cast<std::uint32_t>(c) << 8 | static_cast<std::uint32_t>(p & 0xff);
            // The port's own name wins, then the client's. If both are empty, the third port
            // counted is called "MIDI 3" even when the two before it were skipped.
            entry.name = !portName.empty()     ? portName
                         : !clientName.empty() ? clientName
                                               : "MIDI " + std::to_string(position);
            entry.hardware = kernelCard || (snd_seq_port_info_get_type(port) & SND_SEQ_PORT_TYPE_HARDWARE);
            // Uses the names as reported, not the numbered substitute, so the identity does not
            // shift with the order in which ports are seen.
            entry.uniqueID = uniqueID(cardName, clientName, portName);
            ports.push_back(std::move(entry));
        }
    }
    return ports;
}

std::unique_ptr<MIDIInput3::Handle> SystemMIDI3::open(std::uint32_t source, Receive3 receive) {
    return midiSetupQueue().sync([&]() -> std::unique_ptr<Handle> {
        // Lists afresh, so a source unplugged since the caller's last listing is caught here. This
        // sync is nested in the one above, so the queue must run such a call in place rather than
        // wait for itself.
        const auto ports = sources();
        bool listed = false;
        for (const auto& p : ports) listed = listed || p.id == source;
        if (!listed) throw OpusError("MIDI 设备已断开，请重新连接");
        return std::make_unique<MIDIConnection3>(*this, source, std::move(receive));
    });
}

std::unique_ptr<Subscription3> SystemMIDI3::changes(std::function<void()> signal) {
    return updates_.subscribe(std::move(signal));
}

void SystemMIDI3::attach(int port, std::shared_ptr<MIDIReceiver3> receiver) {
    std::lock_guard guard(table_);
    receivers_[port] = std::move(receiver);
}

void SystemMIDI3::detach(int port) {
    // The pump holds this lock while it calls a receiver, so this waits for a running call to end.
    // A receiver must therefore not destroy its own handle from inside the call.
    std::lock_guard guard(table_);
    receivers_.erase(port);
}

void SystemMIDI3::closeLater(snd_seq_t* seq, int port, std::uint32_t endpoint) {
    // Everything is captured by value because the connection is already gone when this runs. An
    // endpoint of 0 means the port was never connected, so there is only the port to delete.
    midiSetupQueue().async([seq, port, endpoint] {
        if (endpoint != 0)
            snd_seq_disconnect_from(seq, port, static_cast<int>(endpoint >> 8), static_cast<int>(endpoint & 0xff));
        if (port >= 0) snd_seq_delete_simple_port(seq, port);
    });
}

void SystemMIDI3::pump() {
    const int count = snd_seq_poll_descriptors_count(seq_, POLLIN);
    std::vector<pollfd> fds(static_cast<std::size_t>(count > 0 ? count : 0));
    snd_seq_poll_descriptors(seq_, fds.data(), static_cast<unsigned>(fds.size()), POLLIN);
    for (;;) {
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // One read from the kernel can fetch several events into the library's buffer, which poll
        // does not see. Reading on until nothing is left keeps them from waiting for the next
        // arrival.
        for (;;) {
            snd_seq_event_t* event = nullptr;
            const int got = snd_seq_event_input(seq_, &event);
            if (got == -ENOSPC) continue;  // the kernel dropped events on overrun; read on
            if (got < 0 || !event) break;
            // Taken before the table lock, so waiting for that lock does not delay the timestamp.
            const auto time = hostTime();
            if (event->dest.port == announce_) {
                // Only the system client's announcements count. Whatever else reaches this port is
                // dropped by the continue below and goes to no receiver.
                if (event->source.client == SND_SEQ_CLIENT_SYSTEM && announcement(event->type)) updates_.send();
                continue;
            }
            const auto message = decode(*event);
            if (!message) continue;
            std::lock_guard guard(table_);
            auto it = receivers_.find(event->dest.port);
            if (it != receivers_.end())
                it->second->receive(time, message->status, message->channel, message->first, message->second);
        }
    }
}

MIDIConnection3::MIDIConnection3(SystemMIDI3& owner, std::uint32_t source, Receive3 receive) : owner_(&owner) {
    snd_seq_t* seq = owner.seq_;
    const int port = snd_seq_create_simple_port(seq, "Velun Studio In",
                                                SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                                SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (port < 0) throw failed(port);
    // Entered before the port is connected, so the first message already finds its receiver.
    owner.attach(port, std::make_shared<MIDIReceiver3>(std::move(receive)));
    const int err =
        snd_seq_connect_from(seq, port, static_cast<int>(source >> 8), static_cast<int>(source & 0xff));
    if (err < 0) {
        // A constructor that throws gets no destructor call, so the receiver and the port are
        // given up by hand here.
        owner.detach(port);
        SystemMIDI3::closeLater(seq, port, 0);
        throw failed(err);
    }
    port_ = port;
    endpoint_ = source;
}

MIDIConnection3::~MIDIConnection3() {
    // Detaching comes first and ends delivery now. Until the queue deletes the port, messages
    // still arriving there find no receiver and are dropped, and the port's number cannot pass to
    // a new connection.
    owner_->detach(port_);
    SystemMIDI3::closeLater(owner_->seq_, port_, endpoint_);
}

}  // namespace quillmar::platform
