/*
 * Shows one routed source as a strip and sends its trim edits to the session. Only the source's
 * key is held here; title, destinations and trim are read from the session on each call. One
 * changed signal serves all properties, so QML reads them together after a session signal, a new
 * source or a language switch. Without a session the reads give empty or default values and the
 * edits do nothing.
 */
#include "audiokit/LoopSourceStripModel3.h"

#include <set>

#include "audiokit/AudioTexts3.h"
#include "core/Text.h"
#include "frame/StudioLanguage.h"
#include "routing/LoopSession3.h"

namespace quillmar::audiokit {

using routing::LoopSession3;
using routing::LoopSource3;

namespace {

// Apps match by id and the system audio by kind, whatever the side; channels match exactly.
bool sameSource(const LoopSource3& cable, const LoopSource3& source) {
    // The source's kind picks the rule: an app's cable on side 0 matches the same app given with
    // side 1, but an interface's channel 0 does not match its channel 1.
    switch (source.kind) {
        case LoopSource3::Kind::application: return cable.kind == source.kind && cable.id == source.id;
        case LoopSource3::Kind::system: return cable.kind == source.kind;
        default: return cable == source;
    }
}

// sourceMap indexes this by the numeric value of LoopSource3::Kind, so the names must keep the
// enum's order. setSourceMap compares against the same spellings.
constexpr const char* kindNames[] = {"input", "interface", "application", "system"};

}  // namespace

std::string sourceDestinations(const routing::LoopPatch3& patch, const LoopSource3& source, bool english) {
    std::set<Uuid> buses;
    // Sides are gathered over all matching cables, not per bus. An app with its left side on a bus
    // named Voice and its right side on Music reads "L + R  →  Voice, Music".
    std::set<LoopSource3> sides;
    for (const auto& cable : patch.graph.cables)
        if (sameSource(cable.source, source)) {
            buses.insert(cable.bus);
            sides.insert(cable.source);
        }
    const bool stereoKind = source.kind == LoopSource3::Kind::application || source.kind == LoopSource3::Kind::system;
    std::string out = stereoKind && sides.size() == 2 ? "L + R  \u2192  " : "\u2192  ";
    bool first = true;
    // Walking the graph's buses rather than the set gives graph order and names each bus once. A
    // source without cables leaves just the arrow.
    for (const auto& bus : patch.graph.buses) {
        if (!buses.count(bus.id)) continue;
        if (!first) out += ", ";
        out += displayName(bus, english);
        first = false;
    }
    return out;
}

std::string trimReadout(double gainDB) { return text::fixed(gainDB, 1, true) + " dB"; }

LoopSourceStripModel3::LoopSourceStripModel3(QObject* parent) : QObject(parent) {
    connect(&frame::StudioLanguage::shared(), &frame::StudioLanguage::englishChanged, this, &LoopSourceStripModel3::changed);
}

QObject* LoopSourceStripModel3::session() const { return session_.data(); }

void LoopSourceStripModel3::setSession(QObject* session) {
    auto* next = qobject_cast<LoopSession3*>(session);
    if (next == session_) return;
    for (const auto& c : watching_) disconnect(c);
    watching_.clear();
    session_ = next;
    // The phase, workspace and ready signals are watched because editsOpen depends on them, not
    // only on the patch.
    if (next)
        for (auto signal : {&LoopSession3::editsChanged, &LoopSession3::phaseChanged, &LoopSession3::ownsWorkspaceChanged,
                            &LoopSession3::readyToEditChanged, &LoopSession3::inputsChanged, &LoopSession3::appsChanged})
            watching_ << connect(next, signal, this, &LoopSourceStripModel3::changed);
    emit changed();
}

void LoopSourceStripModel3::setSource(const LoopSource3& source) {
    source_ = source;
    emit changed();
}

QVariantMap LoopSourceStripModel3::sourceMap() const {
    return {{"kind", QString::fromLatin1(kindNames[static_cast<int>(source_.kind)])},
            {"id", QString::fromStdString(source_.id)},
            {"channel", qint64(source_.index)}};
}

void LoopSourceStripModel3::setSourceMap(const QVariantMap& map) {
    const QString kind = map.value("kind").toString();
    const auto id = map.value("id").toString().toStdString();
    // A missing or unreadable channel converts to 0, and a missing or unknown kind falls through
    // to input, so an empty map selects input channel 0.
    const auto channel = map.value("channel").toLongLong();
    if (kind == "interface")
        setSource(LoopSource3::interface(id, channel));
    else if (kind == "application")
        setSource(LoopSource3::application(id, channel));
    else if (kind == "system")
        setSource(LoopSource3::system(channel));
    else
        setSource(LoopSource3::input(channel));
}

QString LoopSourceStripModel3::title() const {
    return session_ ? QString::fromStdString(session_->sourceTitle(source_)) : QString();
}

QString LoopSourceStripModel3::destinations() const {
    if (!session_) return {};
    return QString::fromStdString(sourceDestinations(session_->edits().patch, source_, frame::StudioLanguage::shared().english()));
}

routing::LoopSourceMix3 LoopSourceStripModel3::trim() const {
    return session_ ? session_->edits().patch.graph.mix(source_) : routing::LoopSourceMix3{};
}

bool LoopSourceStripModel3::editsOpen() const {
    return session_ && session_->ownsWorkspace() && !session_->closing() &&
           (session_->phase() == LoopSession3::Phase::running || session_->readyToEdit());
}

void LoopSourceStripModel3::setGain(double gainDB) {
    // Only gainDB is assigned on the session's mix, which is how reset keeps the mute.
    if (session_) session_->editSource(source_, [&](routing::LoopSourceMix3& mix) { mix.gainDB = gainDB; });
}

void LoopSourceStripModel3::reset() { setGain(0); }

void LoopSourceStripModel3::toggleMute() {
    // Flips the value the session hands in at the time of the edit, not one that QML read earlier.
    if (session_) session_->editSource(source_, [](routing::LoopSourceMix3& mix) { mix.muted = !mix.muted; });
}

void LoopSourceStripModel3::drag(bool begin) {
    if (!session_) return;
    // An end is passed on without asking editsOpen: edits may close in the middle of a drag, and
    // the undo step its start opened would otherwise stay open.
    if (!begin || editsOpen()) session_->drag(begin);
}

}  // namespace quillmar::audiokit
