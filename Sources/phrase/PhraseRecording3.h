#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <variant>

#include "core/Song.h"
#include "core/Uuid.h"
#include "document/Opus.h"
#include "phrase/PhraseSelection3.h"

namespace quillmar::phrase {

// One recording pass: the user's playing between the end of the count-in and the end of the fourth bar
// becomes the notes of one new track. Times are host ticks (`hostTime()`), the clock of MIDI stamps and of
// the backing's start. Used on the main thread only.
class PhraseRecording3 {
public:
    // One finger on the strip, or one key of one channel of a MIDI keyboard.
    struct Key {
        enum class Kind : std::uint8_t { touch, midi };
        Kind kind = Kind::touch;
        std::int64_t a = 0;  // contact id, or channel
        std::int64_t b = 0;  // 0, or note number

        static Key touch(std::int64_t id) { return {Kind::touch, id, 0}; }
        static Key midi(std::int64_t channel, std::int64_t note) { return {Kind::midi, channel, note}; }
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const noexcept {
            return std::hash<std::int64_t>()(k.a * 1'000'003 + k.b) ^ (k.kind == Key::Kind::midi ? 0x9e3779b9u : 0u);
        }
    };

    // A note starts (sounded as this stage note) or the note with this id stops.
    struct Monitor {
        std::variant<Note, Uuid> event;
        bool down() const { return event.index() == 0; }
        const Note& note() const { return std::get<Note>(event); }
        const Uuid& up() const { return std::get<Uuid>(event); }
    };

    // The shortest note, and the latest strike before the end, in beats.
    static constexpr double shortest = 1.0 / 3840.0;

    // Throws the timing's refusal, and `Failure::invalid()` for the voice or an index outside the
    // catalogue. The track's name follows the interface language of this moment.
    PhraseRecording3(PhraseSelection3 selection, std::int64_t instrument, std::uint64_t playbackStart,
                     std::function<void(const Monitor&)> monitor);

    // The pitch now under contact `id`, or none when it was lifted.
    void touch(std::int64_t id, std::optional<std::int64_t> pitch, std::uint64_t at);
    // One timed MIDI message: kind is the status byte's high nibble.
    void midi(std::uint64_t at, std::int64_t kind, std::int64_t channel, std::int64_t data1, std::int64_t data2);
    // Closes the pass, releasing every held key at `at`; throws `Failure::invalid()` the second time.
    PhraseTake3 finish(std::uint64_t at);

    const PhraseSelection3& selection() const noexcept { return selection_; }
    const PhraseTiming3& timing() const noexcept { return timing_; }
    std::uint64_t origin() const noexcept { return origin_; }
    std::uint64_t end() const noexcept { return end_; }
    const document::Part3& part() const noexcept { return part_; }
    std::int64_t capacity() const noexcept { return capacity_; }
    const std::unordered_map<Key, document::Tone3, KeyHash>& held() const noexcept { return held_; }
    bool closed() const noexcept { return closed_; }
    std::int64_t instrument() const noexcept { return part_.instrument; }
    // The pitches of the held notes.
    std::set<std::int64_t> pressed() const;
    // Seconds from `origin` to `at`, negative before it.
    double elapsed(std::uint64_t at) const noexcept;
    // The beat of an event at `at`, inside the four bars.
    double beatAt(std::uint64_t at) const { return timing_.beat(elapsed(at)); }
    // The release the strip makes when it lets go of a contact (no window check).
    void release(const Key& key, std::uint64_t at);

private:
    void strike(const Key& key, std::int64_t pitch, std::int64_t velocity, std::uint64_t at);
    bool inside(std::uint64_t at) const noexcept { return !closed_ && at >= origin_ && at < end_; }

    PhraseSelection3 selection_;
    PhraseTiming3 timing_;
    std::uint64_t origin_ = 0;
    std::uint64_t end_ = 0;
    document::Part3 part_;
    std::int64_t capacity_ = 0;
    std::unordered_map<Key, document::Tone3, KeyHash> held_;
    std::unordered_set<std::int64_t> pedals_;
    std::unordered_set<Key, KeyHash> sustained_;
    std::function<void(const Monitor&)> monitor_;
    bool closed_ = false;
};

}  // namespace quillmar::phrase
