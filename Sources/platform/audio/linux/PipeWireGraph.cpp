/*
 * Takes a snapshot of the audio graph over a short-lived connection, and offers helpers that wait
 * on a stream. readGraph runs its own loop on the calling thread: registry globals fill the
 * AudioGraph through onGlobal, which with details also binds objects whose info and property
 * callbacks complete the entries. Sync round trips tell when everything has arrived, and Reader
 * owns and tears down the whole connection. linkedNode repeats such snapshots until a link shows
 * up, while waitUntil only polls the caller's conditions.
 */
#include "platform/audio/linux/PipeWireGraph.h"

#include <pipewire/extensions/metadata.h>
#include <pipewire/pipewire.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <charconv>
#include <cstring>
#include <list>
#include <mutex>
#include <string_view>
#include <thread>

#include "core/Json.h"
#include "platform/audio/VirtualDevices.h"

namespace quillmar::platform::pipewire {

void initialise() {
    // Threads that arrive together wait until the first has finished pw_init, so none goes on with
    // a half initialised library.
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

std::mutex& connectionLock() {
    static std::mutex lock;
    return lock;
}

std::string defaultNodeName(const char* value) {
    if (!value) return {};
    // A value that fails to parse counts as no name. The exception is caught here because metadata
    // callbacks call this, and it must not cross the C code that runs them.
    try {
        auto doc = json::parse(value);
        if (const auto* name = doc.find("name"); name && name->kind() == json::Value::Kind::string)
            return std::string(name->string());
    } catch (const std::exception&) {
    }
    return {};
}

namespace {

std::string_view lookup(const spa_dict* props, const char* key) {
    if (!props) return {};
    const char* v = spa_dict_lookup(props, key);
    return v ? std::string_view(v) : std::string_view();
}

std::optional<std::int64_t> integer(std::string_view text) {
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text has to be a number: "48000" passes, while "48000Hz", an empty text or an
    // overflow gives nothing.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<double> number(std::string_view text) {
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// Accepts both spellings the server uses: "[ FL FR ]" and "FL,FR".
std::vector<std::string> positions(std::string_view text) {
    std::vector<std::string> out;
    std::string word;
    for (char c : text) {
        if (c == '[' || c == ']' || c == ',' || c == ' ' || c == '\t' || c == '\n') {
            // A moved-from string has no specified content, so clear() is what starts the next
            // word empty. "[ FL FR ]" gives FL and FR, as the empty words between neighbouring
            // separators are skipped.
            if (!word.empty()) out.push_back(std::move(word));
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}

// A rate stated as "48000" (audio.rate) or as the fraction "1/48000" (node.rate).
double rateOf(std::string_view audioRate, std::string_view nodeRate) {
    // A usable audio.rate wins. Otherwise "1/48000" splits at the slash and gives 48000 / 1 =
    // 48000; a zero, negative or unreadable part gives 0, for no rate.
    if (auto r = number(audioRate); r && *r > 0) return *r;
    if (auto slash = nodeRate.find('/'); slash != std::string_view::npos) {
        auto num = integer(nodeRate.substr(0, slash));
        auto den = integer(nodeRate.substr(slash + 1));
        if (num && den && *num > 0 && *den > 0) return double(*den) / double(*num);
    }
    return 0;
}

struct Reader;

// What a listener gets as its data pointer. It holds an index instead of a pointer to the entry,
// since the graph's lists may move their elements as they grow.
struct Bound {
    Reader* reader = nullptr;
    pw_proxy* proxy = nullptr;
    spa_hook listener{};
    std::size_t node = 0;  // index into the graph's nodes (or clients), for node (or client) proxies
    std::string metadata;  // the metadata's name, for metadata proxies
};

struct Reader {
    bool details = false;
    pw_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_registry* registry = nullptr;
    spa_hook coreListener{};
    spa_hook registryListener{};
    std::list<Bound> bound;  // stable addresses for the listeners
    // The sequence number of the sync being waited for; onDone ignores others.
    int pending = -1;
    int round = 0;
    bool failed = false;
    bool finished = false;
    AudioGraph graph;

    // Children go before parents: proxies, then the core they belong to, then the context, then
    // the loop. The null checks let readGraph return at whichever step failed.
    ~Reader() {
        for (auto& b : bound) {
            spa_hook_remove(&b.listener);
            pw_proxy_destroy(b.proxy);
        }
        if (registry) {
            spa_hook_remove(&registryListener);
            pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
        }
        if (core) {
            spa_hook_remove(&coreListener);
            pw_core_disconnect(core);
        }
        if (context) pw_context_destroy(context);
        if (loop) pw_loop_destroy(loop);
    }
};

NodeState stateOf(pw_node_state state) {
    switch (state) {
    case PW_NODE_STATE_ERROR: return NodeState::error;
    case PW_NODE_STATE_CREATING: return NodeState::creating;
    case PW_NODE_STATE_SUSPENDED: return NodeState::suspended;
    case PW_NODE_STATE_IDLE: return NodeState::idle;
    case PW_NODE_STATE_RUNNING: return NodeState::running;
    }
    return NodeState::unknown;
}

// 0 stands for no id, as that number is the core's. Text such as "-1", "0" or "4294967295" gives
// 0, and the upper bound keeps the cast to 32 bits exact.
std::uint32_t globalId(std::string_view text) {
    auto v = integer(text);
    return v && *v > 0 && *v < std::int64_t(PW_ID_ANY) ? std::uint32_t(*v) : 0;
}

// Missing or empty properties leave a field as it is. This runs on the registry's properties first
// and again on the full info, so the second pass adds to the first without erasing it.
void readClient(AudioClientInfo& client, const spa_dict* props) {
    if (auto pid = integer(lookup(props, PW_KEY_SEC_PID)); pid && *pid > 0) client.pid = *pid;
    if (auto v = lookup(props, PW_KEY_APP_ID); !v.empty()) client.appId = v;
    if (auto v = lookup(props, PW_KEY_APP_NAME); !v.empty()) client.appName = v;
    if (auto v = lookup(props, PW_KEY_APP_PROCESS_BINARY); !v.empty()) client.binary = v;
    if (auto v = lookup(props, PW_KEY_APP_ICON_NAME); !v.empty()) client.iconName = v;
}

void onClientInfo(void* data, const pw_client_info* info) {
    auto* b = static_cast<Bound*>(data);
    if (info && info->props) readClient(b->reader->graph.clients[b->node], info->props);
}

const pw_client_events clientEvents = [] {
    pw_client_events e{};
    e.version = PW_VERSION_CLIENT_EVENTS;
    e.info = onClientInfo;
    return e;
}();

// Completes the entry onGlobal made. State and rate are overwritten by each call that reaches
// them, the other fields only when the property has a usable value.
void onNodeInfo(void* data, const pw_node_info* info) {
    auto* b = static_cast<Bound*>(data);
    if (!info) return;
    auto& node = b->reader->graph.nodes[b->node];
    node.state = stateOf(info->state);
    if (!info->props) return;
    const spa_dict* props = info->props;
    if (auto v = lookup(props, PW_KEY_NODE_NAME); !v.empty()) node.name = v;
    if (auto v = lookup(props, PW_KEY_NODE_DESCRIPTION); !v.empty()) node.description = v;
    if (auto v = lookup(props, PW_KEY_MEDIA_CLASS); !v.empty()) node.mediaClass = v;
    // The range check comes before the narrowing to int; a count outside 1 to 1'000'000 leaves
    // channels as it was.
    if (auto v = integer(lookup(props, PW_KEY_AUDIO_CHANNELS)); v && *v > 0 && *v <= 1'000'000)
        node.channels = int(*v);
    if (auto v = lookup(props, "audio.position"); !v.empty()) node.positions = positions(v);
    node.rate = rateOf(lookup(props, PW_KEY_AUDIO_RATE), lookup(props, PW_KEY_NODE_RATE));
    if (auto c = globalId(lookup(props, PW_KEY_CLIENT_ID))) node.client = c;
    if (auto v = lookup(props, std::string(deviceModelKey).c_str()); !v.empty()) node.model = v;
    if (auto v = lookup(props, PW_KEY_APP_ID); !v.empty()) node.appId = v;
}

const pw_node_events nodeEvents = [] {
    pw_node_events e{};
    e.version = PW_VERSION_NODE_EVENTS;
    e.info = onNodeInfo;
    return e;
}();

int onMetadataProperty(void* data, uint32_t subject, const char* key, const char*, const char* value) {
    auto* b = static_cast<Bound*>(data);
    if (!key) return 0;
    auto& graph = b->reader->graph;
    std::string_view k(key);
    // Targets are stored per subject, the id of the object the key was set on, so they are handled
    // before the check that lets only the core's keys through. A null value means the key was
    // removed.
    if (b->metadata == "default" && k == "target.object") {
        if (value) graph.targets[subject] = value;
        else graph.targets.erase(subject);
        return 0;
    }
    if (subject != PW_ID_CORE) return 0;
    if (b->metadata == "default") {
        if (k == "default.audio.sink") graph.defaultSink = defaultNodeName(value);
        else if (k == "default.audio.source") graph.defaultSource = defaultNodeName(value);
    } else if (b->metadata == "settings" && k == "clock.rate" && value) {
        if (auto r = number(value); r && *r > 0) graph.clockRate = *r;
    }
    return 0;
}

const pw_metadata_events metadataEvents = [] {
    pw_metadata_events e{};
    e.version = PW_VERSION_METADATA_EVENTS;
    e.property = onMetadataProperty;
    return e;
}();

void onGlobal(void* data, uint32_t id, uint32_t permissions, const char* type, uint32_t version,
              const spa_dict* props) {
    auto* r = static_cast<Reader*>(data);
    std::string_view t(type ? type : "");
    if (t == PW_TYPE_INTERFACE_Node) {
        AudioNodeInfo node;
        node.id = id;
        node.name = lookup(props, PW_KEY_NODE_NAME);
        node.description = lookup(props, PW_KEY_NODE_DESCRIPTION);
        node.mediaClass = lookup(props, PW_KEY_MEDIA_CLASS);
        node.client = globalId(lookup(props, PW_KEY_CLIENT_ID));
        r->graph.nodes.push_back(std::move(node));
        // Audio devices need their full properties and streams their state; drivers are listed as they are.
        const auto& added = r->graph.nodes.back().mediaClass;
        if (r->details && (added.starts_with("Audio/") || added.starts_with("Stream/"))) {
            auto* proxy = static_cast<pw_proxy*>(pw_registry_bind(r->registry, id, type, PW_VERSION_NODE, 0));
            // Without a proxy the node stays in the graph with what the registry told.
            if (!proxy) return;
            // The fields are set before the listener is added, because its callbacks read reader
            // and node through &b.
            auto& b = r->bound.emplace_back();
            b.reader = r;
            b.proxy = proxy;
            b.node = r->graph.nodes.size() - 1;
            pw_node_add_listener(reinterpret_cast<pw_node*>(proxy), &b.listener, &nodeEvents, &b);
        }
    } else if (t == PW_TYPE_INTERFACE_Client && r->details) {
        AudioClientInfo client;
        client.id = id;
        readClient(client, props);
        r->graph.clients.push_back(std::move(client));
        auto* proxy = static_cast<pw_proxy*>(pw_registry_bind(r->registry, id, type, PW_VERSION_CLIENT, 0));
        if (!proxy) return;
        auto& b = r->bound.emplace_back();
        b.reader = r;
        b.proxy = proxy;
        b.node = r->graph.clients.size() - 1;
        pw_client_add_listener(reinterpret_cast<pw_client*>(proxy), &b.listener, &clientEvents, &b);
    } else if (t == PW_TYPE_INTERFACE_Port) {
        AudioPortInfo port;
        port.id = id;
        auto node = integer(lookup(props, PW_KEY_NODE_ID));
        // A port without a readable node id cannot be assigned to a node and is dropped. A
        // direction other than "out" counts as in.
        if (!node || *node < 0) return;
        port.node = std::uint32_t(*node);
        port.direction = lookup(props, PW_KEY_PORT_DIRECTION) == "out" ? PortDirection::out : PortDirection::in;
        port.index = std::uint32_t(integer(lookup(props, PW_KEY_PORT_ID)).value_or(0));
        port.channel = lookup(props, PW_KEY_AUDIO_CHANNEL);
        port.monitor = lookup(props, PW_KEY_PORT_MONITOR) == "true";
        r->graph.ports.push_back(std::move(port));
    } else if (t == PW_TYPE_INTERFACE_Link) {
        auto out = integer(lookup(props, PW_KEY_LINK_OUTPUT_NODE));
        auto in = integer(lookup(props, PW_KEY_LINK_INPUT_NODE));
        // A link needs both ends, as linkedNode matches one and returns the other.
        if (!out || !in) return;
        r->graph.links.push_back({id, std::uint32_t(*out), std::uint32_t(*in)});
    } else if (t == PW_TYPE_INTERFACE_Metadata && r->details) {
        auto name = lookup(props, PW_KEY_METADATA_NAME);
        if (name != "default" && name != "settings") return;
        auto* proxy = static_cast<pw_proxy*>(pw_registry_bind(r->registry, id, type, PW_VERSION_METADATA, 0));
        if (!proxy) return;
        auto& b = r->bound.emplace_back();
        b.reader = r;
        b.proxy = proxy;
        b.metadata = name;
        pw_metadata_add_listener(reinterpret_cast<pw_metadata*>(proxy), &b.listener, &metadataEvents, &b);
    }
}

const pw_registry_events registryEvents = [] {
    pw_registry_events e{};
    e.version = PW_VERSION_REGISTRY_EVENTS;
    e.global = onGlobal;
    return e;
}();

// The server answers in order, so a done with the pending number means that what was asked before
// that sync has been answered. With details, the binds go out ahead of the second sync; without
// them the first round is enough.
void onDone(void* data, uint32_t id, int seq) {
    auto* r = static_cast<Reader*>(data);
    if (id != PW_ID_CORE || seq != r->pending) return;
    // The first round brings the globals; the second the answers of everything bound during the first.
    if (++r->round == 1 && r->details)
        r->pending = pw_core_sync(r->core, PW_ID_CORE, 0);
    else
        r->finished = true;
}

void onError(void* data, uint32_t id, int seq, int res, const char* message) {
    auto* r = static_cast<Reader*>(data);
    // Only an error on the core ends the read; one on a bound object, such as a node that vanished
    // meanwhile, costs just its details.
    if (id == PW_ID_CORE) r->failed = true;
}

const pw_core_events coreEvents = [] {
    pw_core_events e{};
    e.version = PW_VERSION_CORE_EVENTS;
    e.done = onDone;
    e.error = onError;
    return e;
}();

}  // namespace

std::optional<AudioGraph> readGraph(std::chrono::milliseconds limit, bool details) {
    initialise();
    auto deadline = std::chrono::steady_clock::now() + limit;
    // r must stay in place from here on, since the library holds pointers to it and its hooks.
    // Each early return runs its destructor.
    Reader r;
    r.details = details;
    r.loop = pw_loop_new(nullptr);
    if (!r.loop) return std::nullopt;
    // No modules beyond the protocol, and no real-time thread: this connection only reads.
    {
        std::lock_guard connecting(connectionLock());
        r.context = pw_context_new(r.loop, pw_properties_new(PW_KEY_CONFIG_NAME, "client.conf", nullptr), 0);
        if (!r.context) return std::nullopt;
        r.core = pw_context_connect(r.context, nullptr, 0);
    }
    if (!r.core) return std::nullopt;
    pw_core_add_listener(r.core, &r.coreListener, &coreEvents, &r);
    r.registry = pw_core_get_registry(r.core, PW_VERSION_REGISTRY, 0);
    if (!r.registry) return std::nullopt;
    pw_registry_add_listener(r.registry, &r.registryListener, &registryEvents, &r);
    r.pending = pw_core_sync(r.core, PW_ID_CORE, 0);

    pw_loop_enter(r.loop);
    while (!r.finished && !r.failed) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The time left is rounded down to whole milliseconds, so less than 1 ms counts as
        // expired. An interrupted wait, -EINTR, goes round again with the time that remains.
        if (left.count() <= 0) break;
        if (int res = pw_loop_iterate(r.loop, int(left.count())); res < 0 && res != -EINTR) break;
    }
    pw_loop_leave(r.loop);
    // A partial graph is never returned: running out of time and a core error both give nothing.
    if (!r.finished || r.failed) return std::nullopt;
    return std::move(r.graph);
}

std::optional<std::uint32_t> linkedNode(const std::function<std::optional<std::uint32_t>()>& own, bool outgoing,
                                        std::chrono::milliseconds wait, std::chrono::milliseconds limit,
                                        const std::function<bool()>& failed) {
    using namespace std::chrono_literals;
    auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (auto node = own()) {
            // The floor of 100 ms gives a read near the deadline a fair chance: with 30 ms left
            // and a limit of 500 ms it gets 100 ms, so the call may overrun wait a little. limit
            // still caps it.
            auto left = std::max(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()),
                100ms);
            if (auto graph = readGraph(std::min(left, limit), false)) {
                for (const auto& link : graph->links) {
                    if (outgoing && link.outputNode == *node) return link.inputNode;
                    if (!outgoing && link.inputNode == *node) return link.outputNode;
                }
            }
        }
        // Checked after the attempt, so even a wait of zero gets one try. While own() has no node
        // yet, the round ends here and the next one asks again.
        if (std::chrono::steady_clock::now() >= deadline || failed()) return std::nullopt;
        std::this_thread::sleep_for(20ms);
    }
}

bool waitUntil(const std::function<bool()>& done, const std::function<bool()>& failed,
               std::chrono::milliseconds wait) {
    auto deadline = std::chrono::steady_clock::now() + wait;
    while (!done() && !failed() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Asked once more, so a condition met during the last sleep, or together with failed, still
    // counts as success.
    return done();
}

}  // namespace quillmar::platform::pipewire
