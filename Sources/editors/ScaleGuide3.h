#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Uuid.h"
#include "document/BeatClock3.h"
#include "document/Opus.h"

namespace quillmar::editors {

// Which pitch classes the note editor marks as the scale in force: none, the key signatures of the bars,
// or one tonic and pattern the user picked. A reference only: every pitch stays available.
struct ScaleGuide3 {
    enum class Kind : std::uint8_t { off, follow, manual };
    enum class Pattern : std::uint8_t { major, minor, majorFive, minorFive };

    static constexpr std::array<Pattern, 4> patterns{Pattern::major, Pattern::minor, Pattern::majorFive,
                                                     Pattern::minorFive};

    Kind kind = Kind::off;
    std::int64_t tonic = 0;  // manual only: pitch class, 0 = C
    Pattern pattern = Pattern::major;

    static ScaleGuide3 off() { return {}; }
    static ScaleGuide3 follow() { return {Kind::follow, 0, Pattern::major}; }
    static ScaleGuide3 manual(std::int64_t tonic, Pattern pattern) { return {Kind::manual, tonic, pattern}; }

    // The payload counts only for `manual`.
    friend bool operator==(const ScaleGuide3& a, const ScaleGuide3& b) {
        if (a.kind != b.kind) return false;
        return a.kind != Kind::manual || (a.tonic == b.tonic && a.pattern == b.pattern);
    }

    // Semitones above the tonic.
    static std::span<const std::int64_t> intervals(Pattern pattern);
    static std::string_view title(Pattern pattern, bool english);
    // "C", "C♯/D♭", … by pitch class; a class outside 0 … 11 is clamped into it.
    static std::string_view tonicName(std::int64_t pitchClass);
    // The key's name by fifths (clamped to −7 … 7): "C♭" … "C♯" major, "A♭" … "A♯" minor.
    static std::string_view keyName(std::int64_t fifths, bool minor);

    struct Scale {
        std::int64_t tonic = 0;
        std::string name;
        Pattern pattern = Pattern::major;
        std::set<std::int64_t> members;

        Scale(std::int64_t tonic, std::string name, Pattern pattern);
        // Minor only for the mode "minor"; fifths outside −7 … 7 are clamped.
        explicit Scale(const document::KeySignature3& key);

        // "G Major", "C♯/D♭ 大调".
        std::string text(bool english) const;
        friend bool operator==(const Scale&, const Scale&) = default;
    };

    struct Span {
        std::int64_t bar = 0;
        double lower = 0;  // included
        double upper = 0;  // excluded
        std::optional<Scale> scale;

        bool contains(double beat) const { return lower <= beat && beat < upper; }
        friend bool operator==(const Span&, const Span&) = default;
    };

    struct Page {
        std::vector<Span> spans;
        std::string caption;
        std::optional<Span> offscreen;

        // The empty page: no spans, no caption.
        Page() = default;
        // The caption is written in the given language; the offscreen span takes no part in it.
        Page(std::vector<Span> spans, std::optional<Span> offscreen, bool english);

        // The scale at `beat`: its span's name and title (or the no-key text), or the offscreen span's
        // prefixed "Bar N · ", or nothing.
        std::optional<std::string> details(double beat, bool english) const;
        friend bool operator==(const Page&, const Page&) = default;
    };

    // Everything a page depends on; a new page is made exactly when it changes.
    struct Request;
};

// Everything a page depends on; a new page is made exactly when it changes.
struct ScaleGuide3::Request {
    ScaleGuide3 guide;
    Uuid revision;
    double lower = 0;
    double upper = 0;
    std::optional<Uuid> selection;
    bool english = false;

    std::vector<Span> spans(const document::BeatClock3& clock) const;
    // The spans, plus the span of the bar holding `onset` when that lies outside the page.
    Page resolve(const document::BeatClock3& clock, std::optional<double> onset) const;
    friend bool operator==(const Request&, const Request&) = default;
};

}  // namespace quillmar::editors
