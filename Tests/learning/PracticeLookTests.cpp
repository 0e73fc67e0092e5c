/*
 * Puts a melody practice game into chosen states and checks the text, note cards and buttons that
 * `practiceLook` derives from it, in Chinese and English. A test changes the game through its
 * methods or fields, then asks for a new look, since a look is a snapshot that does not follow
 * later changes. The key letters come from a separate map that depends on the game's hint octave,
 * so `look` builds both from the same game. The default phrase is F♯4, E4, D4, C♯4 (pitches 66,
 * 64, 62, 61) at 80 BPM.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frame/PerformanceKeys.h"
#include "learning/PracticeLook3.h"

namespace quillmar::learning {
namespace {

using stage::Practice3;
using Input = Practice3::Input;

// Maps pitches to computer keys for the octave this game needs. Ask again after changing the
// phrase length or the octave, as the same letter then stands for another pitch.
std::map<std::int64_t, std::string> keysFor(const Practice3& game) {
    return frame::PerformanceKeys{.track = 0}.pianoHints(hintOctave(game));
}

PracticeLook3 look(const Practice3& game, bool english) { return practiceLook(game, english, keysFor(game)); }

std::vector<std::string> texts(const PracticeLook3& l) {
    std::vector<std::string> out;
    for (const auto& c : l.cards) out.push_back(c.text);
    return out;
}

// One row of the status table: `set` is applied to a new game, and both languages are checked on
// the result. `cards` is written in Chinese, and the loop translates its one word for the English
// check.
struct Case {
    const char* name;
    std::function<void(Practice3&)> set;
    std::string zh, en;  // the status line
    std::vector<std::string> cards;
};

TEST(PracticeLook, StatusAndSlotsInBothLanguages) {
    // Takes the letter from the real key map, so the expected text follows a change of layout.
    // `at` throws if the pitch has no key, which fails the test at once.
    const auto keyOf = [](std::int64_t pitch) {
        Practice3 g;
        return frame::PerformanceKeys{.track = 0}.pianoHints(hintOctave(g)).at(pitch);
    };
    const std::string fSharp = keyOf(66);
    const std::vector<Case> cases{
        {"new game", [](Practice3&) {}, "听一句，自己弹。只练音高，节奏随你。",
         "Listen, then play at your own pace. Pitch only.", {"·", "·", "·", "·"}},
        {"wrong first note", [](Practice3& g) { g.play(60, Input::surface(), 1); }, "再试一次，或看看提示",
         "Try again or ask for a hint.", {"·", "·", "·", "·"}},
        {"direction hint",
         [](Practice3& g) {
             // The phrase starts on 66, so after a wrong 60 the hint says 66 - 60 = 6 semitones
             // higher.
             g.play(60, Input::surface(), 1);
             g.requestHint(std::nullopt);
         },
         "往上试 6 个半音", "Try 6 semitones higher", {"·", "·", "·", "·"}},
        {"one semitone lower",
         [](Practice3& g) {
             // 67 is one above the expected 66, which also covers the singular "semitone".
             g.play(67, Input::surface(), 1);
             g.requestHint(std::nullopt);
         },
         "往下试 1 个半音", "Try 1 semitone lower", {"·", "·", "·", "·"}},
        {"note hint",
         [](Practice3& g) {
             g.play(60, Input::surface(), 1);
             g.requestHint(std::nullopt);
             // The first request after a wrong note gives the direction and the second names the
             // note, which also uncovers its card.
             g.requestHint(std::nullopt);
         },
         "下一音是 F♯4，电脑键 " + fSharp, "Next note · F♯4    Key · " + fSharp, {"F♯4", "·", "·", "·"}},
        {"second note", [](Practice3& g) { g.play(66, Input::surface(), 1); }, "继续弹第 2 个音",
         "Play note 2 when ready.", {"F♯4", "·", "·", "·"}},
        {"all matched",
         [](Practice3& g) {
             for (auto p : g.pitches()) g.play(p, Input::surface(), 1);
         },
         "这句弹对了！试试换个八度或自己写结尾。", "You played it! Try another octave or write an ending.",
         {"F♯4", "E4", "D4", "C♯4"}},
        {"timing short",
         [](Practice3& g) {
             g.timingEnabled = true;
             g.play(66, Input::surface(), 1'000'000'000);
             // At 80 BPM a beat is 60 / 80 = 0.75 s. The times are in nanoseconds, so this gap is
             // 600 ms, 150 ms short.
             g.play(64, Input::surface(), 1'600'000'000);
         },
         "第 2 音 · 间隔短了 150 毫秒", "Note 2 · Gap 150 ms too short", {"F♯4", "E4", "·", "·"}},
        {"timing long",
         [](Practice3& g) {
             g.timingEnabled = true;
             g.play(66, Input::surface(), 1'000'000'000);
             // A gap of 850 ms against the 750 ms beat, so 100 ms too long.
             g.play(64, Input::surface(), 1'850'000'000);
         },
         "第 2 音 · 间隔长了 100 毫秒", "Note 2 · Gap 100 ms too long", {"F♯4", "E4", "·", "·"}},
        {"timing steady, done",
         [](Practice3& g) {
             g.timingEnabled = true;
             g.restart(3, false);
             // Three notes exactly 750 ms apart, so neither gap is off and the finished phrase
             // gets the praise for spacing.
             for (std::uint64_t i = 0; i < 3; ++i) g.play(g.pitches()[i], Input::surface(), 1 + i * 750'000'000);
         },
         "音高全对 · 间隔接近示范", "Pitches matched · Spacing matches", {"F♯4", "E4", "D4"}},
        {"timing reference", [](Practice3& g) {
             g.timingEnabled = true;
             g.play(66, Input::surface(), 1);
         },
         "以这个音为起点，一拍后再弹。", "Play the next note one beat from this one.", {"F♯4", "·", "·", "·"}},
        {"timing none yet", [](Practice3& g) { g.timingEnabled = true; }, "先听示范，再试着每拍弹一个音。",
         "Listen, then try one note per beat.", {"·", "·", "·", "·"}},
        {"timing cleared",
         [](Practice3& g) {
             g.timingEnabled = true;
             g.play(66, Input::surface(), 1);
             // Clears the timing after a correct note. The note stays matched, which is why the
             // text speaks of a restart and not of listening first as in the row before.
             g.timing.reset();
         },
         "从下一个正确音重新计时。", "Timing restarts on the next correct note.", {"F♯4", "·", "·", "·"}},
        {"choosing", [](Practice3& g) { g.ending = Practice3::Ending::choosing(); }, "弹一个音，给这句旋律收尾",
         "Play one note to finish the phrase.", {"F♯4", "E4", "D4", "·"}},
        {"note ending", [](Practice3& g) { g.ending = Practice3::Ending::note(69); },
         "你用 A4 收尾。听听两个版本。", "Your ending is A4. Compare both versions.", {"F♯4", "E4", "D4", "A4"}},
        {"rest ending", [](Practice3& g) { g.ending = Practice3::Ending::rest(); },
         "最后一拍留白。听听两个版本。", "A rest on the last beat. Compare both versions.", {"F♯4", "E4", "D4", "休止"}},
        {"original plays over a rest",
         [](Practice3& g) {
             g.ending = Practice3::Ending::rest();
             g.playback = Practice3::Playback::original;
             // The original is playing, so the fourth card shows its C♯4 even though the player's
             // ending is a rest.
             g.beat = 1;
         },
         "先听一遍，等琴声停下再弹", "Listen first. Play when the phrase ends.", {"F♯4", "E4", "D4", "C♯4"}},
        {"answer plays its rest",
         [](Practice3& g) {
             g.ending = Practice3::Ending::rest();
             g.playback = Practice3::Playback::answer;
             // Beats count from zero, so 3 is the fourth card, where the answer has its rest.
             g.beat = 3;
         },
         "听听你的新结尾", "Listen to your ending", {"F♯4", "E4", "D4", "休止"}},
        {"original plays while listening",
         [](Practice3& g) {
             g.playback = Practice3::Playback::original;
             // Without an ending or a matched note only the sounding card is uncovered: beat 2
             // shows D4, the third.
             g.beat = 2;
         },
         "先听一遍，等琴声停下再弹", "Listen first. Play when the phrase ends.", {"·", "·", "D4", "·"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Practice3 game;
        c.set(game);
        const auto zh = look(game, false);
        const auto en = look(game, true);
        EXPECT_EQ(zh.status, c.zh);
        EXPECT_EQ(en.status, c.en);
        auto cards = c.cards;
        EXPECT_EQ(texts(zh), cards);
        for (auto& t : cards)
            if (t == "休止") t = "Rest";
        EXPECT_EQ(texts(en), cards);
    }
}

// Takes one game from its start through a hint, the full phrase, an ending and playback. The steps
// build on each other, so their order matters, and `l` is fetched again after each change.
TEST(PracticeLook, SlotsMarksAndButtons) {
    Practice3 game;
    auto l = look(game, true);
    ASSERT_EQ(l.cards.size(), 4u);
    EXPECT_TRUE(l.cards[0].highlighted);
    EXPECT_FALSE(l.cards[1].highlighted);
    EXPECT_TRUE(l.listen && l.hint);
    EXPECT_FALSE(l.hide || l.compare || l.stop || l.exportable || l.endingOn);
    EXPECT_EQ(l.cards[2].label, "Note 3");
    EXPECT_EQ(look(game, false).cards[2].label, "第 3 音");

    game.play(66, Input::surface(), 1);
    l = look(game, true);
    EXPECT_TRUE(l.cards[0].matched);
    EXPECT_EQ(l.cards[0].value, "F♯4, matched");
    EXPECT_EQ(look(game, false).cards[0].value, "F♯4，已弹对");
    EXPECT_EQ(l.cards[1].value, "·");
    // The highlight marks the next expected note, so it moves from the first card to the second
    // once F♯4 is matched.
    EXPECT_TRUE(l.cards[1].highlighted);

    // A note hint removes Hint and keeps Hide; the key it names is the expected note's.
    game.requestHint(std::nullopt);
    l = look(game, true);
    EXPECT_FALSE(l.hint);
    EXPECT_TRUE(l.hide);
    EXPECT_EQ(l.hintKey, keysFor(game).at(64));

    // Plays the hinted E4 and the two notes after it. That completes the phrase, so both hint
    // buttons and the key go away.
    for (auto p : {64, 62, 61}) game.play(p, Input::surface(), 1);
    l = look(game, true);
    EXPECT_TRUE(std::all_of(l.cards.begin(), l.cards.end(), [](const auto& c) { return c.matched && !c.highlighted; }));
    EXPECT_TRUE(l.listen);
    EXPECT_FALSE(l.hint || l.hide);
    EXPECT_TRUE(l.hintKey.empty());

    game.ending = Practice3::Ending::rest();
    l = look(game, true);
    EXPECT_TRUE(l.compare && l.exportable && l.endingOn);
    // Choosing an ending also takes the matched marks off notes that were played correctly before.
    EXPECT_FALSE(l.listen || l.hint || l.cards[0].matched);

    game.playback = Practice3::Playback::answer;
    game.beat = 1;
    l = look(game, true);
    EXPECT_TRUE(l.stop && l.playing);
    EXPECT_FALSE(l.compare || l.listen);
    // During playback the highlight follows the beat, so beat 1 lights the second card.
    EXPECT_TRUE(l.cards[1].highlighted);
    EXPECT_FALSE(l.cards[0].highlighted);
}

TEST(PracticeLook, BackSettingsOctaveAndHintOctave) {
    Practice3 game;
    EXPECT_EQ(look(game, true).back, "Done");
    EXPECT_EQ(look(game, false).back, "返回");
    game.origin = Practice3::Origin{false, 1, 0, 0, false};
    EXPECT_EQ(look(game, true).back, "Studio");
    EXPECT_EQ(look(game, false).back, "制作台");
    game.origin->learning = true;
    EXPECT_EQ(look(game, true).back, "Learn");
    EXPECT_EQ(look(game, false).back, "学习中心");

    EXPECT_EQ(look(game, true).settings, "4 notes · 80 BPM");
    EXPECT_EQ(look(game, false).settings, "4 个音 · 80 BPM");
    game.restart(5, false);
    // Slow practice lowers the shown tempo from 80 to 60 BPM.
    game.slow = true;
    EXPECT_EQ(look(game, true).settings, "5 notes · 60 BPM");
    // The five-note phrase goes down to B3, so its hints start an octave lower than those of four
    // notes: 4 instead of 5. The high octave adds one, giving 5 again.
    EXPECT_EQ(hintOctave(game), 4);
    game.high = true;
    EXPECT_EQ(hintOctave(game), 5);
    // The button names what a press would do, not the state the game is in.
    EXPECT_EQ(look(game, true).octave, "Lower octave");
    EXPECT_EQ(look(game, false).octave, "回到原八度");
    game.high = false;
    EXPECT_EQ(look(game, true).octave, "Octave up");
    EXPECT_EQ(look(game, false).octave, "高八度挑战");
    game.restart(4, false);
    EXPECT_EQ(hintOctave(game), 5);

    // A five-note question names B3 by the lower octave's letter; a key without a letter names none.
    Practice3 five;
    five.restart(5, false);
    // Four correct notes leave 59, B3, as the expected one, so the hint below is about the lowest
    // note of the phrase.
    for (auto p : {66, 64, 62, 61}) five.play(p, Input::surface(), 1);
    five.requestHint(std::nullopt);
    const auto l = look(five, true);
    EXPECT_EQ(l.hintKey, keysFor(five).at(59));
    // An empty map stands for a keyboard without letters: the lookup must give an empty key and
    // not throw, and the status keeps its wording with nothing after "Key".
    EXPECT_TRUE(practiceLook(five, true, {}).hintKey.empty());
    EXPECT_EQ(practiceLook(five, true, {}).status, "Next note · B3    Key · ");
}

}  // namespace
}  // namespace quillmar::learning
