/*
 * Keeps the guitar preset library in the settings and applies the pedalboard's edits to the stage
 * song's rig. A library read splits the stored value into valid rigs and unread members, and a
 * save writes both back, so what could not be read survives. An edit copies the song's rig,
 * changes the copy and hands it to `write`, which assigns the song; the undo snapshot has to come
 * before that call, or it would hold the changed rig.
 */
#include "scenes/PedalChain3.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/Failure.h"
#include "core/Json.h"
#include "core/Text.h"
#include "document/StudioAction3.h"
#include "platform/defaults/Defaults.h"
#include "stage/Studio.h"

namespace quillmar::scenes {

namespace {

// An absent value reads as an empty, undamaged library, so a first preset can be saved. `text`
// only views the string or bytes inside `stored`, which therefore has to outlive the parse.
StoredPresets readStored(const std::optional<platform::DefaultsValue>& stored) {
    StoredPresets out;
    if (!stored) return out;
    std::string_view text;
    if (const auto* s = std::get_if<std::string>(&*stored)) {
        text = *s;
    } else if (const auto* b = std::get_if<Bytes>(&*stored)) {
        text = b->view();
    } else {
        out.damaged = true;
        return out;
    }
    try {
        out.presets = json::KeptMembers::read<GuitarRig>(
            text, out.unread,
            [](std::string_view, const json::In& value) -> std::optional<GuitarRig> {
                GuitarRig rig = GuitarRig::fromJson(value);
                if (!rig.valid()) return std::nullopt;
                return rig;
            },
            {}, [](const GuitarRig& rig) { return rig.toJson(); }, presetLimit);
    } catch (const std::exception&) {
        out = {};
        out.damaged = true;
    }
    return out;
}

}  // namespace

bool StoredPresets::admits(const std::string& name) const {
    return presets.contains(name) || presets.size() < presetLimit;
}

StoredPresets readPresets(const platform::Defaults& defaults) { return readStored(defaults.object(presetLibraryKey)); }

PresetLibrary savedPresets(const platform::Defaults& defaults) { return readPresets(defaults).presets; }

void storePreset(platform::Defaults& defaults, const std::string& name, const std::optional<GuitarRig>& rig) {
    // Reads the settings directly, past the cache in `PedalChain3`; that cache picks up the result
    // at its next `stored()` call, because the value then differs from the one it kept.
    StoredPresets stored = readPresets(defaults);
    if (stored.damaged) return;
    // A new name past the limit would be stored where no list shows it.
    if (rig && !stored.admits(name)) return;
    // The entry saved under a name replaces whatever was kept under it, a newer build's fields too.
    stored.unread.forget(name);
    if (rig) {
        stored.presets.insert_or_assign(name, *rig);
    } else {
        stored.presets.erase(name);
    }
    std::string text;
    try {
        text = stored.unread.write<GuitarRig>(
            stored.presets, [](const GuitarRig& r) { return r.toJson(); }, &json::writeEscapingSlashes);
    } catch (const std::exception&) {
        return;
    }
    defaults.set(presetLibraryKey, std::move(text));
}

std::string unreadNote(const StoredPresets& stored, bool english) {
    if (stored.damaged) return english ? "Presets could not be read" : "预设无法读取";
    const std::size_t beyond = stored.unread.beyond();
    // `size` counts the members past the limit too, so they are taken out here: 5 unread with 2
    // beyond gives "3 presets could not be read · 2 presets beyond the first 1000 not listed".
    const std::size_t n = stored.unread.size() - beyond;
    std::string out;
    if (n > 0) {
        if (english) out = n == 1 ? "1 preset could not be read" : std::to_string(n) + " presets could not be read";
        else out = std::to_string(n) + " 个预设无法读取";
    }
    if (beyond > 0) {
        if (!out.empty()) out += " · ";
        const std::string limit = std::to_string(presetLimit);
        if (english) {
            out += (beyond == 1 ? "1 preset" : std::to_string(beyond) + " presets") + " beyond the first " + limit +
                   " not listed";
        } else {
            out += "前 " + limit + " 个之外的 " + std::to_string(beyond) + " 个预设未列出";
        }
    }
    return out;
}

const StoredPresets& PedalChain3::stored() const {
    std::optional<platform::DefaultsValue> now = defaults_.object(presetLibraryKey);
    // `hasRead_` is needed besides the comparison, since a value that was never stored equals the
    // initial empty `readText_`. The value is moved into `readText_` only after parsing, which
    // still needs it.
    if (!hasRead_ || now != readText_) {
        read_ = readStored(now);
        readText_ = std::move(now);
        hasRead_ = true;
    }
    return read_;
}

std::string presetName(std::string_view typed) {
    // Trimming comes first, so leading spaces do not use up the 28 characters; a name of spaces
    // alone ends up empty.
    const std::string trimmed = QString::fromUtf8(typed.data(), qsizetype(typed.size())).trimmed().toStdString();
    return std::string(text::graphemePrefix(trimmed, presetNameLength));
}

namespace {

// Pedal ids, the rig's positions and bypass are not compared, so a factory preset is still
// recognised when its pedals carry other ids or the rig is bypassed.
bool sameSound(const GuitarRig& a, const GuitarRig& b) {
    if (a.source != b.source || a.output != b.output || a.pedals.size() != b.pedals.size()) return false;
    for (std::size_t i = 0; i < a.pedals.size(); ++i) {
        const Pedal& x = a.pedals[i];
        const Pedal& y = b.pedals[i];
        if (x.kind != y.kind || x.on != y.on || x.values != y.values) return false;
    }
    return true;
}

std::optional<std::size_t> indexOf(const GuitarRig& rig, const Uuid& id) {
    for (std::size_t i = 0; i < rig.pedals.size(); ++i) {
        if (rig.pedals[i].id == id) return i;
    }
    return std::nullopt;
}

}  // namespace

std::string presetTitle(const GuitarRig& rig, const PresetLibrary& saved, bool english,
                        const std::optional<std::string>& preferred) {
    if (rig.links) return english ? "Blueprint" : "自定义蓝图";
    // Stricter than `sameSound`: bypass, positions and the pedals as a whole must match too, so
    // switching bypass on can turn a stored preset's title into a factory name or "Custom".
    const auto holds = [&](const GuitarRig& preset) {
        return !preset.links && preset.source == rig.source && preset.bypass == rig.bypass &&
               preset.output == rig.output && preset.pedals == rig.pedals && preset.positions == rig.positions;
    };
    // Several presets may hold the same rig: the one the person last saved or chose is the one meant.
    if (preferred)
        if (const auto found = saved.find(*preferred); found != saved.end() && holds(found->second)) return *preferred;
    // The map runs in name order: if "A" and "B" hold this rig and neither is preferred, the title
    // is "A".
    for (const auto& [name, preset] : saved)
        if (holds(preset)) return name;
    for (const RigPreset& preset : GuitarRig::presets()) {
        if (sameSound(preset.rig, rig)) return english ? preset.en : preset.cn;
    }
    return english ? "Custom" : "自定义";
}

std::string PedalChain3::presetTitle() const {
    return scenes::presetTitle(studio_.song().rig, saved(), studio_.enMode(), named_);
}

void PedalChain3::store(const std::string& name, const std::optional<GuitarRig>& rig) {
    storePreset(defaults_, name, rig);
    if (rig) named_ = name;
    else if (named_ == name) named_.reset();
}

void PedalChain3::write(GuitarRig rig) {
    Song song = studio_.song();
    song.rig = std::move(rig);
    studio_.setSong(std::move(song));
}

void PedalChain3::set(const GuitarRig& rig) {
    // Refused before the snapshot, so choosing the rig already in use adds no empty undo step.
    if (!rig.valid() || rig == studio_.song().rig) return;
    studio_.snapshot(document::StudioAction3::rig);
    write(rig);
    // `rig` is read again after the song was assigned, so the caller's object must survive that;
    // `applySaved` passes its own copy.
    if (rig.pedals.empty()) {
        destination_.reset();
    } else {
        destination_ = rig.pedals.front().id;
    }
}

void PedalChain3::add(EffectKind kind) {
    GuitarRig rig = studio_.song().rig;
    if (rig.pedals.size() >= GuitarRig::maxPedals) return;
    Pedal pedal = Pedal::make(kind);
    const Uuid id = pedal.id;
    studio_.snapshot(document::StudioAction3::rig);
    rig.addPedal(std::move(pedal));
    write(std::move(rig));
    destination_ = id;
}

// An id not in the chain changes nothing and the song is not assigned. Callers see to the undo
// step: `toggle` records one right before, `setValue` relies on an earlier `begin`.
void PedalChain3::update(const Uuid& id, const std::function<void(Pedal&)>& change) {
    GuitarRig rig = studio_.song().rig;
    const auto i = indexOf(rig, id);
    if (!i) return;
    change(rig.pedals[*i]);
    write(std::move(rig));
}

void PedalChain3::move(const Uuid& id, int offset) {
    GuitarRig rig = studio_.song().rig;
    if (rig.links) return;
    const auto i = indexOf(rig, id);
    if (!i) return;
    // Signed arithmetic lets the range test catch a step past the front: index 0 with offset -1
    // gives -1, where an unsigned index would wrap round.
    const auto t = std::int64_t(*i) + offset;
    if (t < 0 || t >= std::int64_t(rig.pedals.size())) return;
    studio_.snapshot(document::StudioAction3::rig);
    std::swap(rig.pedals[*i], rig.pedals[std::size_t(t)]);
    write(std::move(rig));
    destination_ = id;
}

void PedalChain3::drop(std::string_view dropped, const Uuid& target) {
    GuitarRig rig = studio_.song().rig;
    if (rig.links) return;
    std::optional<std::size_t> from;
    for (std::size_t i = 0; i < rig.pedals.size(); ++i) {
        if (rig.pedals[i].id.text() == dropped) {
            from = i;
            break;
        }
    }
    if (!from) return;
    const auto to = indexOf(rig, target);
    if (!to || *to == *from) return;
    studio_.snapshot(document::StudioAction3::rig);
    Pedal pedal = std::move(rig.pedals[*from]);
    rig.pedals.erase(rig.pedals.begin() + std::ptrdiff_t(*from));
    // `to` was found before the erase and is used unadjusted, so the pedal ends at the target's
    // old index: in A B C D, A dropped on C gives B C A D, and D dropped on B gives A D B C.
    rig.pedals.insert(rig.pedals.begin() + std::ptrdiff_t(*to), std::move(pedal));
    write(std::move(rig));
}

void PedalChain3::remove(const Uuid& id) {
    studio_.snapshot(document::StudioAction3::rig);
    GuitarRig rig = studio_.song().rig;
    rig.removePedal(id);
    write(std::move(rig));
}

void PedalChain3::toggle(const Uuid& id) {
    studio_.snapshot(document::StudioAction3::rig);
    update(id, [](Pedal& pedal) { pedal.on = !pedal.on; });
}

void PedalChain3::begin() { studio_.snapshot(document::StudioAction3::rig); }

void PedalChain3::setValue(const Uuid& id, int knob, double value) {
    update(id, [&](Pedal& pedal) {
        if (knob >= 0 && std::size_t(knob) < pedal.values.size()) pedal.values[std::size_t(knob)] = value;
    });
}

void PedalChain3::toggleBypass() {
    studio_.snapshot(document::StudioAction3::rig);
    GuitarRig rig = studio_.song().rig;
    rig.bypass = !rig.bypass;
    write(std::move(rig));
}

void PedalChain3::setSource(GuitarSource source) {
    GuitarRig rig = studio_.song().rig;
    if (rig.source == source) return;
    studio_.snapshot(document::StudioAction3::rig);
    rig.source = source;
    write(std::move(rig));
}

void PedalChain3::setOutput(double value) {
    // The flag stays set until `endOutput`, so values 0.5, 0.6 and 0.7 of one drag share the
    // snapshot taken before the first.
    if (!outputDrag_) {
        studio_.snapshot(document::StudioAction3::rig);
        outputDrag_ = true;
    }
    GuitarRig rig = studio_.song().rig;
    // A slider value that is not a number is written as 0.
    rig.output = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    write(std::move(rig));
}

void PedalChain3::open(const std::string& sheet) {
    studio_.stop(true, false);
    studio_.setSheetText(QString::fromStdString(sheet));
}

// Over the 0 to 1 that `setOutput` allows, the figure runs from -12 to 12 dB, with 0 dB at 0.5.
std::string outputReadout(double output) { return text::fixed((output - 0.5) * 24, 1, true) + " dB"; }

}  // namespace quillmar::scenes
