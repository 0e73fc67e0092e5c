/*
 * Edits the hall reverbs of a desk's project and the room cues, which store copies of the first
 * hall. Reads look into the desk's current session each time. Edits go through install, which
 * changes a copy of the project, hands it to the desk and emits changed whether or not the desk
 * took it. The Room3 functions need only a project, so they work without a desk or a view.
 */
#include "panels/RoomPanel3.h"

#include <QVariantMap>
#include <algorithm>
#include <cmath>

#include "core/Files3.h"
#include "core/FailureText.h"
#include "desk/OpusCheckImpulse.h"
#include "document/BeatClock3.h"
#include "engine/Resources.h"

namespace quillmar::panels {

using document::Opus;
using document::RoomCue3;

namespace {

// The largest included impulse response we read: the cap of every audio read.
constexpr std::uint64_t impulseLimit = 188'743'680;

// Gives null for an index outside the halls, which callers treat as nothing to change. The sign is
// tested first, because a negative int cast to size_t turns into a huge number. The pointer holds
// only until the halls are resized.
Hall* hallAt(Opus& opus, int i) {
    if (i < 0 || static_cast<std::size_t>(i) >= opus.halls.size()) return nullptr;
    return &opus.halls[static_cast<std::size_t>(i)];
}

}  // namespace

std::string Room3::cueLabel(std::int64_t bar, double mix, bool english) {
    // Cut, not rounded: bar 3 with a mix of 0.459 reads "Bar 3  ·  45%".
    const auto percent = static_cast<long long>(std::trunc(mix * 100));
    if (english) return "Bar " + std::to_string(bar) + "  ·  " + std::to_string(percent) + "%";
    return "第 " + std::to_string(bar) + " 小节  ·  " + std::to_string(percent) + "%";
}

void Room3::writeA(Opus& opus, double t) {
    if (opus.halls.empty()) return;
    auto& cues = opus.rooms.edit();
    // Erasing before adding makes a second write at the same place a replacement: with cues at 4
    // and 8, writing at 4.000001 leaves 4.000001 and 8.
    std::erase_if(cues, [&](const RoomCue3& c) { return std::fabs(c.beat - t) < 1e-5; });
    cues.push_back(RoomCue3{t, opus.halls[0]});
    std::stable_sort(cues.begin(), cues.end(), [](const RoomCue3& a, const RoomCue3& b) { return a.beat < b.beat; });
}

void Room3::remove(Opus& opus, double beat) {
    // Exact equality works for a beat taken from cues(), which hands out the stored double
    // unchanged.
    std::erase_if(opus.rooms.edit(), [&](const RoomCue3& c) { return c.beat == beat; });
}

void Room3::preset(Opus& opus, int i, std::size_t preset) {
    const auto& presets = Hall::presets();
    Hall* hall = hallAt(opus, i);
    if (!hall || preset >= presets.size()) return;
    *hall = presets[preset].hall;
    // The impulse list can be shorter than the hall list, so a slot is emptied only where it
    // exists.
    if (static_cast<std::size_t>(i) < opus.impulses.size()) opus.impulses[static_cast<std::size_t>(i)] = Bytes();
}

RoomState3::RoomState3(QObject* parent) : QObject(parent) {}

void RoomState3::setDeskObject(QObject* object) {
    auto* desk = qobject_cast<desk::Desk3*>(object);
    if (desk == desk_) return;
    watch_.clear();
    desk_ = desk;
    if (desk) watch_.add(connect(desk, &desk::Desk3::sessionChanged, this, &RoomState3::changed));
    emit changed();
}

void RoomState3::setEnglish(bool value) {
    if (value == english_) return;
    english_ = value;
    emit changed();
}

QVariantList RoomState3::returns() const {
    QVariantList out;
    if (!desk_) return out;
    const auto& opus = desk_->session().current().score;
    // Only the first two halls are shown, as A and B; a project with fewer gives fewer rows.
    for (std::size_t i = 0; i < opus.halls.size() && i < 2; ++i) {
        const auto& h = opus.halls[i];
        const bool ir = i < opus.impulses.size() && !opus.impulses[i].empty();
        out.push_back(QVariantMap{
            {QStringLiteral("name"), i == 0 ? QStringLiteral("A") : QStringLiteral("B")},
            {QStringLiteral("ir"), ir},
            {QStringLiteral("enabled"), h.enabled},
            {QStringLiteral("mix"), h.mix},
            {QStringLiteral("decay"), h.decay},
            {QStringLiteral("damping"), h.damping},
            {QStringLiteral("predelay"), h.predelay},
        });
    }
    return out;
}

QVariantList RoomState3::cues() const {
    QVariantList out;
    if (!desk_) return out;
    const auto& opus = desk_->session().current().score;
    const document::BeatClock3 clock(opus.bars);
    for (const auto& cue : *opus.rooms) {
        // The clock's index counts from 0 and the label from 1.
        const auto bar = static_cast<std::int64_t>(clock.index(cue.beat)) + 1;
        out.push_back(QVariantMap{{QStringLiteral("beat"), cue.beat},
                                  {QStringLiteral("label"), QString::fromStdString(Room3::cueLabel(bar, cue.hall.mix, english_))}});
    }
    return out;
}

QStringList RoomState3::presets() const {
    QStringList out;
    for (const auto& p : Hall::presets()) out.push_back(QString::fromStdString(english_ ? p.en : p.cn));
    return out;
}

bool RoomState3::hallIRAvailable() const { return engine::Resources::main().find("SpaceIR", "wav").has_value(); }

// The desk receives one finished project, never a half-made change. An edit that finds nothing to
// alter, for example because of an index out of range, still installs its copy.
template <class Edit>
void RoomState3::install(Edit&& change) {
    if (!desk_) return;
    Opus copy = desk_->session().current().score;
    change(copy);
    desk_->install(std::move(copy));
    // A refusal leaves the project: the controls show the committed values again.
    emit changed();
}

void RoomState3::setEnabled(int i, bool on) {
    install([&](Opus& o) { if (Hall* h = hallAt(o, i)) h->enabled = on; });
}

// An unknown key leaves the hall as it was, and the number is stored as given, with no limits
// applied here.
void RoomState3::setValue(int i, const QString& key, double value) {
    install([&](Opus& o) {
        Hall* h = hallAt(o, i);
        if (!h) return;
        if (key == QLatin1String("mix")) h->mix = value;
        else if (key == QLatin1String("decay")) h->decay = value;
        else if (key == QLatin1String("damping")) h->damping = value;
        else if (key == QLatin1String("predelay")) h->predelay = value;
    });
}

void RoomState3::choosePreset(int i, int preset) {
    // Without this test, -1 would become a huge size_t; Room3::preset would turn it down, but an
    // unchanged copy would still be installed.
    if (preset < 0) return;
    install([&](Opus& o) { Room3::preset(o, i, static_cast<std::size_t>(preset)); });
}

void RoomState3::importIR(int i) {
    if (!desk_ || i < 0 || i > 1) return;
    // The return is named first, so that whatever reacts to the importing state finds the right
    // target.
    desk_->kind = i == 0 ? "A" : "B";
    desk_->setImporting(true);
}

void RoomState3::clearIR(int i) {
    install([&](Opus& o) {
        if (i >= 0 && static_cast<std::size_t>(i) < o.impulses.size()) o.impulses[static_cast<std::size_t>(i)] = Bytes();
    });
}

void RoomState3::hallIR(int i) {
    if (!desk_ || i < 0 || i > 1) return;
    const auto path = engine::Resources::main().find("SpaceIR", "wav");
    if (!path) return;
    Bytes bytes;
    // A failed read puts its text on the desk and ends here, before install, so the project stays
    // untouched.
    try {
        bytes = Files3::read(*path, impulseLimit);
    } catch (const std::exception& error) {
        desk_->setError(describeFailure(error, english_));
        return;
    }
    // A damaged or replaced resource would otherwise go into every save and fail every render.
    if (const auto refusal = desk::opus::checkImpulse(bytes)) {
        desk_->setError(*refusal);
        return;
    }
    install([&](Opus& o) {
        // Two slots are ensured so that B can be filled while A has none: with i = 1 and an empty
        // list, slot 0 stays empty.
        if (o.impulses.size() < 2) o.impulses.resize(2);
        o.impulses[static_cast<std::size_t>(i)] = bytes;
    });
}

void RoomState3::writeA() {
    if (!desk_) return;
    const double t = desk_->cursor();
    install([&](Opus& o) { Room3::writeA(o, t); });
}

// Moves the playhead even when no cue matches. The first cue at exactly this beat is then copied
// into return A, and the cue itself stays as it is.
void RoomState3::pressCue(double beat) {
    if (!desk_) return;
    desk_->seek(beat);
    install([&](Opus& o) {
        for (const auto& cue : *o.rooms)
            if (cue.beat == beat && !o.halls.empty()) {
                o.halls[0] = cue.hall;
                return;
            }
    });
}

void RoomState3::removeCue(double beat) {
    install([&](Opus& o) { Room3::remove(o, beat); });
}

}  // namespace quillmar::panels
