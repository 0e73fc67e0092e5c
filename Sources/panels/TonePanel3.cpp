/*
 * Turns the desk's focused track into values QML can bind to, and QML calls into edits of that
 * track. Track getters go through focused(), which looks the track up afresh, and fall back to an
 * empty or neutral value when there is none. Track edits go through commit, which lets a small
 * lambda change a copy and hands that to the desk. Text and cue rules sit in Tone3Rules as static
 * functions that need no desk. One changed signal notifies for every property, so a desk signal, a
 * language switch or a commit refreshes them together.
 */
#include "panels/TonePanel3.h"

#include <QVariantMap>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/Catalogue.h"
#include "core/GuitarRig.h"
#include "engine/Library3.h"
#include "frame/Language.h"
#include "panels/ToneLayout3.h"

namespace quillmar::panels {

using document::Part3;
using document::RigCue3;

namespace {

// to_chars ignores the locale, so the decimal mark is a point everywhere: 2 gives "2.00".
std::string fixed2(double v) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 2).ptr;
    return std::string(buffer, end);
}

QString pageName(ToneLayout3::Page page) {
    switch (page) {
        case ToneLayout3::Page::samples: return QStringLiteral("samples");
        case ToneLayout3::Page::scenes: return QStringLiteral("scenes");
        case ToneLayout3::Page::performance: break;
    }
    return QStringLiteral("performance");
}

// An unknown name counts as performance, the page pageName also falls through to.
ToneLayout3::Page pageOf(const QString& name) {
    if (name == QLatin1String("samples")) return ToneLayout3::Page::samples;
    if (name == QLatin1String("scenes")) return ToneLayout3::Page::scenes;
    return ToneLayout3::Page::performance;
}

}  // namespace

std::string Tone3Rules::layers(std::size_t n, bool english) {
    if (!english) return std::to_string(n) + " 层";
    return n == 1 ? "1 layer" : std::to_string(n) + " layers";
}

std::string Tone3Rules::cueLabel(double beat, std::size_t pedals, bool english) {
    if (english) return "Beat " + fixed2(beat) + " · " + std::to_string(pedals) + " pedals";
    return fixed2(beat) + " 拍 · " + std::to_string(pedals) + " 个效果器";
}

// The sign is tested before the cast, since -1 as a size_t would be a huge index. A number outside
// the table gives an empty name, not an error.
std::string Tone3Rules::instrumentName(std::int64_t instrument, bool english) {
    const auto& names = english ? quillmar::en() : quillmar::cn();
    if (instrument < 0 || static_cast<std::size_t>(instrument) >= names.size()) return {};
    return names[static_cast<std::size_t>(instrument)];
}

std::string Tone3Rules::partName(const std::string& name, std::int64_t instrument, bool english) {
    if (name.empty()) return instrumentName(instrument, english);
    return frame::label(name, english);
}

// Erasing before appending keeps one cue per spot: with c at 4.0, a cue at 4.000004 goes and one
// at 4.001 stays. The new cue is added last, so the sort is what moves it to its place.
void Tone3Rules::writeRig(Part3& part, double c) {
    auto& cues = part.rigCues.edit();
    std::erase_if(cues, [&](const RigCue3& cue) { return std::fabs(cue.beat - c) < 0.00001; });
    cues.push_back(RigCue3{c, part.rig});
    std::stable_sort(cues.begin(), cues.end(), [](const RigCue3& a, const RigCue3& b) { return a.beat < b.beat; });
}

// Compares exactly, without writeRig's tolerance.
void Tone3Rules::removeCue(Part3& part, double beat) {
    std::erase_if(part.rigCues.edit(), [&](const RigCue3& cue) { return cue.beat == beat; });
}

TonePanel3::TonePanel3(QObject* parent) : QObject(parent) {}

TonePanel3::TonePanel3(desk::Desk3* d, QObject* parent) : QObject(parent) { setDeskObject(d); }

// A null object, or one that is not a Desk3, leaves the panel without a desk. The same desk
// returns early, so its signals are not connected twice, and the old links are cleared before new
// ones are added.
void TonePanel3::setDeskObject(QObject* object) {
    auto* desk = qobject_cast<desk::Desk3*>(object);
    if (desk == desk_) return;
    watch_.clear();
    desk_ = desk;
    if (desk) {
        watch_.add(connect(desk, &desk::Desk3::sessionChanged, this, &TonePanel3::changed));
        watch_.add(connect(desk, &desk::Desk3::assetRootChanged, this, &TonePanel3::changed));
        watch_.add(connect(desk, &desk::Desk3::assetVelocityChanged, this, &TonePanel3::changed));
    }
    emit changed();
}

void TonePanel3::setEnglish(bool value) {
    if (value == english_) return;
    english_ = value;
    emit changed();
}

// The pointer leads into the session's current score, so use it at once and do not keep it across
// a change to the project. The cast makes a negative index huge, so the one size test turns it
// into null too.
const Part3* TonePanel3::focused() const {
    if (!desk_) return nullptr;
    const auto& parts = *desk_->session().current().score.parts;
    const auto at = static_cast<std::size_t>(desk_->index());
    return at < parts.size() ? &parts[at] : nullptr;
}

int TonePanel3::instrument() const { return focused() ? static_cast<int>(focused()->instrument) : -1; }

QString TonePanel3::title() const {
    const Part3* part = focused();
    return part ? QString::fromStdString(Tone3Rules::partName(part->name, part->instrument, english_)) : QString();
}

QString TonePanel3::instrumentName() const {
    const Part3* part = focused();
    return part ? QString::fromStdString(Tone3Rules::instrumentName(part->instrument, english_)) : QString();
}

// A position in allPianoVoices, the order voices() lists and setVoice takes. -1 means no track; a
// voice missing from the list gives the list's size, one past the last entry.
int TonePanel3::voice() const {
    const Part3* part = focused();
    if (!part) return -1;
    const auto found = std::find(allPianoVoices.begin(), allPianoVoices.end(), part->piano);
    return static_cast<int>(found - allPianoVoices.begin());
}

QStringList TonePanel3::voices() const {
    QStringList out;
    for (const auto v : allPianoVoices) out.push_back(QString::fromUtf8(quillmar::title(v, english_)));
    return out;
}

// Three entries whenever a track is focused, padded with 0.0: a stored list of just 0.4 reads as
// 0.4, 0, 0. Without a track the list is empty.
QVariantList TonePanel3::tone() const {
    QVariantList out;
    if (const Part3* part = focused())
        for (std::size_t i = 0; i < 3; ++i) out.push_back(i < part->tone.size() ? part->tone[i] : 0.0);
    return out;
}

bool TonePanel3::plugged() const {
    const Part3* part = focused();
    return part && (part->au.has_value() || part->auInstrument.has_value());
}

QString TonePanel3::layers() const {
    const Part3* part = focused();
    return QString::fromStdString(Tone3Rules::layers(part ? part->zones->size() : 0, english_));
}

// Covers zones and the single sample, the two things resetBank clears, which is why resetBank can
// use it to skip a needless commit.
bool TonePanel3::bank() const {
    const Part3* part = focused();
    return part && (!part->zones->empty() || part->sample.has_value());
}

// These are the two numbers loadRecorded has a bank for; change both places together.
bool TonePanel3::recorded() const { return instrument() == 7 || instrument() == 8; }

QStringList TonePanel3::rigPresets() const {
    QStringList out;
    for (const auto& preset : GuitarRig::presets()) out.push_back(QString::fromStdString(english_ ? preset.en : preset.cn));
    return out;
}

// The beat goes out unrounded beside its two-decimal label, because pressCue and removeCue look
// for the exact value.
QVariantList TonePanel3::cues() const {
    QVariantList out;
    if (const Part3* part = focused())
        for (const auto& cue : *part->rigCues)
            out.push_back(QVariantMap{
                {QStringLiteral("beat"), cue.beat},
                {QStringLiteral("label"), QString::fromStdString(Tone3Rules::cueLabel(cue.beat, cue.rig.pedals.size(), english_))}});
    return out;
}

// Clamped on reading as well, so a desk value of 130 is named as 127.
QString TonePanel3::rootName() const {
    return desk_ ? QString::fromStdString(quillmar::pitch(std::clamp(desk_->assetRoot(), 0, 127))) : QString();
}

QString TonePanel3::layout(double width) const {
    switch (ToneLayout3::choose(width)) {
        case ToneLayout3::single: return QStringLiteral("single");
        case ToneLayout3::split: return QStringLiteral("split");
        case ToneLayout3::expanded: break;
    }
    return QStringLiteral("expanded");
}

bool TonePanel3::compact(double height) const { return ToneLayout3::compact(height); }

// Takes the strings layout() returns; any other layout name counts as single. "split" with
// "performance" gives "samples".
QString TonePanel3::shown(const QString& layout, const QString& page) const {
    const auto kind = layout == QLatin1String("split")      ? ToneLayout3::split
                      : layout == QLatin1String("expanded") ? ToneLayout3::expanded
                                                            : ToneLayout3::single;
    return pageName(ToneLayout3::shown(kind, pageOf(page)));
}

QString TonePanel3::pageTitle(const QString& page, bool english) const {
    return QString::fromUtf8(ToneLayout3::title(pageOf(page), english));
}

// A null focused() also covers a missing desk, so desk_ needs no test before apply. The copy is
// handed over even when the lambda left it as it was.
template <class Edit>
void TonePanel3::commit(Edit&& change) {
    // Read again at commit time: the track may have changed, or gone, since the panel was drawn.
    const Part3* part = focused();
    if (!part) return;
    Part3 copy = *part;
    change(copy);
    desk_->apply(copy);
    emit changed();
}

void TonePanel3::setVoice(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= allPianoVoices.size()) return;
    commit([&](Part3& p) { p.piano = allPianoVoices[static_cast<std::size_t>(index)]; });
}

void TonePanel3::setTone(int entry, double value) {
    if (entry < 0 || entry > 2) return;
    commit([&](Part3& p) {
        if (p.tone.size() <= static_cast<std::size_t>(entry)) return;
        p.tone[static_cast<std::size_t>(entry)] = value;
    });
}

// An instrument other than these two gets its zones emptied. The single sample is not touched in
// any branch.
void TonePanel3::loadRecorded() {
    commit([](Part3& p) {
        if (p.instrument == 7) p.zones.set(engine::Library3::guzheng());
        else if (p.instrument == 8) p.zones.set(engine::Library3::erhu());
        else p.zones.set({});
    });
}

// kind is set before importing is turned on, so whatever reacts to the import already finds
// "zone".
void TonePanel3::addLayer() {
    if (!desk_ || !focused()) return;
    desk_->kind = "zone";
    desk_->setImporting(true);
}

void TonePanel3::resetBank() {
    if (!bank()) return;
    commit([](Part3& p) {
        p.zones.set({});
        p.sample.reset();
    });
}

void TonePanel3::choosePreset(int index) {
    const auto& presets = GuitarRig::presets();
    if (index < 0 || static_cast<std::size_t>(index) >= presets.size()) return;
    commit([&](Part3& p) { p.rig = presets[static_cast<std::size_t>(index)].rig; });
}

void TonePanel3::writeRig() {
    if (!desk_) return;
    const double c = desk_->cursor();
    commit([&](Part3& p) { Tone3Rules::writeRig(p, c); });
}

// Seeks even when no cue sits on the beat, in which case the rig stays as it is. The first
// matching cue wins.
void TonePanel3::pressCue(double beat) {
    if (!desk_ || !focused()) return;
    desk_->seek(beat);
    commit([&](Part3& p) {
        for (const auto& cue : *p.rigCues)
            if (cue.beat == beat) {
                p.rig = cue.rig;
                return;
            }
    });
}

void TonePanel3::removeCue(double beat) {
    commit([&](Part3& p) { Tone3Rules::removeCue(p, beat); });
}

// Needs a desk but no focused track, as does pedalGraph.
void TonePanel3::audioUnits() {
    if (desk_) desk_->setSheet(desk::Sheet3::insert);
}

void TonePanel3::pedalGraph() {
    if (desk_) desk_->setSheet(desk::Sheet3::rig);
}

void TonePanel3::setRoot(int root) {
    if (desk_) desk_->setAssetRoot(std::clamp(root, 0, 127));
}

// The floor is 1, not 0 as for the root: a velocity of 0 is stored as 1.
void TonePanel3::setVelocity(int velocity) {
    if (desk_) desk_->setAssetVelocity(std::clamp(velocity, 1, 127));
}

}  // namespace quillmar::panels
