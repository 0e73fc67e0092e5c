/*
 * Converts a song to JSON and back, and refuses input that does not make a valid song. Reading
 * goes through fixed stages: a size check, a parse under limits, a check of the chords, which set
 * the bar count, then each member in turn, and at the end one pass over the rules for the whole
 * song. Missing members are looked up in a small patch fitted to the bar count and then in the
 * default song's own JSON, so writer and reader must agree on member names. The member readers
 * mostly check form, while ranges and links between members are left to the final pass.
 */
#include "stage/SongJson.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <set>

#include "core/Catalogue.h"
#include "core/Failure.h"
#include "core/SongHalls.h"
#include "stage/SongEdits.h"

namespace quillmar::stage {

namespace {

constexpr std::int64_t stepsPerBar = 16;
constexpr double maxLag = 0.3;
// Equal to the bound in SongEdits.cpp, so a voice tail that cut keeps does not fail the offset
// check here.
constexpr double maxSourceOffset = 616;
// Mixer lists of files from before the instrument catalogue grew past its core instruments.
constexpr std::size_t olderMixerSize = 22;

// JSON keys are text, so track numbers are written in decimal and trackKey turns them back.
template <class Map, class F>
json::Value trackMap(const Map& map, F&& value) {
    json::Value out = json::Value::object(map.size());
    for (const auto& [track, entry] : map) out.set(std::to_string(track), value(entry));
    return out;
}

template <class T, class F>
json::Value list(const std::vector<T>& items, F&& value) {
    json::Value out = json::Value::array(items.size());
    for (const auto& item : items) out.push(value(item));
    return out;
}

// Accepts a leading minus and leading zeros, so "07" gives 7. Whether the track exists is not
// decided here.
std::int64_t trackKey(std::string_view key, const json::In& at) {
    std::int64_t track = 0;
    auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), track);
    // from_chars stops at the first character it cannot use, so "7a" would pass as 7 without the
    // test that the whole key was consumed.
    if (key.empty() || error != std::errc() || end != key.data() + key.size()) at.fail("key is not a track number");
    return track;
}

// Each member's key becomes a number before it is stored, so duplicates are found by value and not
// by spelling.
template <class T, class F>
std::map<std::int64_t, T> readTrackMap(const json::In& in, F&& value) {
    std::map<std::int64_t, T> out;
    in.members([&](std::string_view key, const json::In& entry) {
        // Two spellings of one track ("7", "07") would make the value depend on member order.
        if (!out.emplace(trackKey(key, entry), value(entry)).second) entry.fail("duplicate track");
    });
    return out;
}

// Keeps the input's order, which brokenRule depends on for markers and scenes.
template <class T, class F>
std::vector<T> readList(const json::In& in, F&& value) {
    std::vector<T> out;
    out.reserve(in.size());
    in.each([&](const json::In& item) { out.push_back(value(item)); });
    return out;
}

// Checks types and the id's form; pitch, step, length and the other ranges wait for brokenRule,
// which knows the song's bars and tracks.
Note readNote(const json::In& in, bool lagDefaultsToZero) {
    Note note;
    json::In idIn = in["id"];
    auto id = Uuid::parse(idIn.view());
    if (!id) idIn.fail("invalid identifier");
    note.id = *id;
    note.t = in["t"].integer();
    note.n = in["n"].integer();
    note.s = in["s"].integer();
    note.d = in["d"].integer();
    note.v = in["v"].integer();
    // A missing lag becomes 0 when the flag allows it; a lag that is present is read as a number
    // either way.
    note.lag = lagDefaultsToZero && !in.value().find("lag") ? 0.0 : in["lag"].number();
    // Absent optional members leave their fields unset, the counterpart of toJson leaving them
    // out.
    if (auto string = in.optional("string")) note.string = string->integer();
    if (auto fret = in.optional("fret")) note.fret = fret->integer();
    if (auto offset = in.optional("sourceOffset")) note.sourceOffset = offset->number();
    return note;
}

// An empty array passes, since it holds no item that is not an object.
bool allObjects(const json::Value& value) {
    if (value.kind() != json::Value::Kind::array) return false;
    return std::all_of(value.items().begin(), value.items().end(),
                       [](const json::Value& item) { return item.kind() == json::Value::Kind::object; });
}

// NaN fails both comparisons, so it counts as outside the range.
bool unit(double x) { return x >= 0 && x <= 1; }

// What `read` parses at most: the counts of a song at its limits, one meaning per key.
const json::Limits& songLimits() {
    // Built on the first call and shared by later ones; initialising a local static is
    // thread-safe.
    static const json::Limits limits = [] {
        constexpr auto bars = static_cast<std::size_t>(maxBars);
        constexpr auto tracks = static_cast<std::size_t>(catalogueSize);
        constexpr std::size_t hall = 7;
        // One for the note object and ten for its members, the most toJson writes for a note. At
        // 16,384 events that comes to 180,224 values.
        constexpr std::size_t noteValues = 1 + 10;
        json::Limits l;
        // An upper bound on the values in the whole document, in which lists and objects count as
        // well as what they hold: tracks * 5 fits a list and its four dials for each track. A new
        // song member needs its share added here, or a song at its limits could no longer be read.
        l.values = 1 + 32 + hall + GuitarRig::maxJsonValues + bars * (1 + 5 + hall + tracks) +
                   RigScene::maxScenes * (1 + 3 + GuitarRig::maxJsonValues) + 4 * bars + tracks +
                   maxEvents * noteValues + 3 * tracks + tracks * 5 + tracks;
        // A track's tone dials sit under its number; room is left for what a later version adds.
        l.items = bars;
        // The track maps have one member per catalogue instrument at most.
        l.members = 2 * tracks + 32;
        l.depth = 32;
        // Catches a key repeated with the same spelling; "7" beside "07" gets past this and is
        // caught in readTrackMap.
        l.uniqueKeys = true;
        l.arrays = {
            {"halls", bars},        {"scenes", RigScene::maxScenes}, {"chords", bars},  {"sections", bars},
            {"markers", bars},      {"extraTracks", tracks},         {"events", maxEvents}, {"volume", tracks},
            {"mute", tracks},       {"solo", tracks},
        };
        // Comes after the array table is assigned, because that assignment would discard entries
        // added before it.
        GuitarRig::addJsonLimits(l);
        return l;
    }();
    return limits;
}

// A set drops repeats, so the sizes agree exactly when no item occurs twice.
template <class T>
bool distinct(const std::vector<T>& items) {
    std::set<T> seen(items.begin(), items.end());
    return seen.size() == items.size();
}

// The checks a read song must pass, in order; the first that fails refuses the song. Gives the rule it
// breaks, in the command line's words (English) or in Chinese, or nothing for a valid song.
std::string brokenRule(const Song& song, bool english) {
    using std::to_string;
    // Both wordings are built before one is picked, so their arguments must be valid to evaluate
    // in either language.
    const auto say = [english](std::string zh, std::string en) { return english ? std::move(en) : std::move(zh); };
    const auto bars = static_cast<std::int64_t>(song.chords.size());
    // The step just past the song: 4 bars give 64, so steps run from 0 to 63.
    const std::int64_t steps = stepsPerBar * bars;
    if (!validHalls(song)) return say("声像、混响或厅堂场景超出范围", "pan, reverb or hall scenes out of range");

    const std::string most = to_string(RigScene::maxScenes);
    if (song.scenes.size() > RigScene::maxScenes) return say("场景多于 " + most + " 个", "more than " + most + " scenes");
    std::set<Uuid> sceneIds;
    for (std::size_t i = 0; i < song.scenes.size(); ++i) {
        const RigScene& scene = song.scenes[i];
        const std::string at = "scenes[" + to_string(i) + "]" + say("：", ": ");
        if (!sceneIds.insert(scene.id).second) return at + say("ID 重复", "id given twice");
        // Steps must rise strictly: scenes at 0, 32 and 32 are refused at scenes[2].
        if (i > 0 && scene.step <= song.scenes[i - 1].step)
            return at + say("步位不在前一场景之后", "step not after the scene before");
        if (scene.step < 0 || scene.step >= steps)
            return at + say("步位 " + to_string(scene.step) + " 超出歌曲", "step " + to_string(scene.step) + " outside the song");
        if (!scene.rig.valid()) return at + say("效果器设置超出范围", "rig out of range");
    }

    if (!song.rig.valid()) return say("效果器设置超出范围", "rig out of range");
    // Both ends are allowed. The lower one also keeps the tempo that cut divides by above zero.
    if (song.bpm < 50 || song.bpm > 210)
        return say("速度 " + to_string(song.bpm) + " 超出 50 到 210", "bpm " + to_string(song.bpm) + " outside 50 to 210");

    const auto& markers = song.markers;
    // The empty test must come first, since front() on an empty vector is undefined.
    if (markers.empty() || markers.front() != 0) return say("段落标记须从第 0 小节开始", "markers must start at bar 0");
    if (markers.size() != song.sections.size())
        return say(to_string(markers.size()) + " 个段落标记对应 " + to_string(song.sections.size()) + " 个段落",
                   to_string(markers.size()) + " markers for " + to_string(song.sections.size()) + " sections");
    for (std::size_t i = 1; i < markers.size(); ++i)
        if (markers[i] <= markers[i - 1])
            return "markers[" + to_string(i) + "]" + say("：不在前一标记之后", ": not after the marker before");
    // The markers are known to rise by now, so checking the last one bounds them all.
    if (markers.back() >= bars)
        return say("第 " + to_string(markers.back()) + " 小节的标记超出最后一小节",
                   "marker at bar " + to_string(markers.back()) + " past the last bar");

    // Together the three tests give 0 <= lo <= hi < bars, so a loop range covers at least one bar.
    if (song.lo < 0 || song.lo > song.hi || song.hi >= bars)
        return say("循环范围 lo " + to_string(song.lo) + "、hi " + to_string(song.hi) + " 超出歌曲的 " + to_string(bars) +
                       " 小节",
                   "loop range lo " + to_string(song.lo) + ", hi " + to_string(song.hi) + " outside the song's " +
                       to_string(bars) + " bars");

    const std::vector<std::int64_t> tracks = song.tracks();
    if (!distinct(tracks)) return say("extraTracks：音轨重复", "extraTracks: a track given twice");
    // Later code uses a note's track as an index, so the tracks must be proved to lie in the
    // catalogue before the events are looked at.
    for (std::int64_t t : tracks)
        if (t < 0 || t >= catalogueSize)
            return say("extraTracks：" + to_string(t) + " 不是乐器", "extraTracks: " + to_string(t) + " is not an instrument");

    // The same two lengths that toggle leaves behind: 5 without extra tracks, the full catalogue
    // with at least one.
    const std::size_t mixer = song.extraTracks.empty() ? 5 : static_cast<std::size_t>(catalogueSize);
    for (const auto& [name, size] : {std::pair{"volume", song.volume.size()}, std::pair{"mute", song.mute.size()},
                                     std::pair{"solo", song.solo.size()}})
        if (size != mixer)
            return std::string(name) + say("：" + to_string(size) + " 项，应为 " + to_string(mixer),
                                           ": " + to_string(size) + " entries, not " + to_string(mixer));
    if (!std::all_of(song.volume.begin(), song.volume.end(), unit))
        return say("volume：有值超出 0 到 1", "volume: a value outside 0 to 1");

    // A track without an entry is fine, but an entry must be complete, with four dials each from 0
    // to 1.
    for (const auto& [track, dials] : song.tones)
        if (dials.size() != 4 || !std::all_of(dials.begin(), dials.end(), unit))
            return say("tones：音轨 " + to_string(track) + " 需要四个 0 到 1 的旋钮值",
                       "tones: track " + to_string(track) + " needs four dials from 0 to 1");

    const std::string mostEvents = to_string(maxEvents);
    if (song.events.size() > maxEvents) return say("音符多于 " + mostEvents + " 个", "more than " + mostEvents + " events");
    std::set<Uuid> eventIds;
    const std::set<std::int64_t> listed(tracks.begin(), tracks.end());
    for (std::size_t i = 0; i < song.events.size(); ++i) {
        const Note& note = song.events[i];
        const std::string at = "events[" + to_string(i) + "]" + say("：", ": ");
        if (!eventIds.insert(note.id).second) return at + say("ID 重复", "id given twice");
        // Has to precede the cast and the pitch lookup: a listed track has passed the catalogue
        // check, so it is neither negative nor too large.
        if (!listed.contains(note.t))
            return at + say("音轨 " + to_string(note.t) + " 不在歌曲中", "track " + to_string(note.t) + " is not in the song");
        const auto t = static_cast<std::size_t>(note.t);
        if (note.n < low()[t] || note.n > high()[t])
            return at + say("音高 " + to_string(note.n) + " 超出音轨 " + to_string(note.t) + " 的 " + to_string(low()[t]) +
                                " 到 " + to_string(high()[t]),
                            "pitch " + to_string(note.n) + " outside " + to_string(low()[t]) + " to " +
                                to_string(high()[t]) + " for track " + to_string(note.t));
        if (note.s < 0 || note.s >= steps)
            return at + say("步位 " + to_string(note.s) + " 超出歌曲", "step " + to_string(note.s) + " outside the song");
        // The step is already known to be inside the song, so the subtraction stays positive,
        // where s + d could overflow on a huge length. In 4 bars a note at step 60 may last up to
        // 4 steps.
        if (note.d < 1 || note.d > steps - note.s)
            return at + say("长度 " + to_string(note.d) + " 超出歌曲结尾", "length " + to_string(note.d) + " past the song's end");
        if (note.v < 1 || note.v > 127)
            return at + say("力度 " + to_string(note.v) + " 超出 1 到 127", "velocity " + to_string(note.v) + " outside 1 to 127");
        // Written as a negated range so that NaN, for which every comparison is false, is refused.
        if (!(note.lag >= 0 && note.lag <= maxLag)) return at + say("延迟超出 0 到 0.3", "lag outside 0 to 0.3");
        if (note.string && (*note.string < 1 || *note.string > 6))
            return at + say("弦 " + to_string(*note.string) + " 超出 1 到 6", "string " + to_string(*note.string) + " outside 1 to 6");
        if (note.fret && (*note.fret < 0 || *note.fret > 24))
            return at + say("品 " + to_string(*note.fret) + " 超出 0 到 24", "fret " + to_string(*note.fret) + " outside 0 to 24");
        // Track 4 is the voice, and no other track may carry an offset into the recording.
        if (note.sourceOffset && note.t != 4)
            return at + say("sourceOffset 只能用于人声音轨", "sourceOffset on a track other than the voice");
        if (note.sourceOffset && !(*note.sourceOffset >= 0 && *note.sourceOffset <= maxSourceOffset))
            return at + say("sourceOffset 超出 0 到 616", "sourceOffset outside 0 to 616");
        if (note.t == 4 && !song.voice) return at + say("没有人声录音的歌曲里有人声音符", "voice note in a song without a voice recording");
    }
    // An empty text means the song is valid, and read tests for just that.
    return {};
}

}  // namespace

// Optional fields are left out when unset instead of being written as null, so readNote finds them
// absent.
json::Value toJson(const Note& note) {
    json::Value v = json::Value::object(10);
    v.set("id", note.id.text());
    v.set("t", note.t);
    v.set("n", note.n);
    v.set("s", note.s);
    v.set("d", note.d);
    v.set("v", note.v);
    v.set("lag", note.lag);
    if (note.string) v.set("string", *note.string);
    if (note.fret) v.set("fret", *note.fret);
    if (note.sourceOffset) v.set("sourceOffset", *note.sourceOffset);
    return v;
}

// Also supplies the defaults when read calls it on a new Song. A member added here needs a line in
// read, and one that read looks up through its member helper must be written here unconditionally,
// or it has no default.
json::Value toJson(const Song& song) {
    json::Value v = json::Value::object(24);
    v.set("pan", trackMap(song.pan, [](double x) { return json::Value(x); }));
    v.set("reverb", song.reverb.toJson());
    v.set("reverbAutomation", song.reverbAutomation);
    v.set("halls", list(song.halls, [](const HallScene& s) { return s.toJson(); }));
    v.set("scenes", list(song.scenes, [](const RigScene& s) { return s.toJson(); }));
    v.set("automation", song.automation);
    v.set("piano", json::Value(raw(song.piano)));
    v.set("genre", json::Value(raw(song.genre)));
    v.set("rig", song.rig.toJson());
    v.set("title", song.title);
    v.set("bpm", song.bpm);
    v.set("chords", list(song.chords, [](const std::string& c) { return json::Value(c); }));
    v.set("sections", list(song.sections, [](const std::string& s) { return json::Value(s); }));
    v.set("markers", list(song.markers, [](std::int64_t m) { return json::Value(m); }));
    v.set("extraTracks", list(song.extraTracks, [](std::int64_t t) { return json::Value(t); }));
    v.set("events", list(song.events, [](const Note& n) { return toJson(n); }));
    v.set("volume", list(song.volume, [](double x) { return json::Value(x); }));
    json::Value mute = json::Value::array(song.mute.size());
    for (bool m : song.mute) mute.push(m);
    v.set("mute", std::move(mute));
    json::Value solo = json::Value::array(song.solo.size());
    for (bool s : song.solo) solo.push(s);
    v.set("solo", std::move(solo));
    v.set("tones", trackMap(song.tones, [](const std::vector<double>& dials) {
              return list(dials, [](double x) { return json::Value(x); });
          }));
    // Left out when there is no recording; read takes the absence as a song without a voice.
    if (song.voice) v.set("voice", json::Value::base64(*song.voice));
    v.set("lo", song.lo);
    v.set("hi", song.hi);
    v.set("loop", song.loop);
    return v;
}

std::string encode(const Song& song) { return json::writeEscapingSlashes(toJson(song)); }

Song read(std::string_view data) { return read(data, nullptr); }

Song read(std::string_view data, std::string* rule) { return read(data, rule, true); }

Song read(std::string_view data, std::string* rule, bool english) {
    // Records the rule if the caller asked for it and returns the failure, so the throw stays
    // visible at each call.
    auto refuse = [rule](std::string broken) {
        if (rule) *rule = std::move(broken);
        return Failure::invalid();
    };
    const auto say = [english](std::string zh, std::string en) { return english ? std::move(en) : std::move(zh); };
    const std::string most = std::to_string(maxSongBytes);
    // Tested before parsing, so no work is spent on oversized text.
    if (data.size() > maxSongBytes) throw refuse(say("大于 " + most + " 字节", "larger than " + most + " bytes"));
    // A failure thrown by the parser or by a member reader passes straight through and leaves rule
    // as it was.
    const json::Value input = json::parse(data, songLimits());
    if (input.kind() != json::Value::Kind::object || input.members().empty()) throw refuse(say("不是歌曲对象", "not a song object"));
    // Chords come first because their count is the song's length in bars, on which the patch below
    // depends. They are not filled in from the default song: input without them is refused.
    const json::Value* chords = input.find("chords");
    if (!chords || chords->kind() != json::Value::Kind::array) throw refuse(say("chords：缺失或不是列表", "chords: missing or not a list"));
    const std::size_t count = chords->items().size();
    if (count < 1 || count > static_cast<std::size_t>(maxBars))
        throw refuse(say("chords：" + std::to_string(count) + " 小节，应为 1 到 " + std::to_string(maxBars),
                         "chords: " + std::to_string(count) + " bars, not 1 to " + std::to_string(maxBars)));
    for (const json::Value& chord : chords->items())
        if (chord.kind() != json::Value::Kind::string) throw refuse(say("chords：有和弦不是文本", "chords: a chord that is not text"));

    // Members the input lacks come from the default song, with its loop range shortened to the song and
    // markers every four bars when the input gives none.
    json::Value patch = json::Value::object(2);
    // Two bars give hi 1, nine bars give hi 3. This applies when the input has no hi of its own.
    patch.set("hi", static_cast<std::int64_t>(std::min<std::size_t>(count, 4)) - 1);
    if (!input.find("markers")) {
        json::Value markers = json::Value::array();
        // Ten bars give markers 0, 4 and 8. The number of sections must still match, so such a
        // song needs three of them.
        for (std::size_t bar = 0; bar < count; bar += 4) markers.push(static_cast<std::int64_t>(bar));
        patch.set("markers", std::move(markers));
    }
    // Going through JSON lets a default pass through the same reader as a value from the input.
    const json::Value defaults = toJson(Song());
    // Looks in the input first, then the patch, then the defaults, so the input's own value wins
    // even when the final check will refuse it.
    auto member = [&](std::string_view key) -> json::In {
        for (const json::Value* source : std::array<const json::Value*, 2>{&input, &patch})
            if (source->find(key)) return json::In(*source)[key];
        return json::In(defaults)[key];
    };
    const json::Value* inputEvents = input.find("events");
    // Stays false when the input has no events; the default song's notes are written with their
    // lag, so they need no fallback.
    const bool lagDefaultsToZero = inputEvents && allObjects(*inputEvents);

    Song song;
    song.pan = readTrackMap<double>(member("pan"), [](const json::In& x) { return x.number(); });
    song.reverb = Hall::fromJson(member("reverb"));
    song.reverbAutomation = member("reverbAutomation").boolean();
    song.halls = readList<HallScene>(member("halls"), [](const json::In& x) { return HallScene::fromJson(x); });
    song.scenes = readList<RigScene>(member("scenes"), [](const json::In& x) { return RigScene::fromJson(x); });
    song.automation = member("automation").boolean();
    song.piano = pianoVoiceFromJson(member("piano"));
    song.genre = genreFromJson(member("genre"));
    song.rig = GuitarRig::fromJson(member("rig"));
    song.title = member("title").text();
    song.bpm = member("bpm").integer();
    song.chords = readList<std::string>(member("chords"), [](const json::In& x) { return x.text(); });
    song.sections = readList<std::string>(member("sections"), [](const json::In& x) { return x.text(); });
    song.markers = readList<std::int64_t>(member("markers"), [](const json::In& x) { return x.integer(); });
    song.extraTracks = readList<std::int64_t>(member("extraTracks"), [](const json::In& x) { return x.integer(); });
    song.events = readList<Note>(member("events"),
                                 [&](const json::In& x) { return readNote(x, lagDefaultsToZero); });
    song.volume = readList<double>(member("volume"), [](const json::In& x) { return x.number(); });
    song.mute = readList<bool>(member("mute"), [](const json::In& x) { return x.boolean(); });
    song.solo = readList<bool>(member("solo"), [](const json::In& x) { return x.boolean(); });
    song.tones = readTrackMap<std::vector<double>>(member("tones"), [](const json::In& x) {
        return readList<double>(x, [](const json::In& d) { return d.number(); });
    });
    // Read from the input directly, since toJson may write no voice among the defaults and absence
    // is a valid state.
    if (auto voice = json::In(input).optional("voice")) song.voice = voice->bytes();
    song.lo = member("lo").integer();
    song.hi = member("hi").integer();
    song.loop = member("loop").boolean();

    const auto all = static_cast<std::size_t>(catalogueSize);
    // All three lists must have the older length. If just one or two do, nothing is widened and
    // brokenRule refuses the song for its mixer sizes.
    if (!song.extraTracks.empty() && all > 5 && song.volume.size() == olderMixerSize &&
        song.mute.size() == olderMixerSize && song.solo.size() == olderMixerSize) {
        // Entries already read keep their places and the added instruments get the values toggle
        // would give them. This must happen before the size check in brokenRule.
        song.volume.resize(all, defaultVolume);
        song.mute.resize(all, false);
        song.solo.resize(all, false);
    }

    // Runs last because its rules compare members with each other, such as notes with tracks, bars
    // and the voice.
    if (std::string broken = brokenRule(song, english); !broken.empty()) throw refuse(std::move(broken));
    return song;
}

}  // namespace quillmar::stage
