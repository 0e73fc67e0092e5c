#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

// The computer keyboard on the performance desk: 26 letters play the selected stage track, Z and X move
// its octave, the space bar runs the transport (or the practice phrase). Plain C++ over a small view of
// the stage, so the tests drive it without a window.
namespace quillmar::performance {

// One key event as the window delivered it.
struct KeyPress3 {
    std::string text;  // the characters it typed (UTF-8), possibly empty or a control character
    int key = 0;       // the key's code (Qt::Key); letters and digits are their ASCII upper-case codes
    bool down = true;
    bool autoRepeat = false;
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool meta = false;
};

enum class KeyResult3 { handled, ignored };

// What the keyboard needs of the stage model.
class KeyStage3 {
public:
    struct Game {
        std::int64_t length = 0;
        bool high = false;
        bool playing = false;  // its phrase is playing
    };

    virtual ~KeyStage3() = default;
    virtual std::int64_t track() const = 0;
    virtual std::int64_t oct() const = 0;
    virtual void setOct(std::int64_t value) = 0;
    virtual bool holds(std::int64_t contact) const = 0;
    virtual bool panelOpen() const = 0;
    virtual std::optional<Game> practice() const = 0;
    virtual bool running() const = 0;
    virtual void hit(std::int64_t contact, std::int64_t pitch, double position) = 0;
    virtual void release(std::int64_t contact) = 0;
    virtual void play() = 0;                // start: no recording, audition or loop
    virtual void stop() = 0;                // stop with a checkpoint, not restarting a loop
    virtual void pausePractice(bool exit) = 0;
    virtual void hearPhrase() = 0;          // the lesson's phrase as set
};

// The character a press stands for: the first typed character lower-cased, or the key's own when the text
// is empty or not printable (Ctrl turns a released letter's text into a control character); shifted digits
// read as their digits. Zero when there is none.
char keyCharacter(const KeyPress3& press);
// The position in the letter row, if any.
std::optional<std::int64_t> letterIndex(char c);
inline constexpr std::int64_t contactKey(std::int64_t index) { return -(index + 1); }

// Lowest and highest octave the track's keys may start at.
struct OctaveRange3 {
    std::int64_t low = 0;
    std::int64_t high = 0;
};
OctaveRange3 octaveRange(std::int64_t track);

class RackKeys3 {
public:
    explicit RackKeys3(KeyStage3& stage) : stage_(stage) {}

    KeyResult3 handleKey(const KeyPress3& press);
    void releaseKeyboard();

    std::int64_t computerOctave() const;
    void setComputerOctave(std::int64_t value);

    // The octave chosen per track while the desk shows.
    const std::map<std::int64_t, std::int64_t>& registers() const noexcept { return registers_; }

private:
    KeyStage3& stage_;
    std::map<std::int64_t, std::int64_t> registers_;
};

}  // namespace quillmar::performance
