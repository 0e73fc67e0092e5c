// MusicXML read into a new project over expat. Expat does no I/O of its own: with parameter entities
// never parsed and no external-entity handler it reads nothing but the given buffer, so a DOCTYPE that
// names a DTD, a file or an address is never followed.
#include <expat.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Lang.h"
#include "core/Text.h"
#include "notation/Exchange3.h"
#include "notation/ScoreReader3.h"

namespace quillmar::notation {

namespace {

constexpr std::int64_t maxMeasures = 512;
constexpr std::int64_t maxNotes = 100'000;
// Bounds the voice, staff and display texts that go into the tie keys.
constexpr std::size_t maxLabelBytes = 64;

[[noreturn]] void refuse(std::string_view message) { throw ExchangeError3(message); }

// Semitones above C. The match is exact, so a lower-case or empty letter gives none and the caller
// decides what that means.
std::optional<std::int64_t> stepOf(std::string_view letter) {
    static constexpr std::pair<std::string_view, std::int64_t> table[] = {{"C", 0}, {"D", 2}, {"E", 4}, {"F", 5},
                                                                          {"G", 7}, {"A", 9}, {"B", 11}};
    for (const auto& [name, step] : table)
        if (letter == name) return step;
    return std::nullopt;
}

// The unit's length in quarter notes, which turns a metronome mark into quarter-note BPM. A
// missing or unlisted unit counts as a quarter.
double beatUnit(std::string_view unit) {
    if (unit == "whole") return 4;
    if (unit == "half") return 2;
    if (unit == "eighth") return 0.5;
    if (unit == "16th") return 0.25;
    return 1;
}

std::string_view text(const XMLNode3* node) { return node ? trimmed(node->text()) : std::string_view(); }

// The integer a child element holds; none when there is no such child or it holds no integer.
std::optional<std::int64_t> integerIn(const XMLNode3& node, std::string_view name) {
    if (const XMLNode3* child = node[name]) return child->integer();
    return std::nullopt;
}

// Ties are matched by time, and sums of fractions such as thirds can differ in their last bits.
// Rounding to a millionth of a beat makes such times equal, so they can serve as map keys.
std::int64_t roundedMicro(double beats) { return static_cast<std::int64_t>(std::llround(beats * 1'000'000.0)); }

}  // namespace

// The length in quarter-note beats: a duration of 3 with 2 divisions to the quarter is 1.5.
// Anything missing, unreadable, not positive or longer than 128 beats is refused, so callers skip
// grace notes and zero moves before they call this.
double ScoreReader3::duration(const XMLNode3& node) const {
    const XMLNode3* child = node["duration"];
    const auto value = child ? child->number() : std::nullopt;
    if (value && *value > 0 && *value <= 128 * division) return *value / division;
    // Said with where it was found, so a long score can be mended: the part by its id and name, the
    // measure by its place in the part. Worded in Chinese, as every message of the reader; the label
    // table's phrase replacements give it in English.
    const std::string id(text::graphemePrefix(partID, 32, 64));
    const std::string name(text::graphemePrefix(track.name, 32, 64));
    // `measure` counts from 0, the message from 1.
    const std::string at = std::to_string(measure + 1);
    refuse(std::string(messages::xmlDuration) + "：声部 " + id + (name.empty() ? " " : "（" + name + "）") + "第 " + at + " 小节");
}

// Reads one measure of the current part, following a cursor, `position`, in beats from the
// measure's start. Notes go to the part, while meter, tempo, key and label go to the score's bar.
// The first part to reach a measure creates that bar; later parts must agree with its meter.
// `start`, `division`, `transpose`, `currentTempo` and `ties` carry over from one measure to the
// next.
void ScoreReader3::readMeasure(const XMLNode3& node) {
    if (!part || measure > maxMeasures - 1) refuse(messages::general);
    auto& bars = score.bars.edit();
    if (static_cast<std::int64_t>(bars.size()) > measure) {
        // Where an earlier part has already made this bar, its meter is taken as the starting
        // point, so a part that does not repeat the time signature still agrees with it.
        n = bars[static_cast<std::size_t>(measure)].n;
        d = bars[static_cast<std::size_t>(measure)].d;
    }
    double position = 0;
    // The start of the latest note or rest that is not a chord member, which is where the chord
    // notes after it begin.
    double lastStart = 0;
    // Tempo marks by beat within the measure. The map keeps them sorted, so the last entry is the
    // last in time, whatever order the document gives them in.
    std::map<double, double> marks;
    std::string label;
    std::optional<document::KeySignature3> key;
    auto& notes = part->notes.edit();

    for (const XMLNode3& child : node.children()) {
        if (child.name == "attributes") {
            // A bar holds one key signature, so a key is read only while the cursor stands at the
            // measure's start.
            if (position == 0) {
                if (const XMLNode3* k = child["key"]; k && (*k)["fifths"]) {
                    const XMLNode3* modeNode = (*k)["mode"];
                    const std::string mode = modeNode ? std::string(trimmed(modeNode->text())) : "major";
                    if (mode == "major" || mode == "minor") {
                        const auto fifths = (*k)["fifths"]->integer();
                        if (!fifths || *fifths < -7 || *fifths > 7) refuse(messages::general);
                        key = document::KeySignature3{*fifths, mode};
                    }
                }
            }
            if (const XMLNode3* divisions = child["divisions"]) {
                const auto v = divisions->number();
                // Written as a negated range so that a NaN, which fails every comparison, is
                // refused too. The value is later a divisor, hence the lower bound of 1.
                if (!v || !(*v >= 1 && *v <= 10'000'000)) refuse(messages::general);
                division = *v;
            }
            if (const XMLNode3* time = child["time"]) {
                const auto beats = integerIn(*time, "beats");
                const auto type = integerIn(*time, "beat-type");
                const bool typeOk = type && (*type == 1 || *type == 2 || *type == 4 || *type == 8 || *type == 16);
                if (!beats || *beats < 1 || *beats > 32 || !typeOk) refuse(messages::xmlMeter);
                n = *beats;
                d = *type;
            }
            if (const XMLNode3* t = child["transpose"]) {
                const XMLNode3* c = (*t)["chromatic"];
                const XMLNode3* o = (*t)["octave-change"];
                const std::int64_t chromatic = c ? c->integer().value_or(0) : 0;
                const std::int64_t octave = o ? o->integer().value_or(0) : 0;
                if (chromatic < -48 || chromatic > 48 || octave < -4 || octave > 4) refuse(messages::general);
                // Semitones added to each written pitch from here on: a chromatic of -2 with an
                // octave change of -1 gives -14.
                transpose = chromatic + 12 * octave;
            }
        } else if (child.name == "sound" || child.name == "direction") {
            // A tempo may stand in a sound element of its own or in one inside a direction; both
            // are handled here.
            const XMLNode3* sound = child.name == "sound" ? &child : child["sound"];
            const XMLNode3* directionType = child["direction-type"];
            const XMLNode3* metronome = directionType ? (*directionType)["metronome"] : nullptr;
            std::optional<double> bpm;
            if (const std::string* tempo = sound ? sound->attr("tempo") : nullptr) bpm = readNumber(*tempo);
            // The metronome mark is only a fallback for when no readable tempo attribute exists.
            if (!bpm && metronome) {
                if (const XMLNode3* perMinute = (*metronome)["per-minute"]) {
                    if (const auto v = perMinute->number()) {
                        // Converted to quarter notes: half = 60 gives 120, and a dotted quarter =
                        // 80 gives 80 * 1 * 1.5 = 120.
                        bpm = *v * beatUnit(text((*metronome)["beat-unit"]));
                        if ((*metronome)["beat-unit-dot"]) *bpm *= 1.5;
                    }
                }
            }
            if (bpm) {
                std::optional<double> offset;
                // The sound's own offset takes precedence over the direction's.
                if (sound && (*sound)["offset"]) offset = (*sound)["offset"]->number();
                else if (child["offset"]) offset = child["offset"]->number();
                const double shift = offset.value_or(0);
                // A present but unreadable offset is refused like an out-of-range one.
                const bool offsetOk = (!(sound && (*sound)["offset"]) && !child["offset"]) || offset;
                if (!(*bpm > 0) || !std::isfinite(*bpm) || !offsetOk || !(std::abs(shift) <= 128 * division))
                    refuse(messages::general);
                // Offsets are in divisions, hence the quotient. One that points before the measure
                // is pulled to its start, and a later mark at the same beat replaces the earlier
                // one.
                marks[std::max(0.0, position + shift / division)] = *bpm;
            }
            if (directionType)
                if (const XMLNode3* rehearsal = (*directionType)["rehearsal"]) label = std::string(trimmed(rehearsal->text()));
        } else if (child.name == "backup" || child.name == "forward") {
            // Notation programs write moves of nothing around a clef change within a measure.
            if (const XMLNode3* moved = child["duration"]; moved && moved->number() == 0.0) continue;
            position += child.name == "backup" ? -duration(child) : duration(child);
        } else if (child.name == "note") {
            // Has to come before duration(): grace notes carry no duration element and would be
            // refused.
            if (child["grace"]) continue;
            const double length = duration(child);
            double noteStart = position;
            if (child["chord"]) {
                // A chord member starts with the note before it and leaves the cursor alone, so a
                // chord moves time forward once.
                noteStart = lastStart;
            } else {
                lastStart = position;
                position += length;
            }
            // Leaves only after the cursor has moved, so a rest still takes up its time.
            if (child["rest"]) continue;
            if (++noteCount > maxNotes) refuse(messages::general);
            // The small tolerance absorbs rounding left by backup moves; such a start is raised to
            // 0 when projectStart is computed.
            if (noteStart < -0.000001 || noteStart >= 128) refuse(messages::general);

            std::int64_t pitch = 0;
            // Tells percussion sounds apart in the tie keys, since different sounds can end up on
            // one pad. It stays empty for melodic notes.
            std::string sound;
            if (const XMLNode3* p = child["pitch"]) {
                const auto step = stepOf(text((*p)["step"]));
                const auto octave = integerIn(*p, "octave");
                const auto alter = (*p)["alter"] ? (*p)["alter"]->number() : std::nullopt;
                const double bent = alter.value_or(0);
                if (!step || !octave || *octave < -1 || *octave > 9 || !(std::abs(bent) <= 12)) refuse(messages::general);
                // Octave 4 starts at 60: a B flat there is 12 * 4 + 12 + 11 - 1 = 70, and with a
                // transpose of -2 it becomes 68. Fractional alterations are rounded to the nearest
                // semitone.
                pitch = 12 * *octave + 12 + *step + static_cast<std::int64_t>(std::llround(bent)) + transpose;
                if (track.kit) {
                    // Taken before the next line replaces the key with a pad index.
                    sound = "key " + std::to_string(pitch);
                    pitch = Exchange3::drumIndex(pitch);
                }
            } else if (const XMLNode3* unpitched = child["unpitched"]) {
                if (!track.kit) {
                    // The first unpitched note turns the whole part into a kit. That works only
                    // while the part is empty, because notes already stored hold melodic pitches,
                    // not pad indexes.
                    if (!notes.empty()) refuse(messages::xmlPercussion);
                    part->instrument = 3;
                    track.kit = true;
                }
                const XMLNode3* instrument = child["instrument"];
                const std::string* id = instrument ? instrument->attr("id") : nullptr;
                sound = id ? "id " + *id
                           : "at " + std::string(text((*unpitched)["display-step"])).substr(0, maxLabelBytes) +
                                 std::string(text((*unpitched)["display-octave"])).substr(0, maxLabelBytes);
                // The pad comes from the key declared for the instrument id if there is one, and
                // otherwise from the written staff position.
                const auto known = id ? track.keys.find(*id) : track.keys.end();
                if (known != track.keys.end()) {
                    pitch = Exchange3::drumIndex(known->second);
                } else {
                    // Used when the written position is unreadable or matches no entry of
                    // drumDisplay; otherwise the matching entry's index is the pad.
                    pitch = 1;
                    const auto step = stepOf(text((*unpitched)["display-step"]));
                    const auto octave = (*unpitched)["display-octave"] ? (*unpitched)["display-octave"]->integer()
                                                                       : std::nullopt;
                    if (step && octave && *octave >= 0 && *octave <= 9) {
                        const std::int64_t written = 12 * *octave + 12 + *step;
                        const auto pad = std::find(Exchange3::drumDisplay.begin(), Exchange3::drumDisplay.end(), written);
                        if (pad != Exchange3::drumDisplay.end()) pitch = pad - Exchange3::drumDisplay.begin();
                    }
                }
            } else {
                refuse(messages::xmlPitch);
            }

            const XMLNode3* voiceNode = child["voice"];
            const XMLNode3* staffNode = child["staff"];
            const std::string voice = voiceNode ? std::string(trimmed(voiceNode->text())) : "1";
            const std::string staff = staffNode ? std::string(trimmed(staffNode->text())) : "1";
            if (voice.size() > maxLabelBytes || staff.size() > maxLabelBytes) refuse(messages::general);
            const double projectStart = start + std::max(noteStart, 0.0);
            const std::int64_t startTime = roundedMicro(projectStart);
            const std::int64_t endTime = roundedMicro(projectStart + length);

            bool tieStart = false;
            bool tieStop = false;
            // Both the tie and the tied elements are consulted, so a note that carries just one
            // kind still joins.
            const auto tieType = [&](const XMLNode3& t) {
                if (const std::string* type = t.attr("type")) {
                    if (*type == "start") tieStart = true;
                    if (*type == "stop") tieStop = true;
                }
            };
            for (const XMLNode3& t : child.children())
                if (t.name == "tie") tieType(t);
            const XMLNode3* notations = child["notations"];
            if (notations)
                for (const XMLNode3& t : notations->children())
                    if (t.name == "tied") tieType(t);

            // A note that ends a tie lengthens the waiting note instead of adding one: tied notes
            // of 1 and 2 beats become a single note of 3, with the first one's velocity and style.
            // The waiting note must end where this one starts, on the same staff with the same
            // pitch and sound.
            if (tieStop) {
                const auto waiting = ties.find({staff, pitch, startTime, sound});
                if (waiting != ties.end()) {
                    auto entry = waiting->second.find(voice);
                    // A tie may cross voices, but only when a single note is waiting; with
                    // several, the choice would be arbitrary, so a new note is made.
                    if (entry == waiting->second.end() && waiting->second.size() == 1) entry = waiting->second.begin();
                    if (entry != waiting->second.end()) {
                        // Copied out first, because the erase that follows invalidates the entry.
                        const std::size_t index = entry->second;
                        waiting->second.erase(entry);
                        if (waiting->second.empty()) ties.erase(waiting);
                        notes[index].duration += length;
                        // In a chain of ties, the same note waits again, now at its new end.
                        if (tieStart) ties[{staff, pitch, endTime, sound}][voice] = index;
                        continue;
                    }
                }
            }

            document::Tone3 note;
            note.pitch = pitch;
            note.start = projectStart;
            note.duration = length;
            // The value used when the note has no readable dynamics; 98 * 0.9 rounds to velocity
            // 88.
            double dynamics = 98;
            if (const std::string* attribute = child.attr("dynamics"))
                if (const auto v = readNumber(*attribute)) {
                    // Infinity and NaN have no integer to round to, so they must be stopped before
                    // llround.
                    if (!std::isfinite(*v)) refuse(messages::general);
                    dynamics = *v;
                }
            // The floor of 1 matters, because a MIDI note-on with velocity 0 means a release.
            note.velocity = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::llround(dynamics * 0.9)), 1, 127);
            // A note keeps one style. The checks run from weakest to strongest and each overwrites
            // the one before, so a bend wins over tremolo, tremolo over pizzicato, and pizzicato
            // over staccato.
            std::string style = "normal";
            double bend = 0;
            if (notations) {
                if (const XMLNode3* a = (*notations)["articulations"]; a && (*a)["staccato"]) style = "staccato";
            }
            if (const std::string* pizz = child.attr("pizzicato"); pizz && *pizz == "yes") style = "pizzicato";
            if (notations) {
                if (const XMLNode3* o = (*notations)["ornaments"]; o && (*o)["tremolo"]) style = "tremolo";
                if (const XMLNode3* t = (*notations)["technical"]) {
                    if (const XMLNode3* b = (*t)["bend"]) {
                        if (const XMLNode3* alter = (*b)["bend-alter"]) {
                            if (const auto v = alter->number()) {
                                if (!(std::abs(*v) <= 24)) refuse(messages::general);
                                style = "bend";
                                bend = *v;
                            }
                        }
                    }
                }
            }
            note.style = style;
            note.bend = style == "bend" ? bend : 0;
            note.lag = 0;
            // Must precede the push_back, while notes.size() is the index this note will get.
            if (tieStart) ties[{staff, pitch, endTime, sound}][voice] = notes.size();
            notes.push_back(std::move(note));
        }
    }

    // Without a mark on the first beat the measure starts at the tempo the previous one ended
    // with. A single mark of 90 at beat 2 after a tempo of 120 gives a bar from 120 to 90.
    const double startBPM = marks.count(0.0) ? marks.at(0.0) : currentTempo;
    const double endBPM = marks.empty() ? startBPM : marks.rbegin()->second;
    currentTempo = endBPM;
    // True when no earlier part reached this measure, so a part longer than those before it
    // extends the score.
    if (static_cast<std::int64_t>(bars.size()) == measure) {
        document::Bar3 bar;
        bar.n = n;
        bar.d = d;
        bar.bpm = startBPM;
        bar.endBPM = endBPM;
        bar.label = std::move(label);
        bar.keySignature = key;
        bars.push_back(std::move(bar));
    } else {
        document::Bar3& bar = bars[static_cast<std::size_t>(measure)];
        if (bar.n != n || bar.d != d) refuse(messages::xmlVoices);
        // A later part changes the bar's tempo only if it has marks of its own, so a silent one
        // does not overwrite it with a carried value.
        if (!marks.empty()) {
            bar.bpm = startBPM;
            bar.endBPM = endBPM;
        }
        if (!bar.keySignature) bar.keySignature = key;
    }
    // The bar's length in quarter beats: 6/8 gives 6 * 4 / 8 = 3. It uses the meter and not the
    // cursor, so an incomplete measure still fills its bar.
    start += static_cast<double>(n) * 4.0 / static_cast<double>(std::max<std::int64_t>(d, 1));
    ++measure;
}

}  // namespace quillmar::notation

namespace quillmar::Exchange3 {

using notation::ExchangeError3;
using notation::ScoreReader3;
namespace messages = notation::messages;

namespace {

// The argument is the parser itself, and the reader is fetched from its user data. When the reader
// returns false, parsing is stopped for good, without the option to resume.
void XMLCALL onStart(void* user, const XML_Char* name, const XML_Char** attributes) {
    auto* parser = static_cast<XML_Parser>(user);
    auto* reader = static_cast<ScoreReader3*>(XML_GetUserData(parser));
    if (!reader->started(name, attributes)) XML_StopParser(parser, XML_FALSE);
}

void XMLCALL onEnd(void* user, const XML_Char*) {
    auto* parser = static_cast<XML_Parser>(user);
    auto* reader = static_cast<ScoreReader3*>(XML_GetUserData(parser));
    if (!reader->ended()) XML_StopParser(parser, XML_FALSE);
}

void XMLCALL onText(void* user, const XML_Char* data, int length) {
    auto* parser = static_cast<XML_Parser>(user);
    auto* reader = static_cast<ScoreReader3*>(XML_GetUserData(parser));
    // Expat's text has no terminating zero, so the length must go with it.
    if (!reader->characters(std::string_view(data, static_cast<std::size_t>(length)))) XML_StopParser(parser, XML_FALSE);
}

// Expat hands a CDATA section's content to the character handler, already checked as UTF-8; the
// section marks themselves carry nothing.
void XMLCALL onCdataMark(void*) {}

// Cheap checks on the raw bytes before expat sees them. The declarations are searched for as plain
// text, so one inside a comment or a CDATA section is refused as well.
bool admitted(std::string_view data) {
    if (static_cast<std::int64_t>(data.size()) > xmlCap) return false;
    if (std::memchr(data.data(), 0, data.size())) return false;
    if (!text::validUtf8(data)) return false;
    for (std::string_view declaration : {"<!ENTITY", "<![INCLUDE", "<!NOTATION"})
        if (data.find(declaration) != std::string_view::npos) return false;
    return true;
}

}  // namespace

document::Opus readXML(std::span<const std::uint8_t> bytes) {
    const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!admitted(data)) throw ExchangeError3(messages::xmlAdmission);

    ScoreReader3 reader;
    // With namespaces on, expat reports a name as the namespace URI, this separator and the local
    // name.
    XML_Parser parser = XML_ParserCreateNS("UTF-8", '\x01');
    if (!parser) throw std::bad_alloc();
    // Frees the parser on every way out, including the throws below.
    struct Release {
        XML_Parser p;
        ~Release() { XML_ParserFree(p); }
    } release{parser};
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetUserData(parser, &reader);
    // The handlers get the parser itself, so they can stop it.
    XML_UseParserAsHandlerArg(parser);
    XML_SetElementHandler(parser, onStart, onEnd);
    XML_SetCharacterDataHandler(parser, onText);
    XML_SetCdataSectionHandler(parser, onCdataMark, onCdataMark);
    const XML_Status status = XML_Parse(parser, data.data(), static_cast<int>(data.size()), XML_TRUE);
    // Comes first because a stop requested by the reader also makes XML_Parse report an error, and
    // the reader's own message says more than a line number.
    if (reader.failure) throw ExchangeError3(*reader.failure);
    if (status != XML_STATUS_OK || !reader.stack.empty())
        throw ExchangeError3("MusicXML 第 " + std::to_string(XML_GetCurrentLineNumber(parser)) + " 行解析失败");

    // The loop below hands out ids in the order counted here: each part, then its notes.
    document::Opus score = std::move(reader.score);
    auto& parts = score.parts.edit();
    std::size_t count = parts.size();
    for (const auto& p : parts) count += p.notes->size();
    const std::vector<Uuid> ids = Uuid::many(count);
    std::size_t next = 0;
    for (auto& p : parts) {
        p.id = ids[next++];
        for (auto& note : p.notes.edit()) note.id = ids[next++];
    }
    return imported(std::move(score));
}

}  // namespace quillmar::Exchange3
