#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "core/BarLoop3.h"
#include "core/Uuid.h"
#include "document/Opus.h"
#include "ideas/Idea3.h"

// The ideas desk's and the loop editor's rules, free of any view, in the interface language of the moment.
namespace quillmar::ideadesk {

// The bar-range control: a first bar and a count inside a project of `total` bars (at least 1).
struct BarsPicker3 {
    // The count kept when the first bar moves to `first`: never past the last bar, never raised.
    static std::int64_t clamp(std::int64_t total, std::int64_t first, std::int64_t count);
    // The largest count the second stepper offers.
    static std::int64_t most(std::int64_t total, std::int64_t first);
    // "Start at bar   5" / "起始小节   5" and "Bar count   4" / "小节数   4".
    static std::string startText(std::int64_t first);
    static std::string countText(std::int64_t count);
};

// The loop editor's values when it is shown: the loop set, else the playhead's bar and one bar.
BarLoop3 loopStart(const std::optional<BarLoop3>& loop, std::int64_t bar);

// The phrase chosen on the setup column.
struct Phrase3 {
    std::int64_t first = 0;
    std::int64_t count = 1;
    std::set<Uuid> tracks;
    friend bool operator==(const Phrase3&, const Phrase3&) = default;
};

// The phrase loaded from the desk: the playhead's bar, up to four bars, and the focused track unless it
// is an audio track.
Phrase3 loadSelection(const document::Opus& project, std::int64_t bar, std::int64_t focused);

// The zheng and erhu preset: shown for exactly 53 bars with instruments 7, 8 and 93 among the tracks.
bool presetShown(const document::Opus& project);
// Bars 49–52 over every track of instrument 7 or 8; the caller also picks `space` and clears the request.
Phrase3 preset(const document::Opus& project);
std::string presetTitle();

// "Bars 5–8  ·  Piano, Bass", or the track part's "Choose instrument tracks".
std::string scopeLabel(const document::Opus& project, const Phrase3& phrase);

// The request's refusal for the planner's `kind`, or none. An unrecognised request passes only when the
// model switch is on and the on-device model is available.
std::optional<std::string> requestIssue(int kind, bool model, bool modelAvailable);

// The guidance line under the request field.
std::string guidance(int kind, const std::optional<std::string>& issue);
// "Clear text and use the picker" / "清空指令，使用所选方向".
std::string clearRequestText();

// One note of the change list: "D4 (62)  @4.5  ×0.5  v90  normal  +0.0s  ↗0.0", or "—" for none.
std::string note(const std::optional<document::Tone3>& tone);
// `value` in the fewest decimals up to nine, with ".0" when it would have no point.
std::string shortest(double value);

// A take's figures: "14.0 s    -16.4 LUFS    -1.07 dBTP    ×0.841", whatever the locale.
std::string figures(double seconds, double loudness, double peak, double gain);

// "The project changed. Select the phrase again." / "工程有变动，请重新选择并试听。"
std::string changedStatus();
// The origin of a local agent's proposal: "Local agent" / "本机 Agent".
std::string agentOrigin();

}  // namespace quillmar::ideadesk
