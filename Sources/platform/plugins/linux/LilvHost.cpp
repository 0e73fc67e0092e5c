/*
 * Finds the installed LV2 plug-ins through lilv and runs them offline. A `World` reads the
 * descriptions once into entries; opening looks up an entry, loads its presets and builds an
 * instance that connects every port to memory it owns. Callers then set controls, restore a
 * preset, start the instance, and queue MIDI before each run. Calls on a lilv world are serialized
 * by that world's mutex, which is not recursive, while `run` works without it. An instance holds a
 * shared pointer to its world, so a rescan can replace the current one without disturbing
 * instances already open.
 */
#include "platform/plugins/linux/LilvHost.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/state/state.h>
#include <lv2/units/units.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <QCoreApplication>

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

#include "core/Failure.h"

namespace quillmar::platform {

namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
// Plug-ins are also told this figure as the sequence size. With a 16-byte sequence header and 24
// bytes an event, such a buffer takes (8192 - 16) / 24 = 340 MIDI events.
constexpr std::size_t defaultAtomBytes = 8192;
// Events in a sequence start on 8-byte boundaries, so even a one-byte message takes the full 16 +
// 8 = 24 bytes.
constexpr std::size_t midiEventBytes = sizeof(LV2_Atom_Event) + 8;  // 3 bytes padded to 8

// The bytes of a MIDI message with this status: a plug-in reads a program change or channel pressure
// as two bytes and may refuse one that carries a third.
std::uint32_t midiLength(std::uint8_t status) {
    // Real-time messages and the tune request consist of the status byte alone.
    if (status >= 0xF8 || status == 0xF6) return 1;
    // The mask catches program change and channel pressure together: 0xC5 and 0xD3 both give 0xC0.
    // The other two are the system messages with a single data byte.
    if ((status & 0xE0) == 0xC0 || status == 0xF1 || status == 0xF3) return 2;
    return 3;
}
// Together with `maxProbes` this bounds the latency measurement in `start` to 16 × 64 = 1024
// silent frames.
constexpr std::uint32_t probeFrames = 64;
constexpr int maxProbes = 16;
constexpr int maxWorkRounds = 1024;

// One URID map for every instance, safe from any thread. Names are kept in a deque so that the pointers
// handed out by `unmap` stay valid.
class Urids {
public:
    LV2_URID map(const char* uri) {
        std::lock_guard guard(lock_);
        auto found = ids_.find(uri);
        if (found != ids_.end()) return found->second;
        // The name is stored before its number is taken, so the first name gets 1. URID 0 means
        // "no URI" in LV2 and must not be given out. Names are not removed, so a number stays good
        // for the whole process.
        names_.emplace_back(uri);
        auto id = static_cast<LV2_URID>(names_.size());
        ids_.emplace(names_.back(), id);
        return id;
    }
    const char* unmap(LV2_URID id) {
        std::lock_guard guard(lock_);
        // Numbers start at 1, hence the shift by one. Zero and numbers not given out yet answer
        // null.
        return id == 0 || id > names_.size() ? nullptr : names_[id - 1].c_str();
    }

    LV2_URID_Map* mapFeature() { return &map_; }
    LV2_URID_Unmap* unmapFeature() { return &unmap_; }

private:
    static LV2_URID doMap(LV2_URID_Map_Handle handle, const char* uri) {
        return static_cast<Urids*>(handle)->map(uri);
    }
    static const char* doUnmap(LV2_URID_Unmap_Handle handle, LV2_URID id) {
        return static_cast<Urids*>(handle)->unmap(id);
    }

    std::mutex lock_;
    std::unordered_map<std::string, LV2_URID> ids_;
    std::deque<std::string> names_;
    // Both structs carry the address of this object into plug-ins, so it must not move or die
    // before them; `urids()` keeps a single static one.
    LV2_URID_Map map_{this, &Urids::doMap};
    LV2_URID_Unmap unmap_{this, &Urids::doUnmap};
};

Urids& urids() {
    static Urids shared;
    return shared;
}

// The features a plug-in may require and still be hosted here. Anything else makes it unusable.
const std::set<std::string>& supportedFeatures() {
    // `World` checks a plug-in's required features against this set while loading. A feature that
    // carries data also needs an entry in the instance's `featureList_`, or a plug-in would pass
    // the check without getting what it requires.
    static const std::set<std::string> features{
        LV2_URID__map,      LV2_URID__unmap,   LV2_OPTIONS__options,         LV2_BUF_SIZE__boundedBlockLength,
        LV2_WORKER__schedule, LV2_LOG__log,    LV2_CORE__hardRTCapable,      LV2_CORE__inPlaceBroken,
        LV2_CORE__isLive};
    return features;
}

std::string text(const LilvNode* node) {
    // The node stays with its owner, unlike in `take`. Use this one for nodes lilv lends out, such
    // as a plug-in's URI or a port's symbol, and `take` for those it hands over, such as names. A
    // null node gives an empty string in both.
    if (!node) return {};
    const char* s = lilv_node_as_string(node);
    return s ? s : "";
}

// Takes ownership of a node lilv returned.
std::string take(LilvNode* node) {
    std::string s = text(node);
    if (node) lilv_node_free(node);
    return s;
}

// What the world knows of one usable plug-in, read once.
// The libraries an ELF shared object names as needed (DT_NEEDED), read from its file without loading it;
// empty when the file is not a 64-bit ELF object this can read.
std::vector<std::string> neededLibraries(const char* path) {
    std::vector<std::string> out;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    auto readAt = [fd](void* to, std::size_t n, std::uint64_t at) {
        // A short read counts as a failure, so a truncated file does not pass for a complete one
        // with zeros at its end.
        return ::pread(fd, to, n, static_cast<off_t>(at)) == static_cast<ssize_t>(n);
    };
    Elf64_Ehdr header{};
    // The section table is read straight into an array of `Elf64_Shdr`, so the entry size in the
    // file must match that struct. The cap on the section count bounds the allocation a damaged
    // header can ask for.
    if (!readAt(&header, sizeof header, 0) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum > 4096)
        return out;
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!readAt(sections.data(), sections.size() * sizeof(Elf64_Shdr), header.e_shoff)) return out;
    for (const Elf64_Shdr& dynamic : sections) {
        // In a dynamic section, `sh_link` is the index of the string table that holds its names,
        // so it must lie within the section table.
        if (dynamic.sh_type != SHT_DYNAMIC || dynamic.sh_link >= sections.size()) continue;
        const Elf64_Shdr& names = sections[dynamic.sh_link];
        // The sizes come from the file, so they are limited to 1 MiB of entries and 16 MiB of
        // names before any memory is set aside.
        if (dynamic.sh_size > (1u << 20) || names.sh_size > (16u << 20)) return out;
        std::vector<Elf64_Dyn> entries(dynamic.sh_size / sizeof(Elf64_Dyn));
        std::string text(names.sh_size, '\0');
        if (!readAt(entries.data(), entries.size() * sizeof(Elf64_Dyn), dynamic.sh_offset) ||
            !readAt(text.data(), text.size(), names.sh_offset))
            return out;
        for (const Elf64_Dyn& e : entries) {
            if (e.d_tag == DT_NULL) break;
            // The value is an offset into the string table. `std::string` keeps a zero after its
            // last character, so a name that runs to the end of the table still ends there.
            if (e.d_tag == DT_NEEDED && e.d_un.d_val < text.size()) out.emplace_back(text.c_str() + e.d_un.d_val);
        }
    }
    return out;
}

// Whether the plug-in's binary is built on Qt's GUI. Such a plug-in (drumkv1 is one) makes an application
// object of its own when the process has none: on the loading thread, on whatever display there is (none
// aborts the process), and deletes it again when freed, which crashes.
bool buildsOnQtGui(const LilvPlugin* plugin) {
    const LilvNode* library = lilv_plugin_get_library_uri(plugin);
    if (!library) return false;
    char* path = lilv_file_uri_parse(lilv_node_as_uri(library), nullptr);
    if (!path) return false;
    bool gui = false;
    // Only libraries the binary names directly are looked at. `libQt5Gui.so.5` and
    // `libQt6Widgets.so.6` match, while `libQt5Core.so.5` alone does not, since a plug-in may use
    // Qt without its GUI.
    for (const std::string& name : neededLibraries(path))
        if (name.starts_with("libQt") && (name.find("Gui.so") != std::string::npos ||
                                          name.find("Widgets.so") != std::string::npos))
            gui = true;
    lilv_free(path);
    return gui;
}

struct Entry {
    const LilvPlugin* plugin = nullptr;
    // `buildsOnQtGui`, read at the first opening: -1 until then.
    mutable int qtGui = -1;
    // Call with the world's lock held, because the answer is stored in the entry on first use.
    // Later calls do not open the file again.
    bool onQtGui() const {
        if (qtGui < 0) qtGui = buildsOnQtGui(plugin) ? 1 : 0;
        return qtGui == 1;
    }
    PluginInfo info;
    std::vector<PluginPort> ports;
    std::vector<std::size_t> minimumSize;  // per port; 0 when unstated
    std::vector<LilvNode*> presetNodes;    // owned, in lilv's order
    std::vector<PluginPreset> presets;
};

// One loaded lilv world. Every lilv call on it holds its `lock`. A rescan loads a fresh world and swaps
// it in; instances keep the world they came from, which goes with the last of them.
class World {
public:
    // The world later listings and openings use; loaded at the first call.
    static std::shared_ptr<World> current() {
        // The lock is held through the first load, so two threads that arrive together get the
        // same world instead of loading one each.
        std::lock_guard guard(currentLock());
        auto& world = currentWorld();
        if (!world) world = std::make_shared<World>();
        return world;
    }
    // Loads a fresh world on the calling thread (no lock of the old world is taken, so a plug-in hanging
    // in its loading there holds up nothing) and makes it current once it is whole.
    static void reload() {
        auto fresh = std::make_shared<World>();
        std::lock_guard guard(currentLock());
        currentWorld() = std::move(fresh);
    }

    World() { load(); }
    ~World() {
        // `Entry` does not free its preset nodes itself, so this is the place that does, and it
        // must happen while the world they came from still exists.
        for (Entry& entry : entries)
            for (LilvNode* node : entry.presetNodes) lilv_node_free(node);
        lilv_world_free(world);
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    std::mutex lock;
    LilvWorld* world = nullptr;
    std::vector<Entry> entries;  // usable plug-ins in the world's order
    std::vector<PluginInfo> infos;  // the same, fixed once loaded: read without the lock
    std::map<std::string, std::size_t, std::less<>> byUri;

    // Call with `lock` held.
    const Entry* find(std::string_view uri) {
        auto found = byUri.find(uri);
        if (found == byUri.end()) return nullptr;
        // Instances keep references to entries. `entries` grows only during `load`, so an entry's
        // address holds for as long as the world does.
        Entry& entry = entries[found->second];
        // Presets are read when a plug-in is first looked up, not for the whole listing, because
        // each one may need a further file read.
        loadPresets(entry);
        return &entry;
    }

    void loadPresets(Entry& entry) {
        // Marked before the work is done, so a second lookup does not append the same presets
        // again.
        if (presetsLoaded_.count(entry.info.uri)) return;
        presetsLoaded_.insert(entry.info.uri);
        LilvNode* presetClass = lilv_new_uri(world, LV2_PRESETS__Preset);
        LilvNode* label = lilv_new_uri(world, LILV_NS_RDFS "label");
        LilvNodes* related = lilv_plugin_get_related(entry.plugin, presetClass);
        LILV_FOREACH (nodes, i, related) {
            const LilvNode* preset = lilv_nodes_get(related, i);
            // A preset's label usually sits in a file of its own that the world knows only by
            // reference, so that file must be loaded before the label is asked for.
            lilv_world_load_resource(world, preset);
            std::string name = take(lilv_world_get(world, preset, label, nullptr));
            if (name.empty()) name = text(preset);
            // `related` owns its nodes and is freed below, whereas `restorePreset` needs the node
            // later; the copy is freed with the world.
            entry.presetNodes.push_back(lilv_node_duplicate(preset));
            entry.presets.push_back({text(preset), name});
        }
        lilv_nodes_free(related);
        // lilv's own order follows how its store was filled, which differs between runs of the program; a
        // preset number kept in a project must name the same preset every time.
        std::vector<std::size_t> order(entry.presets.size());
        for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
        // Sorting positions instead of the lists keeps nodes and presets in step. URIs c, a, b
        // give the order 1, 2, 0, and both lists are rebuilt by it, so `presets()[k]` and
        // `presetNodes[k]` name the same preset.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return entry.presets[a].uri < entry.presets[b].uri; });
        std::vector<LilvNode*> nodes;
        std::vector<PluginPreset> presets;
        for (std::size_t k : order) {
            nodes.push_back(entry.presetNodes[k]);
            presets.push_back(entry.presets[k]);
        }
        entry.presetNodes = std::move(nodes);
        entry.presets = std::move(presets);
        lilv_node_free(label);
        lilv_node_free(presetClass);
    }

private:
    static std::mutex& currentLock() {
        static std::mutex lock;
        return lock;
    }
    static std::shared_ptr<World>& currentWorld() {
        static std::shared_ptr<World> world;
        return world;
    }

    void load() {
        world = lilv_world_new();
        lilv_world_load_all(world);
        Nodes n(world);
        const LilvPlugins* all = lilv_world_get_all_plugins(world);
        LILV_FOREACH (plugins, i, all) {
            const LilvPlugin* plugin = lilv_plugins_get(all, i);
            std::string uri = text(lilv_plugin_get_uri(plugin));
            // For a URI that turns up twice the first usable description wins. Plug-ins that lilv
            // finds incomplete, or that require an unsupported feature, are left out of the
            // listing and so cannot be opened either.
            if (byUri.count(uri) || !lilv_plugin_verify(plugin) || !usable(plugin)) continue;
            Entry entry;
            entry.plugin = plugin;
            entry.info.uri = uri;
            entry.info.name = take(lilv_plugin_get_name(plugin));
            entry.info.maker = take(lilv_plugin_get_author_name(plugin));
            entry.info.instrument = instrument(plugin, n);
            readPorts(plugin, n, entry);
            // The size before the append is the index the entry is about to get, so this must come
            // before the `push_back`.
            byUri.emplace(uri, entries.size());
            infos.push_back(entry.info);
            entries.push_back(std::move(entry));
        }
    }

    // The nodes the port reading compares against.
    struct Nodes {
        explicit Nodes(LilvWorld* w)
            : world(w),
              control(lilv_new_uri(w, LV2_CORE__ControlPort)),
              audio(lilv_new_uri(w, LV2_CORE__AudioPort)),
              atom(lilv_new_uri(w, LV2_ATOM__AtomPort)),
              cv(lilv_new_uri(w, LV2_CORE__CVPort)),
              input(lilv_new_uri(w, LV2_CORE__InputPort)),
              output(lilv_new_uri(w, LV2_CORE__OutputPort)),
              optional(lilv_new_uri(w, LV2_CORE__connectionOptional)),
              midiEvent(lilv_new_uri(w, LV2_MIDI__MidiEvent)),
              designation(lilv_new_uri(w, LV2_CORE__designation)),
              freeWheeling(lilv_new_uri(w, LV2_CORE__freeWheeling)),
              enabled(lilv_new_uri(w, LV2_CORE__enabled)),
              latency(lilv_new_uri(w, LV2_CORE__latency)),
              reportsLatency(lilv_new_uri(w, LV2_CORE__reportsLatency)),
              toggled(lilv_new_uri(w, LV2_CORE__toggled)),
              integer(lilv_new_uri(w, LV2_CORE__integer)),
              minimumSize(lilv_new_uri(w, LV2_RESIZE_PORT__minimumSize)),
              unit(lilv_new_uri(w, LV2_UNITS__unit)),
              unitSymbol(lilv_new_uri(w, LV2_UNITS__symbol)),
              label(lilv_new_uri(w, LILV_NS_RDFS "label")),
              instrumentClass(lilv_new_uri(w, LV2_CORE__InstrumentPlugin)) {}
        ~Nodes() {
            for (LilvNode* node : {control, audio, atom, cv, input, output, optional, midiEvent, designation,
                                   freeWheeling, enabled, latency, reportsLatency, toggled, integer, minimumSize,
                                   unit, unitSymbol, label, instrumentClass})
                lilv_node_free(node);
        }
        LilvWorld* world;
        LilvNode *control, *audio, *atom, *cv, *input, *output, *optional, *midiEvent, *designation,
            *freeWheeling, *enabled, *latency, *reportsLatency, *toggled, *integer, *minimumSize, *unit,
            *unitSymbol, *label, *instrumentClass;
    };

    static bool usable(const LilvPlugin* plugin) {
        LilvNodes* required = lilv_plugin_get_required_features(plugin);
        bool ok = true;
        LILV_FOREACH (nodes, i, required) {
            if (!supportedFeatures().count(text(lilv_nodes_get(required, i)))) ok = false;
        }
        lilv_nodes_free(required);
        return ok;
    }

    bool instrument(const LilvPlugin* plugin, const Nodes& n) const {
        const LilvPluginClasses* classes = lilv_world_get_plugin_classes(world);
        const LilvPluginClass* cls = lilv_plugin_get_class(plugin);
        // Climbs from the plug-in's class to its parents, so a synthesizer class declared below
        // the instrument class counts too. The 32 steps end the climb if class data forms a loop,
        // and an unknown parent gives null and ends it as well.
        for (int depth = 0; cls && depth < 32; ++depth) {
            if (lilv_node_equals(lilv_plugin_class_get_uri(cls), n.instrumentClass)) return true;
            const LilvNode* parent = lilv_plugin_class_get_parent_uri(cls);
            if (!parent) break;
            cls = lilv_plugin_classes_get_by_uri(classes, parent);
        }
        return false;
    }

    static std::string unitLabel(LilvWorld* world, const LilvPlugin* plugin, const LilvPort* port,
                                 const Nodes& n) {
        LilvNode* unit = lilv_port_get(plugin, port, n.unit);
        if (!unit) return {};
        // These common units are answered from the table. Any other unit is asked for its symbol
        // and then for its label, and if it has neither, the result is empty.
        static const std::pair<const char*, const char*> known[] = {
            {LV2_UNITS__pc, "%"}, {LV2_UNITS__s, "s"}, {LV2_UNITS__hz, "Hz"}, {LV2_UNITS__db, "dB"},
            {LV2_UNITS__ms, "ms"}};
        std::string label;
        if (lilv_node_is_uri(unit)) {
            for (auto [uri, text] : known)
                if (std::strcmp(lilv_node_as_uri(unit), uri) == 0) label = text;
        }
        if (label.empty()) label = take(lilv_world_get(world, unit, n.unitSymbol, nullptr));
        if (label.empty()) label = take(lilv_world_get(world, unit, n.label, nullptr));
        lilv_node_free(unit);
        return label;
    }

    void readPorts(const LilvPlugin* plugin, const Nodes& n, Entry& entry) const {
        std::uint32_t count = lilv_plugin_get_num_ports(plugin);
        std::vector<float> lows(count), highs(count), defaults(count);
        // lilv writes NaN for a bound or default that the plug-in does not state; `connect` relies
        // on that to choose a starting value.
        lilv_plugin_get_port_ranges_float(plugin, lows.data(), highs.data(), defaults.data());
        for (std::uint32_t i = 0; i < count; ++i) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
            PluginPort p;
            p.index = i;
            p.symbol = text(lilv_port_get_symbol(plugin, port));
            p.name = take(lilv_port_get_name(plugin, port));
            p.input = lilv_port_is_a(plugin, port, n.input);
            // The first matching class decides, and a port of none of these classes stays `other`.
            if (lilv_port_is_a(plugin, port, n.control)) p.kind = PortKind::control;
            else if (lilv_port_is_a(plugin, port, n.audio)) p.kind = PortKind::audio;
            else if (lilv_port_is_a(plugin, port, n.atom)) p.kind = PortKind::atom;
            else if (lilv_port_is_a(plugin, port, n.cv)) p.kind = PortKind::cv;
            p.optional = lilv_port_has_property(plugin, port, n.optional);
            p.midi = p.kind == PortKind::atom && lilv_port_supports_event(plugin, port, n.midiEvent);
            p.toggled = lilv_port_has_property(plugin, port, n.toggled);
            p.integer = lilv_port_has_property(plugin, port, n.integer);
            LilvNode* designation = lilv_port_get(plugin, port, n.designation);
            bool freeWheeling = designation && lilv_node_equals(designation, n.freeWheeling);
            bool enabled = designation && lilv_node_equals(designation, n.enabled);
            bool latency = designation && lilv_node_equals(designation, n.latency);
            if (designation) lilv_node_free(designation);
            if (p.kind == PortKind::control) {
                // Plug-ins mark the latency port either by designation or by the older port
                // property, and both are accepted, on control outputs only.
                p.latency = !p.input && (latency || lilv_port_has_property(plugin, port, n.reportsLatency));
                // Marking a port here has two effects: `connect` gives such an input the value 1,
                // and `setControl` refuses to change it, also when a preset tries to.
                p.hostOwned = p.latency || (p.input && (freeWheeling || enabled));
                p.low = lows[i];
                p.high = highs[i];
                p.initial = defaults[i];
                p.unit = unitLabel(world, plugin, port, n);
            } else {
                p.low = p.high = p.initial = nan;
            }
            std::size_t minimum = 0;
            // Only a positive integer counts. Otherwise the size stays 0, and an entry is still
            // appended for every port, because `connect` looks the size up by port index.
            if (LilvNode* size = lilv_port_get(plugin, port, n.minimumSize)) {
                if (lilv_node_is_int(size) && lilv_node_as_int(size) > 0)
                    minimum = static_cast<std::size_t>(lilv_node_as_int(size));
                lilv_node_free(size);
            }
            // These counts and the MIDI flag decide which slot the plug-in fits in `PluginInfo`.
            if (p.kind == PortKind::audio) (p.input ? entry.info.audioInputs : entry.info.audioOutputs) += 1;
            if (p.kind == PortKind::atom && p.input && p.midi) entry.info.midiInput = true;
            entry.ports.push_back(std::move(p));
            entry.minimumSize.push_back(minimum);
        }
    }

    std::set<std::string> presetsLoaded_;
};

// One LV2 instance with every port connected before activation.
class LilvPluginInstance final : public PluginInstance {
public:
    // Call with the world's lock held.
    LilvPluginInstance(std::shared_ptr<World> world, const Entry& entry) : world_(std::move(world)), entry_(entry) {
        atomChunk_ = urids().map(LV2_ATOM__Chunk);
        atomSequence_ = urids().map(LV2_ATOM__Sequence);
        midiEvent_ = urids().map(LV2_MIDI__MidiEvent);
        atomFloat_ = urids().map(LV2_ATOM__Float);
        atomDouble_ = urids().map(LV2_ATOM__Double);
        atomInt_ = urids().map(LV2_ATOM__Int);
        atomLong_ = urids().map(LV2_ATOM__Long);
        atomBool_ = urids().map(LV2_ATOM__Bool);
        logError_ = urids().map(LV2_LOG__Error);
        sequenceBytes_ = static_cast<std::int32_t>(defaultAtomBytes);

        // The options hold pointers to members, not copies of the values, so the members must stay
        // in place for as long as the instance lives.
        options_[0] = {LV2_OPTIONS_INSTANCE, 0, urids().map(LV2_PARAMETERS__sampleRate), sizeof(float),
                       atomFloat_, &rate_};
        options_[1] = {LV2_OPTIONS_INSTANCE, 0, urids().map(LV2_BUF_SIZE__maxBlockLength), sizeof(std::int32_t),
                       atomInt_, &maxBlock_};
        options_[2] = {LV2_OPTIONS_INSTANCE, 0, urids().map(LV2_BUF_SIZE__minBlockLength), sizeof(std::int32_t),
                       atomInt_, &minBlock_};
        options_[3] = {LV2_OPTIONS_INSTANCE, 0, urids().map(LV2_BUF_SIZE__sequenceSize), sizeof(std::int32_t),
                       atomInt_, &sequenceBytes_};
        // The entry with key 0 and no value ends the list for the plug-in.
        options_[4] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};

        schedule_ = {this, &LilvPluginInstance::scheduleWork};
        log_ = {this, &LilvPluginInstance::logPrintf, &LilvPluginInstance::logVprintf};
        featureList_ = {{LV2_URID__map, urids().mapFeature()},
                        {LV2_URID__unmap, urids().unmapFeature()},
                        {LV2_OPTIONS__options, options_},
                        {LV2_BUF_SIZE__boundedBlockLength, nullptr},
                        {LV2_WORKER__schedule, &schedule_},
                        {LV2_LOG__log, &log_}};
        // Pointers into `featureList_` are taken only once the list is complete, since growing it
        // afterwards would leave them dangling. The null pointer added below ends the array, as
        // LV2 expects.
        for (auto& f : featureList_) features_.push_back(&f);
        features_.push_back(nullptr);

        const auto& ports = entry_.ports;
        // Sized once and not resized afterwards, because the plug-in is given the address of each
        // control's cell.
        cells_.assign(ports.size(), nan);
        buffers_.resize(ports.size());
        // Silence and discarded output are separate buffers. With a single one, whatever the
        // plug-in writes to an unwanted output would come back as its input.
        silence_.assign(maxBlock, 0.0f);
        discard_.assign(maxBlock, 0.0f);
        work_.reserve(64 * 1024);
        responses_.reserve(256);

        // The studio and the command line have an application object; a process without one (a plain
        // tool or test) cannot host such a plug-in.
        if (!QCoreApplication::instance() && entry_.onQtGui()) throw Failure("LV2 插件渲染失败");
        instance_ = lilv_plugin_instantiate(entry_.plugin, pluginRate, features_.data());
        // A throw from the constructor means the destructor does not run. That matters here,
        // because the destructor takes the world's lock, which the caller of the constructor
        // already holds.
        if (!instance_) throw Failure("找不到此 LV2 插件");
        // LV2 wants every port connected before the first run, including those that the caller has
        // no use for.
        for (const PluginPort& p : ports) connect(p);
    }

    ~LilvPluginInstance() override {
        // The guard is released at the end of this body, before the member `world_` lets go. If
        // this was the last instance of an outdated world, the mutex is therefore unlocked by the
        // time it is destroyed with that world.
        std::lock_guard guard(world_->lock);
        if (active_) lilv_instance_deactivate(instance_);
        lilv_instance_free(instance_);
    }

    const PluginInfo& info() const override { return entry_.info; }
    const std::vector<PluginPort>& ports() const override { return entry_.ports; }
    // Read without the lock: the presets were loaded by `find` before this instance was built, and
    // they do not change after that.
    std::vector<PluginPreset> presets() const override { return entry_.presets; }

    float control(std::uint32_t index) const override {
        if (index >= entry_.ports.size() || entry_.ports[index].kind != PortKind::control) return nan;
        return cells_[index];
    }

    void setControl(std::uint32_t index, float value) override {
        if (index >= entry_.ports.size()) return;
        const PluginPort& p = entry_.ports[index];
        if (p.kind == PortKind::control && p.input && !p.hostOwned) cells_[index] = value;
    }

    bool restorePreset(std::size_t k) override {
        if (k >= entry_.presetNodes.size()) return false;
        // The world's lock is held while lilv reads and restores the state. The restore calls
        // `setPortValue` on this same thread, so that function must not take the lock.
        std::lock_guard guard(world_->lock);
        LilvState* state = lilv_state_new_from_world(world_->world, urids().mapFeature(),
                                                     entry_.presetNodes[k]);
        if (!state) return false;
        lilv_state_restore(state, instance_, &LilvPluginInstance::setPortValue, this, 0, features_.data());
        lilv_state_free(state);
        return true;
    }

    void start() override {
        {
            // The lock is released before the probing runs, so a plug-in that is slow there does
            // not block listings of presets or other openings.
            std::lock_guard guard(world_->lock);
            lilv_instance_activate(instance_);
            active_ = true;
        }
        // Some plug-ins report a changed delay one run late, so the report counts once it holds still.
        latency_ = 0;
        int latencyPort = -1;
        for (const PluginPort& p : entry_.ports)
            if (p.latency) latencyPort = static_cast<int>(p.index);
        // NaN equals nothing, so an ordinary report needs at least two runs. Reports of 0, 256,
        // 256 end after the third with 256. A report that is itself NaN matches this starting
        // value and ends the loop at once.
        double previous = std::numeric_limits<double>::quiet_NaN();
        for (int probe = 0; probe < maxProbes; ++probe) {
            run(nullptr, nullptr, nullptr, nullptr, probeFrames);
            // Without a latency port one silent run is still made, and the latency stays 0.
            if (latencyPort < 0) break;
            latency_ = cells_[static_cast<std::size_t>(latencyPort)];
            if (latency_ == previous || (std::isnan(latency_) && std::isnan(previous))) break;
            previous = latency_;
        }
        // Activation resets a plug-in's internal state, so switching it off and on drops what the
        // silent runs left in delays and envelopes. Control inputs keep their values, since those
        // live in `cells_`.
        std::lock_guard guard(world_->lock);
        lilv_instance_deactivate(instance_);
        lilv_instance_activate(instance_);
    }

    double latencyFrames() const override { return latency_; }

    void reserveMidi(std::size_t count) override {
        // 512 events need 16 + 512 × 24 = 12,304 bytes. Output ports get the same room, so a MIDI
        // processor can pass on as many events as it receives.
        std::size_t bytes = sizeof(LV2_Atom_Sequence) + count * midiEventBytes;
        for (const PluginPort& p : entry_.ports) {
            if (p.kind != PortKind::atom) continue;
            auto& buffer = buffers_[p.index];
            // Buffers only grow. A larger one has a new address, so the port must be connected
            // again before the next run, and it starts empty; reserve room before queueing any
            // MIDI.
            if (buffer.size() * sizeof(std::uint64_t) < bytes) {
                buffer.assign((bytes + 7) / 8, 0);
                lilv_instance_connect_port(instance_, p.index, buffer.data());
                if (p.input) clearSequence(p.index);
            }
        }
    }

    bool midi(const PluginMidi& event) override {
        int target = midiPort();
        // Events in a sequence must be in time order, and plug-ins read them front to back, so an
        // earlier offset is refused instead of being sorted in. Equal offsets are accepted and
        // keep their order.
        if (target < 0 || event.offset >= maxBlock || event.offset < lastOffset_) return false;
        auto& buffer = buffers_[static_cast<std::size_t>(target)];
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(buffer.data());
        // The atom's size leaves out its own 8-byte header. An empty sequence has size 8, so the
        // first event lands at byte 16, the second at 40.
        std::size_t used = sizeof(LV2_Atom) + seq->atom.size;
        if (used + midiEventBytes > buffer.size() * sizeof(std::uint64_t)) return false;
        auto* ev = reinterpret_cast<LV2_Atom_Event*>(reinterpret_cast<std::uint8_t*>(buffer.data()) + used);
        ev->time.frames = event.offset;
        // A program change gets size 2 here, although all three bytes are copied below; the size
        // tells the plug-in how many of them count.
        ev->body.size = midiLength(event.data[0]);
        ev->body.type = midiEvent_;
        auto* bytes = reinterpret_cast<std::uint8_t*>(ev + 1);
        std::memset(bytes, 0, 8);
        std::memcpy(bytes, event.data.data(), 3);
        // The size grows by the padded length, not by the message length, so that the next event
        // begins on an 8-byte boundary.
        seq->atom.size += static_cast<std::uint32_t>(midiEventBytes);
        lastOffset_ = event.offset;
        return true;
    }

    void run(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
             std::uint32_t frames) override {
        // The count is noted as the caller gave it, before the clamp to the block length the
        // plug-in was promised.
        notePluginRun(frames);
        frames = std::clamp<std::uint32_t>(frames, 1, maxBlock);
        int audioIn = 0, audioOut = 0;
        for (const PluginPort& p : entry_.ports) {
            if (p.kind == PortKind::audio) {
                if (p.input) {
                    // The caller's buffers can differ from run to run, so the first two ports of
                    // each direction are connected anew each time. Ports from the third on keep
                    // the buffer that `connect` gave them.
                    const float* source = audioIn == 0 ? inLeft : audioIn == 1 ? inRight : nullptr;
                    ++audioIn;
                    if (source) lilv_instance_connect_port(instance_, p.index, const_cast<float*>(source));
                    else if (audioIn <= 2) lilv_instance_connect_port(instance_, p.index, silence_.data());
                } else {
                    float* target = audioOut == 0 ? outLeft : audioOut == 1 ? outRight : nullptr;
                    ++audioOut;
                    // A null output must be redirected too: otherwise the port would still point
                    // at the buffer of an earlier run, which the caller may have freed.
                    if (target) lilv_instance_connect_port(instance_, p.index, target);
                    else if (audioOut <= 2) lilv_instance_connect_port(instance_, p.index, discard_.data());
                }
            } else if (p.kind == PortKind::atom && !p.input) {
                auto* atom = reinterpret_cast<LV2_Atom*>(buffers_[p.index].data());
                // Before a run, an output atom tells the plug-in how much it may write: a buffer
                // of 8192 bytes is announced as 8184, the header left out. The plug-in overwrites
                // size and type with its own, so this is set up again for every run.
                atom->size = static_cast<std::uint32_t>(buffers_[p.index].size() * sizeof(std::uint64_t) -
                                                        sizeof(LV2_Atom));
                atom->type = atomChunk_;
            }
        }
        lilv_instance_run(instance_, frames);
        // Responses to work scheduled during the run are handed over only after it has returned,
        // as the LV2 worker extension requires.
        deliverResponses();
        // The input events have been consumed. Left in place, they would play again in the next
        // run.
        for (const PluginPort& p : entry_.ports)
            if (p.kind == PortKind::atom && p.input) clearSequence(p.index);
        // Offsets count from the start of a block, so the order check in `midi` starts over as
        // well.
        lastOffset_ = 0;
    }

    std::vector<PluginMidi> midiOutput() const override {
        std::vector<PluginMidi> out;
        for (const PluginPort& p : entry_.ports) {
            if (p.kind != PortKind::atom || p.input) continue;
            const auto* seq = reinterpret_cast<const LV2_Atom_Sequence*>(buffers_[p.index].data());
            // `run` marks the buffer as a chunk beforehand, so the sequence type shows that the
            // plug-in wrote something in the last run.
            if (seq->atom.type != atomSequence_) continue;
            std::size_t capacity = buffers_[p.index].size() * sizeof(std::uint64_t);
            // The loop below trusts the stated size, so one that reaches past the buffer is ruled
            // out first.
            if (sizeof(LV2_Atom) + seq->atom.size > capacity) continue;
            LV2_ATOM_SEQUENCE_FOREACH (seq, ev) {
                // Longer messages, such as system exclusive, do not fit `PluginMidi` and are
                // skipped. For shorter ones the unused bytes stay 0.
                if (ev->body.type != midiEvent_ || ev->body.size < 1 || ev->body.size > 3) continue;
                PluginMidi m;
                m.offset = static_cast<std::uint32_t>(ev->time.frames);
                std::memcpy(m.data.data(), LV2_ATOM_BODY_CONST(&ev->body), ev->body.size);
                out.push_back(m);
            }
        }
        return out;
    }

private:
    void connect(const PluginPort& p) {
        void* target = nullptr;
        std::size_t atomBytes = std::max(defaultAtomBytes, entry_.minimumSize[p.index]);
        switch (p.kind) {
            case PortKind::control:
                // Offline runs are free-wheeling, and an `enabled` port must be on for the plug-in to work.
                if (!p.input) cells_[p.index] = 0.0f;
                else if (p.hostOwned) cells_[p.index] = 1.0f;
                else if (!std::isnan(p.initial)) cells_[p.index] = p.initial;
                else if (!std::isnan(p.low)) cells_[p.index] = p.low;
                else cells_[p.index] = 0.0f;
                target = &cells_[p.index];
                break;
            case PortKind::atom:
                // The buffer is made of 64-bit words, and the byte count is rounded up: a stated
                // minimum of 10,001 bytes becomes 1251 words, or 10,008 bytes.
                buffers_[p.index].assign((atomBytes + 7) / 8, 0);
                target = buffers_[p.index].data();
                break;
            case PortKind::audio:
            case PortKind::cv:
            case PortKind::other:
                // Room for a full block of floats is 512 × 4 = 2048 bytes, or more if the plug-in
                // states a larger minimum. The zeros double as silence for audio and CV inputs
                // that the caller does not feed.
                buffers_[p.index].assign(
                    (std::max<std::size_t>(maxBlock * sizeof(float), entry_.minimumSize[p.index]) + 7) / 8, 0);
                target = buffers_[p.index].data();
                break;
        }
        lilv_instance_connect_port(instance_, p.index, target);
        if (p.kind == PortKind::atom && p.input) clearSequence(p.index);
    }

    void clearSequence(std::uint32_t index) {
        auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(buffers_[index].data());
        // An empty sequence still contains its 8-byte body header (unit and padding), so its size
        // is 8 and not 0. Unit 0 means that event times are in frames.
        seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
        seq->atom.type = atomSequence_;
        seq->body.unit = 0;
        seq->body.pad = 0;
    }

    int midiPort() const {
        for (const PluginPort& p : entry_.ports)
            if (p.kind == PortKind::atom && p.input && p.midi) return static_cast<int>(p.index);
        return -1;
    }

    const LV2_Worker_Interface* worker() {
        // Looked up when the plug-in first schedules work, then remembered, even if the answer was
        // null.
        if (!workerLooked_) {
            workerLooked_ = true;
            worker_ = static_cast<const LV2_Worker_Interface*>(
                lilv_instance_get_extension_data(instance_, LV2_WORKER__interface));
        }
        return worker_;
    }

    // The work runs at once on the calling thread; its responses wait for the end of the current run.
    static LV2_Worker_Status scheduleWork(LV2_Worker_Schedule_Handle handle, std::uint32_t size, const void* data) {
        auto* self = static_cast<LilvPluginInstance*>(handle);
        const LV2_Worker_Interface* iface = self->worker();
        if (!iface || !iface->work) return LV2_WORKER_ERR_UNKNOWN;
        return iface->work(lilv_instance_get_handle(self->instance_), &LilvPluginInstance::respond, self, size,
                           data);
    }

    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle handle, std::uint32_t size, const void* data) {
        auto* self = static_cast<LilvPluginInstance*>(handle);
        // The position is stored instead of a pointer, because a later response can make `work_`
        // move to new memory. The plug-in's data is copied because it is only lent for the
        // duration of this call.
        std::size_t at = self->work_.size();
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        self->work_.insert(self->work_.end(), bytes, bytes + size);
        self->responses_.emplace_back(at, size);
        return LV2_WORKER_SUCCESS;
    }

    void deliverResponses() {
        // The interface is known only if work has been scheduled at some time, so plug-ins that
        // never do so skip all of this, `end_run` included.
        const LV2_Worker_Interface* iface = workerLooked_ ? worker_ : nullptr;
        if (!iface) return;
        // A response may schedule more work; bounded so that a plug-in cannot keep the host here for ever.
        for (std::size_t i = 0; i < responses_.size() && i < static_cast<std::size_t>(maxWorkRounds); ++i) {
            // The pair and the bytes are copied out first: `work_response` may schedule more work,
            // which appends to both vectors and can move their contents while the plug-in is still
            // reading.
            auto [at, size] = responses_[i];
            std::vector<std::uint8_t> copy(work_.begin() + static_cast<std::ptrdiff_t>(at),
                                           work_.begin() + static_cast<std::ptrdiff_t>(at + size));
            if (iface->work_response) iface->work_response(lilv_instance_get_handle(instance_), size, copy.data());
        }
        // Both vectors are emptied but keep their memory for the next run. Responses beyond the
        // limit are dropped here.
        responses_.clear();
        work_.clear();
        if (iface->end_run) iface->end_run(lilv_instance_get_handle(instance_));
    }

    static void setPortValue(const char* symbol, void* user, const void* value, std::uint32_t size,
                             std::uint32_t type) {
        auto* self = static_cast<LilvPluginInstance*>(user);
        float v = nan;
        // Both the type and the size must match before the value is read as a number. An integer
        // of 3 arrives as 3.0, and a value of another type stays NaN and is ignored.
        if (type == self->atomFloat_ && size == sizeof(float)) v = *static_cast<const float*>(value);
        else if (type == self->atomDouble_ && size == sizeof(double)) v = static_cast<float>(*static_cast<const double*>(value));
        else if ((type == self->atomInt_ || type == self->atomBool_) && size == sizeof(std::int32_t))
            v = static_cast<float>(*static_cast<const std::int32_t*>(value));
        else if (type == self->atomLong_ && size == sizeof(std::int64_t))
            v = static_cast<float>(*static_cast<const std::int64_t*>(value));
        if (std::isnan(v)) return;
        // Presets name ports by symbol. Going through `setControl` keeps a preset from changing
        // host-owned ports or outputs.
        for (const PluginPort& p : self->entry_.ports)
            if (p.symbol == symbol) self->setControl(p.index, v);
    }

    static int logVprintf(LV2_Log_Handle handle, LV2_URID type, const char* format, va_list args) {
        auto* self = static_cast<LilvPluginInstance*>(handle);
        // Only errors reach the standard error stream; warnings, notes and traces count as zero
        // characters written.
        if (type != self->logError_) return 0;
        std::fprintf(stderr, "LV2 %s: ", self->entry_.info.uri.c_str());
        return std::vfprintf(stderr, format, args);
    }
    static int logPrintf(LV2_Log_Handle handle, LV2_URID type, const char* format, ...) {
        va_list args;
        va_start(args, format);
        int n = logVprintf(handle, type, format, args);
        va_end(args);
        return n;
    }

    std::shared_ptr<World> world_;
    // Points into `world_`, so the shared pointer above must be held for as long as this reference
    // is used.
    const Entry& entry_;
    LilvInstance* instance_ = nullptr;
    bool active_ = false;
    double latency_ = 0;

    std::vector<float> cells_;
    std::vector<std::vector<std::uint64_t>> buffers_;  // 8-byte aligned, as atoms need
    std::vector<float> silence_, discard_;
    std::uint32_t lastOffset_ = 0;

    float rate_ = static_cast<float>(pluginRate);
    std::int32_t maxBlock_ = static_cast<std::int32_t>(maxBlock);
    std::int32_t minBlock_ = 1;
    std::int32_t sequenceBytes_ = 0;
    LV2_Options_Option options_[5]{};
    LV2_Worker_Schedule schedule_{};
    LV2_Log_Log log_{};
    std::vector<LV2_Feature> featureList_;
    std::vector<const LV2_Feature*> features_;

    // Belongs to the plug-in's library, so it is not freed here. Null means that it has not been
    // looked up yet or that the plug-in offers no worker, and `workerLooked_` tells the two apart.
    const LV2_Worker_Interface* worker_ = nullptr;
    bool workerLooked_ = false;
    std::vector<std::uint8_t> work_;
    std::vector<std::pair<std::size_t, std::size_t>> responses_;

    LV2_URID atomChunk_ = 0, atomSequence_ = 0, midiEvent_ = 0, atomFloat_ = 0, atomDouble_ = 0, atomInt_ = 0,
             atomLong_ = 0, atomBool_ = 0, logError_ = 0;
};

}  // namespace

// Loads the world up front, so the cost of reading all descriptions falls on whoever creates the
// host and not on the first listing.
LilvHost::LilvHost() { World::current(); }

LilvHost& LilvHost::shared() {
    static LilvHost host;
    return host;
}

std::unique_lock<std::mutex> LilvHost::holdWorld() { return std::unique_lock(World::current()->lock); }

// A world's listing never changes once it is loaded, so it is read without the world's lock: a plug-in
// stuck in its instantiation (which holds that lock) then holds up neither the listing nor the next
// opening, which runs into its time limit instead.
std::vector<PluginInfo> LilvHost::plugins() { return World::current()->infos; }

void LilvHost::rescan() { World::reload(); }

std::vector<PluginPreset> LilvHost::presets(std::string_view uri) {
    // Declared before the guard so that it is destroyed after it: if a rescan replaces the world
    // meanwhile, the mutex is unlocked before its world can go.
    const auto world = World::current();
    std::lock_guard guard(world->lock);
    const Entry* entry = world->find(uri);
    return entry ? entry->presets : std::vector<PluginPreset>{};
}

namespace {

// Plug-ins built on Qt's GUI (drumkv1 is one) share a worker QThread among their instances. Freeing the
// last instance soon after it was made destroys that thread before it has started running, and Qt aborts
// the process. So one instance of each such plug-in is made at its first opening and kept for the rest
// of the process, never freed: the last instance then never goes. Call with the world's lock held.
void keepOneOf(const std::shared_ptr<World>& world, const Entry& entry) {
    if (!QCoreApplication::instance() || !entry.onQtGui()) return;
    static std::set<std::string> kept;
    // Kept by URI for the whole process, so opening the plug-in again after a rescan does not make
    // another spare instance.
    if (kept.contains(entry.info.uri)) return;
    new LilvPluginInstance(world, entry);  // deliberately never freed
    // Noted only after the instance exists. If its construction throws, this opening fails and the
    // next one tries again.
    kept.insert(entry.info.uri);
}

}  // namespace

std::unique_ptr<PluginInstance> LilvHost::instantiate(std::string_view uri) {
    const auto world = World::current();
    // Held through the lookup and the construction, both of which require it, and released on
    // return. `restorePreset` and `start` lock it themselves, so they must not be called from
    // here.
    std::lock_guard guard(world->lock);
    const Entry* entry = world->find(uri);
    if (!entry) throw Failure("找不到此 LV2 插件");
    // Comes before the caller's own instance is made, so the spare is already there when that one
    // is freed, however soon.
    keepOneOf(world, *entry);
    return std::make_unique<LilvPluginInstance>(world, *entry);
}

}  // namespace quillmar::platform
