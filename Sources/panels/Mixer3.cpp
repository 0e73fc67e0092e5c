/*
 * Turns the desk's tracks into a list of QML maps and turns QML gestures back into edits of one
 * track. pull() builds that list and is the only writer of strips_ and focus_; it runs on session
 * changes and after the desk, layout or language is set. Setters go the other way through edit(),
 * which finds the track by id, changes a copy and applies it. The last methods are plain
 * calculations that leave the desk alone.
 */
#include "panels/Mixer3.h"

#include <QVariantMap>
#include <algorithm>

#include "frame/Language.h"
#include "panels/Dial3.h"

namespace quillmar::panels {

using document::Part3;

// A lane that exists with an empty point list counts as having no curve.
bool Strip3::curve(const Part3& part, std::string_view lane) {
    const auto found = part.curves->find(lane);
    return found != part.curves->end() && !found->second.empty();
}

// The last range serves sendA and sendB, and would serve any other lane name too.
std::pair<double, double> Strip3::laneRange(std::string_view lane) {
    if (lane == "volume") return {0, 1.5};
    if (lane == "pan") return {-1, 1};
    if (lane == "pitch") return {-24, 24};
    return {0, 1};
}

// Raising volume from 1.0 to 1.2 gives a delta of 0.2, so points at 0.5 and 1.4 become 0.7 and
// 1.5. Clamping loses shape: going back to 1.0 yields 0.5 and 1.3.
void Strip3::set(Part3& part, std::string_view lane, double Part3::*field, double value) {
    // Read before the write below, since the curve moves by the difference.
    const double old = part.*field;
    part.*field = value;
    if (!curve(part, lane)) return;
    const double delta = value - old;
    const auto [low, high] = laneRange(lane);
    // curve() has just found this lane, so find() cannot return end() here.
    auto& points = part.curves.edit().find(lane)->second;
    for (auto& point : points) {
        double v = point.value + delta;
        if (v < low) v = low;
        if (v > high) v = high;
        point.value = v;
    }
}

std::string Strip3::keyName(const Part3& part, const std::vector<Part3>& sources, bool english) {
    if (part.sidechain) {
        for (const auto& source : sources)
            if (source.id == *part.sidechain) return english ? frame::label(source.name, true) : source.name;
    }
    return english ? "Off" : "关闭";
}

void Strip3::choose(Part3& part, std::optional<Uuid> key) {
    part.sidechain = key;
    // Only a depth of exactly 0 is replaced; 0.1 stays as it is when another key is chosen.
    if (key && part.ducking == 0) part.ducking = 0.4;
}

MixerState3::MixerState3(QObject* parent) : QObject(parent) {}

void MixerState3::setDeskObject(QObject* object) {
    auto* desk = qobject_cast<desk::Desk3*>(object);
    if (desk == desk_) return;
    watch_.clear();
    desk_ = desk;
    if (desk) watch_.add(connect(desk, &desk::Desk3::sessionChanged, this, &MixerState3::pull));
    pull();
    emit changed();
}

// pull() runs first, so the strips already match the new layout when changed() makes QML read
// stripWidth again.
void MixerState3::setNarrow(bool value) {
    if (value == narrow_) return;
    narrow_ = value;
    pull();
    emit changed();
}

void MixerState3::setEnglish(bool value) {
    if (value == english_) return;
    english_ = value;
    pull();
    emit changed();
}

// The strips are built anew only when the score revision, the focus, the layout or the language
// changes; playback, meters and messages leave them alone.
void MixerState3::pull() {
    // The key joins everything that triggers a rebuild. With no desk, wide and not English, it is
    // "none|wz". As key_ starts empty, the first pull() always builds.
    std::string key = "none";
    if (desk_) {
        const auto& session = desk_->session();
        key = session.scoreRevision().text() + '|' + session.current().focus.text();
    }
    key += std::string("|") + (narrow_ ? "n" : "w") + (english_ ? "e" : "z");
    if (key == key_) return;
    key_ = key;
    ++builds_;
    strips_.clear();
    // Stays -1 when no track has the focus, which centre() takes as "do not scroll".
    focus_ = -1;
    if (desk_) {
        const auto& parts = *desk_->session().current().score.parts;
        const int focused = desk_->index();
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const auto& p = parts[i];
            const bool current = static_cast<int>(i) == focused;
            if (current) focus_ = static_cast<int>(i);
            QVariantList keys;
            for (const auto& source : parts) {
                // A track is not offered as its own sidechain key.
                if (source.id == p.id) continue;
                keys.push_back(QVariantMap{
                    {QStringLiteral("id"), QString::fromStdString(source.id.text())},
                    {QStringLiteral("name"), QString::fromStdString(english_ ? frame::label(source.name, true) : source.name)},
                    {QStringLiteral("checked"), p.sidechain && *p.sidechain == source.id},
                });
            }
            // Numbers count from 1 with at least two digits: index 0 gives "01", index 9 gives
            // "10" and index 99 gives "100".
            std::string number = std::to_string(i + 1);
            if (number.size() < 2) number.insert(number.begin(), '0');
            strips_.push_back(QVariantMap{
                {QStringLiteral("id"), QString::fromStdString(p.id.text())},
                {QStringLiteral("index"), static_cast<int>(i)},
                {QStringLiteral("number"), QString::fromStdString(number)},
                {QStringLiteral("name"), QString::fromStdString(english_ ? frame::label(p.name, true) : p.name)},
                {QStringLiteral("instrument"), static_cast<int>(p.instrument)},
                {QStringLiteral("current"), current},
                {QStringLiteral("volume"), p.volume},
                {QStringLiteral("pan"), p.pan},
                {QStringLiteral("sendA"), p.sendA},
                {QStringLiteral("sendB"), p.sendB},
                {QStringLiteral("highDB"), p.highDB},
                {QStringLiteral("midDB"), p.midDB},
                {QStringLiteral("lowDB"), p.lowDB},
                {QStringLiteral("mute"), p.mute},
                {QStringLiteral("solo"), p.solo},
                {QStringLiteral("keyed"), p.sidechain.has_value()},
                {QStringLiteral("keyName"), QString::fromStdString(Strip3::keyName(p, parts, english_))},
                {QStringLiteral("keys"), keys},
                {QStringLiteral("ducking"), p.ducking},
                {QStringLiteral("volumeAutomated"), Strip3::curve(p, "volume")},
                {QStringLiteral("panAutomated"), Strip3::curve(p, "pan")},
                {QStringLiteral("sendAAutomated"), Strip3::curve(p, "sendA")},
                {QStringLiteral("sendBAutomated"), Strip3::curve(p, "sendB")},
            });
        }
    }
    // Sent once both strips_ and focus_ are complete, since strips and focusIndex share this
    // signal.
    emit stripsChanged();
}

// The common path of the track setters. A malformed id or a track that is gone returns early
// without a signal. The change acts on a copy of the track taken from the desk at call time, so it
// does not depend on what the strips show.
template <class Edit>
void MixerState3::edit(const QString& id, Edit&& change) {
    if (!desk_) return;
    const auto wanted = Uuid::parse(id.toStdString());
    if (!wanted) return;
    const auto& parts = *desk_->session().current().score.parts;
    const auto found = std::find_if(parts.begin(), parts.end(), [&](const Part3& p) { return p.id == *wanted; });
    if (found == parts.end()) return;
    Part3 copy = *found;
    change(copy);
    // parts and found point into the session's score, so neither is used after this call.
    desk_->apply(copy);
    // A refused edit leaves the session as it was: show the committed values again.
    emit stripsChanged();
}

void MixerState3::setVolume(const QString& id, double value) {
    edit(id, [&](Part3& p) { Strip3::set(p, "volume", &Part3::volume, value); });
}

void MixerState3::setPan(const QString& id, double value) {
    edit(id, [&](Part3& p) { Strip3::set(p, "pan", &Part3::pan, value); });
}

void MixerState3::setSend(const QString& id, bool b, double value) {
    // The lane name and the member must be picked by the same flag, or one send's curve would move
    // with the other's value.
    edit(id, [&](Part3& p) { Strip3::set(p, b ? "sendB" : "sendA", b ? &Part3::sendB : &Part3::sendA, value); });
}

void MixerState3::setBand(const QString& id, int band, double value) {
    edit(id, [&](Part3& p) { (band == 0 ? p.highDB : band == 1 ? p.midDB : p.lowDB) = value; });
}

// Flips the state held by the desk, not the one drawn in QML.
void MixerState3::toggleMute(const QString& id) {
    edit(id, [](Part3& p) { p.mute = !p.mute; });
}

void MixerState3::toggleSolo(const QString& id) {
    edit(id, [](Part3& p) { p.solo = !p.solo; });
}

void MixerState3::chooseKey(const QString& id, const QString& key) {
    std::optional<Uuid> chosen;
    if (!key.isEmpty()) {
        chosen = Uuid::parse(key.toStdString());
        // Returning matters: going on with chosen empty would switch the sidechain off instead of
        // ignoring a malformed key.
        if (!chosen) return;
    }
    edit(id, [&](Part3& p) { Strip3::choose(p, chosen); });
}

void MixerState3::setDucking(const QString& id, double value) {
    edit(id, [&](Part3& p) { p.ducking = std::clamp(value, 0.0, 1.0); });
}

// Emits nothing itself; the strips follow when the desk's sessionChanged reaches pull().
void MixerState3::focus(const QString& id) {
    if (!desk_) return;
    if (const auto wanted = Uuid::parse(id.toStdString())) desk_->setFocus(*wanted);
}

// Ten wide strips give a content of 10 + 1660 + 63 = 1733. With focus 4 the strip's middle is 5 +
// 4 * 173 + 83 = 780, so a 600 wide view scrolls to 480. Focus 0 gives 0 and focus 9 stops at
// 1133.
double MixerState3::centre(double viewWidth) const {
    if (focus_ < 0) return 0;
    const double w = stripWidth();
    // focus_ starts at 0 before any strips exist, so the gap count is kept from becoming -1.
    const double content = 10 + static_cast<double>(strips_.size()) * w +
                           static_cast<double>(std::max<qsizetype>(strips_.size() - 1, 0)) * 7;
    const double middle = 5 + static_cast<double>(focus_) * (w + 7) + w / 2;
    // The inner max keeps the upper bound at 0 or more when the view is wider than the content, as
    // std::clamp needs ordered bounds.
    return std::clamp(middle - viewWidth / 2, 0.0, std::max(content - viewWidth, 0.0));
}

QString MixerState3::dialNumber(double v, double lower, double upper, bool pan) const {
    return QString::fromStdString(Dial3::number(v, lower, upper, pan));
}

// For pan at 0, dragging up 13 points gives 13 / 130 * 2 = 0.2. Results closer to 0 than 1/160 of
// the range snap to 0.
double MixerState3::dialDrag(double amount, double lower, double upper, double dy) const {
    return Dial3::drag(amount, lower, upper, dy);
}

double MixerState3::dialStep(double amount, double lower, double upper, bool up) const {
    return Dial3::step(amount, lower, upper, up);
}

QString MixerState3::volumeDb(double v) const { return QString::fromStdString(Volume3::db(v)); }

// Works on fader position: gain 1.5 is position 1, so 50 points down gives 0.5 and a gain of 1.5 *
// 0.25 = 0.375. Gains within 0.018 of 1 snap to 1.
double MixerState3::volumeDrag(double value, double dy) const { return Volume3::drag(value, dy); }

// Steps by 0.02 of gain, not of position, and stops at 0 and 1.5.
double MixerState3::volumeStep(double value, bool up) const { return Volume3::step(value, up); }

double MixerState3::volumePosition(double value) const { return Volume3::position(value); }

}  // namespace quillmar::panels
