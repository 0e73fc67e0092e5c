/*
 * Turns the state of a practice game into what its view shows: one card per note, a status line,
 * labels and button flags, in Chinese or English. `practiceLook` drives it all: it finds the key
 * for the next note first, because the status line may name it, then builds the cards through
 * `slotText`, and last derives the buttons from playback, answer and hint. The game is only read,
 * so the look has to be built again after the game changes.
 */
#include "learning/PracticeLook3.h"

#include "core/Catalogue.h"

namespace quillmar::learning {

namespace {

using stage::Practice3;
using Kind = Practice3::Ending::Kind;

std::string n(std::int64_t value) { return std::to_string(value); }
std::string plural(std::int64_t count) { return count == 1 ? "" : "s"; }

// Picks a card's text by precedence: the beat being played, then listening progress, then the
// phrase with the learner's ending in its last slot.
std::string slotText(const Practice3& game, std::size_t i, bool english) {
    const auto question = game.pitches();
    const auto mine = game.answer();
    const bool last = i + 1 == question.size();
    const bool original = game.playback == Practice3::Playback::original;
    const bool listening = game.ending.is(Kind::listening);
    const std::string dot = "·";
    const std::string rest = english ? "Rest" : "休止";
    // Only the last slot can say rest, and not while the original plays, since the rest belongs to
    // the learner's ending.
    const auto empty = [&] { return last && game.ending.is(Kind::rest) && !original ? rest : dot; };

    if (game.playback && std::int64_t(i) == game.beat) {
        if (const auto lit = game.illuminated()) return pitch(*lit);
        return empty();
    }
    if (listening) {
        // Notes not yet matched stay dots so the card does not give the answer away; the note hint
        // uncovers just the next one, and only while nothing plays.
        if (std::int64_t(i) < game.matched) return pitch(question[i]);
        const bool highlighted = !game.done() && std::int64_t(i) == game.matched;
        if (!game.playback && highlighted && game.hint == Practice3::Hint::note) return pitch(question[i]);
        return dot;
    }
    if (!last) return pitch(question[i]);
    if (original) return pitch(question[i]);
    // The answer may hold no pitch at this slot; it then falls through to the rest or dot.
    if (mine && (*mine)[i]) return pitch(*(*mine)[i]);
    return empty();
}

// The first condition that holds wins, so the order is the priority: playback, then the chosen
// ending, then timing, then hints and wrong notes.
std::string status(const Practice3& game, bool english, const std::string& key) {
    const auto t = [english](std::string zh, std::string en) { return english ? en : zh; };
    if (game.playback == Practice3::Playback::original)
        return t("先听一遍，等琴声停下再弹", "Listen first. Play when the phrase ends.");
    if (game.playback == Practice3::Playback::answer) return t("听听你的新结尾", "Listen to your ending");
    if (game.ending.is(Kind::note)) {
        const std::string q = pitch(game.ending.pitch);
        return t("你用 " + q + " 收尾。听听两个版本。", "Your ending is " + q + ". Compare both versions.");
    }
    if (game.ending.is(Kind::choosing)) return t("弹一个音，给这句旋律收尾", "Play one note to finish the phrase.");
    if (game.ending.is(Kind::rest))
        return t("最后一拍留白。听听两个版本。", "A rest on the last beat. Compare both versions.");
    // Timing gives way as soon as there is a hint or a wrong note to talk about.
    if (game.timingEnabled && !game.hint && !game.difference) return timingLine(game, english);
    const auto question = game.pitches();
    if (!game.done() && game.hint == Practice3::Hint::note) {
        const std::string p = pitch(question[std::size_t(game.matched)]);
        return t("下一音是 " + p + "，电脑键 " + key, "Next note · " + p + "    Key · " + key);
    }
    if (!game.done() && !game.difference && game.matched > 0)
        return t("继续弹第 " + n(game.matched + 1) + " 个音", "Play note " + n(game.matched + 1) + " when ready.");
    if (game.matched == 0 && !game.difference && !game.hint)
        return t("听一句，自己弹。只练音高，节奏随你。", "Listen, then play at your own pace. Pitch only.");
    if (game.hint == Practice3::Hint::direction && game.difference) {
        const std::int64_t d = *game.difference;
        // The sign gives the direction and is dropped from the number: 3 reads "Try 3 semitones
        // higher", -1 reads "Try 1 semitone lower".
        if (d > 0) return t("往上试 " + n(d) + " 个半音", "Try " + n(d) + " semitone" + plural(d) + " higher");
        if (d < 0) return t("往下试 " + n(-d) + " 个半音", "Try " + n(-d) + " semitone" + plural(-d) + " lower");
    }
    if (game.difference) return t("再试一次，或看看提示", "Try again or ask for a hint.");
    return t("这句弹对了！试试换个八度或自己写结尾。", "You played it! Try another octave or write an ending.");
}

}  // namespace

std::int64_t hintOctave(const Practice3& game) { return game.length == 5 && !game.high ? 4 : 5; }

std::string timingLine(const Practice3& game, bool english) {
    const auto t = [english](std::string zh, std::string en) { return english ? en : zh; };
    const bool done = game.done();
    const std::string prefix = done ? t("音高全对", "Pitches matched") : t("第 " + n(game.matched) + " 音",
                                                                         "Note " + n(game.matched));
    // With no measured gap there is nothing to judge, so the text depends on progress alone.
    if (!game.timing) {
        if (done) return prefix;
        if (game.matched == 0) return t("先听示范，再试着每拍弹一个音。", "Listen, then try one note per beat.");
        return t("从下一个正确音重新计时。", "Timing restarts on the next correct note.");
    }
    using TK = Practice3::Timing::Kind;
    switch (game.timing->kind) {
    case TK::reference:
        return done ? prefix : t("以这个音为起点，一拍后再弹。", "Play the next note one beat from this one.");
    case TK::steady:
        return prefix + t(" · 间隔接近示范", " · Spacing matches");
    case TK::tooShort:
        return prefix + t(" · 间隔短了 " + n(game.timing->ms) + " 毫秒", " · Gap " + n(game.timing->ms) + " ms too short");
    case TK::tooLong:
        return prefix + t(" · 间隔长了 " + n(game.timing->ms) + " 毫秒", " · Gap " + n(game.timing->ms) + " ms too long");
    }
    return prefix;
}

PracticeLook3 practiceLook(const Practice3& game, bool english, const std::map<std::int64_t, std::string>& keys) {
    const auto t = [english](std::string zh, std::string en) { return english ? en : zh; };
    PracticeLook3 look;
    const auto question = game.pitches();
    // The range is checked before indexing; a pitch missing from `keys` leaves `hintKey` empty.
    if (!game.done() && game.matched >= 0 && std::size_t(game.matched) < question.size()) {
        if (auto key = keys.find(question[std::size_t(game.matched)]); key != keys.end()) look.hintKey = key->second;
    }
    const bool listening = game.ending.is(Kind::listening);
    for (std::size_t i = 0; i < question.size(); ++i) {
        PracticeCard3 card;
        card.matched = listening && std::int64_t(i) < game.matched;
        // During playback the highlight follows the beat; otherwise it marks the note expected
        // next. With `matched` at 2 while listening, cards 0 and 1 are matched and card 2 is
        // highlighted.
        card.highlighted = game.playback ? std::int64_t(i) == game.beat
                                         : listening && !game.done() && std::int64_t(i) == game.matched;
        card.text = slotText(game, i, english);
        card.label = t("第 " + n(std::int64_t(i) + 1) + " 音", "Note " + n(std::int64_t(i) + 1));
        card.value = card.text + (card.matched ? t("，已弹对", ", matched") : "");
        look.cards.push_back(std::move(card));
    }
    look.status = status(game, english, look.hintKey);
    look.back = !game.origin ? t("返回", "Done") : game.origin->learning ? t("学习中心", "Learn") : t("制作台", "Studio");
    const std::string bpm = game.slow ? "60" : "80";
    look.settings = n(game.length) + t(" 个音", " notes") + " · " + bpm + " BPM";
    look.playing = game.playback.has_value();
    const bool answered = game.answer().has_value();
    // Exactly one of stop, compare and listen is on: stop while playing, otherwise compare with an
    // answer and listen without.
    look.stop = look.playing;
    look.compare = !look.playing && answered;
    look.listen = !look.playing && !answered;
    const bool asking = look.listen && listening && !game.done();
    // Hints go in steps: under a direction hint both hint and hide are on, and once the note is
    // shown only hide remains.
    look.hint = asking && game.hint != Practice3::Hint::note;
    look.hide = asking && game.hint.has_value();
    look.exportable = answered;
    look.endingOn = !listening;
    look.octave = game.high ? t("回到原八度", "Lower octave") : t("高八度挑战", "Octave up");
    return look;
}

}  // namespace quillmar::learning
