/*
 * Works out which scale holds over a range of beats and puts it into words. Request::resolve is
 * the way in: it asks spans for the stretches of the visible range, adds one for an onset outside
 * it, and hands both to Page, whose constructor writes the caption. Key signatures and hand-picked
 * tonics both become a Scale, so the later steps treat them alike. No state is kept between calls.
 */
#include "editors/ScaleGuide3.h"

#include <algorithm>

namespace quillmar::editors {

namespace {

constexpr std::array<std::int64_t, 7> majorSteps{0, 2, 4, 5, 7, 9, 11};
constexpr std::array<std::int64_t, 7> minorSteps{0, 2, 3, 5, 7, 8, 10};
constexpr std::array<std::int64_t, 5> majorFiveSteps{0, 2, 4, 7, 9};
constexpr std::array<std::int64_t, 5> minorFiveSteps{0, 3, 5, 7, 10};

constexpr std::array<std::string_view, 12> tonicNames{"C",       "C♯/D♭", "D", "D♯/E♭", "E",       "F",
                                                      "F♯/G♭", "G",       "G♯/A♭", "A",   "A♯/B♭", "B"};
// Both key tables run by fifths from seven flats to seven sharps, so the middle entry, index 7, is
// the key without accidentals: C major here, A in the minor table.
constexpr std::array<std::string_view, 15> majorKeys{"C♭", "G♭", "D♭", "A♭", "E♭", "B♭", "F", "C",
                                                     "G",  "D",  "A",  "E",  "B",  "F♯", "C♯"};
constexpr std::array<std::string_view, 15> minorKeys{"A♭", "E♭", "B♭", "F", "C", "G", "D", "A",
                                                     "E",  "B",  "F♯", "C♯", "G♯", "D♯", "A♯"};

std::string noKey(bool english) { return english ? "No key signature" : "未设调号"; }

std::string entry(const std::optional<ScaleGuide3::Scale>& scale, bool english) {
    return scale ? scale->text(english) : noKey(english);
}

}  // namespace

std::span<const std::int64_t> ScaleGuide3::intervals(Pattern pattern) {
    switch (pattern) {
    case Pattern::major: return majorSteps;
    case Pattern::minor: return minorSteps;
    case Pattern::majorFive: return majorFiveSteps;
    case Pattern::minorFive: return minorFiveSteps;
    }
    // Reached only by a value outside the enumeration; callers still get a usable table.
    return majorSteps;
}

std::string_view ScaleGuide3::title(Pattern pattern, bool english) {
    switch (pattern) {
    case Pattern::major: return english ? "Major" : "大调";
    case Pattern::minor: return english ? "Natural minor" : "自然小调";
    case Pattern::majorFive: return english ? "Major pentatonic" : "大调五声";
    case Pattern::minorFive: return english ? "Minor pentatonic" : "小调五声";
    }
    return "";
}

std::string_view ScaleGuide3::tonicName(std::int64_t pitchClass) {
    return tonicNames[static_cast<std::size_t>(std::clamp<std::int64_t>(pitchClass, 0, 11))];
}

std::string_view ScaleGuide3::keyName(std::int64_t fifths, bool minor) {
    // Clamping comes before the shift, so the index stays within 0 … 14: −7 gives 0, and 2 gives
    // 9, which is D major or B minor.
    const auto i = static_cast<std::size_t>(std::clamp<std::int64_t>(fifths, -7, 7) + 7);
    return minor ? minorKeys[i] : majorKeys[i];
}

ScaleGuide3::Scale::Scale(std::int64_t tonic_, std::string name_, Pattern pattern_)
    : tonic(std::clamp<std::int64_t>(tonic_, 0, 11)), name(std::move(name_)), pattern(pattern_) {
    // Steps past the octave wrap round: for G major, tonic 7, the step 11 gives 18 % 12 = 6, the
    // F♯. The clamped member `tonic` is used, not the raw argument.
    for (std::int64_t step : intervals(pattern)) members.insert((tonic + step) % 12);
}

// Each fifth is seven semitones, and a minor tonic lies nine above its relative major. Adding 12
// keeps the product positive, since % would keep a minus sign. One sharp: 13 * 7 = 91, and 91 % 12
// = 7, G. Three flats in minor: 9 * 7 + 9 = 72, which gives 0, C.
ScaleGuide3::Scale::Scale(const document::KeySignature3& key)
    : Scale(((std::clamp<std::int64_t>(key.fifths, -7, 7) + 12) * 7 + (key.mode == "minor" ? 9 : 0)) % 12,
            std::string(keyName(key.fifths, key.mode == "minor")),
            key.mode == "minor" ? Pattern::minor : Pattern::major) {}

std::string ScaleGuide3::Scale::text(bool english) const {
    return name + " " + std::string(title(pattern, english));
}

ScaleGuide3::Page::Page(std::vector<Span> spans_, std::optional<Span> offscreen_, bool english)
    : spans(std::move(spans_)), offscreen(std::move(offscreen_)) {
    if (spans.empty()) return;
    // With no key anywhere on the page there is nothing to mark, so a hint replaces the legend.
    if (spans.size() == 1 && !spans.front().scale) {
        caption = english ? "No key signature · Choose a tonic in Scale" : "未设调号 · 可在「音阶」里手选主音";
        return;
    }
    // Bars are counted from 0 and shown from 1, and named only when the scale changes within the
    // page: "Bar 1 G Major  →  Bar 5 D Major".
    for (std::size_t i = 0; i < spans.size(); ++i) {
        if (i > 0) caption += "  →  ";
        if (spans.size() > 1)
            caption += (english ? "Bar " : "第 ") + std::to_string(spans[i].bar + 1) + (english ? " " : " 小节 ");
        caption += entry(spans[i].scale, english);
    }
    caption += english ? "    ◆ Tonic   • In scale   ·   All pitches available"
                       : "    ◆ 主音   • 音阶内   ·   可输入任意音高";
}

std::optional<std::string> ScaleGuide3::Page::details(double beat, bool english) const {
    // Visible spans are asked first, so where the offscreen bar reaches into the page the page's
    // own wording wins.
    for (const Span& span : spans)
        if (span.contains(beat)) return entry(span.scale, english);
    if (offscreen && offscreen->contains(beat))
        return (english ? "Bar " : "第 ") + std::to_string(offscreen->bar + 1) + (english ? " · " : " 小节 · ") +
               entry(offscreen->scale, english);
    return std::nullopt;
}

std::vector<ScaleGuide3::Span> ScaleGuide3::Request::spans(const document::BeatClock3& clock) const {
    const auto& bars = clock.bars();
    const auto& beats = clock.beats();
    // The negated comparison also turns away NaN limits. An empty result leads to a page without a
    // caption.
    if (!(lower < upper) || bars.empty() || guide.kind == Kind::off) return {};
    const std::size_t k = clock.index(lower);
    const auto bar = static_cast<std::int64_t>(k);
    if (guide.kind == Kind::manual)
        return {Span{bar, lower, upper, Scale(guide.tonic, std::string(tonicName(guide.tonic)), guide.pattern)}};

    std::optional<Scale> inForce;
    // A signature holds until the next one, so the search runs back from the first visible bar.
    // The decrement inside the condition lets the unsigned index visit bar 0 and then end.
    for (std::size_t i = k + 1; i-- > 0;) {
        if (bars[i].keySignature) {
            inForce.emplace(*bars[i].keySignature);
            break;
        }
    }
    std::vector<Span> result{Span{bar, lower, upper, inForce}};
    for (std::size_t i = k + 1; i < bars.size() && beats[i] < upper; ++i) {
        if (!bars[i].keySignature) continue;
        Scale scale(*bars[i].keySignature);
        // A repeated signature opens no new span. C major and A minor share their members but
        // differ in tonic and name, so they do split.
        if (result.back().scale == scale) continue;
        // Each new span first reaches to the page end and is shortened when a later change
        // arrives: with a change at beat 8 on a page of 0 … 16, the spans become 0 … 8 and 8 … 16.
        result.back().upper = beats[i];
        result.push_back(Span{static_cast<std::int64_t>(i), beats[i], upper, std::move(scale)});
    }
    return result;
}

ScaleGuide3::Page ScaleGuide3::Request::resolve(const document::BeatClock3& clock,
                                                 std::optional<double> onset) const {
    std::vector<Span> page = spans(clock);
    if (!onset || (lower <= *onset && *onset < upper)) return Page(std::move(page), std::nullopt, english);
    const auto& beats = clock.beats();
    std::optional<Span> offscreen;
    if (!clock.bars().empty()) {
        const std::size_t j = clock.index(*onset);
        // The same rules run on a copy narrowed to the one bar holding the onset, so its key is
        // found by the same backward search.
        Request bar = *this;
        bar.lower = beats[j];
        bar.upper = beats[j + 1];
        bar.selection.reset();
        std::vector<Span> own = bar.spans(clock);
        if (!own.empty()) offscreen = own.front();
    }
    return Page(std::move(page), std::move(offscreen), english);
}

}  // namespace quillmar::editors
