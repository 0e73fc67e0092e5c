/*
 * Presents a loop session to QML as plain values and turns the view's actions into session calls.
 * The model keeps no copy of the patch: getters read the session's current edits, and its signals
 * are folded into one changed() that makes QML read them again. Changes to cables, buses and
 * sources go through the session's edit(), while the monitor, playback and undo have calls of
 * their own. Without a session, getters give empty or neutral values and actions do nothing.
 */
#include "workspace/LoopWorkspaceModel3.h"

#include <algorithm>
#include <vector>

#include "appaudio/PlaybackRack3.h"
#include "desk/Desk3.h"
#include "audiokit/AudioTexts3.h"
#include "frame/StudioLanguage.h"
#include "workspace/WorkspaceTexts3.h"

namespace quillmar::workspace {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }
bool english() { return frame::StudioLanguage::shared().english(); }

}  // namespace

LoopWorkspaceModel3::LoopWorkspaceModel3(QObject* parent) : QObject(parent) {
    // Texts are built in the current language on each read, so raising changed() is enough to
    // translate them.
    connect(&frame::StudioLanguage::shared(), &frame::StudioLanguage::englishChanged, this,
            &LoopWorkspaceModel3::changed);
}

void LoopWorkspaceModel3::setSession(QObject* session) {
    auto* next = qobject_cast<routing::LoopSession3*>(session);
    if (next == session_) return;
    // Qualified because this class has its own disconnect(), which takes a cable id and hides the
    // one from QObject.
    for (const auto& c : watching_) QObject::disconnect(c);
    watching_.clear();
    session_ = next;
    if (session_) {
        using S = routing::LoopSession3;
        // The four signals must share one signature, since the braced list needs a single pointer
        // type.
        for (auto signal : {&S::changed, &S::selectedChanged, &S::editsChanged, &S::monitorOutputsChanged})
            watching_.append(connect(session_, signal, this, &LoopWorkspaceModel3::changed));
    }
    emit sessionChanged();
    emit changed();
}

// Tells whether the workspace is untouched. A single bus still counts as empty: no sources, one
// bus, no takes and an idle session give true, while adding a second bus gives false. Without a
// session the answer is false as well.
bool LoopWorkspaceModel3::empty() const {
    if (!session_) return false;
    const auto& patch = session_->edits().patch;
    // Takes join this rule once the session holds them; a busy session is never untouched.
    return patch.sources.empty() && patch.graph.buses.size() == 1 && !session_->busy() && session_->takes().empty();
}

bool LoopWorkspaceModel3::editsOpen() const {
    // Having the workspace and not closing are both required; after that, either a running session
    // or one ready to edit is enough.
    if (!session_) return false;
    return session_->ownsWorkspace() && !session_->closing() &&
           (session_->phase() == routing::LoopSession3::Phase::running || session_->readyToEdit());
}

bool LoopWorkspaceModel3::hasCables() const { return session_ && !session_->edits().patch.graph.cables.empty(); }

int LoopWorkspaceModel3::busCount() const { return session_ ? int(session_->edits().patch.graph.buses.size()) : 0; }

bool LoopWorkspaceModel3::monitored() const { return session_ && session_->edits().patch.monitored(); }

// The result points into the session's own patch, so use it before the next edit and do not store
// it. Text that is no valid id gives null, like an id no cable has.
const routing::LoopCable3* LoopWorkspaceModel3::find(const QString& cable) const {
    if (!session_) return nullptr;
    const auto id = Uuid::parse(cable.toStdString());
    if (!id) return nullptr;
    for (const auto& c : session_->edits().patch.graph.cables)
        if (c.id == *id) return &c;
    return nullptr;
}

QVariantMap LoopWorkspaceModel3::active() const {
    if (!session_ || !session_->selected()) return {};
    const auto* cable = find(q(session_->selected()->text()));
    // The selection is held apart from the patch, so it can name a cable that is no longer there.
    if (!cable) return {};
    const auto& graph = session_->edits().patch.graph;
    // Stays empty when no bus matches; the label then ends after the arrow.
    std::string bus;
    for (const auto& b : graph.buses)
        if (b.id == cable->bus) {
            bus = audiokit::displayName(b, english());
            break;
        }
    // The cable's own mute and its source's mute are given separately, so the view can tell which
    // one silences it.
    return {{"id", q(cable->id.text())},
            {"label", q(session_->cableSource(*cable) + " → " + bus)},
            {"gainDB", cable->gainDB},
            {"pan", cable->pan},
            {"muted", cable->muted},
            {"sourceMuted", graph.mix(cable->source).muted},
            {"gainText", q(gainReadout(cable->gainDB))},
            {"panText", q(panReadout(cable->pan))}};
}

QVariantMap LoopWorkspaceModel3::monitor() const {
    if (!session_) return {};
    const auto& graph = session_->edits().patch.graph;
    const auto outputs = session_->monitorOutputs();
    const auto texts = monitorTexts(graph, outputs, english());
    QVariantList ports;
    // While the monitor is offline no port is marked current, even if its id equals the graph's
    // output.
    for (const auto& port : outputs)
        ports.append(QVariantMap{{"id", q(port.id)}, {"name", q(port.name)},
                                 {"current", !texts.offline && port.id == graph.output}});
    return {{"caption", q(texts.caption)}, {"device", q(texts.device)}, {"buses", q(texts.buses)},
            {"summary", q(texts.summary)}, {"offline", texts.offline}, {"ports", ports}};
}

QVariantMap LoopWorkspaceModel3::target() const {
    if (!session_) return {};
    // One snapshot supplies the titles and the flags, so they agree with each other.
    const auto t = session_->focusedTarget();
    return {{"undoTitle", q(t.undoTitle)}, {"redoTitle", q(t.redoTitle)}, {"canUndo", t.canUndo}, {"canRedo", t.canRedo}};
}

int LoopWorkspaceModel3::routes() const { return session_ ? int(session_->playback().states().size()) : 0; }

QObject* LoopWorkspaceModel3::playback() const { return session_ ? &session_->playback() : nullptr; }

QString LoopWorkspaceModel3::summary() const {
    if (!session_) return {};
    return q(audiokit::audioSummary(*session_, english()));
}

bool LoopWorkspaceModel3::hasTakes() const { return session_ && !session_->takes().empty(); }

bool LoopWorkspaceModel3::routed() const { return session_ && !session_->playback().states().empty(); }

QString LoopWorkspaceModel3::takeStatus() const {
    if (!session_) return {};
    return q(workspace::takeStatus(session_->takes().size(), session_->savedTakes().size(), session_->allTakesSaved(),
                                   english()));
}

namespace {

// Reduces the session to the facts that both status texts share. Starting and stopping become one
// in-between flag: starting gives true and false, running gives false and true, idle gives false
// for both.
TransportFacts3 facts(const routing::LoopSession3& session) {
    using Phase = routing::LoopSession3::Phase;
    return transportFacts(session.edits().patch, session.sharedBus(),
                          session.phase() == Phase::starting || session.phase() == Phase::stopping,
                          session.phase() == Phase::running, english());
}

}  // namespace

QString LoopWorkspaceModel3::scope() const { return session_ ? q(workspace::scope(facts(*session_), english())) : QString(); }

QString LoopWorkspaceModel3::windowStatus() const {
    return session_ ? q(workspace::windowStatus(facts(*session_), english())) : QString();
}

// Without a session this shows the text for zero elapsed time, not an empty string.
QString LoopWorkspaceModel3::clock() const { return q(workspace::clock(session_ ? session_->elapsed() : 0)); }

bool LoopWorkspaceModel3::armed() const { return session_ && session_->edits().patch.recordings() >= 1; }

QString LoopWorkspaceModel3::secondsTip(QObject* desk) const {
    if (!session_) return {};
    // An object that is not a desk is passed on as null.
    return q(elapsedTip(session_->elapsed(), session_->seconds(qobject_cast<desk::Desk3*>(desk))));
}

void LoopWorkspaceModel3::startStop(QObject* desk) {
    if (!session_) return;
    // Any phase but idle leads to stop(), so pressing the button while the session is still
    // starting stops it.
    if (session_->phase() == routing::LoopSession3::Phase::idle)
        session_->start(qobject_cast<desk::Desk3*>(desk), std::nullopt);
    else
        session_->stop(std::string());
}

bool LoopWorkspaceModel3::addToProject(QObject* desk) {
    // Refused while playback holds any state, the same test that routed() gives the view.
    if (!session_ || routed()) return false;
    auto* project = qobject_cast<desk::Desk3*>(desk);
    if (!project) return false;
    return session_->insert(project);
}

QString LoopWorkspaceModel3::addBus() {
    if (!session_) return {};
    const auto name = nextBusName(session_->edits().patch.graph.buses);
    // No name on offer means no bus is added, and the caller gets an empty id.
    if (!name) return {};
    // Built outside the edit so that its id is known here and can be returned to the view.
    const auto bus = routing::LoopBus3::make(*name);
    session_->edit([&](routing::LoopPatch3& patch) { patch.graph.buses.push_back(bus); });
    return q(bus.id.text());
}

// Shared path of the mute, gain, pan and reset actions. The cable is looked up inside the edit, in
// the patch passed to it, because a pointer from find() is const and belongs to the current edits.
// An id that no cable has leaves the patch as it was.
void LoopWorkspaceModel3::changeCable(const QString& cable, const std::function<void(routing::LoopCable3&)>& change) {
    if (!session_) return;
    const auto id = Uuid::parse(cable.toStdString());
    if (!id) return;
    session_->edit([&](routing::LoopPatch3& patch) {
        for (auto& c : patch.graph.cables)
            if (c.id == *id) {
                change(c);
                return;
            }
    });
}

void LoopWorkspaceModel3::setMuted(const QString& cable, bool muted) {
    changeCable(cable, [&](routing::LoopCable3& c) { c.muted = muted; });
}

void LoopWorkspaceModel3::setGain(const QString& cable, double db) {
    changeCable(cable, [&](routing::LoopCable3& c) { c.gainDB = db; });
}

void LoopWorkspaceModel3::setPan(const QString& cable, double pan) {
    changeCable(cable, [&](routing::LoopCable3& c) { c.pan = pan; });
}

void LoopWorkspaceModel3::reset(const QString& cable) {
    changeCable(cable, [](routing::LoopCable3& c) {
        c.gainDB = 0;
        // The default depends on the cable's source, so it is worked out from the cable being
        // edited. The mute is left as it is.
        c.pan = defaultPan(c.source);
    });
}

// Rewiring is the session's to refuse (while running it says why), never a silent gate of the view's.
void LoopWorkspaceModel3::disconnect(const QString& cable) {
    if (!session_) return;
    const auto id = Uuid::parse(cable.toStdString());
    if (!id) return;
    session_->edit([&](routing::LoopPatch3& patch) {
        auto& cables = patch.graph.cables;
        // remove_if only moves the remaining cables forward; erase then cuts off the rest. An
        // unknown id erases nothing.
        cables.erase(std::remove_if(cables.begin(), cables.end(), [&](const auto& c) { return c.id == *id; }),
                     cables.end());
    });
}

void LoopWorkspaceModel3::removeSource(const QString& cable) {
    if (!session_) return;
    const auto* c = find(cable);
    if (!c) return;
    // Copied before the edit, because the cable lies in the patch that the edit changes. The whole
    // source is removed, not just this cable.
    const auto source = c->source;
    session_->edit([&](routing::LoopPatch3& patch) { patch.remove(source); });
}

void LoopWorkspaceModel3::deselect() {
    if (session_) session_->select(std::nullopt);
}

void LoopWorkspaceModel3::chooseMonitor(const QString& port) {
    if (!session_) return;
    for (const auto& bus : session_->edits().patch.graph.buses)
        if (bus.monitor) {
            // Copied because the reference points into the session's buses, which setMonitor() may
            // change. Returning straight after also keeps the loop from going on over a changed
            // list; only the first monitored bus is set.
            const auto id = bus.id;
            session_->setMonitor(id, port.toStdString());
            return;
        }
}

void LoopWorkspaceModel3::step(bool forward) {
    if (!session_) return;
    auto t = session_->focusedTarget();
    // The flag for the asked direction must allow it and a step function must be present: with
    // forward false, canUndo is read and step(false) runs.
    if ((forward ? t.canRedo : t.canUndo) && t.step) t.step(forward);
}

void LoopWorkspaceModel3::restoreAll() {
    if (!session_) return;
    std::vector<std::string> keys;
    // The ids are gathered first, so stopping a route cannot disturb the walk over the routes.
    for (const auto& [id, route] : session_->playback().routes()) keys.push_back(id);
    for (const auto& id : keys) session_->playback().stop(id);
}

void LoopWorkspaceModel3::endDrags() {
    if (!session_) return;
    session_->drag(false);
    // A drag may be open in the session or in the selected playback rack, so both are ended; the
    // rack is absent when none is selected.
    if (auto* rack = session_->playback().selected()) rack->drag(false);
}

void LoopWorkspaceModel3::paneChanged() {
    if (!session_) return;
    // Drags end on every pane change, before the test below, since the control being dragged may
    // vanish with its pane.
    endDrags();
    if (session_->pane() == routing::LoopSession3::Pane::playback && session_->ownsWorkspace())
        session_->playback().scan();
}

void LoopWorkspaceModel3::opened() {
    if (!session_) return;
    // Scans only when no apps are listed yet, so reopening the window keeps an existing list;
    // paneChanged() scans whether or not there is one.
    if (session_->pane() == routing::LoopSession3::Pane::playback && session_->ownsWorkspace() &&
        session_->playback().apps().empty())
        session_->playback().scan();
}

}  // namespace quillmar::workspace
