#include "platform/plugins/Plugins.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "core/Failure.h"
#include "platform/plugins/linux/LilvHost.h"

namespace quillmar::platform {

namespace {

// What the loading thread and the waiting caller share. Whoever is last frees it; an instance that the
// caller no longer waits for is freed by the loading thread.
struct Loading {
    std::mutex lock;
    std::condition_variable ready;
    bool done = false;
    bool abandoned = false;
    std::unique_ptr<PluginInstance> instance;
    std::exception_ptr failure;
};

std::atomic<PluginHost*> installed{nullptr};
std::atomic<std::uint32_t> largestRun{0};

}  // namespace

std::unique_ptr<PluginInstance> PluginHost::open(std::string_view uri, const PluginConfigure& configure) {
    auto loading = std::make_shared<Loading>();
    // The thread owns copies of everything it uses, so that it may outlive this call.
    ++*inFlight_;
    // The count is shared, not the host's own: a test's host may be gone once the late instance is freed.
    std::thread([this, loading, name = std::string(uri), configure, inFlight = inFlight_]() {
        // Counts until the end of this body, after a late instance has been freed.
        struct Leaving {
            std::atomic<int>& count;
            ~Leaving() { --count; }
        } leaving{*inFlight};
        std::unique_ptr<PluginInstance> made;
        std::exception_ptr failure;
        try {
            made = instantiate(name);
            // A host that makes nothing and says nothing gets "not found" below, not a null dereference.
            if (made) {
                if (configure) configure(*made);
                made->start();
            }
        } catch (...) {
            failure = std::current_exception();
            made.reset();
        }
        std::unique_lock guard(loading->lock);
        if (loading->abandoned) {
            guard.unlock();
            made.reset();  // too late: never handed out
            return;
        }
        loading->instance = std::move(made);
        loading->failure = failure;
        loading->done = true;
        loading->ready.notify_all();
    }).detach();

    std::unique_lock guard(loading->lock);
    if (!loading->ready.wait_for(guard, limit_, [&] { return loading->done; })) {
        loading->abandoned = true;
        throw Failure("LV2 插件载入超时");
    }
    if (loading->failure) std::rethrow_exception(loading->failure);
    if (!loading->instance) throw Failure("找不到此 LV2 插件");
    return std::move(loading->instance);
}

PluginHost& pluginHost() {
    if (PluginHost* host = installed.load()) return *host;
    return LilvHost::shared();
}

void usePluginHost(PluginHost* replacement) { installed.store(replacement); }

std::uint32_t largestPluginRun() { return largestRun.load(); }
void resetLargestPluginRun() { largestRun.store(0); }
void notePluginRun(std::uint32_t frames) {
    std::uint32_t seen = largestRun.load(std::memory_order_relaxed);
    while (frames > seen && !largestRun.compare_exchange_weak(seen, frames, std::memory_order_relaxed)) {}
}

bool onMainThread() { return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid(); }

}  // namespace quillmar::platform
