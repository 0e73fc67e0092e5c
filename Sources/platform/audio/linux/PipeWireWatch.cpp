#include <pipewire/pipewire.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "platform/audio/linux/PipeWireAudio.h"
#include "platform/audio/linux/PipeWireGraph.h"
#include "platform/audio/linux/PipeWireStream.h"

namespace quillmar::platform {

namespace {

// One connection of its own whose registry tells when other programs' nodes come and go. The registry first
// announces every global there is; those are the graph as it was, told once the first round trip is
// over, not a change.
//
// This process's own connections (each read of the graph makes one) and the nodes they make are no
// change: whoever reads the graph again on a notice would otherwise be told of its own read, read again,
// and never rest. A client is this process's when the server saw this process's id on its socket; a node
// is when its client is.
class PipeWireGraphWatch final : public GraphWatch {
public:
    explicit PipeWireGraphWatch(std::function<void()> changed) : changed_(std::move(changed)) {
        events_.version = PW_VERSION_REGISTRY_EVENTS;
        events_.global = onGlobal;
        events_.global_remove = onGlobalRemove;
        coreEvents_.version = PW_VERSION_CORE_EVENTS;
        coreEvents_.done = onDone;
    }

    ~PipeWireGraphWatch() override {
        if (!loop_) return;
        pw_thread_loop_lock(loop_);
        if (registry_) {
            spa_hook_remove(&listener_);
            pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry_));
        }
        if (core_) {
            spa_hook_remove(&coreListener_);
            pw_core_disconnect(core_);
        }
        if (context_) pw_context_destroy(context_);
        pw_thread_loop_unlock(loop_);
        pw_thread_loop_stop(loop_);
        pw_thread_loop_destroy(loop_);
    }

    // False when the server cannot be reached.
    bool attach() {
        pipewire::initialise();
        loop_ = pipewire::startThreadLoop("quillmar-watch", "graph watch thread");
        pw_thread_loop_lock(loop_);
        {
            std::lock_guard connecting(pipewire::connectionLock());
            context_ = pw_context_new(pw_thread_loop_get_loop(loop_), nullptr, 0);
            if (context_) core_ = pw_context_connect(context_, nullptr, 0);
        }
        if (core_) {
            pw_core_add_listener(core_, &coreListener_, &coreEvents_, this);
            registry_ = pw_core_get_registry(core_, PW_VERSION_REGISTRY, 0);
        }
        if (registry_) {
            pw_registry_add_listener(registry_, &listener_, &events_, this);
            sync_ = pw_core_sync(core_, PW_ID_CORE, 0);
        }
        pw_thread_loop_unlock(loop_);
        return registry_ != nullptr;
    }

private:
    static void onGlobal(void* data, std::uint32_t id, std::uint32_t, const char* type, std::uint32_t,
                         const spa_dict* props) {
        auto* self = static_cast<PipeWireGraphWatch*>(data);
        if (!type) return;
        if (std::strcmp(type, PW_TYPE_INTERFACE_Client) == 0) {
            if (self->ownsPid(props ? spa_dict_lookup(props, PW_KEY_SEC_PID) : nullptr)) self->ownClients_.insert(id);
            return;
        }
        if (std::strcmp(type, PW_TYPE_INTERFACE_Node) != 0) return;
        const char* client = props ? spa_dict_lookup(props, PW_KEY_CLIENT_ID) : nullptr;
        if (client && self->ownClients_.contains(static_cast<std::uint32_t>(std::strtoul(client, nullptr, 10)))) return;
        self->watched_.insert(id);
        if (self->listed_) self->changed_();
    }

    static void onGlobalRemove(void* data, std::uint32_t id) {
        auto* self = static_cast<PipeWireGraphWatch*>(data);
        self->ownClients_.erase(id);
        if (self->watched_.erase(id) > 0 && self->listed_) self->changed_();
    }

    bool ownsPid(const char* pid) const {
        if (!pid || !*pid) return false;
        char* end = nullptr;
        const long value = std::strtol(pid, &end, 10);
        return *end == '\0' && value == pid_;
    }

    static void onDone(void* data, std::uint32_t id, int seq) {
        auto* self = static_cast<PipeWireGraphWatch*>(data);
        if (id == PW_ID_CORE && seq == self->sync_) self->listed_ = true;
    }

    std::function<void()> changed_;
    pw_thread_loop* loop_ = nullptr;
    pw_context* context_ = nullptr;
    pw_core* core_ = nullptr;
    pw_registry* registry_ = nullptr;
    spa_hook listener_{};
    pw_registry_events events_{};
    spa_hook coreListener_{};
    pw_core_events coreEvents_{};
    // Read and written on the loop thread only: this process's clients, the other programs' nodes
    // announced, and whether the first announcements are over.
    const long pid_ = static_cast<long>(::getpid());
    std::unordered_set<std::uint32_t> ownClients_;
    std::unordered_set<std::uint32_t> watched_;
    int sync_ = -1;
    bool listed_ = false;
};

}  // namespace

std::unique_ptr<GraphWatch> PipeWireAudio::watchGraph(std::function<void()> changed) {
    auto watch = std::make_unique<PipeWireGraphWatch>(std::move(changed));
    if (!watch->attach()) return nullptr;
    return watch;
}

}  // namespace quillmar::platform
