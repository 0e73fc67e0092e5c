/*
 * Feeds the quick panel from a LoopSession3 and turns its clicks and drags back into calls on the
 * session, its playback desk and the routed racks. Signals from those three and from the language
 * switch end in update(), which refreshes three cached lists and raises a revision number. The
 * other session facts are worked out when read, and come back false, zero or empty while no
 * session is held. Rows are addressed by string id, and rack actions look the id up again on each
 * call, so a row that has gone is ignored.
 */
#include "companion/QuickMenuView3.h"

#include <string>

#include <variant>

#include "appaudio/PlaybackDesk3.h"
#include "appaudio/PlaybackRack3.h"
#include "audiokit/AudioTexts3.h"
#include "companion/AppMixRowModel3.h"
#include "companion/AudioQuickMenuModel3.h"
#include "core/Files3.h"
#include "core/FailureText.h"
#include "core/Lang.h"
#include "frame/StudioLanguage.h"
#include "routing/LoopSession3.h"
#include "updater/BundleInfo3.h"
#include "updater/UpdaterSettings3.h"

namespace quillmar::companion {

namespace {

// Takes the length from the view, so the text needs no terminating zero; the bytes must be UTF-8.
QString q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
bool english() { return frame::StudioLanguage::shared().english(); }

// Indexed by the numeric value of the source's kind, so the order must follow that enum. A new
// kind needs its entry here, or sourceMap() would read past the end.
constexpr const char* sourceKinds[] = {"input", "interface", "application", "system"};

QVariantMap sourceMap(const routing::LoopSource3& source) {
    return {{"kind", QString::fromLatin1(sourceKinds[static_cast<int>(source.kind)])},
            {"id", QString::fromStdString(source.id)},
            {"channel", qint64(source.index)}};
}

}  // namespace

QuickMenuView3::QuickMenuView3(QObject* parent) : QObject(parent) {
    // Titles and readouts are built in the current language when read, so a switch has to raise
    // changed for the panel to read them again.
    connect(&frame::StudioLanguage::shared(), &frame::StudioLanguage::englishChanged, this, &QuickMenuView3::update);
    // Stand-alone and the studio's executable follow the keys this program was built with.
    const auto running = quickMenu::runningExecutable();
    // Without settings or a bundle, standalone_ stays false and studio_ stays empty, which also
    // keeps openStudio() from starting anything.
    if (const auto settings = updater::updaterSettings(); settings && settings->bundle) {
        standalone_ = quickMenu::standalone(*settings->bundle);
        const auto only = settings->bundle->value(updater::bundleKeys::audioOnly);
        // The key counts only when it holds a boolean; std::get on another type would throw, so
        // the alternative is tested first.
        const bool companionOnly = only && std::holds_alternative<bool>(*only) && std::get<bool>(*only);
        studio_ = quickMenu::studioExecutable(companionOnly, running).value_or(std::filesystem::path());
    }
    spawn_ = quickMenu::spawnAlone;
    loginItem_ = std::make_shared<const LoginItem3>(running);
}

QObject* QuickMenuView3::sessionObject() const { return session_.data(); }

// An object of another type casts to null and so clears the session, just as null does. The old
// session's connections go before the new ones are made, or it would keep driving update(). The
// rack connections are not touched here: update() swaps them once it sees a different set of
// racks.
void QuickMenuView3::setSession(QObject* object) {
    auto* session = qobject_cast<routing::LoopSession3*>(object);
    if (session == session_) return;
    for (auto& c : watching_) QObject::disconnect(c);
    watching_.clear();
    session_ = session;
    if (session_) {
        auto& desk = session_->playback();
        watching_ = {connect(session_, &routing::LoopSession3::changed, this, &QuickMenuView3::update),
                     connect(&desk, &appaudio::PlaybackDesk3::changed, this, &QuickMenuView3::update),
                     connect(&desk, &appaudio::PlaybackDesk3::statesChanged, this, &QuickMenuView3::update)};
    }
    update();
}

// Gathers the new lists first, then stores and announces each one only if it differs. When a gain
// moves, the ids compare equal and changed alone fires, so views bound to routes or buses keep
// their rows and reread the facts. When routes go from a, b to a, routesChanged fires first and
// changed follows. With no session the lists gather empty, which clears the rows.
void QuickMenuView3::update() {
    QStringList routes;
    QStringList buses;
    QVariantList sources;
    std::vector<const QObject*> racks;
    if (session_) {
        for (const auto& r : quickMenu::routes(session_->playback())) {
            routes << q(r.id);
            racks.push_back(r.rack);
        }
        for (const auto& b : session_->edits().patch.graph.buses) buses << q(b.id.text());
        for (const auto& source : session_->edits().patch.graph.connectedSources()) sources << sourceMap(source);
    }
    // Racks are compared by address and in order. Reconnecting only on a difference keeps one
    // connection for each entry; connecting on every pass would pile up duplicates, each calling
    // update() again.
    if (racks != racks_) {
        for (auto& c : rackWatch_) QObject::disconnect(c);
        rackWatch_.clear();
        racks_ = racks;
        for (const auto* rack : racks_)
            rackWatch_.push_back(connect(static_cast<const appaudio::PlaybackRack3*>(rack), &appaudio::PlaybackRack3::changed,
                                         this, &QuickMenuView3::update));
    }
    // Raised before the first signal, so a handler of any of the four signals already reads the
    // new number. It moves on every pass, even when no list changed.
    ++revision_;
    if (sources != sources_) {
        sources_ = sources;
        emit sourcesChanged();
    }
    if (routes != routes_) {
        routes_ = routes;
        emit routesChanged();
    }
    if (buses != buses_) {
        buses_ = buses;
        emit busesChanged();
    }
    emit changed();
}

bool QuickMenuView3::holdsTakes() const { return session_ && !session_->takes().empty(); }

bool QuickMenuView3::busy() const { return session_ && session_->busy(); }

// Collects the session's state into one set of facts and lets audioSummary() word it, with
// headerDetail() making the final line. The language is read once, so both parts agree. The patch
// is lent by pointer, so the facts must not outlive this call.
QString QuickMenuView3::detail() const {
    if (!session_) return {};
    auto& desk = session_->playback();
    audiokit::AudioSummaryFacts3 facts;
    facts.pane = session_->pane() == routing::LoopSession3::Pane::playback ? audiokit::AudioSummaryFacts3::Pane::playback
                                                                            : audiokit::AudioSummaryFacts3::Pane::canvas;
    facts.idle = session_->phase() == routing::LoopSession3::Phase::idle;
    facts.hasTakes = holdsTakes();
    facts.apps = desk.apps().size();
    facts.states = desk.states().size();
    facts.scanning = desk.scanning();
    facts.patch = &session_->edits().patch;
    const bool en = english();
    return q(quickMenu::headerDetail(busy(), audiokit::audioSummary(facts, en), en));
}

bool QuickMenuView3::readyToEdit() const { return session_ && session_->readyToEdit(); }

QStringList QuickMenuView3::presets() const {
    QStringList list;
    if (session_)
        for (const auto& name : session_->presetNames()) list << q(name);
    return list;
}

double QuickMenuView3::routesHeight() const {
    return session_ ? quickMenu::routesHeight(session_->playback().states().size()) : 0;
}

int QuickMenuView3::capturedHeight() const {
    return session_ ? quickMenu::capturedHeight(session_->edits().patch.graph) : 0;
}

// One rule for the bus rows and their actions: setBusGain(), toggleBusMute() and the start of
// busDrag() test it again, so a call from a row not yet redrawn is refused too.
bool QuickMenuView3::busEnabled() const {
    return session_ && quickMenu::busEnabled(session_->ownsWorkspace(), session_->closing(), session_->phase(),
                                             session_->readyToEdit());
}

// The pane travels to QML as a plain integer and comes back through showPane(), which casts it to
// the session's enum.
QVariantList QuickMenuView3::links() const {
    QVariantList list;
    const bool en = english();
    for (const auto& link : quickMenu::links(holdsTakes()))
        list.append(QVariantMap{{"title", q(link.title.in(en))}, {"symbol", q(link.symbol)}, {"pane", int(link.pane)}});
    return list;
}

QString QuickMenuView3::undoTitle() const { return session_ ? q(session_->target().undoTitle) : QString(); }
QString QuickMenuView3::redoTitle() const { return session_ ? q(session_->target().redoTitle) : QString(); }
bool QuickMenuView3::canUndo() const { return session_ && session_->target().canUndo; }
bool QuickMenuView3::canRedo() const { return session_ && session_->target().canRedo; }

void QuickMenuView3::history(bool forward) {
    if (session_) session_->history(forward);
}

void QuickMenuView3::setStandalone(bool on) {
    if (on == standalone_) return;
    standalone_ = on;
    update();
}

QString QuickMenuView3::studio() const { return QString::fromStdString(studio_.string()); }

void QuickMenuView3::setStudio(const QString& path) {
    studio_ = path.toStdString();
    update();
}

// The state read from the former item says nothing about the new one, so it is reset; moreShown()
// fills it in the next time the menu is shown. A null item is accepted and turns moreShown() and
// loginChanged() into no-ops.
void QuickMenuView3::setLoginItem(std::shared_ptr<const LoginItem3> item) {
    loginItem_ = std::move(item);
    login_ = {};
    update();
}

QStringList QuickMenuView3::moreItems() const {
    QStringList list;
    // The choice and order of the items come from quickMenu::moreItems(); this only maps them to
    // fixed keys, which do not change with the language. The login part rests on the status last
    // kept in login_, not on a fresh read.
    for (const auto item : quickMenu::moreItems(standalone_, !studio_.empty(), login_.login)) {
        switch (item) {
        case quickMenu::MoreItem3::openStudio: list << QStringLiteral("openStudio"); break;
        case quickMenu::MoreItem3::login: list << QStringLiteral("login"); break;
        case quickMenu::MoreItem3::allowLogin: list << QStringLiteral("allowLogin"); break;
        case quickMenu::MoreItem3::divider: list << QStringLiteral("divider"); break;
        case quickMenu::MoreItem3::quit: list << QStringLiteral("quit"); break;
        }
    }
    return list;
}

bool QuickMenuView3::loginOn() const { return quickMenu::loginShownOn(login_.login); }

QString QuickMenuView3::warning() const { return q(login_.warning); }

void QuickMenuView3::moreShown() {
    if (!loginItem_) return;
    quickMenu::loginShown(standalone_, *loginItem_, login_);
    update();
}

void QuickMenuView3::loginChanged(bool wanted) {
    if (!loginItem_) return;
    quickMenu::loginChanged(wanted, standalone_, *loginItem_, login_, english());
    update();
}

void QuickMenuView3::openStudio() {
    if (!standalone_ || studio_.empty()) return;
    const int error = quickMenu::startStudio(studio_, spawn_);
    const bool en = english();
    // Zero means the start worked. Any other number is wrapped in an exception that is never
    // thrown, only passed to describeFailure() for its wording, and the text appears through the
    // same warning property as a login failure.
    if (error != 0)
        login_.warning = describeFailure(
            std::make_exception_ptr(SystemFailure::of(tr2("无法打开 Studio", "Cannot open Studio"), studio_, error)), en);
    update();
}

// Searches the current routes on each call, so the facts are fresh and an application that has
// gone gives an empty map.
QVariantMap QuickMenuView3::route(const QString& id) const {
    if (!session_) return {};
    const bool en = english();
    for (const auto& r : quickMenu::routes(session_->playback())) {
        if (q(r.id) != id) continue;
        const auto& profile = r.rack->profile();
        // The readout takes its number format from the studio's language, not from the system's
        // locale. For canStep(), false asks about undo and true about redo, the same sense as
        // forward in routeHistory().
        return {{"id", id},
                {"name", q(r.name)},
                {"gain", profile.gain},
                {"muted", profile.muted},
                {"readout", playbackFader::readout(profile.gain, en ? QLocale(QLocale::English) : QLocale(QLocale::Chinese))},
                {"faderTitle", q(playbackFader::faderTitle(r.name, en))},
                {"muteIcon", q(playbackFader::muteIcon(profile.muted))},
                {"muteTitle", q(playbackFader::muteTitle(r.name, profile.muted, en))},
                {"undoLabel", q(quickMenu::undoLabel(r.name, en))},
                {"redoLabel", q(quickMenu::redoLabel(r.name, en))},
                {"canUndo", r.rack->canStep(false)},
                {"canRedo", r.rack->canStep(true)},
                {"transitioning", r.rack->transitioning()}};
    }
    return {};
}

namespace {
// Finds the rack anew for each action and returns null when the id is no longer routed. Callers
// use the pointer at once and do not store it.
appaudio::PlaybackRack3* routedRack(routing::LoopSession3* session, const QString& id) {
    if (!session) return nullptr;
    for (const auto& r : quickMenu::routes(session->playback()))
        if (q(r.id) == id) return r.rack;
    return nullptr;
}
}  // namespace

// The routes list's fader selects nothing first.
void QuickMenuView3::toggleMute(const QString& id) {
    if (auto* rack = routedRack(session_, id); rack && !rack->transitioning()) playbackFader::toggleMute(*rack, {});
}

void QuickMenuView3::setGain(const QString& id, double gain) {
    if (auto* rack = routedRack(session_, id); rack && !rack->transitioning()) playbackFader::change(*rack, gain, {});
}

// Unlike the mute and gain actions, this does not test transitioning(), so the end of a drag still
// reaches the rack if a transition began meanwhile.
void QuickMenuView3::dragGain(const QString& id, bool start) {
    if (auto* rack = routedRack(session_, id)) playbackFader::drag(*rack, start, {});
}

// canStep() is asked again here because the button may have been drawn before the history changed.
void QuickMenuView3::routeHistory(const QString& id, bool forward) {
    if (auto* rack = routedRack(session_, id); rack && rack->canStep(forward)) rack->history(forward);
}

// The application is selected before the pane is switched, so the mixer pane comes up with it
// already chosen.
void QuickMenuView3::showRoute(const QString& id) {
    if (!session_) return;
    session_->playback().select(id);
    session_->setPane(routing::LoopSession3::Pane::playback);
}

QVariantMap QuickMenuView3::bus(const QString& id) const {
    if (!session_) return {};
    const bool en = english();
    for (const auto& b : session_->edits().patch.graph.buses) {
        if (q(b.id.text()) != id) continue;
        const auto name = audiokit::displayName(b, en);
        return {{"id", id},
                {"name", q(name)},
                {"gainDB", b.gainDB},
                {"readout", q(quickMenu::busReadout(b.gainDB))},
                {"muted", b.muted},
                {"muteTitle", q(quickMenu::muteTitle(name, b.muted, en))}};
    }
    return {};
}

// A malformed id fails to parse and the call does nothing. The new patch is built from the one the
// session passes in, so the change goes through the session's own edit path. While a slider is
// dragged, these edits fall between the two drag() calls made by busDrag().
void QuickMenuView3::setBusGain(const QString& id, double gainDB) {
    const auto bus = Uuid::parse(id.toStdString());
    if (!session_ || !bus || !busEnabled()) return;
    session_->edit([&](routing::LoopPatch3& patch) { patch = quickMenu::withBusGain(patch, *bus, gainDB); });
}

void QuickMenuView3::toggleBusMute(const QString& id) {
    const auto bus = Uuid::parse(id.toStdString());
    if (!session_ || !bus || !busEnabled()) return;
    session_->edit([&](routing::LoopPatch3& patch) { patch = quickMenu::withBusMuteFlipped(patch, *bus); });
}

// The condition is tested when the drag begins; every end closes the group.
void QuickMenuView3::busDrag(bool start) {
    if (!session_) return;
    if (start) {
        if (!busEnabled()) return;
        // Remembers that a group was really opened. If the start was refused above, this stays
        // false and the matching end sends no drag(false) for a group that does not exist.
        dragging_ = true;
        session_->drag(true);
        return;
    }
    if (dragging_) session_->drag(false);
    dragging_ = false;
}

void QuickMenuView3::restore(const QString& id) {
    if (session_) session_->playback().stop(id);
}

// Routed applications are handled through the desk, and the session's own stop waits for the
// callback. The callback holds a guarded pointer, since the session may be destroyed before it
// runs.
void QuickMenuView3::stopAll() {
    if (!session_) return;
    QPointer<routing::LoopSession3> session = session_;
    quickMenu::stopEverything(session_->playback(), [session] {
        if (session) session->stop(std::string());
    });
}

void QuickMenuView3::loadPreset(const QString& name) {
    if (!session_ || !readyToEdit()) return;
    session_->loadPreset(name);
    session_->setPane(routing::LoopSession3::Pane::canvas);
}

// The cast checks no range, so pass only the pane values handed out by links().
void QuickMenuView3::showPane(int pane) {
    if (session_) session_->setPane(static_cast<routing::LoopSession3::Pane>(pane));
}

// A panel hidden in mid-drag may never report the drag's end. Without this, the session would stay
// in that drag group after the panel is shown again.
void QuickMenuView3::shown() {
    if (dragging_ && session_) session_->drag(false);
    dragging_ = false;
}

}  // namespace quillmar::companion
