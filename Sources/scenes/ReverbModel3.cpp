/*
 * Presents one `HallScenes3` panel to QML as values worked out on read and commands passed on.
 * setStudioObject() binds a studio and builds the panel on it; after that the getters read the
 * live song or the panel, and only the notice is served from a copy. Commands go to the panel, and
 * refresh() or the studio's own signals tell QML to read again. Removing or replacing a scene
 * takes two steps: askRemove() or askReplace() leaves a pending question on the panel, and
 * confirm() passes it the answer.
 */
#include "scenes/ReverbModel3.h"

#include <QVariantMap>

#include "core/Catalogue.h"
#include "core/Text.h"
#include "frame/Language.h"
#include "stage/Studio.h"

namespace quillmar::scenes {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

ReverbModel3::ReverbModel3(QObject* parent) : QObject(parent) {}
ReverbModel3::~ReverbModel3() = default;

QObject* ReverbModel3::studioObject() const { return studio_; }

// An object that is not a Studio casts to null and so detaches the model, just as null does.
// Setting the same studio again returns early, which keeps the panel's name, pending question and
// listening state.
void ReverbModel3::setStudioObject(QObject* object) {
    auto* studio = qobject_cast<stage::Studio*>(object);
    if (studio == studio_) return;
    // Cuts all connections from the old studio to this object, so its later signals cannot refresh
    // a panel built on another studio.
    if (studio_) disconnect(studio_, nullptr, this, nullptr);
    studio_ = studio;
    panel_.reset();
    if (studio_) {
        panel_ = std::make_unique<HallScenes3>(*studio_);
        // Opening shows the stage's current bar.
        panel_->choose(studio_->bar());
        // Taken before the connection is made, so the first songChanged compares with the real
        // count, and an edit that keeps the number of bars does not choose the bar again.
        bars_ = int(studio_->song().chords.size());
        connect(studio_, &stage::Studio::songChanged, this, [this] {
            // A new bar count keeps the chosen bar inside the song.
            const int bars = int(studio_->song().chords.size());
            if (bars != bars_) {
                bars_ = bars;
                panel_->choose(panel_->bar());
            }
            refresh();
        });
        // Texts are picked by language at read time, so a language switch needs nothing but a new
        // read.
        connect(studio_, &stage::Studio::enModeChanged, this, &ReverbModel3::refresh);
        connect(studio_, &stage::Studio::runningChanged, this, &ReverbModel3::stageRunning);
    }
    emit studioChanged();
    refresh();
}

void ReverbModel3::stageRunning() {
    // Cleared before refresh(), so the read that changed() sets off already finds the audition
    // ended.
    if (panel_ && !studio_->running()) panel_->listening = false;
    refresh();
}

void ReverbModel3::refresh() {
    emit changed();
    // The panel's notice is a plain field with no signal. Comparing it with the last one announced
    // lets noticeChanged() fire on a real change only, not with every changed().
    const QString notice = panel_ ? q(panel_->notice) : QString();
    if (notice != notice_) {
        notice_ = notice;
        emit noticeChanged();
    }
}

bool ReverbModel3::english() const { return studio_ && studio_->enMode(); }
// Without a studio english() is false, so the zh text is returned.
QString ReverbModel3::t(const QString& zh, const QString& en) const { return english() ? en : zh; }
int ReverbModel3::bar() const { return panel_ ? int(panel_->bar()) : 0; }
int ReverbModel3::barCount() const { return studio_ ? int(studio_->song().chords.size()) : 0; }
QString ReverbModel3::barTitle() const { return panel_ ? q(panel_->barTitle()) : QString(); }

QStringList ReverbModel3::barItems() const {
    QStringList out;
    for (int i = 0; panel_ && i < barCount(); ++i) out.push_back(q(panel_->barItem(i)));
    return out;
}

bool ReverbModel3::master() const { return studio_ && studio_->song().reverb.enabled; }
bool ReverbModel3::listening() const { return panel_ && panel_->listening; }
bool ReverbModel3::running() const { return studio_ && studio_->running(); }
QString ReverbModel3::modeLine() const { return panel_ ? q(panel_->modeLine()) : QString(); }
QString ReverbModel3::presetName() const { return panel_ ? q(panel_->presetName(studio_->song().reverb)) : QString(); }

QStringList ReverbModel3::presets() const {
    QStringList out;
    for (const HallPreset& p : Hall::presets()) out.push_back(q(english() ? p.en : p.cn));
    return out;
}

QVariantList ReverbModel3::parameters() const {
    QVariantList out;
    if (!studio_) return out;
    const Hall& h = studio_->song().reverb;
    const auto row = [&](double v, const std::string& readout) {
        return QVariantMap{{QStringLiteral("value"), v}, {QStringLiteral("readout"), q(readout)}};
    };
    out.push_back(row(h.mix, percent(h.mix)));
    out.push_back(row(h.decay, decayText(h.decay)));
    out.push_back(row(h.damping, percent(h.damping)));
    out.push_back(row(h.predelay, predelayText(h.predelay)));
    return out;
}

bool ReverbModel3::balancing() const { return panel_ && panel_->balancing; }

void ReverbModel3::setBalancing(bool on) {
    // The flag decides both what tracks() reports and what setTrack() writes, so the two move
    // together between pans and sends.
    if (!panel_ || panel_->balancing == on) return;
    panel_->balancing = on;
    refresh();
}

QVariantList ReverbModel3::tracks() const {
    QVariantList out;
    // Testing studio_ is enough to use panel_ below, since setStudioObject() creates the panel
    // whenever it accepts a studio.
    if (!studio_) return out;
    const Song& song = studio_->song();
    const auto& names = english() ? en() : cn();
    for (const std::int64_t t : song.tracks()) {
        QVariantMap m;
        m["track"] = int(t);
        // A track number may be negative or lie past the name list, and then gets no label. The
        // sign is tested before the unsigned cast, which would turn -1 into a huge index.
        m["label"] = t >= 0 && std::size_t(t) < names.size() ? q(names[std::size_t(t)]) : QString();
        if (panel_->balancing) {
            const auto found = song.pan.find(t);
            const double p = found == song.pan.end() ? 0 : found->second;
            // Maps a pan of -1 to 1 onto 0 to 1: -1 gives 0, a track with no stored pan counts as
            // 0 and gives 0.5, and 1 gives 1. The read-out keeps the unmapped pan.
            m["value"] = (p + 1) * 0.5;
            m["readout"] = q(panText(p));
        } else {
            const double v = panel_->send(t);
            m["value"] = v;
            m["readout"] = q(percent(v));
        }
        out.push_back(m);
    }
    return out;
}

bool ReverbModel3::automation() const { return studio_ && studio_->song().reverbAutomation; }
QString ReverbModel3::name() const { return panel_ ? q(panel_->name) : QString(); }

void ReverbModel3::setName(const QString& name) {
    if (!panel_) return;
    const std::string typed = name.toStdString();
    // The limit is applied before the comparison, so typing past the end of a name already at full
    // length counts as no change to the name.
    const std::string cut(text::graphemePrefix(typed, hallNameLength));
    if (cut == panel_->name) {
        // The field may hold more than is kept: tell it the cut text.
        if (cut != typed) emit changed();
        return;
    }
    panel_->name = cut;
    emit changed();
}

QString ReverbModel3::notice() const { return notice_; }
bool ReverbModel3::hasScene() const { return panel_ && panel_->scene().has_value(); }
bool ReverbModel3::full() const { return studio_ && studio_->song().halls.size() >= maxHallScenes; }
QString ReverbModel3::countText() const { return panel_ ? q(panel_->countText()) : QString(); }

QVariantList ReverbModel3::scenes() const {
    QVariantList out;
    if (!studio_) return out;
    const bool en = english();
    for (const HallScene& s : studio_->song().halls) {
        QVariantMap m;
        m["id"] = q(s.id.text());
        m["bar"] = int(s.bar);
        // Bars count from 0 in the song and from 1 on screen: bar 0 shows "01", bar 11 "12". Two
        // digits are a minimum, so bar 99 shows "100".
        m["number"] = QString::asprintf("%02d", int(s.bar + 1));
        m["name"] = q(frame::label(s.name, en));
        // A scene saved with its hall off shows the bypass text whatever mix it holds.
        m["detail"] = s.hall.enabled ? q(panel_->presetName(s.hall) + " · " + percent(s.hall.mix))
                                     : (en ? QStringLiteral("Bypass") : QStringLiteral("旁通"));
        m["current"] = s.bar == panel_->bar();
        out.push_back(m);
    }
    return out;
}

QString ReverbModel3::asking() const {
    if (!panel_ || !panel_->pending) return {};
    return panel_->pending->deleting ? QStringLiteral("remove") : QStringLiteral("replace");
}
QString ReverbModel3::askingTitle() const { return panel_ && panel_->pending ? q(panel_->pending->title) : QString(); }

void ReverbModel3::choose(int bar) {
    if (!panel_) return;
    panel_->choose(bar);
    refresh();
}

void ReverbModel3::setMaster(bool on) {
    // Unlike choose(), this does not call refresh() itself; the songChanged connection does so
    // when the studio reports the edit.
    if (panel_) panel_->setMaster(on);
}

void ReverbModel3::close() {
    if (studio_) studio_->setSheetText(QString());
}

void ReverbModel3::preview() {
    if (!panel_) return;
    panel_->preview();
    refresh();
}

void ReverbModel3::choosePreset(int index) {
    // A negative index is dropped before the unsigned cast, where it would become a huge number.
    // The upper end is left to the panel.
    if (panel_ && index >= 0) panel_->choosePreset(std::size_t(index));
}

void ReverbModel3::setParameter(int field, double value) {
    // The cast to Field takes any number unchecked, so only 0 to 3 may reach it.
    if (!panel_ || field < 0 || field > 3) return;
    panel_->setParameter(HallScenes3::Field(field), value);
}

void ReverbModel3::setTrack(int track, double value) {
    if (!panel_) return;
    // `track` is the song's own track number, as given under "track" by tracks(), not the row's
    // position in that list.
    if (panel_->balancing) {
        panel_->setPan(track, value);
    } else {
        panel_->setSend(track, value);
    }
}

void ReverbModel3::endAdjust() {
    if (panel_) panel_->endAdjust();
}

void ReverbModel3::setAutomation(bool on) {
    if (!panel_) return;
    panel_->setAutomation(on);
    refresh();
}

void ReverbModel3::store() {
    if (!panel_) return;
    panel_->capture(std::nullopt);
    refresh();
}

void ReverbModel3::askReplace() {
    if (!panel_) return;
    const auto scene = panel_->scene();
    if (!scene) return;
    // Only records the question; the song is left alone here. The false marks it as not deleting,
    // which makes asking() answer "replace".
    panel_->pending = HallScenes3::Confirmation{scene->id, false, panel_->barTitle() + " · " + scene->name};
    refresh();
}

void ReverbModel3::askRemove(const QString& id) {
    if (!panel_ || !studio_) return;
    const auto u = Uuid::parse(id.toStdString());
    if (!u) return;
    // Looks the id up in the live song, so an id that is no longer there changes nothing, and an
    // earlier pending question stays.
    for (const HallScene& s : studio_->song().halls) {
        if (s.id == *u) {
            panel_->pending = HallScenes3::Confirmation{s.id, true, s.name};
            refresh();
            return;
        }
    }
}

void ReverbModel3::load(const QString& id) {
    if (!panel_ || !studio_) return;
    const auto u = Uuid::parse(id.toStdString());
    if (!u) return;
    for (const HallScene& s : studio_->song().halls) {
        if (s.id == *u) {
            // A copy, because `s` refers into the song's own list and would dangle if loading
            // changed that list.
            const HallScene scene = s;
            panel_->load(scene);
            refresh();
            return;
        }
    }
}

void ReverbModel3::confirm(bool yes) {
    if (!panel_) return;
    panel_->confirm(yes);
    refresh();
}

void ReverbModel3::leave() {
    // Only an audition marked as listening is stopped; other playback goes on when the panel
    // closes. The flag is cleared later by stageRunning(), once the studio reports that it has
    // stopped.
    if (panel_ && panel_->listening && studio_) studio_->stop(true, false);
}

}  // namespace quillmar::scenes
