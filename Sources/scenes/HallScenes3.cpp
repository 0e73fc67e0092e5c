/*
 * Edits the song's hall reverb, per-track sends and pans, and the scenes that store a hall with
 * its sends for one bar. The song lives in the studio: each edit takes a studio snapshot, changes
 * a copy of the song and hands it back with setSong(). The selected bar, name field, notice and
 * the `listening` and `adjusting` flags are kept here. Continuous controls share one snapshot
 * through adjust(), while discrete actions take their own. The free functions above the methods
 * format values for display.
 */
#include "scenes/HallScenes3.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Song.h"
#include "core/SongHalls.h"
#include "core/Text.h"
#include "frame/Language.h"
#include "stage/Studio.h"

namespace quillmar::scenes {

// 0.125 gives 12.5 and shows as "13%". Infinity and NaN are caught before the cast, which is
// undefined for them.
std::string percent(double fraction) {
    const double rounded = std::round(fraction * 100);  // halves away from zero
    if (!std::isfinite(rounded)) return "0%";
    return std::to_string(static_cast<long long>(rounded)) + "%";
}

// Maps 0..1 linearly to 0.4..6 seconds; 0.5 gives 3.2.
std::string decayText(double v) { return text::fixed(0.4 + 5.6 * v, 2) + " s"; }

// Maps 0..1 to 0..120 ms, so 0.25 shows "30 ms"; a non-finite value shows "0 ms".
std::string predelayText(double v) {
    const double ms = std::round(120 * v);
    return (std::isfinite(ms) ? std::to_string(static_cast<long long>(ms)) : std::string("0")) + " ms";
}

// -0.3 shows "L 30". Centre is decided after rounding, so 0.004 shows "C" rather than "R 0".
std::string panText(double pan) {
    const double n = std::round(100 * std::fabs(pan));
    if (!std::isfinite(n) || n == 0) return "C";
    return (pan < 0 ? "L " : "R ") + std::to_string(static_cast<long long>(n));
}

std::string presetName(const Hall& hall, bool english) {
    for (const HallPreset& preset : Hall::presets()) {
        const Hall& h = preset.hall;
        // Values are compared exactly, so the smallest change to one of them turns the name to
        // "Custom". `enabled` is left out: switching the hall on or off keeps the preset's name.
        if (h.mix == hall.mix && h.decay == hall.decay && h.damping == hall.damping && h.predelay == hall.predelay &&
            h.legacy == hall.legacy) {
            return english ? preset.en : preset.cn;
        }
    }
    return english ? "Custom" : "自定义";
}

namespace {

// With 8 chords, bar 12 becomes 7; a song without chords gives bar 0.
std::int64_t clampBar(std::int64_t bar, const Song& song) {
    const auto last = std::max<std::int64_t>(std::int64_t(song.chords.size()) - 1, 0);
    return std::clamp<std::int64_t>(bar, 0, last);
}

std::string trimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

}  // namespace

bool HallScenes3::english() const { return studio_.enMode(); }

// Ends both playback and the current run of adjustments. With `adjusting` cleared, the next
// control change takes a new snapshot.
void HallScenes3::halt() {
    studio_.stop(true, false);
    listening = false;
    adjusting = false;
}

// Clamped on each read rather than only when chosen, because the song can become shorter while
// `target` stays the same.
std::int64_t HallScenes3::bar() const { return clampBar(target, studio_.song()); }

// Returns a copy, so the result outlives a later setSong().
std::optional<HallScene> HallScenes3::scene() const {
    const auto b = bar();
    for (const HallScene& s : studio_.song().halls) {
        if (s.bar == b) return s;
    }
    return std::nullopt;
}

std::string HallScenes3::barTitle() const {
    const std::string number = std::to_string(bar() + 1);
    return english() ? "Bar " + number : "第 " + number + " 小节";
}

double HallScenes3::send(std::int64_t track) const {
    const auto& tones = studio_.song().tones;
    const auto found = tones.find(track);
    // A list shorter than four values is outside the song's rules; it reads as the default send.
    if (found == tones.end() || found->second.size() < 4) return Song::defaultTones[3];
    return found->second[3];
}

std::string HallScenes3::presetName(const Hall& hall) const { return scenes::presetName(hall, english()); }

// Stops a running audition before the selection moves, then refills the name field from the scene
// on the new bar, or empties it. It also clears the notice, so callers set theirs afterwards.
void HallScenes3::choose(std::int64_t b) {
    if (listening) {
        studio_.stop(true, false);
        listening = false;
    }
    target = clampBar(b, studio_.song());
    const auto s = scene();
    name = s ? s->name : std::string();
    notice.clear();
}

// Stores the current hall and sends as a scene on the selected bar. `replacing` must equal the id
// of the scene now on that bar, or be empty when there is none; otherwise nothing changes. This
// keeps a bar from gaining a second scene and stops a late confirmation from overwriting a
// different one.
void HallScenes3::capture(const std::optional<Uuid>& replacing) {
    const auto current = scene();
    const std::optional<Uuid> c = current ? std::optional<Uuid>(current->id) : std::nullopt;
    if (c != replacing) return;
    Song song = studio_.song();
    // The limit applies only to additions, so a full list can still have scenes replaced.
    if (!replacing && song.halls.size() >= maxHallScenes) return;

    std::string title(text::graphemePrefix(trimmed(name), hallNameLength));
    Hall hall = song.reverb;
    // Cleared before the name is looked up, since presetName() compares `legacy` too.
    hall.legacy = false;
    if (title.empty()) title = presetName(hall);
    HallScene made;
    made.id = Uuid::make();
    made.bar = bar();
    made.name = title;
    made.hall = hall;
    // Stores a send for each track, including those that only read as the default, so loading does
    // not depend on later changes to the tones.
    for (const std::int64_t t : song.tracks()) made.sends[int(t)] = send(t);

    std::vector<HallScene> list = song.halls;
    bool replaced = false;
    if (replacing) {
        for (HallScene& s : list) {
            if (s.id == *replacing) {
                s = made;
                replaced = true;
                break;
            }
        }
    }
    if (!replaced) list.push_back(made);

    // The scene list was built from the song before this point; the song is read again after the
    // snapshot so that only its reverb and scene list are replaced. The two setSong() calls share
    // the one snapshot.
    halt();
    studio_.snapshot();
    song = studio_.song();
    song.reverb = hall;
    studio_.setSong(song);
    // Keeps the scenes in bar order, as a new one was appended at the end.
    std::stable_sort(list.begin(), list.end(), [](const HallScene& a, const HallScene& b) { return a.bar < b.bar; });
    song = studio_.song();
    song.halls = std::move(list);
    studio_.setSong(std::move(song));
    name = title;
    notice = english() ? "Hall and track sends captured" : "已保存混响和各轨发送量";
}

void HallScenes3::remove(const Uuid& id) {
    const auto& halls = studio_.song().halls;
    const auto found = std::find_if(halls.begin(), halls.end(), [&](const HallScene& s) { return s.id == id; });
    if (found == halls.end()) return;
    // Copied now because `found` points into the studio's song, which setSong() replaces below.
    const std::int64_t removedBar = found->bar;
    halt();
    studio_.snapshot();
    Song song = studio_.song();
    std::erase_if(song.halls, [&](const HallScene& s) { return s.id == id; });
    studio_.setSong(std::move(song));
    // The name field belongs to the selected bar, so removing a scene elsewhere leaves it alone.
    if (removedBar == bar()) name.clear();
    notice = english() ? "Scene removed" : "已移除场景";
}

// Copies a scene's hall and sends into the song as the working sound; the scene itself stays
// unchanged until it is replaced through capture(). choose() comes first because it clears the
// notice that is set at the end.
void HallScenes3::load(const HallScene& x) {
    choose(x.bar);
    halt();
    studio_.snapshot();
    Song song = studio_.song();
    song.reverb = x.hall;
    for (const std::int64_t t : song.tracks()) {
        const auto sent = x.sends.find(int(t));
        // A track without a stored send, such as one added after the capture, keeps its present
        // value.
        if (sent == x.sends.end()) continue;
        const auto existing = song.tones.find(t);
        std::vector<double> tones = existing != song.tones.end()
                                        ? existing->second
                                        : std::vector<double>(Song::defaultTones.begin(), Song::defaultTones.end());
        // Index 3 is the send. A short list is padded so that the index exists, and the track's
        // other tone values are preserved.
        if (tones.size() < 4) tones.resize(4, Song::defaultTones[3]);
        const double v = sent->second;
        tones[3] = std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
        song.tones[t] = std::move(tones);
    }
    studio_.setSong(std::move(song));
    notice = english() ? "Loaded. Adjust, then replace to update the scene." : "已载入，可调节后替换场景";
}

// Toggles the audition. Both conditions are needed: if playback ended by itself, `listening` is
// still true, and the next press should start again rather than stop. Reading running() afterwards
// leaves the flag false when nothing started.
void HallScenes3::preview() {
    if (listening && studio_.running()) {
        studio_.stop(true, false);
        listening = false;
        return;
    }
    studio_.stop(true, false);
    studio_.auditionHall(bar());
    listening = studio_.running();
}

void HallScenes3::confirm(bool yes) {
    // Taken and cleared first, so one question is answered at most once. Both actions check the id
    // again and do nothing if that scene is gone.
    const auto asked = pending;
    pending.reset();
    if (!yes || !asked) return;
    if (asked->deleting) {
        remove(asked->id);
    } else {
        capture(asked->id);
    }
}

namespace {

// NaN needs its own test because clamp would pass it through.
double unit(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

}  // namespace

// Takes a snapshot for the first change of a run only. A drag that sends 50 values thus adds one
// snapshot, not 50, until `adjusting` is cleared, as halt() does.
void HallScenes3::adjust() {
    if (adjusting) return;
    studio_.snapshot();
    adjusting = true;
}

void HallScenes3::setParameter(Field field, double value) {
    adjust();
    Song song = studio_.song();
    const double v = unit(value);
    switch (field) {
        case Field::mix: song.reverb.mix = v; break;
        case Field::decay: song.reverb.decay = v; break;
        case Field::damping: song.reverb.damping = v; break;
        case Field::predelay: song.reverb.predelay = v; break;
    }
    studio_.setSong(std::move(song));
}

void HallScenes3::setSend(std::int64_t track, double value) {
    adjust();
    Song song = studio_.song();
    const auto tracks = song.tracks();
    if (std::find(tracks.begin(), tracks.end(), track) == tracks.end()) return;
    const auto existing = song.tones.find(track);
    std::vector<double> tones = existing != song.tones.end()
                                    ? existing->second
                                    : std::vector<double>(Song::defaultTones.begin(), Song::defaultTones.end());
    if (tones.size() < 4) tones.resize(4, Song::defaultTones[3]);
    tones[3] = unit(value);
    song.tones[track] = std::move(tones);
    studio_.setSong(std::move(song));
}

void HallScenes3::setPan(std::int64_t track, double position) {
    adjust();
    Song song = studio_.song();
    const double x = unit(position);
    // Near the middle the position snaps to centre, which is stored as no entry: 0.51 erases it,
    // while 0.75 is stored as 0.5 on the -1..1 scale.
    if (std::fabs(x - 0.5) < 0.015) {
        song.pan.erase(track);
    } else {
        song.pan[track] = 2 * x - 1;
    }
    studio_.setSong(std::move(song));
}

void HallScenes3::setMaster(bool on) {
    // An unchanged value returns before the snapshot, so it leaves no empty undo step.
    if (studio_.song().reverb.enabled == on) return;
    studio_.snapshot();
    Song song = studio_.song();
    song.reverb.enabled = on;
    song.reverb.legacy = false;
    studio_.setSong(std::move(song));
}

void HallScenes3::choosePreset(std::size_t index) {
    const auto& presets = Hall::presets();
    if (index >= presets.size() || studio_.song().reverb == presets[index].hall) return;
    studio_.snapshot();
    Song song = studio_.song();
    // Replaces the whole hall, `enabled` and `legacy` included, with the preset's values.
    song.reverb = presets[index].hall;
    studio_.setSong(std::move(song));
}

void HallScenes3::setAutomation(bool on) {
    if (studio_.song().reverbAutomation == on) return;
    halt();
    studio_.snapshot();
    Song song = studio_.song();
    song.reverbAutomation = on;
    studio_.setSong(std::move(song));
}

// `i` counts from 0 and is shown from 1. A scene's name takes precedence over the chord, and an
// index outside the song yields just the number.
std::string HallScenes3::barItem(std::int64_t i) const {
    const Song& song = studio_.song();
    std::string out = std::to_string(i + 1) + "   ";
    for (const HallScene& s : song.halls) {
        if (s.bar == i) return out + "◆ " + frame::label(s.name, english());
    }
    if (i >= 0 && std::size_t(i) < song.chords.size()) out += song.chords[std::size_t(i)];
    return out;
}

std::string HallScenes3::modeLine() const {
    if (stereo(studio_.song())) return english() ? "Stereo" : "立体声";
    return english() ? "Classic · Mono" : "经典空间 · 单声道";
}

std::string HallScenes3::countText() const {
    const Song& song = studio_.song();
    return std::to_string(song.halls.size()) + " / " + std::to_string(song.chords.size());
}

}  // namespace quillmar::scenes
