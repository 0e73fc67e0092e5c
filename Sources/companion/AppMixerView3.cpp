/*
 * Presents a mixing session to QML as plain Qt values and turns the panel's gestures back into
 * calls on the session's desk and racks. Signals from the session, its desk, the listed racks and
 * the language switch lead to update(), which compares the listed ids, advances the revision and
 * announces the change; the getters then compute their answers afresh instead of keeping a copy.
 * One single-shot timer paces the poll for players while the panel is on screen, and another
 * delays the scroll to an opened rack. Setting a session rewires the connections and restarts the
 * poll if the panel is showing.
 */
#include "companion/AppMixerView3.h"

#include <QMetaObject>
#include <QUrl>

#include <exception>
#include <stdexcept>
#include <string>

#include "appaudio/PlaybackDesk3.h"
#include "appaudio/PlaybackRack3.h"
#include "companion/AppMixColumns3.h"
#include "companion/AppMixRowModel3.h"
#include "frame/StudioLanguage.h"
#include "frame/ViewRegistry3.h"
#include "routing/LoopSession3.h"

namespace quillmar::companion {

namespace {

// The length is passed explicitly because a string_view need not end in a null byte.
QString q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
QString q(const Words3& words, bool english) { return q(words.in(english)); }

QString tintName(AudioTint3 tint) {
    switch (tint) {
    case AudioTint3::accent: return QStringLiteral("accent");
    case AudioTint3::track1: return QStringLiteral("track1");
    case AudioTint3::track2: return QStringLiteral("track2");
    case AudioTint3::quiet: return QStringLiteral("quiet");
    }
    // Reached only by a value outside the named tints, such as one cast from an integer; it is
    // drawn as quiet.
    return QStringLiteral("quiet");
}

// The output menu's look for QML: ink "ink" (dark ink or white by skin), "quiet" or "" (the control's own);
// fill "ink" or "base".
QVariantMap outputStyle(const appMixRow::OutputMenuStyle3& style) {
    using Style = appMixRow::OutputMenuStyle3;
    return {{"borderless", style.borderless},
            {"indicator", style.indicator},
            {"ink", style.foreground == Style::Ink::ink     ? QStringLiteral("ink")
                    : style.foreground == Style::Ink::quiet ? QStringLiteral("quiet")
                                                            : QString()},
            {"padding", style.padding},
            {"height", style.height},
            {"fill", style.fill == Style::Fill::ink ? QStringLiteral("ink") : QStringLiteral("base")},
            {"fillOpacity", style.fillOpacity},
            {"radius", style.radius},
            {"minimumScale", style.minimumScale}};
}

}  // namespace

// Single-shot, so each wait has to be started by hand; a repeating timer would go on firing during
// a slow refresh.
PlayerPoll3::PlayerPoll3(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
}

void PlayerPoll3::start(std::function<bool()> due, std::function<void(std::function<void()>)> tick, int intervalMS) {
    // Makes the earlier run's generation stale, so a refresh it left unfinished can't restart the
    // timer for this one.
    stop();
    due_ = std::move(due);
    tick_ = std::move(tick);
    timer_.setInterval(intervalMS);
    running_ = true;
    // This number names the run and is captured by value below. On a new poll the first start()
    // gives 2 and the second 4, because stop() counts up too, so a completion still holding 2 no
    // longer matches.
    const auto generation = ++generation_;
    // Without this, every restart would leave one more stale handler on the timer.
    QObject::disconnect(&timer_, nullptr, this, nullptr);
    connect(&timer_, &QTimer::timeout, this, [this, generation] {
        if (generation != generation_ || !running_) return;
        // When nothing is due, the condition is simply asked again after another full interval.
        if (!due_ || !due_()) return wait();
        // The refresh may end after this object is destroyed, so the completion tests a guarded
        // pointer before it reads a member.
        QPointer<PlayerPoll3> self(this);
        tick_([self, generation] {
            if (self && self->running_ && self->generation_ == generation) self->wait();
        });
    });
    wait();
}

void PlayerPoll3::stop() {
    ++generation_;
    running_ = false;
    timer_.stop();
}

// Uses the interval set in start(); a call during a countdown begins it again.
void PlayerPoll3::wait() { timer_.start(); }

AppMixerView3::AppMixerView3(QObject* parent) : QObject(parent) {
    // Labels are built in the current language on each read, so a language switch needs no more
    // than the usual update.
    connect(&frame::StudioLanguage::shared(), &frame::StudioLanguage::englishChanged, this, &AppMixerView3::update);
    scrollWait_.setSingleShot(true);
    scrollWait_.setTimerType(Qt::PreciseTimer);
    connect(&scrollWait_, &QTimer::timeout, this, [this] {
        if (!session_) return;
        // The token comes from the latest restart, and an empty answer means there is nothing to
        // scroll to. The reduced flag is read at the moment of the scroll and goes out inverted,
        // as `animated`.
        const auto row = scroll_.due(scrollToken_, session_->playback().effectsID());
        if (!row.empty()) emit scrollTo(q(row), !reduced_);
    });
}

void AppMixerView3::setReduced(bool on) {
    if (on == reduced_) return;
    reduced_ = on;
    emit changed();
}

double AppMixerView3::scrollCurve(double progress) const { return appMixPanel::scrollCurve.value(progress); }

// Each change of the open rack replaces the scroll still waiting, so only the latest can scroll.
void AppMixerView3::effectsChanged() {
    scrollWait_.stop();
    if (!session_) return;
    // The request is restarted even when no rack is open or the panel isn't standalone, so the
    // stored token is renewed before the return below skips the timer.
    scrollToken_ = scroll_.restart(session_->playback().effectsID(), standalone_);
    if (!session_->playback().effectsID() || !standalone_) return;
    scrollWait_.start(appMixPanel::scrollDelayMS(reduced_));
}

QObject* AppMixerView3::sessionObject() const { return session_.data(); }

void AppMixerView3::setSession(QObject* object) {
    // An object of another type casts to null and is handled like clearing the session.
    auto* session = qobject_cast<routing::LoopSession3*>(object);
    if (session == session_) return;
    // The old session and desk may live on after the switch, so their connections are cut by hand;
    // otherwise they would keep triggering updates here.
    for (auto& c : watching_) QObject::disconnect(c);
    watching_.clear();
    session_ = session;
    if (session_) {
        auto& desk = session_->playback();
        // effectsIDChanged is connected twice. Qt calls slots in the order they were connected, so
        // the table is updated before effectsChanged() schedules the scroll.
        watching_ = {connect(session_, &routing::LoopSession3::changed, this, &AppMixerView3::update),
                     connect(&desk, &appaudio::PlaybackDesk3::changed, this, &AppMixerView3::update),
                     connect(&desk, &appaudio::PlaybackDesk3::scanningChanged, this, &AppMixerView3::update),
                     connect(&desk, &appaudio::PlaybackDesk3::statesChanged, this, &AppMixerView3::update),
                     connect(&desk, &appaudio::PlaybackDesk3::noticeChanged, this, &AppMixerView3::update),
                     connect(&desk, &appaudio::PlaybackDesk3::effectsIDChanged, this, &AppMixerView3::update),
                     connect(&desk, &appaudio::PlaybackDesk3::effectsIDChanged, this, &AppMixerView3::effectsChanged),
                     connect(&desk, &appaudio::PlaybackDesk3::appsChanged, this, &AppMixerView3::watchRacks)};
    }
    // Has to follow the assignment of session_, because it reads the racks from the new desk. With
    // a null session it only drops the old connections.
    watchRacks();
    // The running poll's callbacks hold the old session, so it is stopped and shown(true) starts
    // one for the new session. If that is null, the same call takes the stopping branch.
    poll_.stop();
    if (onScreen_) shown(true);
    emit sessionChanged();
    update();
}

// The desk announces only the selected rack's changes, but a route ends its switch on its own rack
// whether or not it is selected (its tooltip, fader and rack panel follow that flag), and every row shows
// its rack: each listed rack is watched, the selected one through the desk.
void AppMixerView3::watchRacks() {
    // Rebuilt from nothing whenever the desk's apps change, so a rack that stays listed doesn't
    // gain a second connection and one that has left stops triggering updates.
    for (auto& c : racks_) QObject::disconnect(c);
    racks_.clear();
    if (!session_) return;
    auto& desk = session_->playback();
    for (const auto& app : desk.apps()) {
        auto* rack = desk.profile(app.id);
        if (!rack) continue;
        racks_.push_back(connect(rack, &appaudio::PlaybackRack3::changed, this, [this, rack] {
            // The selection is tested when the signal arrives, not when connecting, so the test
            // stays right as the selection moves. Skipping the selected rack avoids building the
            // table twice for one change.
            if (!session_ || session_->playback().selected() != rack) update();
        }));
    }
}

void AppMixerView3::setStandalone(bool on) {
    if (on == standalone_) return;
    standalone_ = on;
    // The flag feeds the row list, the row facts and the column widths, so a full update with its
    // id comparison is needed, not just changed().
    update();
}

// Builds the rows once to compare their ids with the last list. The revision moves before either
// signal goes out, so a binding that re-reads it gets the new number, and idsChanged() comes first
// so that the list is current when changed() makes rows re-read themselves.
void AppMixerView3::update() {
    QStringList next;
    for (const auto& entry : rows()) next << entry.toMap().value(QStringLiteral("id")).toString();
    ++revision_;
    if (next != ids_) {
        ids_ = next;
        emit idsChanged();
    }
    emit changed();
}

// Builds the whole table and searches it, so the cost grows with the number of apps. An id that is
// no longer listed gives an empty map.
QVariantMap AppMixerView3::row(const QString& id) const {
    for (const auto& entry : rows()) {
        const auto map = entry.toMap();
        if (map.value(QStringLiteral("id")).toString() == id) return map;
    }
    return {};
}

bool AppMixerView3::english() const { return frame::StudioLanguage::shared().english(); }

// A missing session shows as scanning. A desk that has no answer yet about support counts as
// supported.
QString AppMixerView3::mainArea() const {
    if (!session_) return QStringLiteral("scanning");
    auto& desk = session_->playback();
    // The desk's last answer from the server: asking here would hold the window on the server.
    switch (appMixPanel::mainArea(desk.supported().value_or(true), desk.apps().empty(), desk.scanning())) {
    case appMixPanel::MainArea3::unsupported: return QStringLiteral("unsupported");
    case appMixPanel::MainArea3::scanning: return QStringLiteral("scanning");
    case appMixPanel::MainArea3::welcome: return QStringLiteral("welcome");
    case appMixPanel::MainArea3::list: return QStringLiteral("list");
    }
    return QStringLiteral("list");
}

QVariantList AppMixerView3::rows() const {
    QVariantList list;
    if (!session_) return list;
    const bool en = english();
    auto& desk = session_->playback();
    // Built once for all rows; QVariantList is implicitly shared, so putting it in each row
    // doesn't copy the devices.
    QVariantList devices;
    for (const auto& device : appMixRow::offeredDevices(session_->outputs()))
        devices.append(QVariantMap{{"id", q(device.id)}, {"name", q(device.name)}});
    for (const auto& entry : appMixPanel::rows(desk, standalone_)) {
        // One snapshot feeds the row's labels, symbols and tooltips, so they agree with one
        // another. The error text is read from the rack itself.
        const auto row = RowFacts3::read(desk, *entry.rack, session_->outputs(), entry.index, standalone_);
        const auto status = appMixRow::status(row);
        const auto route = appMixRow::routeButton(row);
        const auto favorite = appMixRow::favorite(row);
        const auto tint = playbackFader::tint(row.muted);
        QVariantMap m;
        m["id"] = q(row.id);
        m["name"] = q(row.name);
        m["index"] = row.index;
        m["divider"] = entry.divider;
        m["scrollID"] = q(entry.scrollID);
        m["colorKey"] = q(row.id);
        m["slot"] = appMixRow::embeddedSlot(row.index);
        m["glyph"] = q(appMixRow::glyphSymbol(row.index));
        m["playing"] = appMixRow::glyphPlaying(row);
        m["statusSymbol"] = q(status.symbol);
        m["statusText"] = q(status.text, en);
        m["statusTint"] = tintName(status.tint);
        m["favoriteSymbol"] = q(favorite.symbol);
        m["favoriteTitle"] = q(favorite.title, en);
        m["favoriteTint"] = tintName(favorite.tint);
        m["favoriteLabel"] = q(appMixRow::favoriteAccessibilityLabel(row, en));
        m["favoriteID"] = q(appMixRow::favoriteIdentifier(row));
        m["gain"] = row.gain;
        m["muted"] = row.muted;
        // No tint is a valid answer and goes out as an empty string.
        m["faderTint"] = tint ? tintName(*tint) : QString();
        // The locale follows the studio's language, not the system's, so the number matches the
        // texts around it.
        m["readout"] = playbackFader::readout(row.gain, en ? QLocale(QLocale::English) : QLocale(QLocale::Chinese));
        m["faderTitle"] = q(playbackFader::faderTitle(row.name, en));
        m["muteIcon"] = q(playbackFader::muteIcon(row.muted));
        m["muteTitle"] = q(playbackFader::muteTitle(row.name, row.muted, en));
        m["outputLabel"] = q(appMixRow::outputLabel(row, en));
        m["outputTooltip"] = q(appMixRow::outputTooltip(row, en));
        m["outputAccessible"] = q(appMixRow::outputAccessibilityLabel(row, en));
        m["outputSymbol"] = q(appMixRow::deviceSymbol(row.destination, row.chosen.empty()));
        m["outputTrailing"] = q(appMixRow::outputTrailingSymbol(row.outputLocked));
        m["outputLocked"] = row.outputLocked;
        m["outputValue"] = q(appMixRow::outputAccessibilityValue(row, en).value_or(std::string()));
        // The two looks differ only in the last flag; sending both lets QML switch between them
        // without another call.
        m["outputStyle"] = outputStyle(appMixRow::outputMenuStyle(row, false));
        m["outputStyleOver"] = outputStyle(appMixRow::outputMenuStyle(row, true));
        m["chosen"] = q(row.chosen);
        m["devices"] = devices;
        m["routeLabel"] = q(route.shown(), en);
        m["routeTooltip"] = q(route.tooltip(row.transitioning), en);
        m["routeSymbol"] = q(route.symbol());
        m["routeDisabled"] = route.disabled();
        m["routeOpacity"] = route.opacity();
        m["routeWaiting"] = route.waiting;
        m["routeSelected"] = route.circleSelected();
        m["routeLabelAccessible"] = q(appMixRow::routeAccessibilityLabel(row, en));
        m["routeID"] = q(appMixRow::routeIdentifier(row));
        // QML learns only whether the button routes; pressRoute() works out the exact kind again
        // at the press.
        m["routeKind"] = route.kind == appMixRow::RouteButton3::Kind::route ? QStringLiteral("route") : QStringLiteral("other");
        m["activeChain"] = row.activeChain;
        m["effectsTitle"] = q(Words3{"效果器", "Effects"}, en);
        m["effectsLabel"] = q(appMixRow::effectsAccessibilityLabel(row, en));
        m["effectsValue"] = q(appMixRow::effectsValue(row), en);
        m["effectsRotation"] = appMixRow::effectsChevronRotation(row);
        m["problem"] = entry.rack->error();
        m["transitioning"] = row.transitioning;
        m["opened"] = row.opened;
        m["selected"] = row.selected;
        list.append(m);
    }
    return list;
}

QString AppMixerView3::routingStatus() const {
    if (!session_) return {};
    // No bar gives an empty text here and a disabled stop in stopEnabled(), which asks with the
    // same arguments.
    const auto bar = appMixPanel::routingBar(session_->phase(), session_->sharedBus().has_value());
    return bar ? q(bar->status, english()) : QString();
}

bool AppMixerView3::stopEnabled() const {
    if (!session_) return false;
    const auto bar = appMixPanel::routingBar(session_->phase(), session_->sharedBus().has_value());
    return bar && bar->stopEnabled;
}

QString AppMixerView3::footerText() const {
    if (!session_) return {};
    return q(appMixPanel::footer(!session_->playback().states().empty()).text, english());
}

bool AppMixerView3::footerWarning() const {
    // Same argument as in footerText(), so the flag and the text belong to the same footer.
    return session_ && appMixPanel::footer(!session_->playback().states().empty()).warning;
}

QString AppMixerView3::notice() const { return session_ ? session_->playback().notice() : QString(); }

QString AppMixerView3::effectsID() const {
    // No open rack and no session both give an empty string.
    return session_ ? QString::fromStdString(session_->playback().effectsID().value_or(std::string())) : QString();
}

QString AppMixerView3::applicationsFolder() const {
    const auto folder = appMixPanel::applicationsFolder();
    return folder ? QUrl::fromLocalFile(QString::fromStdString(folder->string())).toString() : QString();
}

// A non-null result proves that session_ is set, and the actions below rely on this: once they
// have checked the rack, they use session_ without a second test. Null covers both a missing
// session and an id without a profile.
appaudio::PlaybackRack3* AppMixerView3::rack(const QString& id) const {
    return session_ ? session_->playback().profile(id.toStdString()) : nullptr;
}

void AppMixerView3::shown(bool on) {
    // Recorded before the early return, so that setSession() can start the poll for a session that
    // arrives while the panel is already showing.
    onScreen_ = on;
    if (!on || !session_) {
        poll_.stop();
        scrollWait_.stop();
        // A panel that disappears in mid-drag may not get the release, so the selected rack's drag
        // is ended here.
        if (session_ && session_->playback().selected()) session_->playback().selected()->drag(false);
        emit pollingChanged();
        return;
    }
    // Both callbacks hold this guarded copy. If the session is destroyed while the poll runs, the
    // first answers false and no refresh is started.
    QPointer<routing::LoopSession3> session = session_;
    if (!session->playback().watching()) session->playback().scan();
    poll_.start(
        [session] {
            return session && appMixPanel::shouldPoll(session->ownsWorkspace(), session->playback().scanning());
        },
        [session](std::function<void()> done) {
            if (!session) return;
            // Handing `done` to the desk is what continues the poll: the next wait begins when the
            // desk calls it.
            session->playback().refreshPlayers(std::move(done));
        });
    emit pollingChanged();
}

// Devices first, then the applications.
void AppMixerView3::refresh() {
    if (!session_) return;
    session_->refresh();
    session_->playback().scan();
}

void AppMixerView3::toggleFavorite(const QString& id) {
    if (session_) session_->playback().toggleFavorite(id);
}

// While the route switches, the fader and the reset are off.
void AppMixerView3::toggleMute(const QString& id) {
    auto* r = rack(id);
    // Tested here too, because a press can arrive before the panel has redrawn the control.
    if (!r || r->transitioning()) return;
    auto& desk = session_->playback();
    // The callback captures locals by reference, so it may run only before this call returns. The
    // same holds in setGain() and dragGain().
    playbackFader::toggleMute(*r, [&] { desk.select(id); });
}

void AppMixerView3::setGain(const QString& id, double gain) {
    auto* r = rack(id);
    if (!r || r->transitioning()) return;
    auto& desk = session_->playback();
    playbackFader::change(*r, gain, [&] { desk.select(id); });
}

void AppMixerView3::dragGain(const QString& id, bool start) {
    auto* r = rack(id);
    // A rack in transition isn't turned away, unlike in setGain(), so a drag that began before the
    // switch can still report its end.
    if (!r) return;
    auto& desk = session_->playback();
    playbackFader::drag(*r, start, [&] { desk.select(id); });
}

void AppMixerView3::choose(const QString& id, const QString& outputID) {
    auto* r = rack(id);
    if (r) appMixRow::choose(session_->playback(), *r, outputID.toStdString());
}

void AppMixerView3::pressRoute(const QString& id) {
    auto* r = rack(id);
    if (!r) return;
    // The facts are read anew, since the button on screen may be older than the rack's state. The
    // row serves only to derive the button, and 0 fills in for a list position that isn't known
    // here.
    const auto row = RowFacts3::read(session_->playback(), *r, session_->outputs(), 0, standalone_);
    const auto button = appMixRow::routeButton(row);
    if (button.disabled()) return;
    QPointer<routing::LoopSession3> session = session_;
    // The guarded session makes the callback do nothing if it runs after the session is gone.
    appMixRow::pressRoute(session_->playback(), *r, button.kind, [session](appaudio::PlaybackRack3& rack) {
        if (session) session->redirect(&rack);
    });
}

void AppMixerView3::toggleEffects(const QString& id) {
    if (session_) session_->playback().toggleEffects(id);
}

void AppMixerView3::reset(const QString& id) {
    auto* r = rack(id);
    if (r && !r->transitioning()) appMixRow::resetRow(session_->playback(), *r);
}

void AppMixerView3::stopCapture() {
    // Applies the rule that enables the button, so a press that comes too late has no effect.
    if (!session_ || !stopEnabled()) return;
    session_->stop(std::string());
}

void AppMixerView3::imported(const QString& file) {
    if (!session_) return;
    // Workspace ownership is passed along, not tested here, so importFavorite() decides what it
    // means for the import.
    appMixPanel::importFavorite(session_->playback(), session_->ownsWorkspace(),
                                std::filesystem::path(file.toStdString()), english());
}

void AppMixerView3::importFailed(const QString& why) {
    if (!session_) return;
    // The message is wrapped as an exception without being thrown, so a failed pick goes through
    // importFavorite() like a chosen file.
    appMixPanel::importFavorite(session_->playback(), session_->ownsWorkspace(),
                                std::make_exception_ptr(std::runtime_error(why.toStdString())), english());
}

// The three widths come from the same measurement with the same arguments, so for one total width
// they belong to one layout.
double AppMixerView3::nameWidth(double width) const { return AppMixColumns3::measure(width, standalone_).name; }
double AppMixerView3::outputWidth(double width) const { return AppMixColumns3::measure(width, standalone_).output; }
double AppMixerView3::actionWidth(double width) const { return AppMixColumns3::measure(width, standalone_).action; }

void registerCompanionViews() {
    // Each entry pairs a view name with its QML address and the properties it takes, so a property
    // renamed in the QML has to be renamed here as well.
    frame::ViewRegistry3::shared().add(QStringLiteral("AppMixerPanel3"),
                                       QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Companion/AppMixerPanel3.qml")),
                                       {{"session", "QtObject"}});
    frame::ViewRegistry3::shared().add(QStringLiteral("VirtualSendPanel3"),
                                       QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Companion/VirtualSendPanel3.qml")),
                                       {{"session", "QtObject"}, {"desk", "QtObject"}, {"receiver", "string"}, {"bus", "string"}});
    frame::ViewRegistry3::shared().add(QStringLiteral("EmbeddedAudio3"),
                                       QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Companion/EmbeddedAudio3.qml")),
                                       {{"desk", "QtObject"}, {"accept", "var"}, {"close", "var"}, {"audioTermination3", "QtObject"}});
}

}  // namespace quillmar::companion
