/*
 * Reads, checks and edits the hall scenes a song keeps by bar. hallCue() and stereo() only read
 * the song, while spliceHalls() replaces its scene list. The splice renumbers scenes without
 * touching `chords`, whose length validHalls() takes as the bar count.
 */
#include "core/SongHalls.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/Catalogue.h"

namespace quillmar {

namespace {

bool unit(double v) { return v >= 0 && v <= 1; }  // false for NaN

bool hallInRange(const Hall& h) { return unit(h.mix) && unit(h.decay) && unit(h.damping) && unit(h.predelay); }

bool isTrack(std::int64_t t) { return t >= 0 && t < catalogueSize; }

// The send is the fourth tone value; a list too short to hold it falls back to the default like a
// missing entry.
float toneSend(const Song& song, std::int64_t track) {
    auto it = song.tones.find(track);
    if (it != song.tones.end() && it->second.size() > 3) return static_cast<float>(it->second[3]);
    return static_cast<float>(Song::defaultTones[3]);
}

}  // namespace

// A send is settled in layers: the default tone, then the track's own tone, then the scene's
// entry. The list covers the whole catalogue, so it can be indexed by track whichever tracks the
// song uses.
HallCue hallCue(const Song& song, const std::optional<HallScene>& scene, std::int64_t frame) {
    HallCue cue;
    cue.frame = frame;
    cue.sends.resize(static_cast<std::size_t>(catalogueSize));
    for (std::int64_t t = 0; t < catalogueSize; ++t) {
        float send = toneSend(song, t);
        if (scene) {
            auto it = scene->sends.find(static_cast<int>(t));
            if (it != scene->sends.end()) send = static_cast<float>(it->second);
        }
        cue.sends[static_cast<std::size_t>(t)] = send;
    }
    if (scene) {
        cue.hall = scene->hall;
        cue.hall.enabled = scene->hall.enabled && song.reverb.enabled;
    } else {
        cue.hall = song.reverb;
    }
    return cue;
}

// A pan entry counts even at 0. Scenes matter only after the pan and base hall have been ruled
// out, and only with hall automation on.
bool stereo(const Song& song) {
    if (!song.pan.empty() || !song.reverb.legacy) return true;
    if (!song.reverbAutomation) return false;
    return std::any_of(song.halls.begin(), song.halls.end(), [](const HallScene& s) { return !s.hall.legacy; });
}

bool validHalls(const Song& song) {
    // The negated test also refuses a NaN pan.
    for (const auto& [track, value] : song.pan)
        if (!isTrack(track) || !(value >= -1 && value <= 1)) return false;
    if (!hallInRange(song.reverb)) return false;

    const auto bars = static_cast<std::int64_t>(song.chords.size());
    // Strictly increasing bars inside the song cannot outnumber its bars, so an oversized list is
    // refused before the walk.
    if (static_cast<std::int64_t>(song.halls.size()) > bars) return false;

    std::set<Uuid> ids;
    std::int64_t previous = -1;
    for (const HallScene& scene : song.halls) {
        if (!ids.insert(scene.id).second) return false;
        if (scene.bar <= previous) return false;  // also refuses a negative first bar
        previous = scene.bar;
        if (scene.bar < 0 || scene.bar >= bars) return false;
        if (!hallInRange(scene.hall)) return false;
        for (const auto& [track, send] : scene.sends)
            if (!isTrack(track) || !unit(send)) return false;
    }
    return true;
}

// With start 4, removed 2 and inserted 3, a scene on bar 5 goes, one on bar 6 moves to 7, and with
// `copy` the scene on bar 3 is repeated on 4.
void spliceHalls(Song& song, std::int64_t start, std::int64_t removed, std::int64_t inserted, bool copy) {
    const std::int64_t end = start + removed;
    std::optional<HallScene> remembered;
    if (copy) {
        auto it = std::find_if(song.halls.begin(), song.halls.end(),
                               [&](const HallScene& s) { return s.bar == start - 1; });
        if (it != song.halls.end()) remembered = *it;
    }

    std::vector<HallScene> kept;
    kept.reserve(song.halls.size() + 1);
    for (const HallScene& scene : song.halls) {
        if (scene.bar >= start && scene.bar < end) continue;
        kept.push_back(scene);
        // All later scenes move by the same amount, so their order among themselves holds.
        if (scene.bar >= end) kept.back().bar += inserted - removed;
    }

    if (remembered) {
        remembered->bar = start;
        remembered->id = Uuid::make();
        kept.push_back(std::move(*remembered));
        // The repeated scene was appended behind the later ones and has to move forward to its
        // bar.
        std::stable_sort(kept.begin(), kept.end(),
                         [](const HallScene& a, const HallScene& b) { return a.bar < b.bar; });
    }
    song.halls = std::move(kept);
}

}  // namespace quillmar
