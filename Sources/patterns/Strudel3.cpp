/*
 * Runs Strudel pattern text in a script context and turns the result into tracks of a project. The
 * project goes in as JSON globals, the bundled libraries work on them, and read takes the new
 * parts back as JSON, appends them and stores the source with a binding to the tracks it made.
 * replacing relies on that binding: it runs the stored and the new source through read and swaps
 * notes only where the tracks still match the stored one. Export uses the same kind of context,
 * while file reading and the cycle marker need no script.
 */
#include "patterns/Strudel3.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <map>

#include "core/Catalogue.h"
#include "core/Failure.h"
#include "core/Files3.h"
#include "core/Json.h"
#include "core/Lang.h"
#include "core/Text.h"
#include "document/BeatClock3.h"
#include "engine/Resources.h"
#include "platform/script/ScriptContext.h"

namespace quillmar::patterns {

using document::Opus;
using document::Part3;
using document::Tone3;
using platform::script::Evaluation;
using platform::script::ScriptContext;

namespace {

// The hint regex and both marker prefixes are part of the pattern file format.
constexpr std::string_view hintScript =
    "const hint = /^\\s*\\/\\/ (?:Velun|Quillmar) cycles (\\d+)\\s*$/m.exec(patternText);\n"
    "const count = repeatCount ?? (hint ? Number(hint[1]) : 4);";
// Uses the count that hintScript declared, so both must run in one context, in that order. The
// test on added matters because slice(-0) returns the whole array: with nothing added, every
// existing track would come back as new.
constexpr std::string_view appendScript =
    "const added = strudel3.append(patternText, count, startBar, newScore);\n"
    "JSON.stringify({cycles: count, bars: score.bars, parts: added > 0 ? score.parts.slice(-added) : []})";

// Built once, on first use: the "scripts" subfolder of each main resource folder, in the same
// order.
const engine::Resources& libraries() {
    static const engine::Resources found = [] {
        std::vector<std::filesystem::path> folders;
        for (const auto& folder : engine::Resources::main().folders()) folders.push_back(folder / "scripts");
        return engine::Resources(std::move(folders));
    }();
    return found;
}

// The outcome of one evaluation: an exception's text unchanged, a time-out said as one, no value as a
// wordless failure.
std::string valueOf(const Evaluation& result) {
    switch (result.status) {
    case Evaluation::Status::timedOut: throw Failure(Strudel3::timedOutMessage());
    case Evaluation::Status::outOfMemory: throw Failure(ScriptContext::outOfMemoryMessage());
    case Evaluation::Status::failed: throw Failure(ScriptContext::failedMessage());
    case Evaluation::Status::exception:
        if (result.exceptionText) throw Failure(*result.exceptionText);
        throw Failure::invalid();
    case Evaluation::Status::value: break;
    }
    if (!result.text) throw Failure::invalid();
    return *result.text;
}

// For scripts run only for their effect: a value without text is fine here, where valueOf would
// throw.
void check(const Evaluation& result) {
    if (result.status != Evaluation::Status::value) valueOf(result);
}

std::string defaultPartJson() {
    Part3 part;
    part.id = Uuid::make();
    return json::write(part.toJson());
}

// A reduced score: of each track the scripts see only instrument, notes and clips.
std::string scoreJson(const Opus& project) {
    json::Value bars = json::Value::array(project.bars->size());
    for (const auto& bar : *project.bars) bars.push(bar.toJson());
    json::Value parts = json::Value::array(project.parts->size());
    for (const Part3& part : *project.parts) {
        json::Value notes = json::Value::array(part.notes->size());
        for (const Tone3& tone : *part.notes) notes.push(tone.toJson());
        json::Value clips = json::Value::array();
        // A lone 1 stands for any number of clips, so a script can tell that a track has some but
        // not what they hold.
        if (!part.clips->empty()) clips.push(json::Value(1));
        json::Value entry = json::Value::object();
        entry.set("instrument", json::Value(part.instrument));
        entry.set("notes", std::move(notes));
        entry.set("clips", std::move(clips));
        parts.push(std::move(entry));
    }
    json::Value score = json::Value::object();
    score.set("bars", std::move(bars));
    score.set("parts", std::move(parts));
    return json::write(score);
}

// A context with the project's globals and both libraries, in that order.
std::unique_ptr<ScriptContext> context(const Opus& project, std::stop_token stop) {
    auto made = std::make_unique<ScriptContext>(ScriptContext::Allowance(Strudel3::allowanceSeconds), stop);
    if (!made->ready()) throw Failure::invalid();
    // The two shims the bundled packages need; nothing else of a browser or of Node is there.
    check(made->evaluate("globalThis.performance = {now: function () { return Date.now(); }};"
                         "globalThis.process = {env: {NODE_ENV: 'production'}};"));
    if (!made->setJson("score", scoreJson(project)) || !made->setJson("catalog", json::write(instruments())) ||
        !made->setJson("defaultPart", defaultPartJson()) ||
        !made->setJson("english", Lang::english() ? "true" : "false"))
        throw Failure::invalid();
    // A library that cannot be found is named in the failure, such as "Missing strudel.js".
    for (std::string_view name : {"production", "strudel"}) {
        const auto path = libraries().find(name, "js");
        if (!path) throw Failure("Missing " + std::string(name) + ".js");
        const Bytes text = Files3::read(*path);
        check(made->evaluate(text.view()));
    }
    return made;
}

// Relies on beats() having one entry beyond the last bar. With four bars, bar 9 is cut to index 4,
// the end of the score; a bar below 1 gives the first beat.
double startBeat(const std::vector<document::Bar3>& bars, std::int64_t bar) {
    const document::BeatClock3 clock{Shared<std::vector<document::Bar3>>(bars)};
    const auto& beats = clock.beats();
    if (bar < 1) return beats.front();
    return beats[static_cast<std::size_t>(std::min<std::int64_t>(bar, static_cast<std::int64_t>(bars.size())))];
}

using Multiset = std::map<Strudel3::Event, std::size_t>;

// Counts equal notes instead of merging them, so two identical notes differ from one. The range is
// half open: from 8 to 16 takes a note starting at 8 and leaves one at 16. With all set, from and
// to are ignored.
Multiset counted(const std::vector<Tone3>& tones, double from, double to, bool all) {
    Multiset out;
    for (const Tone3& tone : tones)
        if (all || (tone.start >= from && tone.start < to)) ++out[Strudel3::Event::of(tone)];
    return out;
}

}  // namespace

std::string Strudel3::timedOutMessage() {
    return tr2("片段运行超时。", "The pattern timed out.");
}

// These seven fields decide whether two notes count as the same; a difference in anything else a
// Tone3 carries goes unnoticed.
Strudel3::Event Strudel3::Event::of(const Tone3& tone) {
    return {tone.pitch, tone.start, tone.duration, tone.velocity, tone.style, tone.bend, tone.lag};
}

std::string Strudel3::linkMessage(bool english) {
    return english ? "Linked tracks, instruments or range changed. Write to new tracks."
                   : "关联音轨、音色或范围已变化，请写入新轨。";
}

std::string Strudel3::editMessage(bool english) {
    return english ? "Notes in the linked range changed. Write to new tracks to keep those edits."
                   : "关联区间含手动修改的音符。请写入新轨以保留修改。";
}

// Without a project the pattern becomes a new score; with one, its parts are appended to a copy. A
// missing cycle count falls back to the hint in the text, then to 4.
Opus Strudel3::read(const Bytes& data, std::optional<std::int64_t> cycles, const std::optional<Opus>& project,
                    std::int64_t bar, std::stop_token stop) {
    const std::string_view text = data.view();
    if (text.empty() || text.size() > limit || !text::validUtf8(text) || (cycles && (*cycles < 1 || *cycles > 64)))
        throw Failure(std::string(inputMessage));

    Opus working = project ? *project : Opus();
    auto js = context(working, stop);
    if (!js->setString("patternText", text) || !js->setJson("repeatCount", cycles ? std::to_string(*cycles) : "null") ||
        !js->setJson("startBar", std::to_string(bar)) || !js->setJson("newScore", project ? "false" : "true"))
        throw Failure::invalid();
    // JSON has no `undefined`; an absent count is set to it here so `??` sees exactly what the script
    // would see from a missing global.
    if (!cycles) check(js->evaluate("repeatCount = undefined;"));

    // The count is read first and refused outside 1…64, so a hint such as "cycles 999999999" never makes
    // the library query that many cycles.
    check(js->evaluate(hintScript));
    // The whole text must parse as an integer. A 30-digit hint prints in exponent form, such as
    // "1e+29", so parsing stops at the "e" and the count is refused.
    const std::string count = valueOf(js->evaluate("String(count)"));
    std::int64_t used = 0;
    const auto parsed = std::from_chars(count.data(), count.data() + count.size(), used);
    if (parsed.ec != std::errc() || parsed.ptr != count.data() + count.size() || used < 1 || used > 64)
        throw Failure(std::string(inputMessage));

    const std::string result = valueOf(js->evaluate(appendScript));
    // The result is already a string of its own, so the context can go before the JSON is parsed.
    js.reset();
    if (result.size() > static_cast<std::size_t>(Opus::cap)) throw OpusError("工程文件过大");
    const json::Value root = json::parse(result);
    const json::In in(root);
    const std::int64_t importedCycles = in["cycles"].integer();
    std::vector<document::Bar3> bars;
    in["bars"].each([&](const json::In& item) { bars.push_back(document::Bar3::fromJson(item)); });
    std::vector<Part3> parts;
    in["parts"].each([&](const json::In& item) { parts.push_back(Part3::fromJson(item)); });

    // Only a new score takes its bars from the script; an existing project keeps its own.
    if (!project) {
        working.bars = Shared<std::vector<document::Bar3>>(std::move(bars));
        working.parts = {};
        working.title = "Strudel";
    }
    document::StrudelBinding3 binding;
    binding.bar = project ? bar : 0;
    binding.cycles = importedCycles;
    // The ids are collected before the parts are moved away, and in their order, since replacing
    // pairs the k-th id with the k-th generated part.
    for (const Part3& part : parts) binding.partIDs.push_back(part.id);
    {
        auto& list = working.parts.edit();
        for (Part3& part : parts) list.push_back(std::move(part));
    }
    working.strudelOriginal = data;
    // Comes after the bars are settled, because a new score has just been given different ones.
    binding.startBeat = startBeat(*working.bars, binding.bar);
    working.strudelBinding = std::move(binding);
    return working.checked();
}

// Swaps the linked tracks' notes for those of new text, and only if nothing by hand would be lost.
// Failures are thrown while working on a copy, so the caller's project stays as it was.
Opus Strudel3::replacing(const Bytes& data, std::int64_t cycles, const Opus& project, std::int64_t bar, bool english,
                         std::stop_token stop) {
    const std::string link = linkMessage(english);
    const std::string edit = editMessage(english);
    Opus working = project.checked();
    const auto& binding = working.strudelBinding;
    const auto barCount = static_cast<std::int64_t>(working.bars->size());
    if (!binding || !working.strudelOriginal || binding->bar != bar || binding->cycles != cycles || bar < 0 ||
        bar >= barCount)
        throw Failure(link);
    const double s = document::BeatClock3(working.bars).beats()[static_cast<std::size_t>(bar)];
    // Catches bars before the range that have changed length since the import, which would shift
    // the start.
    if (binding->startBeat != s) throw Failure(link);
    // A cycle spans four beats: from beat 8, two cycles end at 16.
    const double e = s + 4.0 * static_cast<double>(cycles);

    // Same bars but no tracks, so each read returns just the parts its pattern makes, and the two
    // results can be compared by position.
    Opus scratch;
    scratch.bars = working.bars;
    scratch.parts = {};
    const Opus before = read(*working.strudelOriginal, cycles, scratch, bar, stop);
    const Opus after = read(data, cycles, scratch, bar, stop);
    const auto& old = *before.parts;
    const auto& now = *after.parts;
    const auto& ids = binding->partIDs;
    if (old.size() != ids.size() || now.size() != ids.size()) throw Failure(link);

    auto& parts = working.parts.edit();
    for (std::size_t k = 0; k < ids.size(); ++k) {
        // Found by id, so reordering the tracks does not break the link.
        auto found = std::find_if(parts.begin(), parts.end(), [&](const Part3& p) { return p.id == ids[k]; });
        if (found == parts.end()) throw Failure(link);
        Part3& track = *found;
        if (track.instrument != old[k].instrument || track.instrument != now[k].instrument) throw Failure(link);
        const auto& tones = *track.notes;
        // A note held across the start belongs to neither side and is refused; one ending exactly
        // at s passes.
        for (const Tone3& tone : tones)
            if (tone.start < s && s < tone.start + tone.duration) throw Failure(edit);
        const Multiset inRange = counted(tones, s, e, false);
        // The track must still hold exactly what the stored source generates, so a moved, added or
        // deleted note in the range stops the replacement.
        if (inRange != counted(*old[k].notes, s, e, true)) throw Failure(edit);
        if (counted(*now[k].notes, s, e, true) == inRange) continue;

        // Existing notes are grouped by Event so that unchanged ones can be reused whole, with the
        // fields Event leaves out.
        std::map<Event, std::vector<Tone3>> groups;
        for (const Tone3& tone : tones)
            if (tone.start >= s && tone.start < e) groups[Event::of(tone)].push_back(tone);
        std::vector<Tone3> replaced;
        for (const Tone3& tone : tones)
            if (tone.start < s) replaced.push_back(tone);
        for (const Tone3& tone : *now[k].notes) {
            auto group = groups.find(Event::of(tone));
            // Popping uses each old note at most once: with two equal old notes and three equal
            // new ones, two are kept and the third is taken from the new part.
            if (group != groups.end() && !group->second.empty()) {
                replaced.push_back(group->second.back());
                group->second.pop_back();
            } else {
                replaced.push_back(tone);
            }
        }
        for (const Tone3& tone : tones)
            if (tone.start >= e) replaced.push_back(tone);
        track.notes = Shared<std::vector<Tone3>>(std::move(replaced));
    }
    // The binding stays valid, as bar, cycles, start and ids are unchanged; the next replacement
    // compares against this text.
    working.strudelOriginal = data;
    return working.checked();
}

// The original is returned byte for byte without running a script; otherwise the text is generated
// from the project's present state.
Bytes Strudel3::exportText(const Opus& project, bool original, std::stop_token stop) {
    if (original) {
        if (!project.strudelOriginal) throw Failure("No imported source in this project.");
        return *project.strudelOriginal;
    }
    const Opus checkedProject = project.checked();
    auto js = context(checkedProject, stop);
    return Bytes(valueOf(js->evaluate("studio.exportStrudel()")));
}

Bytes Strudel3::bytes(const std::filesystem::path& path) {
    static constexpr std::string_view what = "无法读取文件";
    int raw;
    do {
        // O_NONBLOCK keeps the open from waiting on a pipe that has no writer, so the file type
        // can be tested below.
        raw = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (raw < 0 && errno == EINTR);
    if (raw < 0) {
        // A folder opens read-only on Linux; only a path that cannot be opened at all ends here.
        throw SystemFailure::of(what, path, errno);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{raw};
    struct stat st;
    if (::fstat(raw, &st) != 0) throw SystemFailure::of(what, path, errno);
    // Tested on the open descriptor, not the path, so it concerns the very file that is read.
    if (!S_ISREG(st.st_mode)) throw Failure("Strudel requires a regular file");

    // The one spare byte reveals an oversized file without relying on its reported size: exactly
    // limit bytes pass, limit + 1 fill the buffer and are refused.
    constexpr std::size_t cap = limit + 1;
    std::string buffer(cap, '\0');
    std::size_t have = 0;
    while (have < cap) {
        const ssize_t n = ::read(raw, buffer.data() + have, cap - have);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            throw SystemFailure::of(what, path, errno);
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    if (have >= cap) throw Failure("Strudel limit 256 KiB");
    buffer.resize(have);
    return Bytes(std::move(buffer));
}

std::optional<std::int64_t> Strudel3::cycleMarker(std::string_view text) {
    // Lines end at LF, VT, FF, CR, NEL, LS and PS.
    std::string_view line;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = at;
        std::size_t skip = 0;
        while (end < text.size()) {
            const auto c = static_cast<unsigned char>(text[end]);
            if (c == '\n' || c == '\v' || c == '\f' || c == '\r') { skip = 1; break; }
            if (c == 0xC2 && end + 1 < text.size() && static_cast<unsigned char>(text[end + 1]) == 0x85) { skip = 2; break; }
            if (c == 0xE2 && end + 2 < text.size() && static_cast<unsigned char>(text[end + 1]) == 0x80 &&
                (static_cast<unsigned char>(text[end + 2]) == 0xA8 || static_cast<unsigned char>(text[end + 2]) == 0xA9)) {
                skip = 3;
                break;
            }
            ++end;
        }
        // Only the first non-empty line counts. CR LF reads as two breaks with an empty line
        // between, which is skipped; a line of spaces is not empty and ends the search.
        if (end > at) {
            line = text.substr(at, end - at);
            break;
        }
        if (skip == 0) return std::nullopt;
        at = end + skip;
    }
    // Stricter than hintScript, which accepts surrounding blanks and looks at every line. "//
    // Quillmar cycles 8" gives 8; a trailing space, a count of 65 or a number too large for 64
    // bits gives none.
    for (std::string_view prefix : {std::string_view("// Velun cycles "), std::string_view("// Quillmar cycles ")}) {
        if (!line.starts_with(prefix)) continue;
        const std::string_view rest = line.substr(prefix.size());
        if (rest.empty() || !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        std::int64_t value = 0;
        const auto parsed = std::from_chars(rest.data(), rest.data() + rest.size(), value);
        if (parsed.ec == std::errc() && parsed.ptr == rest.data() + rest.size() && value >= 1 && value <= 64)
            return value;
    }
    return std::nullopt;
}

}  // namespace quillmar::patterns
