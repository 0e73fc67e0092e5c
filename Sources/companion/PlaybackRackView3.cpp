/*
 * Exposes one application's effect rack to QML as plain values and forwards the panel's changes to
 * it. The session and the application ID together select the rack; follow() rewires the signals
 * when either changes or the application list does, and update() tells QML to read again. Changes
 * take no shortcut back to the view: the panel model edits the rack, whose changed signal leads to
 * update(). No rack pointer is stored, so a read or a change looks the rack up anew.
 */
#include "companion/PlaybackRackView3.h"

#include <string>

#include "appaudio/PlaybackDesk3.h"
#include "appaudio/PlaybackRack3.h"
#include "companion/PlaybackRackPanelModel3.h"
#include "frame/StudioLanguage.h"
#include "routing/LoopSession3.h"

namespace quillmar::companion {

namespace {

using playbackRackPanel::Insert;

QString q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
bool english() { return frame::StudioLanguage::shared().english(); }
QString kindName(Insert insert) { return insert == Insert::eq ? QStringLiteral("eq") : QStringLiteral("compressor"); }
// The reverse of kindName(). An unknown kind gives nullopt, which turns the calling change into no
// action.
std::optional<Insert> kindOf(const QString& kind) {
    if (kind == QLatin1String("eq")) return Insert::eq;
    if (kind == QLatin1String("compressor")) return Insert::compressor;
    return std::nullopt;
}

}  // namespace

PlaybackRackView3::PlaybackRackView3(QObject* parent) : QObject(parent) {
    // Titles and labels are translated while rows() and addable() run, so a language switch needs
    // a fresh read.
    connect(&frame::StudioLanguage::shared(), &frame::StudioLanguage::englishChanged, this, &PlaybackRackView3::update);
}

// The panel going away ends any drag its faders left open.
PlaybackRackView3::~PlaybackRackView3() {
    if (auto* r = rack()) r->drag(false);
}

QObject* PlaybackRackView3::sessionObject() const { return session_.data(); }

void PlaybackRackView3::setSession(QObject* object) {
    // The cast gives null for an object of another type, which then clears the session.
    auto* session = qobject_cast<routing::LoopSession3*>(object);
    if (session == session_) return;
    session_ = session;
    follow();
    emit sourceChanged();
}

void PlaybackRackView3::setAppID(const QString& id) {
    if (id == appID_) return;
    appID_ = id;
    follow();
    emit sourceChanged();
}

void PlaybackRackView3::setStandalone(bool on) {
    if (on == standalone_) return;
    standalone_ = on;
    // The flag only alters row opacity, so no signal needs rewiring.
    update();
}

// The old connections go first; otherwise a second pass would deliver signals twice, and the
// previous rack would keep updating this view. The application list is watched so that the rack is
// looked up and connected again when the list changes.
void PlaybackRackView3::follow() {
    QObject::disconnect(watching_);
    QObject::disconnect(listing_);
    if (session_) listing_ = connect(&session_->playback(), &appaudio::PlaybackDesk3::appsChanged, this, &PlaybackRackView3::follow);
    if (auto* r = rack()) watching_ = connect(r, &appaudio::PlaybackRack3::changed, this, &PlaybackRackView3::update);
    update();
}

// Stores the new kinds and revision before emitting, so handlers read current values. Moving an
// equaliser fader leaves the list at "eq", so only changed() fires; adding the compressor makes it
// "eq", "compressor" and fires kindsChanged() first.
void PlaybackRackView3::update() {
    QStringList next;
    for (const auto& row : rows()) next << row.toMap().value(QStringLiteral("kind")).toString();
    // Rises on each update, giving a QML binding that calls row() something to depend on, since an
    // invokable has no notify signal.
    ++revision_;
    if (next != kinds_) {
        kinds_ = next;
        emit kindsChanged();
    }
    emit changed();
}

QVariantMap PlaybackRackView3::row(const QString& kind) const {
    for (const auto& row : rows())
        if (row.toMap().value(QStringLiteral("kind")).toString() == kind) return row.toMap();
    return {};
}

// Null without a session or an ID, and whenever profile() returns null, so callers check before
// use.
appaudio::PlaybackRack3* PlaybackRackView3::rack() const {
    return session_ && !appID_.isEmpty() ? session_->playback().profile(appID_.toStdString()) : nullptr;
}

bool PlaybackRackView3::signalChain() const {
    auto* r = rack();
    return r && playbackRackPanel::header(r->profile()).signalChain;
}

QVariantList PlaybackRackView3::addable() const {
    QVariantList list;
    if (auto* r = rack())
        for (const auto insert : playbackRackPanel::header(r->profile()).addable)
            list.append(QVariantMap{{"kind", kindName(insert)}, {"title", q(playbackRackPanel::title(insert).in(english()))}});
    return list;
}

bool PlaybackRackView3::canReset() const {
    auto* r = rack();
    return r && playbackRackPanel::header(r->profile()).reset;
}

bool PlaybackRackView3::canBypassAll() const {
    auto* r = rack();
    return r && playbackRackPanel::header(r->profile()).bypassAll;
}

bool PlaybackRackView3::allBypassed() const {
    auto* r = rack();
    return r && r->profile().bypassed;
}

QVariantList PlaybackRackView3::rows() const {
    QVariantList list;
    auto* r = rack();
    if (!r) return list;
    const bool en = english();
    const auto& profile = r->profile();
    for (const auto& row : playbackRackPanel::rows(profile, standalone_)) {
        QVariantList controls;
        int index = 0;
        for (const auto& c : playbackRackPanel::controls(row.insert)) {
            const double v = c.value(profile);
            // The index is the position change() expects back.
            controls.append(QVariantMap{{"index", index++},
                                        {"title", q(c.title.in(en))},
                                        {"low", c.low},
                                        {"high", c.high},
                                        {"step", c.step},
                                        {"value", v},
                                        {"readout", q(playbackRackPanel::readout(c.format, v))}});
        }
        // The effect's own flag, kept apart from inactive: with the chain bypassed and the
        // equaliser's own flag off, bypassed is false while inactive is true.
        const bool ownBypass = row.insert == Insert::eq ? profile.eq.bypassed : profile.compressor.bypassed;
        list.append(QVariantMap{{"kind", kindName(row.insert)},
                                {"number", q(row.number)},
                                {"title", q(playbackRackPanel::title(row.insert).in(en))},
                                {"bypassed", ownBypass},
                                {"bypassTitle", q(playbackRackPanel::bypass.in(en))},
                                {"bypassLabel", q(playbackRackPanel::bypassLabel(row.insert, en))},
                                {"moveTitle", q(row.moveTitle.in(en))},
                                {"moveIcon", q(row.moveIcon)},
                                {"moveEnabled", row.moveEnabled},
                                {"moveLabel", q(playbackRackPanel::moveLabel(row, en))},
                                {"removeLabel", q(playbackRackPanel::removeLabel(row.insert, en))},
                                {"inactive", row.inactive},
                                {"accent", row.tint == AudioTint3::accent},
                                {"opacity", row.opacity},
                                {"controls", controls}});
    }
    return list;
}

void PlaybackRackView3::add(const QString& kind) {
    auto* r = rack();
    if (const auto insert = kindOf(kind); r && insert) playbackRackPanel::add(*r, *insert);
}

void PlaybackRackView3::swap() {
    if (auto* r = rack()) playbackRackPanel::swap(*r);
}

void PlaybackRackView3::remove(const QString& kind) {
    auto* r = rack();
    if (const auto insert = kindOf(kind); r && insert) playbackRackPanel::remove(*r, *insert);
}

void PlaybackRackView3::bypassAll(bool bypassed) {
    if (auto* r = rack()) playbackRackPanel::setBypassAll(*r, bypassed);
}

void PlaybackRackView3::bypass(const QString& kind, bool bypassed) {
    auto* r = rack();
    if (const auto insert = kindOf(kind); r && insert) playbackRackPanel::setBypass(*r, *insert, bypassed);
}

void PlaybackRackView3::change(const QString& kind, int control, double value) {
    auto* r = rack();
    const auto insert = kindOf(kind);
    if (!r || !insert) return;
    const auto& list = playbackRackPanel::controls(*insert);
    // The index comes from QML, so it is checked before use. For "compressor", index 1 is the
    // ratio, and a proposed 4.2 is stored as 4.0.
    if (control < 0 || control >= int(list.size())) return;
    playbackRackPanel::change(*r, list[std::size_t(control)], value);
}

// Pass true before a fader's run of changes and false after it.
void PlaybackRackView3::drag(bool start) {
    if (auto* r = rack()) r->drag(start);
}

void PlaybackRackView3::reset() {
    if (auto* r = rack()) playbackRackPanel::reset(*r);
}

}  // namespace quillmar::companion
