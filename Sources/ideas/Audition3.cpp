/*
 * Renders two to four versions of a piece, cuts the same time window out of each, and measures the
 * cuts so they can be heard at equal loudness. render is the path for candidates: it runs
 * preflight, puts the original first, takes the window from the shared selection and calls
 * compare. compare renders one project after another while earlier cuts are measured on other
 * threads, then collects them in project order, so clip i belongs to project i. Refusals of the
 * whole job are thrown, whereas a silent or identical take comes back as a clip with its blocked
 * text set.
 */
#include "ideas/Audition3.h"

#include <algorithm>
#include <cmath>
#include <future>

#include "core/Failure.h"
#include "core/Lang.h"
#include "frame/Language.h"
#include "engine/Meter3.h"
#include "engine/Render3.h"

namespace quillmar::ideas {

namespace {

constexpr double rate = 44100;
constexpr double quiet = -70;      // LUFS at or below which a clip keeps its level
constexpr double silent = -100;    // dB of true peak at or below which a clip is blocked

// The floor meets the curve, as 1e-8 is -160 dB, and keeps digital silence from giving minus
// infinity.
double decibels(float linear) { return linear < 1e-8F ? -160 : 20 * std::log10(static_cast<double>(linear)); }

bool suitable(const std::vector<document::Opus>& projects, double from, double to) {
    if (projects.size() < 2 || projects.size() > 4) return false;
    // Comparisons with NaN are false, so without the finite tests a NaN range would pass the
    // others.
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
std::string Audition3::pluginMessage(bool english) {
    return english ? "This project uses LV2 plug-ins. Remove the plug-ins in a copy before auditioning."
                   : "工程含 LV2 插件。请在副本中移除插件再试听。";
}
std::string Audition3::lengthMessage(bool english) {
    return english ? "The preview exceeds 90 seconds with context. Shorten the phrase to under 85 seconds."
                   : "含前后文的试听超过 90 秒，请缩短选区至 85 秒以内。";
}
std::string Audition3::inaudibleMessage(std::string_view name, bool english) {
    return english ? "“" + std::string(name) + "” is inaudible. Deselect it or check mute, solo and volume."
                   : "「" + std::string(name) + "」听不到。请取消勾选，或检查静音、独奏和音量。";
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
    const std::int64_t s0 = std::llround(from * rate);
    const std::int64_t s1 = std::llround(to * rate);
    // A range that is valid in seconds can still be empty in samples: 0 to 0.00001 s is 0.441 of a
    // sample and rounds to 0.
    if (s0 >= s1) throw Failure::invalid();
    // window reaches up to 3 s past a phrase that may end with the project; the small excess
    // absorbs rounding.
    if (to > projects.front().duration() + 3.00001) throw Failure::invalid();

    // Measuring and encoding one window runs beside the render of the next project; each render is freed
    // before the next begins, so at most one whole render and a few windows are held at a time.
    struct Measured {
        Clip clip;
        engine::Bounce3 cut;
    };
    auto measure = [stop](engine::Bounce3 cut) {
        Measured m;
        // Each channel's true peak in two halves (a half reads its neighbour's samples at the seam): the
        // last window's measuring is what the comparison waits for.
        constexpr std::size_t stride = engine::Meter3::peakStride;
        const std::size_t n = cut.left.size();
        // Half the length is rounded up to a whole stride and capped at n. If the stride were 4,
        // 10 samples would split at 8, and 3 samples at 3, leaving an empty second half that
        // counts as 0.
        const std::size_t seam = std::min(n, (n / 2 + stride - 1) / stride * stride);
        const auto peak = [&stop](const std::vector<float>& x, std::size_t from, std::size_t upto) {
            return std::async(std::launch::async, [&x, &stop, from, upto] {
                return from < upto ? engine::Meter3::truePeak(x, from, upto, stop) : 0.0f;
            });
        };
        // The tasks read cut by reference. Futures from std::async wait when destroyed, and they
        // go before cut does, so a throw from integrated can't leave a task reading freed samples.
        // Both channels use bounds taken from the left one and must be equally long.
        std::future<float> peaks[] = {peak(cut.left, 0, seam), peak(cut.left, seam, n), peak(cut.right, 0, seam),
                                      peak(cut.right, seam, n)};
        auto wav = std::async(std::launch::async, [&] { return cut.wav(44100, 24, stop); });
        m.clip.lufs = engine::Meter3::integrated(cut.left, cut.right, stop);
        float highest = 0;
        for (auto& p : peaks) highest = std::max(highest, p.get());
        m.clip.wav = wav.get();
        m.clip.peak = decibels(highest);
        m.clip.seconds = static_cast<double>(cut.left.size()) / rate;
        // cut may be written and moved only now, after every get, because the peak and file tasks
        // read it until then.
        cut.lufs = m.clip.lufs;
        cut.peakDB = m.clip.peak;
        m.cut = std::move(cut);
        return m;
    };
    std::vector<std::future<Measured>> pending;
    for (const document::Opus& project : projects) {
        // Throwing here still waits for the pending measurements, whose futures block on
        // destruction; they hold copies of stop and so see the same request.
        if (stop.stop_requested()) throw Failure::cancelled();
        // Extra time past the project's end, held to 0 to 3 s: a window ending at 12 s over a 10 s
        // project needs 2.
        const double tail = std::min(std::max(0.0, to - project.duration()), 3.0);
        engine::Bounce3 cut;
        {
            const engine::Bounce3 mix = engine::Render3::bounce(project, std::nullopt, tail, std::nullopt, {}, stop);
            const auto size = static_cast<std::int64_t>(mix.left.size());
            if (s0 >= size) throw Failure::invalid();
            const std::int64_t e = std::min(size, s1);
            cut.left.assign(mix.left.begin() + s0, mix.left.begin() + e);
            cut.right.assign(mix.right.begin() + s0, mix.right.begin() + e);
        }
        pending.push_back(std::async(std::launch::async, measure, std::move(cut)));
    }

    std::vector<Clip> clips;
    std::vector<engine::Bounce3> cuts;  // the windows, kept only to write matched files
    for (auto& future : pending) {
        Measured m = future.get();
        Clip& clip = m.clip;
        // Silence is tested first, so a take as silent as the original is reported as silent.
        // Sameness means byte-equal files against the first clip alone, compared before any gain.
        if (clip.peak <= silent) clip.blocked = silentMessage(english);
        else if (!clips.empty() && clip.wav == clips.front().wav) clip.blocked = identicalMessage(english);
        clips.push_back(std::move(clip));
        if (matchFiles) cuts.push_back(std::move(m.cut));
    }

    std::optional<double> lowest;
    for (const Clip& clip : clips)
        if (clip.lufs > quiet) lowest = lowest ? std::min(*lowest, clip.lufs) : clip.lufs;
    for (std::size_t i = 0; i < clips.size(); ++i) {
        Clip& clip = clips[i];
        // Clips are only turned down, to the quietest one above -70 LUFS, so matching adds no
        // clipping. With -16 and -19 LUFS the first gets 10^(-3/20), about 0.708, and the second
        // 1.
        clip.gain = clip.lufs <= quiet || !lowest ? 1.0F : static_cast<float>(std::pow(10.0, (*lowest - clip.lufs) / 20));
        // Without matchFiles the files keep their rendered level and the gain is only reported.
        // The clip's own loudness and peak stay as measured in both cases.
        if (matchFiles && clip.gain != 1.0F) {
            engine::Bounce3& cut = cuts[i];
            for (float& s : cut.left) s *= clip.gain;
            for (float& s : cut.right) s *= clip.gain;
            cut.lufs = *lowest;
            cut.peakDB = 20 * std::log10(static_cast<double>(clip.gain)) + clip.peak;
            clip.wav = cut.wav(44100, 24, stop);
        }
    }
    return clips;
}

std::pair<double, double> Audition3::window(const Selection3& selection) {
    const double S = selection.clock.seconds(selection.start);
    const double E = selection.clock.seconds(selection.end);
    // Up to 2 s of lead-in, with the start put on a sample boundary: a phrase from 10 to 20 s
    // gives a window from 8 to 23.
    const double from = static_cast<double>(std::llround(std::max(S - 2, 0.0) * rate)) / rate;
    return {from, std::min(E + 3, latest)};
}

void Audition3::preflight(const document::Opus& project, const Selection3& selection) {
    const bool english = Lang::english();
    for (const document::Part3& part : *project.parts)
        if (part.au || part.auInstrument) throw OpusError(pluginMessage(english));

    const auto [from, to] = window(selection);
    const double length = to - from;
    if (!(length <= longest)) throw OpusError(lengthMessage(english));

    const auto& parts = *project.parts;
    const bool soloing = std::any_of(parts.begin(), parts.end(), [](const document::Part3& p) { return p.solo; });
    for (const document::Part3& part : parts) {
        if (!selection.tracks.contains(part.id)) continue;
        const auto curve = part.curves->find("volume");
        // A track at volume 0 is accepted when its volume curve has points, since these may raise
        // it. Mute and another track's solo have no such exception.
        const bool automated = curve != part.curves->end() && !curve->second.empty();
        if (part.mute || (soloing && !part.solo) || (part.volume == 0 && !automated))
            throw OpusError(inaudibleMessage(english ? frame::label(part.name, true) : part.name, english));
    }
}

std::vector<Audition3::Clip> Audition3::render(const document::Opus& project, const std::vector<Candidate3>& candidates,
                                               bool matchFiles, std::stop_token stop) {
    // One to three candidates plus the original make the two to four projects that compare
    // accepts. They must share one selection, because a single window serves them all.
    if (candidates.empty() || candidates.size() > 3) throw Failure::invalid();
    const Selection3& selection = candidates.front().selection;
    for (const Candidate3& candidate : candidates)
        if (!(candidate.selection == selection)) throw Failure::invalid();
    preflight(project, selection);

    std::vector<document::Opus> projects;
    projects.reserve(candidates.size() + 1);
    projects.push_back(project);
    for (const Candidate3& candidate : candidates) projects.push_back(candidate.score);
    const auto [from, to] = window(selection);
    return compare(projects, from, to, matchFiles, stop);
}

}  // namespace quillmar::ideas
