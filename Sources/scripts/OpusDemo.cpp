#include "scripts/OpusDemo.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "core/Failure.h"
#include "core/Files3.h"
#include "desk/OpusCheckImpulse.h"
#include "engine/Library3.h"
#include "stage/SongJson.h"

namespace quillmar::scripts::opus {

namespace {

constexpr std::int64_t guzheng = 7;
constexpr std::int64_t erhu = 8;

// The tempo of each bar: a rise over the first four bars, a steady middle, and a slowing close over the
// last four; in a short piece the rise wins.
void planTempo(std::vector<document::Bar3>& bars) {
    const auto n = static_cast<std::int64_t>(bars.size());
    for (std::int64_t i = 0; i < n; ++i) {
        auto& bar = bars[static_cast<std::size_t>(i)];
        if (i < 4) {
            bar.bpm = 60 + 4.0 * static_cast<double>(i);
            bar.endBPM = bar.bpm + 4;
        } else if (i < n - 4) {
            bar.bpm = bar.endBPM = 76;
        } else {
            bar.bpm = 76 - 6.0 * static_cast<double>(i - (n - 4));
            bar.endBPM = bar.bpm - 6;
        }
    }
}

void voice(document::Part3& part) {
    auto& notes = part.notes.edit();
    switch (part.instrument) {
    case guzheng:
        part.zones = engine::Library3::guzheng();
        part.volume = 0.62;
        part.highDB = -1.25;
        part.sendB = 0.23;
        for (std::size_t i = 0; i < notes.size(); ++i)
            if (i % 3 == 0 && notes[i].duration >= 1.5) {
                notes[i].style = "bend";
                notes[i].bend = 0.22;
            }
        break;
    case erhu:
        part.zones = engine::Library3::erhu();
        part.volume = 0.94;
        part.sendB = 0.32;
        for (std::size_t i = 0; i < notes.size(); ++i)
            if (notes[i].duration >= 1) {
                const bool slide = i % 5 == 0;
                notes[i].style = slide ? "slide" : "vibrato";
                notes[i].bend = slide ? 1.6 : 0.13;
            }
        break;
    case 9:
    case 10:
    case 11:
    case 12:
        part.zones = std::vector<document::Zone3>{};
        for (auto& tone : notes)
            if (tone.duration >= 0.75) tone.style = "legato";
        break;
    default:
        part.zones = std::vector<document::Zone3>{};
    }
}

// Melodic instruments breathe: expression and the hall send swell and fall over the piece.
void breathe(document::Part3& part, double length) {
    static constexpr std::array<std::int64_t, 7> melodic{8, 9, 10, 11, 80, 93, 95};
    if (std::find(melodic.begin(), melodic.end(), part.instrument) == melodic.end()) return;
    const std::array<double, 7> beats{0, 32, 64, 124, 160, 191, length};
    const std::array<double, 7> expression{0.69, 0.9, 0.77, 0.97, 0.71, 1, 0.52};
    for (std::size_t i = 0; i < beats.size(); ++i) part.point("expression", {beats[i], expression[i], "smooth"});
    const std::array<double, 4> sendBeats{0, 72, 148, length};
    const std::array<double, 4> send{0.12, 0.34, 0.12, 0.48};
    for (std::size_t i = 0; i < sendBeats.size(); ++i) part.point("sendB", {sendBeats[i], send[i], "smooth"});
}

}  // namespace

document::Opus demo(const engine::Resources& resources) {
    const auto songPath = resources.find("Yanyu", "json");
    if (!songPath) throw Failure::invalid();
    const Bytes songBytes = Files3::read(*songPath, stage::maxSongBytes);
    document::Opus opus = document::Opus::from(stage::read(songBytes.view()));
    // The shipped song always converts to two returns; a resource that does not is refused, not repaired.
    if (opus.halls.size() < 2 || opus.impulses.size() < 2) throw Failure::invalid();

    opus.title = "烟雨渡 · 江月";
    opus.halls[1] = Hall{true, 0.31, 0.38, 0.46, 0.18, false};
    if (const auto impulse = resources.find("SpaceIR", "wav")) {
        Bytes bytes = Files3::read(*impulse);
        // A shipped impulse passes the same check as an imported one; a refused file keeps the song's own.
        if (!desk::opus::checkImpulse(bytes)) opus.impulses[1] = std::move(bytes);
    }
    planTempo(opus.bars.edit());

    const double length = opus.length();
    auto& parts = opus.parts.edit();
    for (auto& part : parts) {
        voice(part);
        breathe(part, length);
    }
    const auto first = std::find_if(parts.begin(), parts.end(), [](const auto& p) { return p.instrument == guzheng; });
    if (first != parts.end()) std::rotate(parts.begin(), first, first + 1);
    opus.master.gainDB = 3;
    return opus.checked();
}

document::Opus demo() { return demo(engine::Resources::main()); }

}  // namespace quillmar::scripts::opus
