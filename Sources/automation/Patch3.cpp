/*
 * Decodes one JSON object into optional fields and applies it to a project as a single named
 * operation. Decoding checks only the types of the keys that are present; whether an operation has
 * the fields it needs is decided when the edit is applied. The edit changes a copy of the project
 * and assigns it back as its last step, so a throw on the way leaves the caller's project as it
 * was.
 */
#include "automation/Patch3.h"

#include <algorithm>
#include <cmath>

#include "core/Json.h"
#include "core/Catalogue.h"
#include "document/PhraseEdit3.h"

namespace quillmar::automation {

namespace {

// The dereference relies on fail() throwing rather than returning.
std::int64_t integral(const json::In& in) {
    const auto value = json::integral(&in.value());
    if (!value) in.fail("expected an integer");
    return *value;
}

}  // namespace

// The operation's name is not checked here: an unknown one decodes normally and is refused by
// edit().
Patch3 Patch3::fromJson(const json::In& in) {
    Patch3 p;
    p.op = in["op"].text();
    if (auto v = in.optional("track")) p.track = integral(*v);
    if (auto v = in.optional("bar")) p.bar = integral(*v);
    if (auto v = in.optional("count")) p.count = integral(*v);
    if (auto v = in.optional("bpm")) p.bpm = v->number();
    if (auto v = in.optional("endBPM")) p.endBPM = v->number();
    if (auto v = in.optional("instrument")) p.instrument = integral(*v);
    if (auto v = in.optional("name")) p.name = v->text();
    if (auto v = in.optional("channel")) p.channel = v->text();
    // An absent key leaves the field empty, while an empty array gives a present list with no
    // points, which "curve" accepts.
    if (auto v = in.optional("points")) {
        std::vector<document::Knot3> points;
        v->each([&](const json::In& knot) { points.push_back(document::Knot3::fromJson(knot)); });
        p.points = std::move(points);
    }
    if (auto v = in.optional("note")) p.note = document::Tone3::fromJson(*v);
    if (auto v = in.optional("value")) p.value = v->number();
    if (auto v = in.optional("tempo")) p.tempo = document::Bar3::fromJson(*v);
    if (auto v = in.optional("rig")) p.rig = GuitarRig::fromJson(*v);
    if (auto v = in.optional("hall")) p.hall = Hall::fromJson(*v);
    if (auto v = in.optional("master")) p.master = Master3::fromJson(*v);
    if (auto v = in.optional("id")) {
        const auto id = Uuid::parse(v->view());
        if (!id) v->fail("expected a UUID");
        p.id = *id;
    }
    return p;
}

void Patch3::edit(document::Opus& opus) const {
    const Failure invalid = Failure::invalid();
    // Turns an optional number into a usable index: with a size of 3 it accepts 0 to 2. The
    // negative test must come before the cast, which would make a negative number a huge unsigned
    // one. A size of 0 refuses every index.
    auto index = [&](const std::optional<std::int64_t>& i, std::size_t size) {
        if (!i || *i < 0 || static_cast<std::uint64_t>(*i) >= size) throw invalid;
        return static_cast<std::size_t>(*i);
    };
    document::Opus copy = opus;
    if (op == "title") {
        if (!name) throw invalid;
        copy.title = *name;
    } else if (op == "bar") {
        if (!tempo) throw invalid;
        const std::size_t at = index(bar, copy.bars->size());
        copy.bars.edit()[at] = *tempo;
    } else if (op == "tempoRamp") {
        // Only presence is checked here; the numbers go to the ramp as they came.
        if (!bar || !count || !bpm || !endBPM) throw invalid;
        document::tempoRamp(copy, *bar, *count, *bpm, *endBPM);
    } else if (op == "add") {
        // One index serves three times: it must lie within the cn() list, it becomes the
        // instrument number, and it picks the default name.
        const std::size_t kind = index(instrument, cn().size());
        // Tested before the append, so a 96th track can still be added and a 97th cannot.
        if (copy.parts->size() >= maxTracks) throw invalid;
        document::Part3 part;
        part.id = Uuid::make();
        part.name = name ? *name : cn()[kind];
        part.instrument = static_cast<std::int64_t>(kind);
        part.volume = 0.83;
        part.pan = 0;
        part.sendA = 0.22;
        part.sendB = 0;
        part.rig = GuitarRig{};
        part.rig.source = GuitarSource::electric;
        part.rig.bypass = false;
        part.rig.output = 0.5;
        part.piano = PianoVoice::concert;
        part.tone = {0.75, 0.5, 0.5, 0.15};
        part.root = 60;
        copy.parts.edit().push_back(std::move(part));
    } else if (op == "master") {
        if (!master) throw invalid;
        copy.master = *master;
    } else if (op == "room") {
        if (!hall) throw invalid;
        const std::size_t at = index(track, copy.halls.size());
        copy.halls[at] = *hall;
    } else {
        // Every operation from here on addresses an existing track. The part is edited as a
        // separate value and put back into its slot after the chain.
        const std::size_t at = index(track, copy.parts->size());
        document::Part3 part = (*copy.parts)[at];
        if (op == "clone") {
            if (copy.parts->size() >= maxTracks) throw invalid;
            copy.parts.edit().push_back(part.duplicate());
            // Leaves early because the shared ending writes the part back to its own slot, and a
            // clone only appends.
            opus = std::move(copy);
            return;
        }
        if (op == "rename") {
            if (!name) throw invalid;
            part.name = *name;
        } else if (op == "curve") {
            if (!channel || !points) throw invalid;
            // The given points replace the channel's curve as a whole; nothing is merged with the
            // old one.
            part.curves.edit()[*channel] = *points;
        } else if (op == "note") {
            if (!note) throw invalid;
            auto& notes = part.notes.edit();
            // Adds or replaces: any note with the same id goes first, so the id occurs once
            // afterwards. A replaced note moves to the end, so a, b, c with a new a becomes b, c,
            // a.
            std::erase_if(notes, [&](const document::Tone3& t) { return t.id == note->id; });
            notes.push_back(*note);
        } else if (op == "erase") {
            if (!id) throw invalid;
            auto& notes = part.notes.edit();
            // Unlike "note", an id that matches nothing is an error.
            if (std::erase_if(notes, [&](const document::Tone3& t) { return t.id == *id; }) == 0) throw invalid;
        } else if (op == "rig") {
            if (!rig) throw invalid;
            part.rig = *rig;
        } else if (op == "mix") {
            if (!channel || !value) throw invalid;
            const std::string& c = *channel;
            const double v = *value;
            // Levels are stored as given, with no range check. For mute and solo any value other
            // than 0 switches on, so 0.5 mutes.
            if (c == "volume") part.volume = v;
            else if (c == "pan") part.pan = v;
            else if (c == "sendA") part.sendA = v;
            else if (c == "sendB") part.sendB = v;
            else if (c == "lowDB") part.lowDB = v;
            else if (c == "midDB") part.midDB = v;
            else if (c == "highDB") part.highDB = v;
            else if (c == "mute") part.mute = v != 0;
            else if (c == "solo") part.solo = v != 0;
            else throw invalid;
        } else {
            throw invalid;
        }
        copy.parts.edit()[at] = std::move(part);
    }
    opus = std::move(copy);
}

}  // namespace quillmar::automation
