// The project as a MusicXML 4.0 partwise score, written as text in one pass with a fixed element order.
#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "core/Catalogue.h"
#include "core/Text.h"
#include "notation/Exchange3.h"

namespace quillmar::Exchange3 {

using document::Bar3;
using document::Opus;
using document::Part3;
using notation::ExchangeError3;
namespace messages = notation::messages;

namespace {

// The byte limit checkSize enforces. The LowerXmlCap guard at the end of the file changes it;
// relaxed access is enough, since no other data depends on the order in which the change is seen.
std::atomic<std::int64_t> writeCap{xmlCap};

// A text of exactly the cap passes; one byte more throws. Rests and measure tags are not checked
// as they are written, so they count at the next tone or at the final check.
void checkSize(const std::string& out) {
    if (static_cast<std::int64_t>(out.size()) > writeCap.load(std::memory_order_relaxed))
        throw ExchangeError3(messages::scoreTooLarge);
}

std::string number(std::int64_t v) { return std::to_string(v); }

// Splits a MIDI pitch into step and octave: 60 gives pc 0 and 60 / 12 - 1 = octave 4. The pitch
// must not be negative, because a negative remainder cast to size_t would index far outside the
// step table.
void writePitch(std::string& out, std::int64_t pitch, bool display) {
    const auto pc = static_cast<std::size_t>(pitch % 12);
    const std::string step(1, steps[pc]);
    const std::string octave = number(pitch / 12 - 1);
    // An unpitched note has a display step and octave but no alter element, so this form returns
    // before the sharp is considered.
    if (display) {
        out += "<unpitched><display-step>" + step + "</display-step><display-octave>" + octave +
               "</display-octave></unpitched>";
        return;
    }
    out += "<pitch><step>" + step + "</step>";
    // Black keys are spelled as sharps, never as flats: 61 takes the step at pc 1 with an alter of
    // 1.
    if (pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10) out += "<alter>1</alter>";
    out += "<octave>" + octave + "</octave></pitch>";
}

// One tempo point of the first part: a metronome mark where a tempo starts or a ramp ends, else the
// change alone, with nothing printed, so that a ramp shows one mark and still plays as a ramp.
struct TempoPoint {
    std::int64_t at = 0;  // ticks from the measure start
    double bpm = 0;
    bool shown = false;
};

std::string tempoDirection(const TempoPoint& point, std::int64_t offset) {
    const std::string tempo = real(point.bpm);
    // The offset moves the direction later than the place where it stands in the measure; at zero
    // it is left out.
    const std::string shift = offset > 0 ? "<offset>" + number(offset) + "</offset>" : std::string();
    if (point.shown)
        return "<direction placement=\"above\"><direction-type><metronome><beat-unit>quarter</beat-unit><per-minute>" +
               tempo + "</per-minute></metronome></direction-type>" + shift + "<sound tempo=\"" + tempo + "\"/></direction>";
    // The MusicXML schema requires a direction-type in every direction, so a change without a mark
    // carries a single preserved space as its words.
    return "<direction><direction-type><words xml:space=\"preserve\"> </words></direction-type>" + shift +
           "<sound tempo=\"" + tempo + "\"/></direction>";
}

// The points of one measure; a ramp that goes on from the bar before shows no mark at the barline, and
// a ramp that ends the song shows its end tempo.
std::vector<TempoPoint> tempoPoints(const std::vector<Bar3>& bars, std::size_t i) {
    const auto ramp = [](const Bar3& b) { return b.bpm != b.endBPM; };
    // Both bars must ramp and the tempos must meet. After 100 → 120, a bar of 120 → 140 goes on
    // without a mark, while one of 130 → 140 shows 130.
    const bool goesOn = i > 0 && ramp(bars[i - 1]) && ramp(bars[i]) && bars[i - 1].endBPM == bars[i].bpm;
    std::vector<TempoPoint> points;
    // Just the point at offset 0 can carry a mark here; later points in the bar sound without
    // being printed.
    for (const auto& [offset, tempo] : tempoMap(bars[i])) points.push_back({offset, tempo, offset == 0 && !goesOn});
    // No later bar would show where the last ramp arrives, so its final point is marked here. This
    // needs tempoMap to have given at least one point.
    if (ramp(bars[i]) && i + 1 == bars.size()) points.back().shown = true;
    return points;
}

// The tempo points of the first voice inside [from, to), written where the element at `from` begins.
void writeTempo(std::string& out, std::vector<TempoPoint>& pending, std::int64_t from, std::int64_t to) {
    // Written points are erased, so the list acts as a queue and none is written twice. The loop
    // stops at the first point at or past `to`, which relies on ascending order. A point at 700
    // inside an element starting at 480 gets offset 220.
    auto it = pending.begin();
    while (it != pending.end() && it->at < to) {
        out += tempoDirection(*it, std::max<std::int64_t>(0, it->at - from));
        it = pending.erase(it);
    }
}

// A rest as the chain of written values it spells, each piece after the tempo points it holds.
void writeRest(std::string& out, std::int64_t from, std::int64_t ticks, std::int64_t voice, std::vector<TempoPoint>& tempo) {
    std::vector<std::int64_t> pieces = spelled(ticks);
    // A length that spells into no written values still has to take up its time, or everything
    // after it in the voice would start early.
    if (pieces.empty()) pieces = {ticks};
    for (const std::int64_t piece : pieces) {
        writeTempo(out, tempo, from, from + piece);
        out += "<note><rest/><duration>" + number(piece) + "</duration><voice>" + number(voice) + "</voice>" +
               kind(piece) + "</note>";
        // The next piece starts where this one ended, so later tempo offsets are measured from the
        // right element.
        from += piece;
    }
}

// The attacks a reader finds in a measure: one for every key that begins in a chord of one of the
// voices it keeps, as two notes of one key in a chord read as one.
std::int64_t attacks(const std::vector<Voice>& layout) {
    std::int64_t count = 0;
    for (std::size_t v = 0; v < layout.size() && v < readableVoices; ++v)
        for (const Group& group : layout[v]) {
            std::vector<std::int64_t> keys;
            // A fragment tied from before continues a sounding note and is no new attack.
            for (const Fragment& f : group.notes)
                if (!f.inTie) keys.push_back(f.note.pitch);
            // std::unique drops only neighbouring duplicates, hence the sort. Keys 64, 60, 60
            // become 60, 60, 64 and count as two attacks.
            std::sort(keys.begin(), keys.end());
            count += std::unique(keys.begin(), keys.end()) - keys.begin();
        }
    return count;
}

}  // namespace

// Writes one note element. An empty `part` means a pitched note; otherwise it is the part's id,
// and the note's pitch is then an index into the drum tables and must lie within them. The child
// elements follow the order the MusicXML schema demands: chord, pitch, duration, tie, instrument,
// voice, type, notations.
std::string xmlTone(const Fragment& fragment, std::int64_t voice, bool chord, std::string_view part) {
    const auto& note = fragment.note;
    const bool kit = !part.empty();
    std::string out = "<note";
    if (note.style == "pizzicato") out += " pizzicato=\"yes\"";
    // MusicXML gives dynamics as a percentage of a forte velocity of 90, so velocity 90 writes 100
    // and velocity 45 writes 50.
    out += " dynamics=\"" + real(static_cast<double>(note.velocity) * 100.0 / 90.0) + "\">";
    if (chord) out += "<chord/>";
    if (kit) writePitch(out, drumDisplay[static_cast<std::size_t>(note.pitch)], true);
    else writePitch(out, note.pitch, false);
    const std::int64_t length = fragment.end - fragment.start;
    out += "<duration>" + number(length) + "</duration>";
    if (fragment.inTie) out += "<tie type=\"stop\"/>";
    if (fragment.outTie) out += "<tie type=\"start\"/>";
    // This id must match a score-instrument declared in the part list, which xmlScore builds from
    // the same drums table and the same part id.
    if (kit)
        out += "<instrument id=\"" + std::string(part) + "-I" + number(drums[static_cast<std::size_t>(note.pitch)]) +
               "\"/>";
    out += "<voice>" + number(voice) + "</voice>";
    out += kind(length);
    std::string marks;
    // The tie elements above carry the sound and these tied elements carry the drawn arc, so both
    // are written. A fragment in the middle of a chain gets a stop and then a start.
    if (fragment.inTie) marks += "<tied type=\"stop\"/>";
    if (fragment.outTie) marks += "<tied type=\"start\"/>";
    if (note.style == "tremolo") marks += "<ornaments><tremolo type=\"single\">3</tremolo></ornaments>";
    if (note.bend != 0) marks += "<technical><bend><bend-alter>" + real(note.bend) + "</bend-alter></bend></technical>";
    // These three style names are also the names of MusicXML articulation elements, so the style
    // itself serves as the tag.
    if (note.style == "accent" || note.style == "staccato" || note.style == "tenuto")
        marks += "<articulations><" + note.style + "/></articulations>";
    if (!marks.empty()) out += "<notations>" + marks + "</notations>";
    out += "</note>";
    return out;
}

// Goes over the parts twice: once for the part list with its instruments, once for the music. In
// the second pass each part is cut into measures by partition, each measure is arranged by voices,
// and each chord note goes through xmlTone. The part and instrument ids must come out the same in
// both passes.
XmlScore xmlScore(const Opus& opus, bool english) {
    const std::vector<std::int64_t> bounds = starts(opus);
    const auto& parts = *opus.parts;
    const auto& bars = *opus.bars;
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"4.0\"><work><work-title>" +
                      escaped(opus.title) + "</work-title></work><part-list>";
    std::int64_t pitched = 0;
    for (std::size_t t = 0; t < parts.size(); ++t) {
        const Part3& part = parts[t];
        const std::string id = "P" + number(static_cast<std::int64_t>(t) + 1);
        const bool kit = part.instrument == 3;
        // A kit declares one instrument for each drums entry; a pitched part declares a single one
        // with key 0.
        std::vector<std::int64_t> keys = kit ? std::vector<std::int64_t>(drums.begin(), drums.end())
                                             : std::vector<std::int64_t>{0};
        std::int64_t channel = 10;
        if (!kit) {
            // Pitched parts cycle through 15 channels and skip 10, which is kept for kits: j = 8
            // gives channel 9, j = 9 gives 11, j = 14 gives 16, and the sixteenth pitched part is
            // back on 1. Kits do not advance the count.
            const std::int64_t j = pitched++ % 15;
            channel = j + 1 + (j > 8 ? 1 : 0);
        }
        const auto index = static_cast<std::size_t>(part.instrument);
        const std::string instrumentName = escaped((english ? en() : cn())[index]);
        out += "<score-part id=\"" + id + "\"><part-name>" + escaped(part.name) + "</part-name>";
        for (std::int64_t key : keys)
            out += "<score-instrument id=\"" + id + "-I" + number(key) + "\"><instrument-name>" + instrumentName +
                   "</instrument-name></score-instrument>";
        // A second loop over the same keys, because the schema wants the score-instruments ahead
        // of the midi-instruments.
        for (std::int64_t key : keys) {
            // MusicXML counts programs and unpitched keys from 1 where MIDI counts from 0, hence
            // the + 1 on both.
            out += "<midi-instrument id=\"" + id + "-I" + number(key) + "\"><midi-channel>" + number(channel) +
                   "</midi-channel><midi-program>" + number(programs()[index] + 1) + "</midi-program>";
            if (kit) out += "<midi-unpitched>" + number(key + 1) + "</midi-unpitched>";
            out += "</midi-instrument>";
        }
        out += "</score-part>";
    }
    out += "</part-list>\n";

    std::int64_t budget = fragmentBudget;
    std::vector<LeftOut> leftOut;
    for (std::size_t t = 0; t < parts.size(); ++t) {
        const Part3& part = parts[t];
        const std::string id = "P" + number(static_cast<std::int64_t>(t) + 1);
        const bool kit = part.instrument == 3;
        const std::string clef = kit ? "<sign>percussion</sign>"
                                     : bass(part) ? "<sign>F</sign><line>4</line>" : "<sign>G</sign><line>2</line>";
        out += "<part id=\"" + id + "\">\n";
        std::vector<std::int64_t> strokes;
        const auto measures = partition(part, bounds, budget, &strokes);
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const Bar3& bar = bars[i];
            const std::int64_t length = bounds[i + 1] - bounds[i];
            out += "<measure number=\"" + number(static_cast<std::int64_t>(i) + 1) + "\">";
            std::string key;
            if (bar.keySignature)
                key = "<key><fifths>" + number(bar.keySignature->fifths) + "</fifths><mode>" + bar.keySignature->mode +
                      "</mode></key>";
            // The time signature is written only when it differs from the previous bar's. The
            // first bar always takes the other branch, so divisions, meter and clef are set before
            // any note. With 960 divisions to a quarter, ticks can be written as durations
            // unchanged.
            if (i > 0 && bar.n == bars[i - 1].n && bar.d == bars[i - 1].d) {
                if (!key.empty()) out += "<attributes><divisions>960</divisions>" + key + "</attributes>";
            } else {
                out += "<attributes><divisions>960</divisions>" + key + "<time><beats>" + number(bar.n) +
                       "</beats><beat-type>" + number(bar.d) + "</beat-type></time>";
                if (i == 0) out += "<clef>" + clef + "</clef>";
                out += "</attributes>";
            }
            // Labels and tempo belong to the whole score, so the first part alone carries them.
            if (t == 0) {
                if (!bar.label.empty())
                    out += "<direction><direction-type><rehearsal>" + escaped(bar.label) +
                           "</rehearsal></direction-type></direction>";
            }
            // The changes inside the measure go with the first voice, before the element they fall in.
            std::vector<TempoPoint> tempo;
            if (t == 0) tempo = tempoPoints(bars, i);
            std::vector<TempoPoint> none;
            // The range [0, 1) picks out the points on the barline, which therefore precede every
            // voice. The rest stay queued for the first voice.
            writeTempo(out, tempo, 0, 1);
            const auto layout = voices(measures[i]);
            // The strokes partition counted minus those a reader would find: 5 strokes against 3
            // attacks records 2. A measure with nothing missing adds no entry.
            if (const std::int64_t missing = strokes[i] - attacks(layout); missing > 0)
                leftOut.push_back({static_cast<std::int64_t>(t), part.name, static_cast<std::int64_t>(i) + 1, missing});
            for (std::size_t v = 0; v < layout.size(); ++v) {
                const auto voice = static_cast<std::int64_t>(v) + 1;
                auto& points = v == 0 ? tempo : none;
                // Rewinds by the full measure, which lands on the barline only if the previous
                // voice filled the measure exactly. That is why gaps before, between and after
                // chords are written as rests.
                if (v > 0) out += "<backup><duration>" + number(length) + "</duration></backup>";
                if (layout[v].empty()) {
                    writeTempo(out, points, 0, length);
                    if (length >= 1)
                        out += "<note><rest measure=\"yes\"/><duration>" + number(length) + "</duration><voice>" +
                               number(voice) + "</voice></note>";
                    continue;
                }
                std::int64_t cursor = 0;
                for (const Group& group : layout[v]) {
                    if (cursor < group.start) writeRest(out, cursor, group.start - cursor, voice, points);
                    writeTempo(out, points, group.start, group.end);
                    for (std::size_t k = 0; k < group.notes.size(); ++k) {
                        // The first note of a group advances the time; the others carry the chord
                        // flag and share its start.
                        out += xmlTone(group.notes[k], voice, k > 0, kit ? std::string_view(id) : std::string_view());
                        // Checking after each tone stops an oversized score early instead of
                        // building all of it first.
                        checkSize(out);
                    }
                    cursor = group.end;
                }
                if (cursor < length) writeRest(out, cursor, length - cursor, voice, points);
            }
            out += "</measure>\n";
        }
        out += "</part>\n";
    }
    out += "</score-partwise>";
    checkSize(out);
    return {Bytes(std::move(out)), std::move(leftOut)};
}

Bytes xml(const Opus& opus, bool english) { return xmlScore(opus, english).data; }

// Returns an empty string when nothing was left out. Otherwise it gives the total, names up to
// three places and counts the others: five entries end with "; and 2 more". One entry might read
// "MusicXML left out 2 repeated strokes: part P1 (Piano), bar 5".
std::string leftOutNotice(const std::vector<LeftOut>& leftOut, bool english) {
    if (leftOut.empty()) return {};
    constexpr std::size_t named = 3;
    std::int64_t total = 0;
    for (const LeftOut& l : leftOut) total += l.strokes;
    std::string text = english ? "MusicXML left out " + number(total) + (total == 1 ? " repeated stroke: " : " repeated strokes: ")
                               : "MusicXML 省略了 " + number(total) + " 个同音击键：";
    for (std::size_t k = 0; k < leftOut.size() && k < named; ++k) {
        const LeftOut& l = leftOut[k];
        // The part as the reader's refusals name it: its id, and its name when it has one.
        const std::string id = "P" + number(l.part + 1);
        // A track name is the user's text: nothing in it may break the notice's line or steer a terminal.
        const std::string name = text::printable(text::graphemePrefix(l.name, 32, 64));
        // With a single entry its count equals the total already given, so it is not repeated.
        const std::string count = leftOut.size() == 1 ? std::string() : number(l.strokes);
        if (english) {
            if (k > 0) text += "; ";
            text += "part " + id + (name.empty() ? "" : " (" + name + ")") + ", bar " + number(l.measure) +
                    (count.empty() ? "" : " (" + count + ")");
        } else {
            if (k > 0) text += "、";
            text += "声部 " + id + (name.empty() ? " " : "（" + name + "）") + "第 " + number(l.measure) + " 小节" +
                    (count.empty() ? "" : " " + count + " 个");
        }
    }
    if (leftOut.size() > named) {
        const std::string more = number(static_cast<std::int64_t>(leftOut.size() - named));
        text += english ? "; and " + more + " more" : " 等另外 " + more + " 处";
    }
    return text;
}

testing::LowerXmlCap::LowerXmlCap(std::int64_t bytes) { writeCap.store(bytes, std::memory_order_relaxed); }
// Puts back the default and not the value found before, so the lifetimes of two guards must not
// overlap.
testing::LowerXmlCap::~LowerXmlCap() { writeCap.store(xmlCap, std::memory_order_relaxed); }

}  // namespace quillmar::Exchange3
