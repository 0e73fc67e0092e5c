/*
 * Puts the desktop's default sink and source back whenever one of them lands on our own node.
 * Watching starts with the registry, where onGlobal binds the metadata object named "default";
 * from then on onProperty receives its changes. A default naming another node is remembered in
 * previous_, and one naming ours is answered by writing the remembered name back, or by removing
 * the key.
 */
#include "platform/audio/linux/PipeWireDefaults.h"

#include <cstring>
#include <utility>

#include "core/Json.h"
#include "platform/audio/linux/PipeWireGraph.h"

namespace quillmar::platform::pipewire {

namespace {

// Indexes match previous_: 0 is the sink, 1 the source, so reordering one means reordering the
// other.
constexpr const char* defaultKeys[2] = {"default.audio.sink", "default.audio.source"};

}  // namespace

DefaultsGuard::DefaultsGuard(std::string name, std::string sink, std::string source)
    : name_(std::move(name)), previous_{std::move(sink), std::move(source)} {
    registryEvents_.version = PW_VERSION_REGISTRY_EVENTS;
    registryEvents_.global = onGlobal;
    metadataEvents_.version = PW_VERSION_METADATA_EVENTS;
    metadataEvents_.property = onProperty;
    // A default that is already our node is no use as a fallback; cleared, it counts as none, so
    // onProperty removes the key instead of electing us again.
    for (auto& p : previous_)
        if (p == name_) p.clear();
}

DefaultsGuard::~DefaultsGuard() { detach(); }

void DefaultsGuard::attach(pw_core* core) {
    if (registry_ || !core) return;
    registry_ = pw_core_get_registry(core, PW_VERSION_REGISTRY, 0);
    if (registry_) pw_registry_add_listener(registry_, &registryListener_, &registryEvents_, this);
}

void DefaultsGuard::detach() {
    // Each hook sits in its proxy's listener list, so it is unlinked before that proxy goes. The
    // null resets let the destructor run this again after an explicit detach().
    if (metadata_) {
        spa_hook_remove(&metadataListener_);
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(metadata_));
        metadata_ = nullptr;
    }
    if (registry_) {
        spa_hook_remove(&registryListener_);
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry_));
        registry_ = nullptr;
    }
    ready_.store(false);
}

void DefaultsGuard::onGlobal(void* data, std::uint32_t id, std::uint32_t, const char* type, std::uint32_t,
                             const spa_dict* props) {
    auto* self = static_cast<DefaultsGuard*>(data);
    if (!type || std::strcmp(type, PW_TYPE_INTERFACE_Metadata) != 0 || self->metadata_ || !props) return;
    const char* name = spa_dict_lookup(props, PW_KEY_METADATA_NAME);
    if (!name || std::strcmp(name, "default") != 0) return;
    self->metadata_ = static_cast<pw_metadata*>(
        pw_registry_bind(self->registry_, id, PW_TYPE_INTERFACE_Metadata, PW_VERSION_METADATA, 0));
    if (!self->metadata_) return;
    pw_metadata_add_listener(self->metadata_, &self->metadataListener_, &self->metadataEvents_, self);
    self->ready_.store(true);
}

int DefaultsGuard::onProperty(void* data, std::uint32_t subject, const char* key, const char*, const char* value) {
    auto* self = static_cast<DefaultsGuard*>(data);
    if (subject != PW_ID_CORE || !key) return 0;
    for (int i = 0; i < 2; ++i) {
        if (std::strcmp(key, defaultKeys[i]) != 0) continue;
        // A missing or malformed value gives an empty name, which is stored as "no default". With
        // "speakers" remembered, a value naming us is answered with {"name":"speakers"}.
        const std::string elected = defaultNodeName(value);
        if (elected != self->name_) {
            self->previous_[i] = elected;
            return 0;
        }
        // The session manager writes a default only when its own choice changes, so what is written back
        // here stays until the desktop's devices change again.
        if (self->previous_[i].empty()) {
            pw_metadata_set_property(self->metadata_, PW_ID_CORE, key, nullptr, nullptr);
        } else {
            auto named = json::Value::object();
            named.set("name", self->previous_[i]);
            const std::string json = json::write(named);
            pw_metadata_set_property(self->metadata_, PW_ID_CORE, key, "Spa:String:JSON", json.c_str());
        }
        return 0;
    }
    return 0;
}

}  // namespace quillmar::platform::pipewire
