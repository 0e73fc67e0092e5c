/*
 * Publishes the stage song's rig and the preset library as values for QML and passes QML's calls
 * to a `PedalChain3`. The rig getters compute their answer on each call and fall back to empty or
 * neutral values while no studio is set. `notify` makes the bindings read again, after the
 * studio's own signals or straight after a library edit. `refresh` does the same and then
 * publishes the pedal to scroll to, which the chain sets only after assigning the song.
 */
#include "scenes/PedalboardModel3.h"

#include <QColor>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

#include "core/Text.h"
#include "frame/StudioMotion3.h"
#include "platform/defaults/Defaults.h"
#include "stage/Studio.h"

namespace quillmar::scenes {

namespace {

QString q(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

std::optional<Uuid> parse(const QString& id) { return Uuid::parse(id.toStdString()); }

}  // namespace

PedalboardModel3::PedalboardModel3(QObject* parent) : QObject(parent) {}

// Also called directly by `savePreset` and `deletePreset`, which change the settings and not the
// song, so no studio signal would follow.
void PedalboardModel3::notify() {
    // Bindings run within the emission, so the library is looked up afresh before it.
    looked_ = false;
    emit changed();
}

const StoredPresets& PedalboardModel3::shown() const {
    // Callers check `chain_` first. Only the first call after a notice compares the settings
    // value; the rest reuse what it read.
    if (looked_) return chain_->lastRead();
    looked_ = true;
    return chain_->stored();
}
PedalboardModel3::~PedalboardModel3() = default;

QObject* PedalboardModel3::studioObject() const { return studio_; }

// An object that is not a `Studio` casts to null and leaves the model without a chain. The old
// studio is disconnected, or its signals would go on triggering `notify`. A chain is bound to one
// studio by reference, so a new one is made, without the remembered preset name, cached library
// and open output drag of the old.
void PedalboardModel3::setStudioObject(QObject* object) {
    auto* studio = qobject_cast<stage::Studio*>(object);
    if (studio == studio_) return;
    if (studio_) disconnect(studio_, nullptr, this, nullptr);
    studio_ = studio;
    chain_.reset();
    if (studio_) {
        chain_ = std::make_unique<PedalChain3>(*studio_, platform::defaults());
        connect(studio_, &stage::Studio::songChanged, this, &PedalboardModel3::notify);
        connect(studio_, &stage::Studio::enModeChanged, this, &PedalboardModel3::notify);
    }
    emit studioChanged();
    notify();
}

void PedalboardModel3::refresh() {
    notify();
    const QString wanted = chain_ && chain_->destination() ? q(chain_->destination()->text()) : QString();
    // An unchanged id emits nothing, so a second move of the same pedal is announced only if
    // `clearDestination` ran in between.
    if (wanted != destination_) {
        destination_ = wanted;
        emit destinationChanged();
    }
}

bool PedalboardModel3::english() const { return studio_ && studio_->enMode(); }

QString PedalboardModel3::t(const QString& zh, const QString& en) const { return english() ? en : zh; }

QVariantList PedalboardModel3::pedals() const {
    QVariantList out;
    if (!studio_) return out;
    const GuitarRig& rig = studio_->song().rig;
    const bool en = english();
    for (std::size_t i = 0; i < rig.pedals.size(); ++i) {
        const Pedal& p = rig.pedals[i];
        QVariantMap m;
        m["id"] = q(p.id.text());
        m["kind"] = int(p.kind);
        m["title"] = q(title(p.kind, en));
        // The low 24 bits hold red, green and blue from the top down: 0x336699 gives 51, 102 and
        // 153.
        const std::uint32_t c = colour(p.kind);
        m["colour"] = QColor(int((c >> 16) & 0xff), int((c >> 8) & 0xff), int(c & 0xff));
        m["on"] = p.on;
        m["live"] = p.on && !rig.bypass;
        m["position"] = int(i);
        QVariantList values, labels, readouts, resets;
        const auto names = quillmar::labels(p.kind, en);
        const auto reset = defaults(p.kind);
        for (int k = 0; k < 3; ++k) {
            // Stored songs always carry three knobs; a missing one shows nothing.
            const bool has = std::size_t(k) < p.values.size();
            const double v = has ? p.values[std::size_t(k)] : 0;
            values.push_back(v);
            labels.push_back(std::size_t(k) < names.size() ? q(names[std::size_t(k)]) : QString());
            readouts.push_back(has ? q(display(p.kind, k, v)) : QString());
            resets.push_back(reset[std::size_t(k)]);
        }
        m["values"] = values;
        m["labels"] = labels;
        m["readouts"] = readouts;
        m["resets"] = resets;
        out.push_back(m);
    }
    return out;
}

int PedalboardModel3::count() const { return studio_ ? int(studio_->song().rig.pedals.size()) : 0; }
bool PedalboardModel3::linked() const { return studio_ && studio_->song().rig.links.has_value(); }
bool PedalboardModel3::bypass() const { return studio_ && studio_->song().rig.bypass; }
// Without a studio 0.5 stands in, which reads as 0 dB.
double PedalboardModel3::output() const { return studio_ ? studio_->song().rig.output : 0.5; }
QString PedalboardModel3::outputText() const { return q(outputReadout(output())); }

QString PedalboardModel3::presetLabel() const {
    if (!chain_) return {};
    // Goes through `shown()` because `PedalChain3::presetTitle` would look at the settings value
    // for each binding. The cut to 18 characters is for the label; the stored name stays whole.
    const std::string title = scenes::presetTitle(studio_->song().rig, shown().presets, studio_->enMode(), chain_->named());
    return t(QStringLiteral("预设 · "), QStringLiteral("Preset · ")) + q(text::graphemePrefix(title, 18));
}

int PedalboardModel3::source() const { return studio_ ? int(studio_->song().rig.source) : 0; }

QStringList PedalboardModel3::sources() const {
    QStringList out;
    for (GuitarSource s : allGuitarSources) out.push_back(q(title(s, english())));
    return out;
}

// Entries follow `allEffectKinds`, whose index is what `add` takes; `sources` and `factory` pair
// with `setSource` and `applyFactory` in the same way.
QStringList PedalboardModel3::kinds() const {
    QStringList out;
    for (EffectKind k : allEffectKinds) out.push_back(q(title(k, english())));
    return out;
}

QStringList PedalboardModel3::factory() const {
    QStringList out;
    for (const RigPreset& p : GuitarRig::presets()) out.push_back(q(english() ? p.en : p.cn));
    return out;
}

QStringList PedalboardModel3::savedNames() const {
    QStringList out;
    if (!chain_) return out;
    // The map's byte order of UTF-8 is code-point order.
    for (const auto& [name, rig] : shown().presets) out.push_back(q(name));
    return out;
}

QString PedalboardModel3::unreadNote() const {
    return chain_ ? q(scenes::unreadNote(shown(), english())) : QString();
}

bool PedalboardModel3::writable() const { return chain_ && !shown().damaged; }

int PedalboardModel3::sceneCount() const { return studio_ ? int(studio_->song().scenes.size()) : 0; }
bool PedalboardModel3::scenesLit() const { return studio_ && !studio_->song().scenes.empty() && studio_->song().automation; }
QString PedalboardModel3::destination() const { return destination_; }

void PedalboardModel3::openBlueprint() {
    if (chain_) chain_->open("blueprint");
}
void PedalboardModel3::openScenes() {
    if (chain_) chain_->open("scenes");
}
void PedalboardModel3::test() {
    if (studio_) studio_->auditionRig(std::nullopt);
}
// No `refresh` here or in the other edits that set neither a destination nor a preset name: the
// `songChanged` connection brings the notice.
void PedalboardModel3::toggleBypass() {
    if (chain_) chain_->toggleBypass();
}

void PedalboardModel3::add(int kind) {
    if (!chain_ || kind < 0 || std::size_t(kind) >= allEffectKinds.size()) return;
    chain_->add(allEffectKinds[std::size_t(kind)]);
    refresh();
}

void PedalboardModel3::setSource(int source) {
    if (!chain_ || source < 0 || std::size_t(source) >= allGuitarSources.size()) return;
    chain_->setSource(allGuitarSources[std::size_t(source)]);
}

void PedalboardModel3::applyFactory(int index) {
    const auto& presets = GuitarRig::presets();
    if (!chain_ || index < 0 || std::size_t(index) >= presets.size()) return;
    chain_->set(presets[std::size_t(index)].rig);
    refresh();
}

void PedalboardModel3::applySaved(const QString& name) {
    if (!chain_) return;
    const auto& saved = chain_->saved();
    const auto found = saved.find(name.toStdString());
    if (found == saved.end()) return;  // gone meanwhile
    const GuitarRig rig = found->second;
    chain_->set(rig);
    // Recorded even when `set` found the rig already in use: with "A" and "B" holding the same
    // rig, choosing "B" changes just the title.
    chain_->chose(found->first);
    refresh();
}

void PedalboardModel3::deletePreset(const QString& name) {
    if (!chain_) return;
    chain_->store(name.toStdString(), std::nullopt);
    notify();
}

// Unlike `trimmedName` this keeps outer spaces, so "Lead " can be typed on towards "Lead Dry"
// without losing the space.
QString PedalboardModel3::cutName(const QString& typed) const {
    const std::string text = typed.toStdString();
    return q(text::graphemePrefix(text, presetNameLength));
}

QString PedalboardModel3::trimmedName(const QString& typed) const { return q(presetName(typed.toStdString())); }

// Asks `stored()` and not `shown()`, so the answer rests on the settings as they are now. The name
// is compared in the form it would be saved in: " Lead " finds "Lead".
bool PedalboardModel3::exists(const QString& typed) const {
    if (!chain_) return false;
    // A member kept unread under the name is replaced by a save as well.
    const StoredPresets& stored = chain_->stored();
    const std::string name = presetName(typed.toStdString());
    return stored.presets.contains(name) || stored.unread.contains(name);
}

bool PedalboardModel3::full() const { return chain_ && shown().presets.size() >= scenes::presetLimit; }

void PedalboardModel3::savePreset(const QString& typed) {
    if (!chain_ || !studio_) return;
    const std::string name = presetName(typed.toStdString());
    if (name.empty()) return;
    chain_->store(name, studio_->song().rig);
    notify();
}

void PedalboardModel3::setOutput(double value) {
    if (chain_) chain_->setOutput(value);
}
void PedalboardModel3::endOutput() {
    if (chain_) chain_->endOutput();
}

void PedalboardModel3::remove(const QString& id) {
    if (const auto u = parse(id); chain_ && u) chain_->remove(*u);
}
void PedalboardModel3::toggle(const QString& id) {
    if (const auto u = parse(id); chain_ && u) chain_->toggle(*u);
}
void PedalboardModel3::move(const QString& id, int offset) {
    if (const auto u = parse(id); chain_ && u) chain_->move(*u, offset);
    refresh();
}
// `dropped` is not parsed: the chain compares it with the ids' text, so it must be spelled exactly
// as `pedals` published it.
void PedalboardModel3::drop(const QString& dropped, const QString& target) {
    if (const auto u = parse(target); chain_ && u) chain_->drop(dropped.toStdString(), *u);
}
// Has to precede the `setValue` calls of a knob gesture, which record no step; one `begin` and
// twenty values undo together.
void PedalboardModel3::begin() {
    if (chain_) chain_->begin();
}
void PedalboardModel3::setValue(const QString& id, int knob, double value) {
    // Brought into 0 to 1 here, since the chain stores a knob value as given.
    if (const auto u = parse(id); chain_ && u) chain_->setValue(*u, knob, std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0));
}
void PedalboardModel3::clearDestination() {
    // Both copies are cleared; with the chain's left in place, the next `refresh` would publish
    // the same id again.
    if (chain_) chain_->clearDestination();
    if (!destination_.isEmpty()) {
        destination_.clear();
        emit destinationChanged();
    }
}

double PedalboardModel3::scrollCurve(double progress) const {
    static const frame::MotionCurve curve{frame::Easing::cubic, 0.28, 0.12, 0.22, 1, 0.5, 0};
    return curve.value(progress);
}

QString PedalboardModel3::readout(int kind, int knob, double value) const {
    // `kind` is an index into `allEffectKinds`, as for `add`; one outside it gives an empty text.
    if (kind < 0 || std::size_t(kind) >= allEffectKinds.size()) return {};
    return q(display(allEffectKinds[std::size_t(kind)], knob, value));
}

}  // namespace quillmar::scenes
