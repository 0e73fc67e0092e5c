#pragma once

#include <pipewire/extensions/metadata.h>
#include <pipewire/pipewire.h>

#include <atomic>
#include <string>

namespace quillmar::platform::pipewire {

// What keeps one of our own nodes out of the desktop's defaults. The session manager ranks its candidates
// by this priority; a node stating none ranks just below 0, so ours go far below that.
inline constexpr const char* ownNodePriority = "-100000";

// Watches the "default" metadata over one connection and gives the desktop its default output and input
// back whenever the session manager elects our node `name` (it still does when nothing else is left, or
// when a configured default names it): the default it had before, or none. The caller holds its loop's
// lock for every call.
class DefaultsGuard {
public:
    // `sink` and `source`: the defaults before our node existed, as node names (empty: none).
    DefaultsGuard(std::string name, std::string sink, std::string source);
    ~DefaultsGuard();
    DefaultsGuard(const DefaultsGuard&) = delete;
    DefaultsGuard& operator=(const DefaultsGuard&) = delete;

    // Starts watching over `core`; once is enough.
    void attach(pw_core* core);
    void detach();
    // The bound "default" metadata, for the owner's own keys; nullptr until the server offered it.
    pw_metadata* metadata() const { return metadata_; }
    bool ready() const { return ready_.load(); }

private:
    static void onGlobal(void* data, std::uint32_t id, std::uint32_t, const char* type, std::uint32_t,
                         const spa_dict* props);
    static int onProperty(void* data, std::uint32_t subject, const char* key, const char* type, const char* value);

    std::string name_;
    std::string previous_[2];  // default.audio.sink, default.audio.source
    pw_registry* registry_ = nullptr;
    pw_metadata* metadata_ = nullptr;
    spa_hook registryListener_{}, metadataListener_{};
    pw_registry_events registryEvents_{};
    pw_metadata_events metadataEvents_{};
    std::atomic<bool> ready_{false};
};

}  // namespace quillmar::platform::pipewire
