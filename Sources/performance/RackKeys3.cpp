/*
 * Turns computer key events into notes, octave shifts and transport commands on the stage. A press
 * is reduced to one character, then to a position in the letter row, and that position together
 * with the track and octave gives the pitch. The octave is remembered per track, while a practice
 * game imposes its own. Held notes are tracked by letter position, which ties each release to its
 * press.
 */
#include "performance/RackKeys3.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/Catalogue.h"
#include "frame/PerformanceKeys.h"

namespace quillmar::performance {

namespace {

constexpr std::int64_t drums = 3;
constexpr std::int64_t voice = 4;
constexpr std::array<std::int64_t, 6> windowStarts{21, 24, 36, 48, 60, 61};
constexpr std::array<std::pair<char, char>, 5> shiftedDigits{
    {{'@', '2'}, {'#', '3'}, {'%', '5'}, {'^', '6'}, {'&', '7'}}};

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Prefers the typed text and falls back to the key code when the text is empty or starts with a
// control character. Shifted digits fold back, so '@' becomes '2' and a key gives the same
// character whether or not Shift is still down at release.
char keyCharacter(const KeyPress3& press) {
    char c = 0;
    const auto first = press.text.empty() ? 0 : static_cast<unsigned char>(press.text.front());
    if (first >= 0x80) {
        // A letter of another script: never one of the row's, and not to be replaced by the key code,
        // which on such layouts names some other key.
        return 0;
    }
    if (first > 0x20 && first < 0x7F)
        c = lower(static_cast<char>(first));
    else if (first == 0x20)
        c = ' ';
    else if (press.key >= 0x20 && press.key < 0x7F)
        c = lower(static_cast<char>(press.key));
    for (auto [shifted, digit] : shiftedDigits)
        if (c == shifted) return digit;
    return c;
}

std::optional<std::int64_t> letterIndex(char c) {
    if (c == 0) return std::nullopt;
    auto at = frame::PerformanceKeys::letters.find(c);
    if (at == std::string_view::npos) return std::nullopt;
    return static_cast<std::int64_t>(at);
}

// The upper bound rounds the top pitch up to an octave and leaves two octaves for the row. With
// pitches 21 to 108, low is 21 / 12 = 1 and high is 119 / 12 - 2 = 7. The max keeps high from
// falling below low, which the clamp in setComputerOctave relies on.
OctaveRange3 octaveRange(std::int64_t track) {
    if (track < 0 || track >= catalogueSize) return {};
    const auto i = static_cast<std::size_t>(track);
    const std::int64_t lo = low()[i] / 12;
    return {lo, std::max(lo, (high()[i] + 11) / 12 - 2)};
}

std::int64_t RackKeys3::computerOctave() const {
    if (auto game = stage_.practice()) return (game->length == 5 && !game->high) ? 4 : 5;
    const auto track = stage_.track();
    if (auto it = registers_.find(track); it != registers_.end()) return it->second;
    return frame::PerformanceKeys{track}.suggested(stage_.oct());
}

void RackKeys3::setComputerOctave(std::int64_t value) {
    if (stage_.practice()) return;
    const auto track = stage_.track();
    const auto range = octaveRange(track);
    const auto o = std::clamp(value, range.low, range.high);
    registers_[track] = o;
    if (track != 0) return;
    const auto start = windowStarts[static_cast<std::size_t>(std::clamp<std::int64_t>(stage_.oct(), 0, 5))];
    // The row spans 12 * o to 12 * o + 23 and must fit the 48 semitones from start. With start 36,
    // octave 5 ends at 83 and stays; octave 6 ends at 95, past the window, so the stage moves to
    // 5, which starts at 61.
    const bool move = 12 * o + 23 >= start + 48 || (o <= 1 && start > 21) || (o >= 2 && 12 * o < start);
    if (move) stage_.setOct(o < 2 ? 0 : std::min<std::int64_t>(o, 6) - 1);
}

KeyResult3 RackKeys3::handleKey(const KeyPress3& press) {
    const char c = keyCharacter(press);
    const auto index = letterIndex(c);
    // Holding a key sounds one note; a repeat of anything else goes on to the window's shortcuts.
    if (press.autoRepeat) return (index || c == ' ') ? KeyResult3::handled : KeyResult3::ignored;
    // A key always lets go of its note, whatever opened or changed since it went down.
    if (index && !press.down && stage_.holds(contactKey(*index))) {
        stage_.release(contactKey(*index));
        return KeyResult3::handled;
    }
    if (stage_.panelOpen()) return KeyResult3::ignored;
    if (press.control || press.alt || press.meta) return KeyResult3::ignored;
    if (c == ' ') {
        if (!press.down) return KeyResult3::handled;
        if (auto game = stage_.practice()) {
            if (game->playing)
                stage_.pausePractice(false);
            else
                stage_.hearPhrase();
        } else if (stage_.running()) {
            stage_.stop();
        } else {
            stage_.play();
        }
        return KeyResult3::handled;
    }
    if (!press.down) return KeyResult3::ignored;
    const auto track = stage_.track();
    // Tested before the letter lookup, so on these tracks z and x shift the octave; on the drums
    // and voice tracks they fall through to it.
    if ((c == 'z' || c == 'x') && track != drums && track != voice) {
        setComputerOctave(computerOctave() + (c == 'z' ? -1 : 1));
        return KeyResult3::handled;
    }
    if (!index) return KeyResult3::ignored;
    const auto pitch = frame::PerformanceKeys{track}.note(*index, press.shift, computerOctave());
    if (!pitch) return KeyResult3::ignored;
    // The contact is named by letter position, not pitch, so an octave shift while the key is down
    // still lets the release find this note.
    stage_.hit(contactKey(*index), *pitch, 0.5);
    return KeyResult3::handled;
}

void RackKeys3::releaseKeyboard() {
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(frame::PerformanceKeys::letters.size()); ++i)
        if (stage_.holds(contactKey(i))) stage_.release(contactKey(i));
}

}  // namespace quillmar::performance
