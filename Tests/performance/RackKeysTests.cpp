/*
 * Sends made-up key events to RackKeys3 and checks which pitch sounds and whether each event is
 * handled or passed on. FakeStage supplies the state the keyboard asks for, and its held map and
 * calls list record what the keyboard did in return. The tests change that state directly between
 * events to set up a panel, a running transport or a practice game. Presses and releases must go
 * to the same RackKeys3 in order, since the release of a note key is handled only while its note
 * is held.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "performance/RackKeys3.h"

using namespace quillmar::performance;

namespace {

struct FakeStage : KeyStage3 {
    std::int64_t track_ = 0;
    std::int64_t oct_ = 3;
    bool panel = false;
    bool running_ = false;
    std::optional<Game> game;
    std::map<std::int64_t, std::int64_t> held;  // contact → pitch
    std::vector<std::string> calls;

    std::int64_t track() const override { return track_; }
    std::int64_t oct() const override { return oct_; }
    void setOct(std::int64_t value) override { oct_ = value; }
    bool holds(std::int64_t contact) const override { return held.contains(contact); }
    bool panelOpen() const override { return panel; }
    std::optional<Game> practice() const override { return game; }
    bool running() const override { return running_; }
    void hit(std::int64_t contact, std::int64_t pitch, double position) override {
        // Runs on every hit, so each test that sounds a note also checks that computer keys send
        // this fixed position.
        EXPECT_EQ(position, 0.5);
        held[contact] = pitch;
        calls.push_back("hit " + std::to_string(pitch));
    }
    void release(std::int64_t contact) override {
        held.erase(contact);
        calls.push_back("release " + std::to_string(contact));
    }
    void play() override { calls.push_back("play"); }
    void stop() override { calls.push_back("stop"); }
    void pausePractice(bool exit) override { calls.push_back(exit ? "exit" : "pause"); }
    void hearPhrase() override { calls.push_back("hear"); }
};

KeyPress3 down(std::string text, bool shift = false) {
    KeyPress3 p;
    p.text = text;
    // Lower-case letters get the code of their capital, as Qt's key codes do, so \"a\" and \"A\"
    // are one key with different text. Other text uses its first byte, which is no real key code
    // outside ASCII; such a test sets the key itself.
    p.key = text.size() == 1 && text[0] >= 'a' && text[0] <= 'z' ? text[0] - 'a' + 'A' : (text.empty() ? 0 : text[0]);
    p.shift = shift;
    return p;
}
// Changes a copy and keeps text and key, so the release matches its press.
KeyPress3 up(KeyPress3 p) {
    p.down = false;
    return p;
}

// The pitch a fresh press plays, or -1 for none.
std::int64_t played(FakeStage& s, RackKeys3& keys, KeyPress3 press) {
    // Presses sent through here are not released, so without this an earlier note could be the
    // first entry and be read as the answer.
    s.held.clear();
    if (keys.handleKey(press) == KeyResult3::ignored) return -1;
    return s.held.empty() ? -1 : s.held.begin()->second;
}

}  // namespace

TEST(RackKeys, PianoNotesAtOctaveFive) {
    FakeStage s;
    RackKeys3 keys(s);
    keys.setComputerOctave(5);
    struct Case {
        const char* text;
        bool shift;
        std::int64_t pitch;
    } cases[] = {{"a", false, 60}, {"k", false, 72}, {"q", false, 72}, {"i", false, 84}, {"7", false, 82},
                 {"D", true, 64},  {"J", true, 71},  {"I", true, 84},  {"@", true, 73}, {"2", false, 73},
                 {"A", true, 61}};
    for (const auto& c : cases) EXPECT_EQ(played(s, keys, down(c.text, c.shift)), c.pitch) << c.text;
}

TEST(RackKeys, OctaveRangesAndFollowingWindow) {
    FakeStage s;
    s.oct_ = 0;
    RackKeys3 keys(s);
    keys.setComputerOctave(7);
    EXPECT_EQ(keys.computerOctave(), 7);
    // Setting the keyboard's octave also moves the stage's own, here from 0 to 5 and further down
    // from 3 to 0.
    EXPECT_EQ(s.oct_, 5);
    EXPECT_EQ(played(s, keys, down("i")), 108);
    // Octave 7 is the top for the piano, so x is left without effect.
    keys.handleKey(down("x"));
    EXPECT_EQ(keys.computerOctave(), 7);
    s.oct_ = 3;
    keys.setComputerOctave(1);
    EXPECT_EQ(s.oct_, 0);
    EXPECT_EQ(octaveRange(1).low, 3);
    EXPECT_EQ(octaveRange(1).high, 6);
    EXPECT_EQ(octaveRange(2).low, 2);
    EXPECT_EQ(octaveRange(2).high, 4);

    // The guitar: 36 is below its lowest string, 41 plays.
    s.track_ = 1;
    keys.setComputerOctave(3);
    EXPECT_EQ(played(s, keys, down("a")), -1);
    EXPECT_EQ(played(s, keys, down("f")), 41);
    EXPECT_EQ(keys.registers().at(0), 1);  // each track keeps its own
}

TEST(RackKeys, DrumsAndVoice) {
    FakeStage s;
    s.track_ = 3;
    RackKeys3 keys(s);
    const auto before = keys.computerOctave();
    EXPECT_EQ(played(s, keys, down("a")), 0);
    // Two keys may share a drum piece: both a and r play 0.
    EXPECT_EQ(played(s, keys, down("r")), 0);
    EXPECT_EQ(played(s, keys, down("i")), 4);
    EXPECT_EQ(played(s, keys, down("c")), -1);
    // Drums have no octave to shift, so z passes on and the octave stays as it was.
    EXPECT_EQ(keys.handleKey(down("z")), KeyResult3::ignored);
    EXPECT_EQ(keys.computerOctave(), before);
    s.track_ = 4;
    EXPECT_EQ(played(s, keys, down("a")), -1);
    EXPECT_EQ(keys.handleKey(down("x")), KeyResult3::ignored);
    // The voice track plays no notes from the keys, yet the space bar still reaches the transport.
    EXPECT_EQ(keys.handleKey(down(" ")), KeyResult3::handled);
    EXPECT_EQ(s.calls.back(), "play");
}

TEST(RackKeys, ModifiersPanelsAndReleases) {
    FakeStage s;
    RackKeys3 keys(s);
    // Each modifier is tried alone, so any one of them is enough to let the event pass on.
    for (auto flag : {&KeyPress3::control, &KeyPress3::alt, &KeyPress3::meta}) {
        auto p = down("a");
        p.*flag = true;
        EXPECT_EQ(keys.handleKey(p), KeyResult3::ignored);
    }
    EXPECT_TRUE(s.held.empty());

    // Held under Ctrl: the release's text is a control character, the key still finds its note.
    keys.handleKey(down("s"));
    // Rebuilt from the same letter, so it has the same key code as the press. That code finds the
    // note once the text has changed.
    auto release = up(down("s"));
    release.text = "\x13";
    release.control = true;
    EXPECT_EQ(keys.handleKey(release), KeyResult3::handled);
    EXPECT_TRUE(s.held.empty());

    // A repeat sounds nothing twice; a key-up without a key-down passes on.
    s.calls.clear();
    keys.handleKey(down("d"));
    auto repeat = down("d");
    repeat.autoRepeat = true;
    keys.handleKey(repeat);
    EXPECT_EQ(s.calls.size(), 1u);
    EXPECT_EQ(keys.handleKey(up(down("f"))), KeyResult3::ignored);

    // A panel opens while D is down: the desk lets go and the later key-up is ignored.
    s.panel = true;
    keys.releaseKeyboard();
    EXPECT_TRUE(s.held.empty());
    EXPECT_EQ(keys.handleKey(up(down("d"))), KeyResult3::ignored);
    EXPECT_EQ(keys.handleKey(down("a")), KeyResult3::ignored);
    // Closed again, so that the events below are ignored because of the keys themselves and not
    // the panel.
    s.panel = false;

    // Outside the row, and letters of another script.
    EXPECT_EQ(keys.handleKey(down("p")), KeyResult3::ignored);
    auto cyrillic = down("\xd1\x84");  // ф on the A key of a Russian layout
    // The code says A but the text is not a letter of the row. A press goes by its text, while a
    // release goes by its key.
    cyrillic.key = 'A';
    EXPECT_EQ(keys.handleKey(cyrillic), KeyResult3::ignored);
    EXPECT_TRUE(s.held.empty());
}

TEST(RackKeys, ReleaseKeyboardLeavesOtherContacts) {
    FakeStage s;
    RackKeys3 keys(s);
    // Put straight into the map, so the keyboard never pressed these contacts and must not release
    // them. Contact 7 must also stay distinct from the 7 key pressed below.
    s.held[7] = 60;        // a mouse press
    s.held[-20001] = 62;   // an on-screen key
    keys.handleKey(down("a"));
    keys.handleKey(down("7"));
    keys.releaseKeyboard();
    EXPECT_EQ(s.held.size(), 2u);
    EXPECT_TRUE(s.held.contains(7));
}

TEST(RackKeys, SpaceBarRunsTransportOrPhrase) {
    FakeStage s;
    RackKeys3 keys(s);
    keys.handleKey(down(" "));
    // The fake's play does not start anything, so the test sets the running state itself.
    s.running_ = true;
    keys.handleKey(down(" "));
    // The release is handled too, but adds no entry to calls.
    EXPECT_EQ(keys.handleKey(up(down(" "))), KeyResult3::handled);
    s.game = KeyStage3::Game{5, false, false};
    EXPECT_EQ(keys.computerOctave(), 4);
    // While a practice game is present it decides the octave, 4 or 5 by its high flag, and setting
    // another has no effect.
    keys.setComputerOctave(2);
    EXPECT_EQ(keys.computerOctave(), 4);
    keys.handleKey(down(" "));
    s.game->playing = true;
    keys.handleKey(down(" "));
    s.game->high = true;
    EXPECT_EQ(keys.computerOctave(), 5);
    // Four presses give four calls: the transport's two without a game, then the phrase heard and
    // paused once the game takes over the space bar.
    EXPECT_EQ(s.calls, (std::vector<std::string>{"play", "stop", "hear", "pause"}));
}
