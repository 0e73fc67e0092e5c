#include "scenes/HallScenes3.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Song.h"
#include "core/Text.h"
#include "stage/Studio.h"

namespace quillmar::scenes {

std::string percent(double fraction) {
    const double rounded = std::round(fraction * 100);  // halves away from zero
    if (!std::isfinite(rounded)) return "0%";
    return std::to_string(static_cast<long long>(rounded)) + "%";
}

std::string presetName(const Hall& hall, bool english) {
    for (const HallPreset& preset : Hall::presets()) {
        const Hall& h = preset.hall;
        if (h.mix == hall.mix && h.decay == hall.decay && h.damping == hall.damping && h.predelay == hall.predelay &&
            h.legacy == hall.legacy) {
            return english ? preset.en : preset.cn;
        }
    }
    return english ? "Custom" : "自定义";
}

namespace {

std::int64_t clampBar(std::int64_t bar, const Song& song) {
    const auto last = std::max<std::int64_t>(std::int64_t(song.chords.size()) - 1, 0);
    return std::clamp<std::int64_t>(bar, 0, last);
}

std::string trimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

}  // namespace

bool HallScenes3::english() const { return studio_.enMode(); }

void HallScenes3::halt() {
    studio_.stop(true, false);
    listening = false;
    adjusting = false;
}

std::int64_t HallScenes3::bar() const { return clampBar(target, studio_.song()); }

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

void HallScenes3::capture(const std::optional<Uuid>& replacing) {
    const auto current = scene();
    const std::optional<Uuid> c = current ? std::optional<Uuid>(current->id) : std::nullopt;
    if (c != replacing) return;
    Song song = studio_.song();
    if (!replacing && song.halls.size() >= maxHallScenes) return;

    std::string title(text::graphemePrefix(trimmed(name), hallNameLength));
    Hall hall = song.reverb;
    hall.legacy = false;
    if (title.empty()) title = presetName(hall);
    HallScene made;
    made.id = Uuid::make();
    made.bar = bar();
    made.name = title;
    made.hall = hall;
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

    halt();
    studio_.snapshot();
    song = studio_.song();
    song.reverb = hall;
    studio_.setSong(song);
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
    const std::int64_t removedBar = found->bar;
    halt();
    studio_.snapshot();
    Song song = studio_.song();
    std::erase_if(song.halls, [&](const HallScene& s) { return s.id == id; });
    studio_.setSong(std::move(song));
    if (removedBar == bar()) name.clear();
    notice = english() ? "Scene removed" : "已移除场景";
}

void HallScenes3::load(const HallScene& x) {
    choose(x.bar);
    halt();
    studio_.snapshot();
    Song song = studio_.song();
    song.reverb = x.hall;
    for (const std::int64_t t : song.tracks()) {
        const auto sent = x.sends.find(int(t));
        if (sent == x.sends.end()) continue;
        const auto existing = song.tones.find(t);
        std::vector<double> tones = existing != song.tones.end()
                                        ? existing->second
                                        : std::vector<double>(Song::defaultTones.begin(), Song::defaultTones.end());
        if (tones.size() < 4) tones.resize(4, Song::defaultTones[3]);
        const double v = sent->second;
        tones[3] = std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
        song.tones[t] = std::move(tones);
    }
    studio_.setSong(std::move(song));
    notice = english() ? "Loaded. Adjust, then replace to update the scene." : "已载入，可调节后替换场景";
}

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
    const auto asked = pending;
    pending.reset();
    if (!yes || !asked) return;
    if (asked->deleting) {
        remove(asked->id);
    } else {
        capture(asked->id);
    }
}

}  // namespace quillmar::scenes
