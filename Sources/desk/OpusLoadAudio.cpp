#include "desk/OpusLoadAudio.h"

#include <algorithm>
#include <vector>

#include "core/Failure.h"
#include "core/Uuid.h"
#include "desk/OpusCheckImpulse.h"
#include "document/BeatClock3.h"
#include "platform/media/Media.h"

namespace quillmar::desk::opus {

namespace {

constexpr double longestSeconds = 900;
constexpr std::size_t mostBars = 512;
constexpr double slack = 0.0001;

// The audio's length in seconds, from what the file states or, when it states none or only guesses,
// by decoding it. Decoding stops just past the longest accepted length, so a long file costs no more.
double durationOf(const Bytes& data) {
    auto reader = platform::media().open(data.span());
    const platform::AudioInfo info = reader->info();
    if (info.channels < 1 || info.channels > 2 || !(info.rate > 0))
        throw OpusError("仅支持 15 分钟内单声道或立体声素材");
    // Decoded whole even when the file states its length: samples that cannot be rendered (not finite,
    // absurdly large) are found by the decoder only as it reads them.
    std::int64_t frames = info.frames;
    platform::StreamOptions options;
    options.maxSeconds = longestSeconds + 1;
    std::int64_t decoded = 0;
    try {
        decoded = platform::stream(*reader, options, [](std::span<const float* const>, std::size_t) {});
    } catch (const Failure& e) {
        if (!e.message().empty()) throw;
        throw OpusError("仅支持 15 分钟内单声道或立体声素材");
    }
    if (frames < 0 || info.estimated) frames = decoded;
    const double seconds = static_cast<double>(frames) / info.rate;
    if (!(seconds > 0) || seconds > longestSeconds) throw OpusError("仅支持 15 分钟内单声道或立体声素材");
    return seconds;
}

}  // namespace

void loadAudio(document::Opus& opus, const Bytes& data, std::string_view name, std::string_view kind,
               std::int64_t index, double at, std::int64_t root, std::int64_t velocity) {
    if (data.empty() || data.size() > maxAudioBytes) throw Failure::invalid();
    if (index < 0 || index >= static_cast<std::int64_t>(opus.parts->size())) throw Failure::invalid();
    if (kind == "A" || kind == "B") {
        // The impulse rules live in one place, shared with the program's own hall response.
        if (const auto refusal = checkImpulse(data)) throw OpusError(*refusal);
        const std::size_t slot = kind == "A" ? 0 : 1;
        if (opus.impulses.size() <= slot) opus.impulses.resize(slot + 1);
        opus.impulses[slot] = data;
        return;
    }
    const double duration = durationOf(data);

    auto& part = opus.parts.edit()[static_cast<std::size_t>(index)];
    if (kind == "zone") {
        auto& zones = part.zones.edit();
        std::erase_if(zones, [&](const document::Zone3& z) { return z.root == root && z.maxVelocity == velocity; });
        zones.push_back({root, velocity, data});
        return;
    }

    document::BeatClock3 clock(opus.bars);
    const double end = clock.seconds(at) + duration;
    while (clock.times().back() + slack < end && opus.bars->size() < mostBars) {
        const double tempo = opus.bars->empty() ? 96 : opus.bars->back().endBPM;
        document::Bar3 bar;
        bar.bpm = tempo;
        bar.endBPM = tempo;
        opus.bars.edit().push_back(bar);
        clock = document::BeatClock3(opus.bars);
    }
    if (end > clock.times().back() + slack) throw OpusError("音频超出工程范围");

    document::Clip3 clip;
    clip.id = Uuid::make();
    clip.name = std::string(name);
    clip.audio = data;
    clip.start = at;
    clip.duration = duration;
    clip.fadeIn = 0.005;
    clip.fadeOut = 0.02;
    part.clips.edit().push_back(std::move(clip));
}

}  // namespace quillmar::desk::opus
