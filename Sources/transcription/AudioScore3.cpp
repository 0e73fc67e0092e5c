/*
 * Turns a stretch of a recorded clip into notes and puts them into the project as a new track. A
 * selection captures the clip together with the focus and score revision it was made from; reading
 * decodes and resamples the passage, detection analyses the samples, a preview renders the
 * reviewed notes, and insertion commits them. Event times are seconds from the start of the
 * passage and become beats of the project only on insertion, which first checks that the captured
 * state still holds. Reading, detection and preview need no desk and take a stop token, so they
 * can run on a worker.
 */
#include "transcription/AudioScore3.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Cancel.h"
#include "core/Catalogue.h"
#include "core/Failure.h"
#include "core/Lang.h"
#include "desk/Desk3.h"
#include "document/BeatClock3.h"
#include "engine/Bounce3.h"
#include "engine/Render3.h"
#include "platform/media/Media.h"

namespace quillmar::transcription {

namespace {

using document::Clip3;
using document::Opus;
using document::Part3;
using document::Tone3;

constexpr double shortestPassage = 0.08;  // seconds
constexpr double longestPassage = 900;
// A millisecond above the longest passage, so that a 900-second recording is not refused over a
// few extra frames.
constexpr double longestRecording = 900.001;
constexpr double slack = 0.002;  // seconds a passage or note may overrun
constexpr std::size_t round = 8192;  // frames per conversion round
// Output samples that may be missing at the end of a passage; at 12,000 Hz this is under 3 ms.
constexpr std::int64_t shortfall = 32;
constexpr double lead = 0.35;     // seconds a preview starts before the selected note
constexpr double longestPreview = 30;

// Also the bounds check for the catalogue: callers test this before they use the number as an
// index into low() and high().
bool usable(std::int64_t instrument) {
    return instrument != 3 && instrument != 4 && instrument >= 0 &&
           instrument < static_cast<std::int64_t>(cn().size());
}

// The current track as the desk reads it: the focused one, else the first.
const Part3* currentTrack(const desk::Desk3& desk) {
    const auto& parts = *desk.session().current().score.parts;
    if (parts.empty()) return nullptr;
    const int at = desk.index();
    return &parts[at >= 0 && at < static_cast<int>(parts.size()) ? at : 0];
}

// Looks for an equal clip, not for the same object, since the selection keeps its own copy.
// Without a track the answer is no.
bool holds(const Part3* part, const Clip3& clip) {
    return part && std::find(part->clips->begin(), part->clips->end(), clip) != part->clips->end();
}

// A new melody track with the blank defaults of a track.
Part3 melodyTrack(std::string name, std::int64_t instrument, bool solo) {
    Part3 part;
    part.id = Uuid::make();
    part.name = std::move(name);
    part.instrument = instrument;
    part.solo = solo;
    return part;
}

// Start and duration are in beats of the score that receives the note; callers convert from
// seconds first.
Tone3 tone(std::int64_t pitch, std::int64_t velocity, double start, double duration) {
    Tone3 t;
    t.id = Uuid::make();
    t.pitch = pitch;
    t.velocity = velocity;
    t.start = start;
    t.duration = duration;
    t.style = "normal";
    t.bend = 0;
    t.lag = 0;
    return t;
}

[[noreturn]] void refuseLength() { throw OpusError(tr2("请检查选区和音频长度。", "Check the selection and recording length.")); }

// One buffer per channel plus the pointer array that the reader and the converter take. The
// pointers lead into `data`, so the buffers must not be resized and the object should be passed by
// reference, not copied.
struct Planes {
    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
    Planes(int channels, std::size_t frames) : data(channels, std::vector<float>(frames)), pointers(channels) {
        for (int c = 0; c < channels; ++c) pointers[c] = data[c].data();
    }
};

// Frames of a reader whose container states no exact length, counted by decoding (at most a little past
// the longest recording, which is refused anyway).
std::int64_t countFrames(platform::AudioReader& reader, const std::stop_token& stop) {
    const platform::AudioInfo& info = reader.info();
    const auto cap = static_cast<std::int64_t>(std::ceil(longestRecording * info.rate)) + 1;
    Planes in(info.channels, round);
    std::int64_t total = 0;
    // The cap lies above the longest accepted length, so stopping early still gives a count that
    // read() refuses. At 44,100 Hz it is 39,690,046 frames. The reader is used up afterwards.
    while (total <= cap) {
        checkCancel(stop);
        const std::size_t got = reader.read(in.pointers.data(), round);
        if (got == 0) break;
        total += static_cast<std::int64_t>(got);
    }
    return total;
}

}  // namespace

// With notes at 0 to 1 s and 2 to 3 s, a pick at 1.4 s is 0.4 from the first and 0.6 from the
// second and takes the first. Without notes, or with a position that is not finite, the selection
// stays.
void MelodyReview3::pick(double at) {
    if (!std::isfinite(at) || events.empty()) return;
    double best = std::numeric_limits<double>::infinity();
    std::int64_t chosen = index;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Event& e = events[i];
        const double end = e.start + e.duration;
        const double distance = at < e.start ? e.start - at : at > end ? at - end : 0;
        // Strictly less, so at equal distance the note found first keeps its place.
        if (distance < best) {
            best = distance;
            chosen = static_cast<std::int64_t>(i);
        }
    }
    index = chosen;
}

// A refused step changes nothing and reports nothing. Only `events` is edited; `detected` keeps
// the form to return to.
void MelodyReview3::adjust(int step, std::int64_t instrument) {
    if (!valid() || (step != 1 && step != -1) || !usable(instrument)) return;
    const std::int64_t moved = events[index].pitch + step;
    if (moved < low()[instrument] || moved > high()[instrument]) return;
    events[index].pitch = static_cast<int>(moved);
}

// Compares the present values, not the history: a note moved up and then down again no longer
// counts as corrected.
bool MelodyReview3::corrected() const {
    if (!valid() || index >= static_cast<std::int64_t>(detected.size())) return false;
    return !(events[index] == detected[index]);
}

// With the note at 10 s in a 60-second passage the window is 9.65 to 39.65 s; in a 12-second
// passage it ends at 12. A note at 0.2 s starts it at 0. A start beyond the passage gives an empty
// window, which preview() refuses.
std::pair<double, double> MelodyReview3::window(double length) const {
    const double a = valid() ? std::max(events[index].start - lead, 0.0) : 0.0;
    const double lower = std::min(a, length);
    const double upper = std::min(length, lower + longestPreview);
    return {lower, upper};
}

// An empty list is refused, and insert() depends on that when it reads the first note of the new
// track.
bool covers(std::int64_t instrument, const std::vector<Event>& events) {
    if (events.empty() || !usable(instrument)) return false;
    return std::all_of(events.begin(), events.end(), [&](const Event& e) {
        return e.pitch >= low()[instrument] && e.pitch <= high()[instrument];
    });
}

AudioSelection3::AudioSelection3(const desk::Desk3& desk, document::Clip3 chosen, double from, double to) {
    const auto& session = desk.session();
    const Part3* track = currentTrack(desk);
    const double span = to - from;
    // The limits are written as negated comparisons so that a NaN fails them too. Both times count
    // from the start of the clip; its offset into the recording is added in read().
    if (!holds(track, chosen) || !(from >= 0) || !(to <= chosen.duration) || !(span >= shortestPassage) ||
        !(span <= longestPassage))
        throw OpusError(tr2("请在当前音频轨选择至少 80 毫秒的旋律。", "Select at least 80 ms on the current audio track."));
    // insert() does not count the tracks again; its check for an unchanged score revision keeps
    // this answer valid.
    if (static_cast<std::int64_t>(session.current().score.parts->size()) >= mostTracks)
        throw OpusError(tr2("请先腾出一条音轨。", "Make room for one more track first."));
    id = Uuid::make();
    revision = session.scoreRevision();
    source = session.current().focus;
    clip = std::move(chosen);
    left = from;
    right = to;
}

std::vector<float> AudioSelection3::read(std::stop_token stop) const {
    // Decoded from memory: a recording never lands in a shared temporary folder.
    const platform::Media& decoder = platform::media();
    std::unique_ptr<platform::AudioReader> reader = decoder.open(clip.audio.span());
    // Kept as a copy, because the reader may be replaced below while these values are still in
    // use.
    const platform::AudioInfo info = reader->info();
    const int channels = info.channels;
    const double r = info.rate;
    if (channels < 1 || channels > 2 || !(r >= 1000 && r <= 384000)) refuseLength();

    std::int64_t length = info.frames;
    if (length < 0 || info.estimated) {
        length = countFrames(*reader, stop);
        // Counting has consumed the first reader, so a fresh one is needed to decode from frame 0.
        reader = decoder.open(clip.audio.span());
    }
    // The selection may reach 2 ms past the audio; the end is then cut to the real length below.
    if (length < 1 || static_cast<double>(length) / r > longestRecording ||
        !(clip.offset + right <= static_cast<double>(length) / r + slack))
        refuseLength();

    // At 44,100 Hz with offset 1, left 0.5 and right 2.5, the input runs from frame 66,150 to
    // 154,350 and 24,000 output samples are wanted.
    const std::int64_t start = std::llround(r * (clip.offset + left));
    const std::int64_t end = std::min(length, static_cast<std::int64_t>(std::llround(r * (clip.offset + right))));
    const std::int64_t wanted = std::llround((right - left) * rate);
    if (start < 0 || wanted < 1) refuseLength();

    std::optional<platform::Resampler> converter;
    try {
        converter.emplace(r, rate, channels, platform::Quality::high);
    } catch (const Failure&) {
        refuseLength();
    }

    // Decoding from the start and counting frames puts the start exactly where it is, whatever a
    // compressed file's seek index says.
    Planes in(channels, round);
    std::int64_t position = 0;
    while (position < start) {
        checkCancel(stop);
        // The last request is cut so that decoding stops exactly at the start: for frame 66,150,
        // eight full rounds and then 614 frames.
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(round, start - position));
        const std::size_t got = reader->read(in.pointers.data(), want);
        if (got == 0) break;
        position += static_cast<std::int64_t>(got);
    }

    const std::size_t capacity = round;
    Planes out(channels, capacity);
    std::vector<std::vector<float>> kept(channels);
    for (auto& c : kept) c.reserve(static_cast<std::size_t>(wanted));
    std::vector<double> energy(channels, 0.0);
    bool ended = position < start;  // the audio ran out before the passage
    std::size_t pending = 0, offset = 0;  // input frames in `in` not yet taken by the converter
    bool draining = false;

    while (static_cast<std::int64_t>(kept[0].size()) < wanted) {
        checkCancel(stop);
        // One round fills the output buffer, pulling input as the converter asks for it.
        std::size_t produced = 0;
        // A full input round at 44,100 Hz makes only about 2,229 output frames, so several reads
        // may be needed to fill the buffer.
        while (produced < capacity && !draining) {
            if (pending == 0) {
                const std::int64_t remaining = end - position;
                std::size_t got = 0;
                if (!ended && remaining > 0)
                    got = reader->read(in.pointers.data(),
                                       static_cast<std::size_t>(std::min<std::int64_t>(round, remaining)));
                // Either the passage is fully read or the decoder ran dry; in both cases only what
                // the converter still holds is left to fetch.
                if (got == 0) {
                    draining = true;
                    break;
                }
                position += static_cast<std::int64_t>(got);
                pending = got;
                offset = 0;
            }
            std::vector<const float*> from(channels);
            std::vector<float*> to(channels);
            for (int c = 0; c < channels; ++c) {
                from[c] = in.pointers[c] + offset;
                to[c] = out.pointers[c] + produced;
            }
            // The converter may take only part of the input. The rest stays pending, also into the
            // next outer round, and must be used up before `in` is filled again.
            std::size_t used = 0;
            produced += converter->process(from.data(), pending, used, to.data(), capacity - produced);
            pending -= used;
            offset += used;
        }
        if (draining && produced < capacity) {
            std::vector<float*> to(channels);
            for (int c = 0; c < channels; ++c) to[c] = out.pointers[c] + produced;
            produced += converter->drain(to.data(), capacity - produced);
        }
        // The converter can deliver more than the passage needs; the surplus is cut here, so it
        // enters neither the result nor the energies.
        const auto k = static_cast<std::size_t>(
            std::min<std::int64_t>(wanted - static_cast<std::int64_t>(kept[0].size()), static_cast<std::int64_t>(produced)));
        for (int c = 0; c < channels; ++c) {
            const float* p = out.pointers[c];
            kept[c].insert(kept[c].end(), p, p + k);
            if (channels == 2) {
                double sum = 0;
                for (std::size_t i = 0; i < k; ++i) sum += static_cast<double>(p[i]) * p[i];
                energy[c] += sum;
            }
        }
        // A drained converter that leaves the buffer partly empty has no more to give; stopping
        // when nothing was kept prevents an endless loop.
        if (k == 0 || (draining && produced < capacity)) break;
    }

    // Of 24,000 wanted samples 23,968 are still accepted; one fewer fails.
    if (static_cast<std::int64_t>(kept[0].size()) < wanted - shortfall) throw Failure::invalid();
    if (channels == 2 && energy[1] > energy[0]) return std::move(kept[1]);
    return std::move(kept[0]);
}

std::vector<Event> AudioSelection3::detect(std::stop_token stop) const {
    const std::vector<float> samples = read(stop);
    std::vector<Event> events = AudioTranscription3::analyze(samples, rate, 28, 100, AudioTranscription3::noteLimit, stop);
    // Comes before the test for an empty result, so that a stopped analysis is reported as
    // cancelled and not as a passage without notes.
    checkCancel(stop);
    if (events.empty())
        throw OpusError(tr2("未找到稳定单音。请缩短选区，或试试更干净的独奏。",
                            "No stable notes found. Select a shorter phrase or try a cleaner solo."));
    return events;
}

// Builds a small score of its own with one track and renders it; the project is not involved.
Bytes AudioSelection3::preview(const MelodyReview3& review, std::int64_t instrument, std::stop_token stop) const {
    const auto [lower, upper] = review.window(length());
    if (!(upper > lower) || !usable(instrument)) throw Failure::invalid();

    Opus opus;
    document::Bar3 bar;
    bar.n = 4;
    bar.d = 4;
    bar.bpm = 60;  // one beat is one second
    bar.endBPM = 60;
    // A bar of four beats lasts four seconds here, hence the quarter: a 30-second window needs 7.5
    // bars and gets 8.
    opus.bars.set(std::vector<document::Bar3>(static_cast<std::size_t>(std::ceil((upper - lower) * 0.25)), bar));

    Part3 track = melodyTrack("Melody", instrument, false);
    std::vector<Tone3> notes;
    for (const Event& e : review.events) {
        // Notes are cut to the window and shifted so that it begins at 0. With a window from 9.65
        // s, a note from 9.5 to 10.2 s becomes start 0 and duration 0.55. Remnants under a
        // millisecond are dropped.
        const double s = std::max(e.start, lower);
        const double f = std::min(e.start + e.duration, upper);
        if (f - s >= 0.001) notes.push_back(tone(e.pitch, e.velocity, s - lower, f - s));
    }
    if (notes.empty())
        throw OpusError(tr2("请从第一声附近开始选区。", "Start the selection closer to the first note."));
    track.notes.set(std::move(notes));
    opus.parts.set({std::move(track)});
    opus = opus.checked();
    const engine::Bounce3 mix = engine::Render3::bounce(opus, std::nullopt, 0, std::nullopt, {}, stop);
    return mix.wav(44100, 16, stop);
}

void AudioSelection3::insert(const std::vector<Event>& events, std::int64_t instrument, desk::Desk3& desk) const {
    const auto& session = desk.session();
    const Part3* current = currentTrack(desk);
    // Refuses when anything the selection relied on has changed, or while a command group or a
    // presentation is under way. A null track fails in holds(), so `current` can be used freely
    // below.
    if (session.current().focus != source || session.scoreRevision() != revision || !holds(current, clip) ||
        session.commands().depth >= 1 || desk.presentation().progress().has_value())
        throw OpusError(tr2("工程或音轨已变更，请重新选择波形。", "The project or track changed. Select the waveform again."));
    if (!covers(instrument, events))
        throw OpusError(tr2("请改用音域更宽的音色。", "Choose an instrument that covers the whole melody."));

    // The work happens on a copy, so a refusal further down leaves the project as it was.
    Opus opus = session.current().score;
    const document::BeatClock3 clock(opus.bars);
    // The passage's start in seconds of project time. For a clip that starts at 4 s and a left
    // edge of 1.5 it is 5.5, so an event at 0.5 s sounds at 6 s.
    const double base = clock.seconds(clip.start) + left;
    const double last = clock.times().empty() ? 0 : clock.times().back();
    const std::string fit = tr2("请先增加小节或缩短选区。", "Add bars or select a shorter phrase.");

    const bool english = Lang::english();
    Part3 track = melodyTrack((english ? "Melody · " + en()[instrument] : "旋律 · " + cn()[instrument]), instrument,
                              current->solo);
    std::vector<Tone3> notes;
    notes.reserve(events.size());
    for (const Event& e : events) {
        const double end = e.start + e.duration;
        if (!(e.start >= 0) || !(e.duration > 0) || end > length() + slack || base + end > last + slack)
            throw OpusError(fit);
        // Both ends are converted and the duration is their difference, because the tempo may
        // change while the note sounds.
        const double from = clock.beat(base + e.start);
        notes.push_back(tone(e.pitch, e.velocity, from, clock.beat(base + end) - from));
    }
    track.notes.set(std::move(notes));
    // The id and the first beat are read now, because the track is moved into the score below.
    const Uuid added = track.id;
    const double firstBeat = track.notes->front().start;

    const int at = desk.index();
    auto& parts = opus.parts.edit();
    // Index 2 of five tracks gives position 3. A negative index counts as the first track, as in
    // currentTrack(), and gives 1.
    const auto after = std::min<std::size_t>(parts.size(), static_cast<std::size_t>(std::max(at, 0)) + 1);
    parts.insert(parts.begin() + static_cast<std::ptrdiff_t>(after), std::move(track));
    // If the commit is refused, focus, position, tab and hint stay untouched.
    if (!desk.commit(document::ProjectSession3::Edit::score(std::move(opus), document::StudioAction3::recording)))
        return;
    desk.setFocus(added);
    desk.seek(firstBeat);
    desk.setTab(0);
    desk.setHint(tr2("已插入旋律。原录音仍在，可独奏新轨或一步撤销。",
                     "Melody added. Solo it to compare, or undo to keep only the recording."));
}

}  // namespace quillmar::transcription
