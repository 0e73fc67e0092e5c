/*
 * Runs a script over a project and describes how two projects differ. For a run, the project is
 * copied, its audio is swapped for short tokens, and the copy goes to the script host as JSON
 * along with catalogues and presets. The JSON that comes back is decoded, the tokens are turned
 * back into audio, and the result is validated. The comparison is separate and read-only: it
 * matches tracks by id first, then by content, and builds its lines from those matches.
 */
#include "scripts/Production3.h"

#include <map>
#include <unordered_map>

#include "core/Catalogue.h"
#include "core/Failure.h"
#include "core/Json.h"
#include "frame/Language.h"
#include "scripts/ScoreScript.h"

namespace quillmar::scripts {

using document::Opus;
using document::Part3;

void mapAssets(Opus& opus, const std::function<Bytes(const Bytes&)>& transform) {
    for (Bytes& impulse : opus.impulses) impulse = transform(impulse);
    // Only lists that hold something are edited, so a walk over an empty project copies nothing.
    for (Part3& part : opus.parts.edit()) {
        // A sample that is absent stays absent, but one that is present and empty still reaches
        // the transform, as do empty impulses and clip audio, so a transform must cope with empty
        // input.
        if (part.sample) part.sample = transform(*part.sample);
        if (!part.zones->empty())
            for (auto& zone : part.zones.edit()) zone.audio = transform(zone.audio);
        if (!part.clips->empty())
            for (auto& clip : part.clips.edit()) clip.audio = transform(clip.audio);
    }
}

// The id is made once per call, and scripted() calls this once per run, so defaultPart starts with
// one id for the whole run, not one per added track.
std::string defaultPartJson() {
    Part3 part;
    part.id = Uuid::make();
    return json::write(part.toJson());
}

Opus scripted(const Opus& opus, std::string_view source) { return scripted(opus, source, ScriptSettings{}); }

Opus scripted(const Opus& opus, std::string_view source, const ScriptSettings& settings) {
    ScriptHost host(ScriptFlavour::production(), source, settings);

    Opus working = opus;
    // These two fields are cleared before the project is serialized and copied back from the
    // untouched original after decoding, so nothing a script does can change them.
    working.strudelOriginal.reset();
    working.strudelBinding.reset();
    std::unordered_map<std::string, Bytes> assets;
    mapAssets(working, [&](const Bytes& audio) {
        // Empty audio gets no token and stays empty in both directions. Any other asset gets its
        // own token, even when two assets hold the same bytes. The map must take its copy of the
        // token before the token is moved into the result.
        if (audio.empty()) return audio;
        std::string token = Uuid::make().text();
        assets.emplace(token, audio);
        return Bytes(std::move(token));
    });
    const Bytes score = working.data3(Opus::cap);

    host.bind("score", score.view());
    host.bind("catalog", json::write(ScoreScript::instruments()));
    host.bind("presets", presetsJson());
    host.bind("rooms", roomsJson());
    host.bind("defaultPart", defaultPartJson());
    for (std::string_view library : {"words", "production", "strudel", "syntax", "guard"}) host.load(library);
    // The script travels as a string value instead of being pasted into the evaluated code, so
    // quotes and line breaks in it need no escaping. The last expression, the edited score as
    // JSON, is what the evaluation yields.
    host.text("sourceText", source);
    const std::string text = host.result("runScore(sourceText);JSON.stringify(score)");

    const json::Value parsed = json::parse(text);
    Opus edited = Opus::fromJson(json::In(parsed));
    edited.strudelOriginal = opus.strudelOriginal;
    edited.strudelBinding = opus.strudelBinding;
    // A script may move a token or repeat it in several places, and each place receives the same
    // audio. A token that was not issued in this run ends the whole run with an error.
    mapAssets(edited, [&](const Bytes& token) {
        if (token.empty()) return token;
        const auto found = assets.find(token.string());
        if (found == assets.end()) throw OpusError("脚本引用的音频不存在");
        return found->second;
    });
    // Validation comes last so that it sees the real audio and not the tokens.
    return edited.checked();
}

namespace {

std::string shown(const std::string& name, bool english) {
    if (!english) return name;
    if (auto label = frame::englishLabel(name)) return std::string(*label);
    return name;
}

std::string arrow(std::size_t a, std::size_t b) { return std::to_string(a) + " → " + std::to_string(b); }

// Two tracks that differ in nothing but their identities and those of their notes and clips: what the
// same track is once a project has been read again from a file.
bool sameContent(const Part3& a, const Part3& b) {
    // The equal sizes checked here keep the index loops below within b's lists.
    if (a.name != b.name || a.notes->size() != b.notes->size() || a.clips->size() != b.clips->size()) return false;
    Part3 copy = a;
    // Giving the copy b's ids lets the ordinary whole-track comparison ignore identity while still
    // covering every other field it compares.
    copy.id = b.id;
    if (!copy.notes->empty())
        for (std::size_t i = 0; i < copy.notes->size(); ++i) copy.notes.edit()[i].id = (*b.notes)[i].id;
    if (!copy.clips->empty())
        for (std::size_t i = 0; i < copy.clips->size(); ++i) copy.clips.edit()[i].id = (*b.clips)[i].id;
    return copy == b;
}

}  // namespace

std::vector<std::string> differences(const Opus& newer, const Opus& earlier, bool english) {
    std::vector<std::string> lines;
    auto say = [&](std::string en, std::string zh) { lines.push_back(english ? std::move(en) : std::move(zh)); };

    if (newer.title != earlier.title) say("Title → " + shown(newer.title, true), "曲名 → " + newer.title);
    // The line appears for any change to the bars, so a new tempo in a 32-bar piece reads "Bars 32
    // → 32".
    if (newer.bars != earlier.bars) {
        const std::size_t a = earlier.bars->size(), b = newer.bars->size();
        say("Bars " + arrow(a, b), "时间轴 " + arrow(a, b) + " 小节");
    }
    if (newer.halls != earlier.halls || newer.rooms != earlier.rooms || newer.impulses != earlier.impulses)
        say("Space and reverb", "空间与混响");
    if (newer.master != earlier.master) say("Master settings", "母带设置");

    const auto& now = *newer.parts;
    const auto& before = *earlier.parts;
    // The maps point into the two projects' own track lists, which stay unchanged during the call.
    std::unordered_map<Uuid, const Part3*> beforeById, nowById;
    for (const Part3& p : before) beforeById.emplace(p.id, &p);
    for (const Part3& p : now) nowById.emplace(p.id, &p);

    // A track without a counterpart by identity is still the same track when an unmatched earlier one has
    // its name and content: a project read again from another file gives every track a new identity.
    std::unordered_map<Uuid, Uuid> earlierOf;
    std::unordered_map<Uuid, bool> paired;
    for (const Part3& part : now) {
        if (beforeById.contains(part.id)) continue;
        // Each earlier track can be paired once. If one track comes back as two identical ones
        // with new ids, the first takes the pair and the second is reported as added, with the
        // count line showing 1 → 2.
        for (const Part3& old : before)
            if (!nowById.contains(old.id) && !paired[old.id] && sameContent(part, old)) {
                earlierOf.emplace(part.id, old.id);
                paired[old.id] = true;
                break;
            }
    }

    std::vector<Uuid> nowIds, beforeIds;
    // Paired tracks are compared under their earlier id, so new ids alone do not count as a
    // reordering.
    for (const Part3& p : now) nowIds.push_back(earlierOf.contains(p.id) ? earlierOf.at(p.id) : p.id);
    for (const Part3& p : before) beforeIds.push_back(p.id);
    if (nowIds != beforeIds) {
        const std::string counts = arrow(before.size(), now.size());
        say("Track order or count " + counts, "轨道顺序或数量 " + counts);
    }

    for (const Part3& part : now) {
        const auto found = beforeById.find(part.id);
        if (found == beforeById.end() || *found->second == part) continue;
        const Part3& old = *found->second;
        std::vector<std::string> changes;
        if (part.notes != old.notes)
            changes.push_back((english ? "Notes " : "音符 ") + arrow(old.notes->size(), part.notes->size()));
        if (part.clips != old.clips)
            changes.push_back((english ? "Clips " : "片段 ") + arrow(old.clips->size(), part.clips->size()));
        if (part.curves != old.curves) changes.push_back(english ? "Automation" : "自动化");
        if (part.rig != old.rig || part.rigCues != old.rigCues || part.au != old.au ||
            part.auInstrument != old.auInstrument)
            changes.push_back(english ? "Effects" : "效果器");
        std::string joined;
        for (const std::string& change : changes) joined += (joined.empty() ? "" : " · ") + change;
        // A changed track with none of the differences named above, such as a new volume, still
        // gets a line. With 12 notes grown to 14 and new curves, the text is "Notes 12 → 14 ·
        // Automation".
        if (joined.empty()) joined = english ? "Track settings" : "轨道设置";
        lines.push_back(shown(part.name, english) + "  " + joined);
    }
    for (const Part3& part : now)
        if (!beforeById.contains(part.id) && !earlierOf.contains(part.id)) lines.push_back("＋ " + shown(part.name, english));
    for (const Part3& part : before)
        if (!nowById.contains(part.id) && !paired[part.id]) lines.push_back("－ " + shown(part.name, english));
    return lines;
}

}  // namespace quillmar::scripts
