/*
 * Holds the ideas desk's rules on bars, tracks and requests together with the texts it shows, as
 * functions that keep no state and work only on their arguments and the interface language. Bars
 * count from zero in the code and from one in the texts. IdeaDesk3 passes in the current score and
 * request kind and shows the results, so a text must be asked for again after a language change.
 */
#include "ideadesk/IdeaDeskRules3.h"

#include <algorithm>

#include "core/Catalogue.h"
#include "core/Lang.h"
#include "core/Text.h"
#include "editors/NoteEdit3.h"
#include "frame/Language.h"
#include "ideas/PhrasePlanner3.h"

namespace quillmar::ideadesk {

namespace {

// Kept equal to the constant in IdeaDesk3.cpp, which locks the same parts in the track list.
constexpr std::int64_t audioInstrument = 4;

std::int64_t barCount(const document::Opus& project) {
    return static_cast<std::int64_t>(project.bars->size());
}

}  // namespace

// Cuts the count to the bars left from `first`, but never below 1: with 53 bars and first 50, a
// count of 8 becomes 3.
std::int64_t BarsPicker3::clamp(std::int64_t total, std::int64_t first, std::int64_t count) {
    return std::max<std::int64_t>(1, std::min(count, total - first));
}

// The largest count that clamp would let through: 53 bars from first 48 allow 5.
std::int64_t BarsPicker3::most(std::int64_t total, std::int64_t first) {
    return std::max<std::int64_t>(1, total - first);
}

std::string BarsPicker3::startText(std::int64_t first) {
    return std::string(tr2("起始小节", "Start at bar")) + "   " + std::to_string(first + 1);
}

std::string BarsPicker3::countText(std::int64_t count) {
    return std::string(tr2("小节数", "Bar count")) + "   " + std::to_string(count);
}

// An existing loop is returned as it is, and `bar` matters only when there is none.
BarLoop3 loopStart(const std::optional<BarLoop3>& loop, std::int64_t bar) {
    return loop ? *loop : BarLoop3{bar, 1};
}

// Takes up to four bars from `bar`: in a project of 53, bar 51 gives 2. `bar` must lie inside the
// project, since the count is not raised to 1 here. A focus of -1, one past the parts or one on an
// audio track selects no track.
Phrase3 loadSelection(const document::Opus& project, std::int64_t bar, std::int64_t focused) {
    Phrase3 phrase;
    phrase.first = bar;
    phrase.count = std::min<std::int64_t>(barCount(project) - bar, 4);
    const auto& parts = *project.parts;
    if (focused >= 0 && focused < static_cast<std::int64_t>(parts.size()) &&
        parts[static_cast<std::size_t>(focused)].instrument != audioInstrument)
        phrase.tracks.insert(parts[static_cast<std::size_t>(focused)].id);
    return phrase;
}

// The preset is bound to one shape of score: exactly 53 bars and at least one part for each of the
// three instruments.
bool presetShown(const document::Opus& project) {
    if (barCount(project) != 53) return false;
    const auto has = [&project](std::int64_t instrument) {
        return std::any_of(project.parts->begin(), project.parts->end(),
                           [instrument](const document::Part3& part) { return part.instrument == instrument; });
    };
    return has(7) && has(8) && has(93);
}

// First 48 and count 4 are the bars 49–52 named in presetTitle, so change them together. The
// length is not checked here; callers ask presetShown first.
Phrase3 preset(const document::Opus& project) {
    Phrase3 phrase{48, 4, {}};
    for (const auto& part : *project.parts)
        if (part.instrument == 7 || part.instrument == 8) phrase.tracks.insert(part.id);
    return phrase;
}

std::string presetTitle() { return std::string(tr2("筝与二胡 · 49–52", "Zheng & erhu · 49–52")); }

// First 48 and count 4 read "Bars 49–52". Names follow the order of the score, not the order of
// picking, and ids without a part are passed over.
std::string scopeLabel(const document::Opus& project, const Phrase3& phrase) {
    const auto from = std::to_string(phrase.first + 1);
    const auto to = std::to_string(phrase.first + phrase.count);
    std::string text = Lang::english() ? "Bars " + from + "–" + to : "第" + from + "–" + to + " 小节";
    std::string names;
    for (const auto& part : *project.parts) {
        if (!phrase.tracks.contains(part.id)) continue;
        if (!names.empty()) names += ", ";
        names += frame::label(part.name);
    }
    return text + "  ·  " + (names.empty() ? std::string(tr2("请选择乐器轨", "Choose instrument tracks")) : names);
}

// Unrecognised text is no issue when the model is both switched on and available, as the model can
// then take it. A request that needs clarifying is an issue either way.
std::optional<std::string> requestIssue(int kind, bool model, bool modelAvailable) {
    if (kind == ideas::PhrasePlanner3::Kind::unknown && !(model && modelAvailable))
        return std::string(tr2("没能识别这条指令。请改写，或清空文字后选择方向。",
                    "Unrecognized request. Rephrase it or clear the text and select a direction."));
    if (kind == ideas::PhrasePlanner3::Kind::clarify) return ideas::PhrasePlanner3::clarify();
    return std::nullopt;
}

std::string guidance(int kind, const std::optional<std::string>& issue) {
    if (issue) return *issue;
    // A kind inside the range of Idea3::all is used as an index into it, so the planner's other
    // kinds must have values outside that range.
    if (kind < 0 || kind >= static_cast<int>(ideas::Idea3::all.size()))
        return std::string(tr2("文字可留空。仅调整音符，完整试听后再采纳。",
                    "Leave blank to use the picker. Listen in full before keeping any note edits."));
    return std::string(tr2("已识别指令，优先采用", "Request takes priority")) + " · " +
           ideas::Idea3(ideas::Idea3::all[static_cast<std::size_t>(kind)]).title();
}

std::string clearRequestText() { return std::string(tr2("清空指令，使用所选方向", "Clear text and use the picker")); }

std::string shortest(double value) {
    // Nine decimals hold any beat or second a note can have; more would show the rounding of the sum
    // that made it (0.6 × 0.82 reading 0.49199999999999994).
    std::string out = text::fixed(value, 9);
    // "inf" and "nan" have no decimals to trim; a finite number contains neither letter.
    if (out.find_first_of("ni") != std::string::npos) return out;
    while (out.ends_with('0')) out.pop_back();
    // Trimming turns 2.000000000 into "2.", which becomes "2.0", while 1.500000000 ends as 1.5.
    if (out.ends_with('.')) out += '0';
    // A tiny negative value such as -1e-12 rounds to -0.000000000 and would otherwise show a sign.
    if (out == "-0.0") out = "0.0";
    return out;
}

// After the pitch name, a tone of pitch 60, start 1.5, duration 0.5 and velocity 80 continues as
// "(60)  @1.5  ×0.5  v80", followed by style, lag and bend.
std::string note(const std::optional<document::Tone3>& tone) {
    if (!tone) return "—";
    // The style by the name the note editor gives it, in the interface language; an unknown key as stored.
    std::string style = tone->style;
    for (const auto& known : editors::NoteEdit3::styles)
        if (known.key == tone->style) style = frame::label(known.zh);
    return quillmar::pitch(tone->pitch) + " (" + std::to_string(tone->pitch) + ")  @" + shortest(tone->start) +
           "  ×" + shortest(tone->duration) + "  v" + std::to_string(tone->velocity) + "  " + style + "  +" +
           shortest(tone->lag) + "s  ↗" + shortest(tone->bend);
}

std::string figures(double seconds, double loudness, double peak, double gain) {
    return text::fixed(seconds, 1) + " s    " + text::fixed(loudness, 1) + " LUFS    " + text::fixed(peak, 2) +
           " dBTP    ×" + text::fixed(gain, 3);
}

std::string changedStatus() {
    return std::string(tr2("工程有变动，请重新选择并试听。", "The project changed. Select the phrase again."));
}

// Passed to the session as the origin of a candidate that came in through an invitation.
std::string agentOrigin() { return std::string(tr2("本机 Agent", "Local agent")); }

}  // namespace quillmar::ideadesk
