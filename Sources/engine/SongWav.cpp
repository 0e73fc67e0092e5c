/*
 * Turns a song into a complete WAV image in memory. Note times become absolute frames, sorted so
 * that one forward pass can feed them to a private mixer chunk by chunk. The header goes out
 * before any audio, so its sizes come from the frame count computed up front, and the loop must
 * then write exactly that many frames. Each chunk is primed, given its notes, filled, faded and
 * appended as 16-bit samples.
 */
#include "engine/SongWav.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/Failure.h"
#include "core/SongHalls.h"
#include "engine/Mixer.h"
#include "platform/media/Media.h"

namespace quillmar::engine {

namespace {

constexpr double rate = 44'100;
constexpr std::int64_t chunkFrames = 2'048;
constexpr std::int64_t fadeFrames = 441;

// Low byte first, as RIFF requires, whatever the byte order of the host.
void put16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>((v >> 8) & 0xff));
}

void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// Truncated toward zero; the mixer's output stays within ±1, and anything else is silence.
std::uint16_t sample(double x) {
    // Phrased as a negated range test so that NaN, which fails every comparison, also yields 0 and
    // never reaches the integer cast.
    if (!(x > -32'768 && x < 32'768)) return 0;
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(x));
}

// Points into `song.events`, so the song must stay unchanged while the list is in use.
struct Scheduled {
    const Note* note;
    std::int64_t frame;
};

}  // namespace

Bytes wav(const Song& song, std::optional<std::int64_t> track) {
    if (track && (*track < -1 || *track >= Mixer::tracks)) throw Failure::invalid();
    if (song.bpm < 1) throw Failure::invalid();
    // Seconds per sixteenth note, with 16 to each entry of `chords`: at 120 bpm a step is 0.125 s,
    // so one entry lasts 2 s or 88,200 frames.
    const double step = 15.0 / static_cast<double>(song.bpm);
    const std::int64_t frames = std::llround(step * static_cast<double>(song.chords.size()) * 16 * rate);
    const bool twoChannels = stereo(song);
    const int channels = twoChannels ? 2 : 1;
    // Must precede the header, whose 32-bit casts would otherwise wrap.
    if (frames > (twoChannels ? wavStereoLimit : wavMonoLimit)) throw Failure::invalid();

    Take take;
    if (song.voice && !song.voice->empty())
        take = std::make_shared<const std::vector<float>>(platform::decode(song.voice->span(), rate));

    Mixer mixer;
    mixer.sequence(song, 0, 0, track == 1);

    std::vector<Scheduled> notes;
    for (const Note& note : song.events) {
        if (track ? note.t != *track : !song.audible(note.t)) continue;
        const double at = (step * static_cast<double>(note.s) + note.lag) * rate;
        // A note the render can never reach is left out rather than rounded into range.
        if (!(at > -9e15 && at < 9e15)) continue;
        notes.push_back({&note, std::llround(at)});
    }
    // The feeding loop stops at the first note beyond its chunk, so it needs ascending frames;
    // stability keeps notes on the same frame in song order.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const Scheduled& a, const Scheduled& b) { return a.frame < b.frame; });

    const std::int64_t dataBytes = frames * 2 * channels;
    std::string out;
    out.reserve(static_cast<std::size_t>(44 + dataBytes));
    out += "RIFF";
    // The RIFF size leaves out its own 8 leading bytes: 44 header bytes less 8 gives 36.
    put32(out, static_cast<std::uint32_t>(dataBytes + 36));
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);
    put16(out, static_cast<std::uint32_t>(channels));
    put32(out, 44'100);
    put32(out, static_cast<std::uint32_t>(44'100 * 2 * channels));
    put16(out, static_cast<std::uint32_t>(2 * channels));
    put16(out, 16);
    out += "data";
    put32(out, static_cast<std::uint32_t>(dataBytes));

    std::vector<float> left(chunkFrames), right(chunkFrames);
    std::size_t next = 0;
    while (mixer.counter() < frames) {
        mixer.prime();
        const std::int64_t counter = mixer.counter();
        const std::int64_t remaining = frames - counter;
        const std::int64_t chunk = std::min(remaining, chunkFrames);
        // Notes are added before the chunk containing their start is filled; those starting at or
        // past `frames` are never added.
        for (; next < notes.size() && notes[next].frame < counter + chunk; ++next) {
            const Note& note = *notes[next].note;
            const double length = step * static_cast<double>(note.d) * rate;
            const std::int64_t lengthFrames = length > 0 && length < 9e15 ? std::llround(length) : 0;
            float level = 1;
            if (!track) {
                const auto t = static_cast<std::size_t>(note.t);
                level = t < song.volume.size() ? static_cast<float>(song.volume[t]) : 0.0f;
            }
            mixer.add(note, notes[next].frame, lengthFrames, song, note.t == 4 ? take : Take{}, level);
        }
        const auto size = static_cast<std::size_t>(chunk);
        if (twoChannels)
            mixer.fill(std::span<float>(left.data(), size), std::span<float>(right.data(), size));
        else
            mixer.fill(std::span<float>(left.data(), size));
        for (std::size_t j = 0; j < size; ++j) {
            // `remaining` dates from the chunk's start, so the ramp runs smoothly across chunk
            // borders: 441 frames before the end gives 1, the last frame 1/441.
            const double fade =
                std::min(static_cast<double>(remaining - static_cast<std::int64_t>(j)) / fadeFrames, 1.0);
            put16(out, sample(fade * left[j] * 32'767));
            if (twoChannels) put16(out, sample(fade * right[j] * 32'767));
        }
    }
    return Bytes(std::move(out));
}

}  // namespace quillmar::engine
