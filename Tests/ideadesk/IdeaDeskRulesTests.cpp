/*
 * Checks the plain functions behind the idea sheet without opening a window: bar ranges, the
 * phrase picked from playhead and focus, the preset, the verdict on a typed request, and the text
 * of notes and figures. Expected strings depend on one global language setting, so a test that
 * compares fixed wording sets it first and puts the old value back at its end. Projects come from
 * a small builder that makes new track ids on each call, so an expected phrase has to use ids read
 * from the very project under test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Lang.h"
#include "document/Opus.h"
#include "ideadesk/IdeaDeskRules3.h"
#include "ideas/PhrasePlanner3.h"
#include "support/CommaLocale.h"

namespace quillmar::ideadesk {
namespace {

using document::Bar3;
using document::Opus;
using document::Part3;
using document::Tone3;

// Sets the language for one scope. The destructor restores the value found at construction, even
// when the test has switched languages in between or an ASSERT has returned early.
struct Language {
    explicit Language(bool english) : was(Lang::english()) { Lang::setEnglish(english); }
    ~Language() { Lang::setEnglish(was); }
    bool was;
};

// `bars` bars of 4/4 over tracks of the given instruments, named "T<instrument>".
Opus project(std::size_t bars, const std::vector<std::int64_t>& instruments) {
    Opus opus;
    opus.bars.set(std::vector<Bar3>(bars, Bar3{}));
    std::vector<Part3> parts;
    for (const auto instrument : instruments) {
        Part3 part;
        // Each track gets its own id, so two tracks of the same instrument stay distinct in a
        // phrase's set of ids.
        part.id = Uuid::make();
        part.name = "T" + std::to_string(instrument);
        part.instrument = instrument;
        parts.push_back(part);
    }
    opus.parts.set(parts);
    return opus;
}

TEST(BarsPicker3Test, MovingTheFirstBarNeverRunsPastTheEndNorRaisesTheCount) {
    // One bar: the only range there is.
    EXPECT_EQ(BarsPicker3::clamp(1, 0, 1), 1);
    // Bars are counted from 0; the arguments are the project's length and the first bar.
    EXPECT_EQ(BarsPicker3::most(1, 0), 1);
    // Eight bars, bars 3–6; the first bar to 7 shrinks the count, back to 3 keeps it.
    std::int64_t count = BarsPicker3::clamp(8, 2, 4);
    EXPECT_EQ(count, 4);
    // From index 6 only 8 − 6 = 2 bars remain, so the count of 4 is cut to 2.
    count = BarsPicker3::clamp(8, 6, count);
    EXPECT_EQ(count, 2);
    // The shortened count goes back in. There is room for six bars again, but clamp only lowers a
    // count, so it stays 2.
    count = BarsPicker3::clamp(8, 2, count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(BarsPicker3::most(8, 2), 6);
    EXPECT_EQ(BarsPicker3::most(8, 7), 1);
    Language english(true);
    // The index is shown one higher, as bar 7 for 6, while the count is shown unchanged.
    EXPECT_EQ(BarsPicker3::startText(6), "Start at bar   7");
    EXPECT_EQ(BarsPicker3::countText(4), "Bar count   4");
    Lang::setEnglish(false);
    EXPECT_EQ(BarsPicker3::startText(0), "起始小节   1");
    EXPECT_EQ(BarsPicker3::countText(1), "小节数   1");
}

TEST(LoopEditor3Test, StartsFromTheLoopSetElseThePlayheadsBar) {
    EXPECT_EQ(loopStart(std::nullopt, 6), (BarLoop3{6, 1}));
    // With a loop set, the playhead's bar 1 plays no part.
    EXPECT_EQ(loopStart(BarLoop3{4, 4}, 1), (BarLoop3{4, 4}));
}

TEST(IdeaDeskSetupTest, LoadsUpToFourBarsAndTheFocusedInstrumentTrack) {
    const Opus opus = project(8, {0, 4, 2});
    const auto& parts = *opus.parts;
    struct Case {
        std::int64_t bar, focused, first, count;
        std::set<Uuid> tracks;
    };
    // Up to four bars are taken, fewer at the end: from bar 7 of 8 just one is left. A focus that
    // yields no track still gives a range of bars with an empty set.
    for (const Case& c : std::vector<Case>{{7, 0, 7, 1, {parts[0].id}},
                                           {2, 2, 2, 4, {parts[2].id}},
                                           {2, 1, 2, 4, {}},
                                           {0, 9, 0, 4, {}}}) {
        const Phrase3 phrase = loadSelection(opus, c.bar, c.focused);
        EXPECT_EQ(phrase, (Phrase3{c.first, c.count, c.tracks})) << "bar " << c.bar << " focus " << c.focused;
    }
    Language english(true);
    // Labels count from 1 and include the last bar: first 7 with one bar reads 8–8, first 2 with
    // four bars reads 3–6.
    EXPECT_EQ(scopeLabel(opus, loadSelection(opus, 7, 0)), "Bars 8–8  ·  T0");
    EXPECT_EQ(scopeLabel(opus, loadSelection(opus, 2, 1)), "Bars 3–6  ·  Choose instrument tracks");
    // The set sorts by id, not by track, so T0 before T2 holds only if the label follows the
    // project's own track order.
    EXPECT_EQ(scopeLabel(opus, Phrase3{4, 4, {parts[2].id, parts[0].id}}), "Bars 5–8  ·  T0, T2");
    Lang::setEnglish(false);
    EXPECT_EQ(scopeLabel(opus, Phrase3{4, 4, {}}), "第5–8 小节  ·  请选择乐器轨");
}

TEST(IdeaDeskSetupTest, ThePresetNeedsFiftyThreeBarsOfZhengErhuAndQudi) {
    struct Case {
        std::size_t bars;
        std::vector<std::int64_t> instruments;
        bool shown;
    };
    // The length must be exactly 53, since 52 and 54 both fail. Instruments 7, 8 and 93 must all
    // be there, in any order and with others among them.
    for (const Case& c : std::vector<Case>{{52, {7, 8, 93}, false},
                                           {53, {7, 8, 93}, true},
                                           {54, {7, 8, 93}, false},
                                           {53, {7, 8, 0}, false},
                                           {53, {0, 93, 8, 7, 7}, true}})
        EXPECT_EQ(presetShown(project(c.bars, c.instruments)), c.shown) << c.bars << " bars";
    const Opus opus = project(53, {0, 93, 8, 7, 7});
    const auto& parts = *opus.parts;
    // Index 48 with four bars is 49–52 in the title. Both tracks of instrument 7 and the one of 8
    // are taken; the track of 93 is required but not selected.
    EXPECT_EQ(preset(opus), (Phrase3{48, 4, {parts[2].id, parts[3].id, parts[4].id}}));
    Language english(true);
    EXPECT_EQ(presetTitle(), "Zheng & erhu · 49–52");
}

TEST(IdeaDeskSetupTest, RefusesRequestsTheDirectionsCannotReadAndSaysWhatApplies) {
    Language english(true);
    const std::string unknown = "Unrecognized request. Rephrase it or clear the text and select a direction.";
    const std::string clarify = "Use one positive direction, or clear the request and pick one.";
    const std::string blank = "Leave blank to use the picker. Listen in full before keeping any note edits.";
    struct Case {
        std::string prompt;
        bool model, available;
        std::optional<std::string> issue;
        std::string guidance;
    };
    // An unknown request passes only when the model is both switched on and available; either one
    // alone still gives the refusal. The refusal for unclear requests also covers the
    // 257-character text.
    for (const Case& c : std::vector<Case>{
             {"", false, false, std::nullopt, blank},
             {"crescendo", false, false, std::nullopt, "Request takes priority · Crescendo"},
             {"crescendo and softer", false, false, clarify, clarify},
             {"not crescendo", false, false, clarify, clarify},
             {std::string(257, 'a'), false, false, clarify, clarify},
             {"zzqx blorp", false, false, unknown, unknown},
             {"zzqx blorp", true, false, unknown, unknown},
             {"zzqx blorp", false, true, unknown, unknown},
             {"zzqx blorp", true, true, std::nullopt, blank}}) {
        const int kind = ideas::PhrasePlanner3::inspect(c.prompt);
        const auto issue = requestIssue(kind, c.model, c.available);
        EXPECT_EQ(issue, c.issue) << c.prompt.substr(0, 30) << " kind " << kind;
        // An issue is repeated as the guidance. Without one, a recognised direction is named, and
        // an unknown request left to the model gets the same text as a blank one.
        EXPECT_EQ(guidance(kind, issue), c.guidance) << c.prompt.substr(0, 30);
    }
    EXPECT_EQ(clearRequestText(), "Clear text and use the picker");
    Lang::setEnglish(false);
    EXPECT_EQ(requestIssue(ideas::PhrasePlanner3::Kind::unknown, false, false),
              "没能识别这条指令。请改写，或清空文字后选择方向。");
    EXPECT_EQ(guidance(ideas::PhrasePlanner3::Kind::manual, std::nullopt), "文字可留空。仅调整音符，完整试听后再采纳。");
}

TEST(IdeaDeskReviewTest, DescribesANoteInTheFewestDecimalsThatHoldIt) {
    // The language is saved by hand here. The checks below are all EXPECT, so a failed one does
    // not skip the restoring line at the end.
    const bool was = Lang::english();
    Lang::setEnglish(true);
    EXPECT_EQ(note(std::nullopt), "—");
    Tone3 tone;
    tone.pitch = 62;
    tone.start = 4.5;
    tone.duration = 0.5;
    tone.velocity = 90;
    // Whole values keep one decimal, as in +0.0s.
    EXPECT_EQ(note(tone), "D4 (62)  @4.5  ×0.5  v90  Normal  +0.0s  ↗0.0");
    tone.pitch = 61;
    tone.start = 1;
    tone.bend = -0.5;
    tone.lag = 0.05;
    tone.style = "legato";
    EXPECT_EQ(note(tone), "C♯4 (61)  @1.0  ×0.5  v90  Legato  +0.05s  ↗-0.5");
    // The style by its name in the window's language, never its stored key.
    Lang::setEnglish(false);
    EXPECT_EQ(note(tone), "C♯4 (61)  @1.0  ×0.5  v90  连奏  +0.05s  ↗-0.5");
    // A style with no known name is shown as its key.
    tone.style = "Unheard";
    EXPECT_EQ(note(tone), "C♯4 (61)  @1.0  ×0.5  v90  Unheard  +0.05s  ↗-0.5");
    // A sum's rounding is never shown; what a person typed or a grid gives reads as it is.
    const struct {
        double value;
        const char* text;
    } cases[] = {{0.1 + 0.2, "0.3"}, {0.6 * 0.82, "0.492"}, {-3, "-3.0"}, {1.0 / 3840, "0.000260417"},
                 {-1e-12, "0.0"}, {1234.5, "1234.5"}, {0.125, "0.125"}};
    // In doubles 0.1 + 0.2 is 0.30000000000000004 and must read 0.3. 1/3840 is 0.00026041666… and
    // rounds at the ninth decimal, and −1e-12 becomes 0.0 without a minus sign.
    for (const auto& c : cases) EXPECT_EQ(shortest(c.value), c.text) << c.value;
    Lang::setEnglish(true);
    tone.style = "legato";
    tone.duration = 0.6 * 0.82;
    EXPECT_EQ(note(tone), "C♯4 (61)  @1.0  ×0.492  v90  Legato  +0.05s  ↗-0.5");
    Lang::setEnglish(was);
}

TEST(IdeaDeskReviewTest, FiguresKeepAFullStopUnderACommaLocale) {
    const std::string expected = "14.0 s    -16.4 LUFS    -1.07 dBTP    ×0.841";
    EXPECT_EQ(figures(14.0, -16.4, -1.07, 0.841), expected);
    testing::CommaLocale comma;
    // Without an active comma locale the checks below would prove nothing, so the test fails here
    // instead.
    ASSERT_TRUE(comma.active()) << comma.output();
    EXPECT_EQ(figures(14.0, -16.4, -1.07, 0.841), expected);
    Tone3 tone;
    tone.start = 4.5;
    // This test does not set the language, so the expected style name follows the current one. The
    // other values are the note's defaults.
    EXPECT_EQ(note(tone), std::string("C4 (60)  @4.5  ×1.0  v100  ") + (Lang::english() ? "Normal" : "原音") + "  +0.0s  ↗0.0");
}

TEST(IdeaDeskSetupTest, StatusTextsInBothLanguages) {
    Language english(true);
    EXPECT_EQ(changedStatus(), "The project changed. Select the phrase again.");
    EXPECT_EQ(agentOrigin(), "Local agent");
    // The guard above still restores the language that was set before the test.
    Lang::setEnglish(false);
    EXPECT_EQ(changedStatus(), "工程有变动，请重新选择并试听。");
    EXPECT_EQ(agentOrigin(), "本机 Agent");
}

}  // namespace
}  // namespace quillmar::ideadesk
