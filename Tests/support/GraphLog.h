// What the sound server tells every program of its graph, heard over a registry of the test's own: the
// clients a process adds and removes and the globals removed, counted in the order the server tells them.
// A round trip of its connection is a point in that order: whatever the server did before it has been
// counted once it returns.
#pragma once

#include <pipewire/pipewire.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace quillmar::testing {

class GraphLog {
public:
    struct Counts {
        int clientsAdded = 0;    // of the process watched
        int clientsRemoved = 0;  // of the process watched
        int globalsRemoved = 0;  // of any program
    };

    // Counts the clients of process `pid` (this one unless told).
    explicit GraphLog(long pid = static_cast<long>(::getpid())) : pid_(pid) {
        pw_init(nullptr, nullptr);
        loop_ = pw_thread_loop_new("test-graph-log", nullptr);
        if (!loop_) return;
        pw_thread_loop_start(loop_);
        pw_thread_loop_lock(loop_);
        context_ = pw_context_new(pw_thread_loop_get_loop(loop_), nullptr, 0);
        if (context_) core_ = pw_context_connect(context_, nullptr, 0);
        if (core_) {
            coreEvents_.version = PW_VERSION_CORE_EVENTS;
            coreEvents_.done = onDone;
            pw_core_add_listener(core_, &coreListener_, &coreEvents_, this);
            registry_ = pw_core_get_registry(core_, PW_VERSION_REGISTRY, 0);
        }
        if (registry_) {
            events_.version = PW_VERSION_REGISTRY_EVENTS;
            events_.global = onGlobal;
            events_.global_remove = onGlobalRemove;
            pw_registry_add_listener(registry_, &listener_, &events_, this);
        }
        pw_thread_loop_unlock(loop_);
        // What was there before is the graph as it was.
        ready_ = registry_ && roundtrip();
        std::lock_guard guard(lock_);
        counts_ = {};
    }
    ~GraphLog() {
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
    GraphLog(const GraphLog&) = delete;
    GraphLog& operator=(const GraphLog&) = delete;

    // Connected and the graph as it was is heard.
    bool ready() const { return ready_; }

    // Asks the server for a reply and waits for it: every event it sent before is counted then. False when
    // it never answers.
    bool roundtrip() {
        pw_thread_loop_lock(loop_);
        const int seq = pw_core_sync(core_, PW_ID_CORE, 0);
        bool answered = true;
        while (done_ != seq && answered) answered = pw_thread_loop_timed_wait(loop_, 30) == 0;
        pw_thread_loop_unlock(loop_);
        return answered;
    }

    // The counts since the log began (or the last `reset`).
    Counts counts() {
        std::lock_guard guard(lock_);
        return counts_;
    }
    void reset() {
        std::lock_guard guard(lock_);
        counts_ = {};
    }

private:
    static void onDone(void* data, std::uint32_t id, int seq) {
        auto* self = static_cast<GraphLog*>(data);
        if (id != PW_ID_CORE) return;
        self->done_ = seq;
        pw_thread_loop_signal(self->loop_, false);
    }
    static void onGlobal(void* data, std::uint32_t id, std::uint32_t, const char* type, std::uint32_t,
                         const spa_dict* props) {
        auto* self = static_cast<GraphLog*>(data);
        if (!type || std::strcmp(type, PW_TYPE_INTERFACE_Client) != 0) return;
        const char* pid = props ? spa_dict_lookup(props, PW_KEY_SEC_PID) : nullptr;
        const bool watched = pid && std::strtol(pid, nullptr, 10) == self->pid_;
        std::lock_guard guard(self->lock_);
        self->clients_[id] = watched;
        if (watched) ++self->counts_.clientsAdded;
    }
    static void onGlobalRemove(void* data, std::uint32_t id) {
        auto* self = static_cast<GraphLog*>(data);
        std::lock_guard guard(self->lock_);
        ++self->counts_.globalsRemoved;
        const auto client = self->clients_.find(id);
        if (client == self->clients_.end()) return;
        if (client->second) ++self->counts_.clientsRemoved;
        self->clients_.erase(client);
    }

    const long pid_;
    pw_thread_loop* loop_ = nullptr;
    pw_context* context_ = nullptr;
    pw_core* core_ = nullptr;
    pw_registry* registry_ = nullptr;
    spa_hook listener_{}, coreListener_{};
    pw_registry_events events_{};
    pw_core_events coreEvents_{};
    int done_ = -1;  // on the loop thread, or under its lock
    bool ready_ = false;
    std::mutex lock_;
    std::map<std::uint32_t, bool> clients_;  // every client there is: whether it is the watched process's
    Counts counts_;
};

}  // namespace quillmar::testing
