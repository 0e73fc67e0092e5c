/*
 * Creates the virtual bus as a node the server builds on request, and keeps it for as long as the
 * returned object lives. createVirtualBus reads the graph first, both to find an existing bus and
 * to learn the defaults to restore; then PipeWireNode::create opens a connection, asks for the
 * node and waits until the server has given it an id. The loop thread reports through two atomics,
 * id_ and failed_, which the waiting thread polls.
 */
#include <pipewire/pipewire.h>

#include <atomic>
#include <mutex>
#include <string>

#include "core/Failure.h"
#include "platform/audio/VirtualDevices.h"
#include "platform/audio/linux/PipeWireAudio.h"
#include "platform/audio/linux/PipeWireDefaults.h"
#include "platform/audio/linux/PipeWireGraph.h"
#include "platform/audio/linux/PipeWireStream.h"

namespace quillmar::platform {

namespace {

using namespace std::chrono_literals;

// A node made by the adapter factory on a connection of its own; not lingering, so it goes with the
// connection. Never the desktop's default: `defaults` watches for that over the same connection.
class PipeWireNode final : public VirtualDevice {
public:
    explicit PipeWireNode(std::unique_ptr<pipewire::DefaultsGuard> defaults) : defaults_(std::move(defaults)) {
        proxyEvents_.version = PW_VERSION_PROXY_EVENTS;
        proxyEvents_.bound = onBound;
        proxyEvents_.error = onError;
    }

    ~PipeWireNode() override {
        if (loop_) {
            // Everything made on the connection goes under the loop's lock, from the inside out:
            // the guard's and the node's proxies belong to core_, so they are destroyed before it
            // is disconnected.
            pw_thread_loop_lock(loop_);
            defaults_.reset();
            if (proxy_) {
                spa_hook_remove(&listener_);
                pw_proxy_destroy(proxy_);
            }
            if (core_) pw_core_disconnect(core_);
            if (context_) pw_context_destroy(context_);
            // Unlocked before stopping, because stopping waits for the loop thread, which needs
            // the lock to finish.
            pw_thread_loop_unlock(loop_);
            pw_thread_loop_stop(loop_);
            pw_thread_loop_destroy(loop_);
        }
    }

    void create(pw_properties* props, std::chrono::milliseconds wait) {
        pipewire::initialise();
        loop_ = pipewire::startThreadLoop("quillmar-device", "device thread");
        pw_thread_loop_lock(loop_);
        {
            std::lock_guard connecting(pipewire::connectionLock());
            context_ = pw_context_new(pw_thread_loop_get_loop(loop_), nullptr, 0);
            if (context_) core_ = pw_context_connect(context_, nullptr, 0);
        }
        if (core_ && defaults_) defaults_->attach(core_);
        if (core_)
            proxy_ = static_cast<pw_proxy*>(
                pw_core_create_object(core_, "adapter", PW_TYPE_INTERFACE_Node, PW_VERSION_NODE, &props->dict, 0));
        pw_properties_free(props);
        // Still under the lock, so the loop thread cannot deliver bound or error before the
        // listener is in place.
        if (proxy_) pw_proxy_add_listener(proxy_, &listener_, &proxyEvents_, this);
        pw_thread_loop_unlock(loop_);
        // Throwing leaves the cleanup to the destructor, whose null checks cope with a partly
        // built connection.
        if (!proxy_) throw Failure("PipeWire refused the device.");
        // The lock is released by now, since the loop thread has to run for onBound to arrive.
        if (!pipewire::waitUntil([this] { return id_.load() != 0; }, [this] { return failed_.load(); }, wait))
            throw Failure("PipeWire did not make the device.");
    }

    std::uint32_t node() const override { return id_.load(); }

private:
    static void onBound(void* data, std::uint32_t id) { static_cast<PipeWireNode*>(data)->id_.store(id); }
    static void onError(void* data, int, int, const char*) { static_cast<PipeWireNode*>(data)->failed_.store(true); }

    std::unique_ptr<pipewire::DefaultsGuard> defaults_;
    pw_thread_loop* loop_ = nullptr;
    pw_context* context_ = nullptr;
    pw_core* core_ = nullptr;
    pw_proxy* proxy_ = nullptr;
    spa_hook listener_{};
    pw_proxy_events proxyEvents_{};
    // 0 means not bound yet; that id belongs to the core, so no node gets it.
    std::atomic<std::uint32_t> id_{0};
    std::atomic<bool> failed_{false};
};

}  // namespace

std::unique_ptr<VirtualDevice> PipeWireAudio::createVirtualBus() {
    auto graph = pipewire::readGraph(limit_, true);
    if (!graph) throw Failure("PipeWire does not answer.");
    // A null result means a node by this name is already in the graph, as opposed to the failures,
    // which throw.
    if (graph->node(virtualBusNode)) return nullptr;
    auto* props = pw_properties_new(
        "factory.name", "support.null-audio-sink", PW_KEY_MEDIA_CLASS, "Audio/Source/Virtual", PW_KEY_NODE_NAME,
        std::string(virtualBusNode).c_str(), PW_KEY_NODE_DESCRIPTION, std::string(virtualBusDescription).c_str(),
        "audio.position", "FL,FR", PW_KEY_AUDIO_RATE, "48000", PW_KEY_OBJECT_LINGER, "false", "priority.session",
        pipewire::ownNodePriority, "priority.driver", "0",
        // WirePlumber 0.4 crashes when a node it suspended is destroyed soon after falling idle.
        "session.suspend-timeout-seconds", "0", nullptr);
    pw_properties_set(props, std::string(deviceModelKey).c_str(), std::string(virtualBusModel).c_str());
    pw_properties_set(props, PW_KEY_APP_ID, streamAppId().c_str());
    auto node = std::make_unique<PipeWireNode>(std::make_unique<pipewire::DefaultsGuard>(
        std::string(virtualBusNode), graph->defaultSink, graph->defaultSource));
    node->create(props, 2000ms);
    return node;
}

}  // namespace quillmar::platform
