#include "ideas/Audition3.h"

#include <algorithm>
#include <cmath>

#include "core/Failure.h"
#include "core/Lang.h"
#include "engine/Meter3.h"
#include "engine/Render3.h"

namespace quillmar::ideas {

namespace {

constexpr double rate = 44100;
constexpr double quiet = -70;      // LUFS at or below which a clip keeps its level
constexpr double silent = -100;    // dB of true peak at or below which a clip is blocked

double decibels(float linear) { return linear < 1e-8F ? -160 : 20 * std::log10(static_cast<double>(linear)); }

bool suitable(const std::vector<document::Opus>& projects, double from, double to) {
    if (projects.size() < 2 || projects.size() > 4) return false;
    if (!std::isfinite(from) || !std::isfinite(to) || from < 0 || from >= to || to > Audition3::latest ||
        to - from > Audition3::longest)
        return false;
    for (const document::Opus& project : projects) {
        if (!(*project.bars == *projects.front().bars)) return false;
        for (const document::Part3& part : *project.parts)
            if (part.au || part.auInstrument) return false;
    }
    return true;
}

}  // namespace

std::string Audition3::unsuitableMessage(bool english) {
    return english ? "Use the same timeline without LV2 plug-ins. Comparisons are limited to 90 seconds."
                   : "请选择节拍相同且不含 LV2 插件的工程，试听限 90 秒。";
}
std::string Audition3::silentMessage(bool english) {
    return english ? "This take is silent or nearly silent. Check levels and automation." : "此版近乎无声，请检查音量和自动化。";
}
std::string Audition3::identicalMessage(bool english) {
    return english ? "This take sounds identical to the original. Try another phrase or direction."
                   : "此版声音与原稿完全相同，请换一段或一个方向。";
}

std::vector<Audition3::Clip> Audition3::compare(const std::vector<document::Opus>& projects, double from, double to,
                                                bool matchFiles, std::stop_token stop) {
    const bool english = Lang::english();
    if (!suitable(projects, from, to)) throw Failure(unsuitableMessage(english));
    if (to > projects.front().duration() + 3.00001) throw Failure::invalid();

    std::vector<Clip> clips;
    std::vector<engine::Bounce3> cuts;
    for (const document::Opus& project : projects) {
        if (stop.stop_requested()) throw Failure::cancelled();
        const double tail = std::min(std::max(0.0, to - project.duration()), 3.0);
        engine::Bounce3 mix = engine::Render3::bounce(project, std::nullopt, tail, std::nullopt, {}, stop);
        const auto size = static_cast<std::int64_t>(mix.left.size());
        const std::int64_t first = std::clamp<std::int64_t>(std::llround(from * rate), 0, size);
        const std::int64_t last = std::clamp<std::int64_t>(std::llround(to * rate), first, size);
        engine::Bounce3 cut;
        cut.left.assign(mix.left.begin() + first, mix.left.begin() + last);
        cut.right.assign(mix.right.begin() + first, mix.right.begin() + last);
        Clip clip;
        clip.lufs = engine::Meter3::integrated(cut.left, cut.right, stop);
        clip.peak = decibels(std::max(engine::Meter3::truePeak(cut.left, stop), engine::Meter3::truePeak(cut.right, stop)));
        cut.lufs = clip.lufs;
        cut.peakDB = clip.peak;
        clip.seconds = static_cast<double>(last - first) / rate;
        clip.wav = cut.wav(44100, 24, stop);
        if (clip.peak <= silent) clip.blocked = silentMessage(english);
        else if (!clips.empty() && clip.wav == clips.front().wav) clip.blocked = identicalMessage(english);
        clips.push_back(std::move(clip));
        cuts.push_back(std::move(cut));
    }

    std::optional<double> lowest;
    for (const Clip& clip : clips)
        if (clip.lufs > quiet) lowest = lowest ? std::min(*lowest, clip.lufs) : clip.lufs;
    for (std::size_t i = 0; i < clips.size(); ++i) {
        Clip& clip = clips[i];
        clip.gain = clip.lufs <= quiet || !lowest ? 1.0F : static_cast<float>(std::pow(10.0, (*lowest - clip.lufs) / 20));
        if (matchFiles && clip.gain != 1.0F) {
            for (float& s : cuts[i].left) s *= clip.gain;
            for (float& s : cuts[i].right) s *= clip.gain;
            clip.wav = cuts[i].wav(44100, 24, stop);
            clip.gain = 1;
        }
    }
    return clips;
}

}  // namespace quillmar::ideas
