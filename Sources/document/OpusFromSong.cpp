/*
 * Turns a stage song into a project document. Each chord becomes a 4/4 bar, hall scenes become
 * room cues and send curves, and each usable track becomes a part with notes or, for the voice,
 * audio clips. Song positions in steps are a quarter of a beat, and bar numbers count four beats
 * each. The WAV helpers come into play only when voice clips that share the whole take would
 * exceed the embedded audio limit; each clip then gets its own cut of the take. The result is not
 * passed through `checked()` here.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/Catalogue.h"
#include "core/Song.h"
#include "document/Opus.h"

namespace quillmar::document {

namespace {

constexpr std::int64_t pianoTrack = 0;
constexpr std::int64_t guitarTrack = 1;
constexpr std::int64_t voiceTrack = 4;
constexpr std::size_t maxVoiceClips = 64;

// Reads the lowest byte first; the caller must make sure four bytes exist at `at`. The casts
// through unsigned char keep bytes above 127 from spreading sign bits.
std::uint32_t le32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::uint16_t le16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}
// Lowest byte first, so 36 is written as the bytes 36, 0, 0, 0.
void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// An integer or float PCM WAV file: its format chunk as stored and its sample frames.
struct PcmWav {
    // This view and `frames` point into the bytes given to `pcmWav`, which must outlive them.
    std::string_view formatChunk;  // header, body and pad byte
    std::uint32_t rate = 0;
    // Bytes in one sample frame; at least 1 in a result that `pcmWav` returns.
    std::uint16_t blockAlign = 0;
    std::string_view frames;
};

// Walks the chunks after the 12-byte header, keeps the format chunk and returns at the first data
// chunk. Gives nothing for other formats, a broken format chunk, or a file without data.
std::optional<PcmWav> pcmWav(std::string_view b) {
    if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") return std::nullopt;
    PcmWav wav;
    bool haveFormat = false;
    std::size_t at = 12;
    // `at` does not pass the end, because the loop breaks before a jump beyond it; the unsigned
    // subtraction therefore cannot wrap.
    while (b.size() - at >= 8) {
        const std::string_view id = b.substr(at, 4);
        const std::uint64_t size = le32(b, at + 4);
        const std::size_t body = at + 8;
        const std::size_t available = static_cast<std::size_t>(std::min<std::uint64_t>(size, b.size() - body));
        if (id == "fmt ") {
            // The fields read below reach byte 16 of the body, and the extensible sub-format ends
            // at byte 26, so a chunk cut short is refused.
            if (available < 16 || available < size) return std::nullopt;
            std::uint16_t format = le16(b, body);
            if (format == 0xFFFE && size >= 40) format = le16(b, body + 24);  // extensible: the sub-format
            const std::uint16_t channels = le16(b, body + 2);
            const std::uint16_t bits = le16(b, body + 14);
            wav.rate = le32(b, body + 4);
            wav.blockAlign = le16(b, body + 12);
            // Frames must be tightly packed: two channels of 16 bits need a block of exactly 4
            // bytes.
            if ((format != 1 && format != 3) || channels == 0 || wav.rate == 0 || bits == 0 || bits % 8 != 0 ||
                wav.blockAlign != channels * (bits / 8))
                return std::nullopt;
            const std::size_t padded = std::min<std::size_t>(8 + size + (size & 1), b.size() - at);
            wav.formatChunk = b.substr(at, padded);
            haveFormat = true;
        } else if (id == "data") {
            // Before a format chunk, `blockAlign` is still 0 and the remainder below would divide
            // by zero.
            if (!haveFormat) return std::nullopt;
            // A recorder that stopped abruptly may leave a size that runs past the file: keep what is there.
            wav.frames = b.substr(body, available - available % wav.blockAlign);
            return wav;
        }
        // Chunks start on even offsets: a body of 5 bytes moves on by 8 + 5 + 1 = 14. The 64-bit
        // sum cannot overflow on a 32-bit size.
        const std::uint64_t next = static_cast<std::uint64_t>(body) + size + (size & 1);
        if (next > b.size()) break;
        at = static_cast<std::size_t>(next);
    }
    return std::nullopt;
}

// A WAV of the same format holding only `seconds` from `from` on (rounded to whole frames, as the
// renderer rounds a clip's offset and duration).
Bytes slice(const PcmWav& wav, double from, double seconds) {
    const std::uint64_t total = wav.frames.size() / wav.blockAlign;
    // Clamps before converting, since a double outside the integer's range must not be cast.
    // Negative times and NaN become frame 0.
    auto frames = [&](double s) -> std::uint64_t {
        const double f = std::round(s * static_cast<double>(wav.rate));
        if (!(f > 0)) return 0;
        return f >= static_cast<double>(total) ? total : static_cast<std::uint64_t>(f);
    };
    // `first` is at most `total`, so the subtraction below cannot wrap. At 44,100 frames a second,
    // 0.5 seconds from 2 seconds on means 22,050 frames from frame 88,200; a take of 100,000
    // frames yields the remaining 11,800.
    const std::uint64_t first = frames(from);
    const std::uint64_t count = std::min(frames(seconds), total - first);
    const std::string_view samples = wav.frames.substr(first * wav.blockAlign, count * wav.blockAlign);

    std::string out;
    const std::size_t pad = samples.size() & 1;
    out.reserve(12 + wav.formatChunk.size() + 8 + samples.size() + pad + 1);
    out += "RIFF";
    const bool formatPadded = wav.formatChunk.size() % 2 == 1;
    // Counts what follows this field. A 24-byte format chunk and 88,200 bytes of samples give 4 +
    // 24 + 8 + 88,200 = 88,236.
    put32(out, static_cast<std::uint32_t>(4 + wav.formatChunk.size() + formatPadded + 8 + samples.size() + pad));
    out += "WAVE";
    out += wav.formatChunk;
    if (formatPadded) out.push_back('\0');
    out += "data";
    // The pad byte counts in the outer size but not in this one.
    put32(out, static_cast<std::uint32_t>(samples.size()));
    out += samples;
    if (pad) out.push_back('\0');
    return Bytes(std::move(out));
}

// Null for a negative index or one past the end; otherwise a pointer into the list, good while the
// list is unchanged.
template <class T>
const T* at(const std::vector<T>& list, std::int64_t i) {
    return i >= 0 && static_cast<std::uint64_t>(i) < list.size() ? &list[static_cast<std::size_t>(i)] : nullptr;
}

}  // namespace

Opus Opus::from(const Song& song) {
    // Starts from the blank project, so what is not set below, such as the master, keeps its blank
    // value.
    Opus opus;
    opus.title = song.title;

    const auto bpm = static_cast<double>(song.bpm);
    std::vector<Bar3> bars;
    bars.reserve(song.chords.size());
    for (std::size_t b = 0; b < song.chords.size(); ++b) {
        Bar3 bar;
        bar.n = 4;
        bar.d = 4;
        bar.bpm = bpm;
        bar.endBPM = bpm;
        bar.label = song.chords[b];
        // A marked bar shows its section name in place of its chord. With markers 0 and 4, bar 4
        // takes the second section; if that section is missing, the chord stays.
        auto marker = std::find(song.markers.begin(), song.markers.end(), static_cast<std::int64_t>(b));
        if (marker != song.markers.end()) {
            if (const std::string* section = at(song.sections, marker - song.markers.begin())) bar.label = *section;
        }
        bars.push_back(std::move(bar));
    }
    opus.bars = std::move(bars);

    // The flag alone is not enough, because `front()` needs a scene.
    const bool hallScenes = song.reverbAutomation && !song.halls.empty();
    Hall a = song.reverb;
    if (hallScenes) {
        a = song.halls.front().hall;
        // Return A is on only if both the first scene and the song's own hall are on.
        a.enabled = song.halls.front().hall.enabled && song.reverb.enabled;
        std::vector<RoomCue3> rooms;
        for (const HallScene& scene : song.halls)
            rooms.push_back(RoomCue3{static_cast<double>(scene.bar) * 4, scene.hall});
        opus.rooms = std::move(rooms);
    }
    a.legacy = false;
    opus.halls[0] = a;

    const std::vector<std::string>& names = cn();
    std::vector<Part3> parts;
    std::set<std::int64_t> done;
    for (std::int64_t i : song.tracks()) {
        // A track the song's own lists cannot describe gets no track rather than a guessed one.
        const double* volume = at(song.volume, i);
        // The negative and out-of-range indexes drop out here, which the casts below depend on.
        // `insert` comes last, so a track counts as done only once the other tests pass.
        if (!at(names, i) || !volume || i >= static_cast<std::int64_t>(song.mute.size()) ||
            i >= static_cast<std::int64_t>(song.solo.size()) || !done.insert(i).second)
            continue;

        std::vector<const Note*> events;
        for (const Note& note : song.events)
            if (note.t == i) events.push_back(&note);
        const bool voiceClips = i == voiceTrack && song.voice.has_value();
        // Voice events are parts of the take: without one they carry nothing to play.
        if (i == voiceTrack && !voiceClips) events.clear();
        // The piano is kept even when silent; another track needs at least one event.
        if (i != pianoTrack && events.empty()) continue;

        Part3 part;
        part.id = Uuid::make();
        part.name = names[static_cast<std::size_t>(i)];
        part.instrument = i;
        part.volume = *volume;
        part.mute = song.mute[static_cast<std::size_t>(i)];
        part.solo = song.solo[static_cast<std::size_t>(i)];
        auto pan = song.pan.find(i);
        part.pan = pan == song.pan.end() ? 0.0 : pan->second;
        auto tones = song.tones.find(i);
        if (tones != song.tones.end() && tones->second.size() >= 4) {
            part.tone.assign(tones->second.begin(), tones->second.begin() + 4);
        } else {
            part.tone.assign(Song::defaultTones.begin(), Song::defaultTones.end());
        }
        // The fourth tone value doubles as the send level, so `tone` must be filled first. Scenes
        // below that name no send for this track fall back to it.
        part.sendA = part.tone[3];
        part.sendB = 0;
        part.lowDB = part.midDB = part.highDB = 0;
        part.sidechain.reset();
        part.ducking = 0;
        part.sample.reset();
        part.root = 60;
        part.au.reset();
        part.auInstrument.reset();
        part.rig = GuitarRig{};
        part.piano = PianoVoice::concert;

        if (i == guitarTrack) {
            part.rig = song.rig;
            if (song.automation) {
                std::vector<RigCue3> cues;
                for (const RigScene& scene : song.scenes)
                    cues.push_back(RigCue3{static_cast<double>(scene.step) * 0.25, scene.rig});
                part.rigCues = std::move(cues);
            }
        }
        if (i == pianoTrack) part.piano = song.piano;
        if (song.reverbAutomation) {
            for (const HallScene& scene : song.halls) {
                auto send = scene.sends.find(static_cast<int>(i));
                const double value = send == scene.sends.end() ? part.sendA : send->second;
                // The level holds until the next scene: scenes at bars 0 and 4 give steps at beats
                // 0 and 16. A later scene on the same bar replaces the earlier one.
                part.point("sendA", Knot3{static_cast<double>(scene.bar) * 4, value, "hold"});
            }
        }

        // The voice gets clips rather than notes, as `checked()` refuses notes on that track.
        if (voiceClips) {
            std::vector<Clip3> clips;
            for (const Note* note : events) {
                // Events after the first 64 get no clip.
                if (clips.size() == maxVoiceClips) break;
                Clip3 clip;
                clip.id = Uuid::make();
                clip.name = "人声";
                clip.audio = *song.voice;
                clip.start = static_cast<double>(note->s) * 0.25;
                clip.offset = note->sourceOffset.value_or(0);
                // A step lasts 60 ÷ bpm ÷ 4 = 15 ÷ bpm seconds, so 8 steps at 96 BPM last 1.25
                // seconds. The start above stays in beats.
                clip.duration = 15.0 / bpm * static_cast<double>(note->d);
                clip.fadeIn = 0.005;
                clip.fadeOut = 0.02;
                clip.gain = 1;
                clip.enabled = true;
                clips.push_back(std::move(clip));
            }
            // Every clip carrying the whole take can pass the embedded-audio limit although the take
            // itself fits many times over; a PCM take then gives each clip only its own span.
            const std::uint64_t carried = static_cast<std::uint64_t>(clips.size()) * song.voice->size();
            if (carried > static_cast<std::uint64_t>(embeddedAudioLimit)) {
                // A take that is not PCM keeps its whole audio in each clip.
                if (auto wav = pcmWav(song.voice->view())) {
                    for (Clip3& clip : clips) {
                        // Cut first, then clear the offset: the new audio already begins there,
                        // and clearing it earlier would cut from the start of the take.
                        clip.audio = slice(*wav, clip.offset, clip.duration);
                        clip.offset = 0;
                    }
                }
            }
            part.clips = std::move(clips);
        } else {
            std::vector<Tone3> notes;
            notes.reserve(events.size());
            for (const Note* note : events) {
                Tone3 tone;
                tone.id = Uuid::make();
                tone.pitch = note->n;
                // Steps become beats: step 6 starts at beat 1.5. The lag stays in seconds and is
                // not added to the start.
                tone.start = static_cast<double>(note->s) * 0.25;
                tone.duration = static_cast<double>(note->d) * 0.25;
                tone.velocity = note->v;
                tone.style = "normal";
                tone.bend = 0;
                tone.lag = note->lag;
                notes.push_back(std::move(tone));
            }
            part.notes = std::move(notes);
        }
        parts.push_back(std::move(part));
    }
    opus.parts = std::move(parts);
    return opus;
}

}  // namespace quillmar::document
