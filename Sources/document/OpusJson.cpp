/*
 * Turns a project into JSON and back. Writing runs through the `encode` overloads, which build a
 * tree from the project down to its parts, notes and cues; `toJson()` hands that tree out, while
 * `data3` turns it straight into bytes. Reading mirrors this with the `fromJson` functions,
 * started by `read`, which bounds the input size first and validates the finished project last.
 * Writers and readers repeat the key names as plain literals, so a key renamed on one side has to
 * change on the other.
 */
#include <algorithm>
#include <string>

#include "core/Catalogue.h"
#include "document/Opus.h"

namespace quillmar::document {

namespace {

// How texts go into a written tree: `data3` lets the tree point at the project's own texts for the one
// write it makes; `toJson()` gives a tree that owns its texts and may outlive the record.
struct Out {
    // False by default, so a plain `Out{}` gives an owning tree. True is only for a tree that dies
    // before the record does; its borrowed values would otherwise refer to strings that no longer
    // exist.
    bool borrow = false;
    json::Value text(const std::string& s) const { return borrow ? json::Value::borrowed(s) : json::Value(s); }
};

// The dereference relies on `fail` not returning: past that call `id` must hold a value. Serves
// single ids and, as an item reader, `partIDs`.
Uuid uuid(const json::In& in) {
    auto id = Uuid::parse(in.view());
    if (!id) in.fail("invalid UUID");
    return *id;
}

// Decodes an array in order. `T` cannot be deduced, so the caller names it, as in `list<Uuid>(in,
// uuid)`. An exception from `read` abandons the whole list, so no partly read one is returned.
template <class T, class F>
std::vector<T> list(const json::In& in, F&& read) {
    std::vector<T> out;
    out.reserve(in.size());
    in.each([&](const json::In& item) { out.push_back(read(item)); });
    return out;
}

// The counterpart of `list`. An empty vector still gives an array, so the list keys are written
// even with nothing in them, and the readers can treat them as mandatory.
template <class T, class F>
json::Value array(const std::vector<T>& items, F&& write) {
    json::Value a = json::Value::array(items.size());
    for (const T& item : items) a.push(write(item));
    return a;
}

// The unnamed `Out` keeps the signature equal to the other overloads; this record has no text to
// borrow. Like the other encoders here, it sets its keys in ascending order, so a new key belongs
// in its sorted place.
json::Value encode(const StrudelBinding3& b, Out) {
    json::Value v = json::Value::object(4);
    v.set("bar", b.bar);
    v.set("cycles", b.cycles);
    v.set("partIDs", array(b.partIDs, [](const Uuid& id) { return json::Value(id.text()); }));
    v.set("startBeat", b.startBeat);
    return v;
}

json::Value encode(const KeySignature3& k, Out out) {
    json::Value v = json::Value::object(2);
    v.set("fifths", k.fifths);
    v.set("mode", out.text(k.mode));
    return v;
}

json::Value encode(const Bar3& b, Out out) {
    json::Value v = json::Value::object(6);
    v.set("bpm", b.bpm);
    v.set("d", b.d);
    v.set("endBPM", b.endBPM);
    // An absent key signature leaves the key out instead of writing a null; `Bar3::fromJson` asks
    // for it with `optional` to match.
    if (b.keySignature) v.set("keySignature", encode(*b.keySignature, out));
    v.set("label", out.text(b.label));
    v.set("n", b.n);
    return v;
}

json::Value encode(const Tone3& t, Out out) {
    json::Value v = json::Value::object(8);
    v.set("bend", t.bend);
    v.set("duration", t.duration);
    v.set("id", t.id.text());
    v.set("lag", t.lag);
    v.set("pitch", t.pitch);
    v.set("start", t.start);
    v.set("style", out.text(t.style));
    v.set("velocity", t.velocity);
    return v;
}

json::Value encode(const Clip3& c, Out out) {
    json::Value v = json::Value::object(10);
    v.set("audio", json::Value::base64(c.audio));
    v.set("duration", c.duration);
    v.set("enabled", c.enabled);
    v.set("fadeIn", c.fadeIn);
    v.set("fadeOut", c.fadeOut);
    v.set("gain", c.gain);
    v.set("id", c.id.text());
    v.set("name", out.text(c.name));
    v.set("offset", c.offset);
    v.set("start", c.start);
    return v;
}

json::Value encode(const Zone3& z, Out) {
    json::Value v = json::Value::object(3);
    v.set("audio", json::Value::base64(z.audio));
    v.set("maxVelocity", z.maxVelocity);
    v.set("root", z.root);
    return v;
}

json::Value encode(const Knot3& k, Out out) {
    json::Value v = json::Value::object(3);
    v.set("beat", k.beat);
    v.set("shape", out.text(k.shape));
    v.set("value", k.value);
    return v;
}

json::Value encode(const RoomCue3& c, Out) {
    json::Value v = json::Value::object(2);
    v.set("beat", c.beat);
    // `Hall::toJson` takes no `Out`, so the borrowing choice ends here and the nested tree is
    // built the same way for both kinds of write.
    v.set("hall", c.hall.toJson());
    return v;
}

json::Value encode(const RigCue3& c, Out) {
    json::Value v = json::Value::object(2);
    v.set("beat", c.beat);
    v.set("rig", c.rig.toJson());
    return v;
}

json::Value encode(const Part3& p, Out out) {
    // One generic lambda serves clips, knots, notes, rig cues and zones: the item type picks the
    // `encode` overload, and the captured `out` carries the borrowing choice down.
    auto each = [out](const auto& item) { return encode(item, out); };
    json::Value v = json::Value::object(28);
    if (p.au) v.set("au", out.text(*p.au));
    if (p.auInstrument) v.set("auInstrument", out.text(*p.auInstrument));
    v.set("clips", array(*p.clips, each));
    // Curves form an object keyed by curve name, so these keys are data, and the reader has to
    // walk them with `members`.
    json::Value curves = json::Value::object(p.curves->size());
    for (const auto& [name, knots] : *p.curves) curves.set(name, array(knots, each));
    v.set("curves", std::move(curves));
    v.set("ducking", p.ducking);
    v.set("highDB", p.highDB);
    v.set("id", p.id.text());
    v.set("instrument", p.instrument);
    v.set("lowDB", p.lowDB);
    v.set("midDB", p.midDB);
    v.set("mute", p.mute);
    v.set("name", out.text(p.name));
    v.set("notes", array(*p.notes, each));
    v.set("pan", p.pan);
    v.set("piano", json::Value(raw(p.piano)));
    v.set("rig", p.rig.toJson());
    v.set("rigCues", array(*p.rigCues, each));
    v.set("root", p.root);
    if (p.sample) v.set("sample", json::Value::base64(*p.sample));
    v.set("sendA", p.sendA);
    v.set("sendB", p.sendB);
    if (p.sidechain) v.set("sidechain", p.sidechain->text());
    v.set("solo", p.solo);
    v.set("tone", array(p.tone, [](double x) { return json::Value(x); }));
    v.set("volume", p.volume);
    v.set("zones", array(*p.zones, each));
    return v;
}

json::Value encode(const Opus& o, Out out) {
    auto each = [out](const auto& item) { return encode(item, out); };
    json::Value v = json::Value::object(11);
    v.set("bars", array(*o.bars, each));
    v.set("halls", array(o.halls, [](const Hall& h) { return h.toJson(); }));
    v.set("id", o.id.text());
    v.set("impulses", array(o.impulses, [](const Bytes& b) { return json::Value::base64(b); }));
    v.set("master", o.master.toJson());
    v.set("parts", array(*o.parts, each));
    v.set("rooms", array(*o.rooms, each));
    if (o.strudelBinding) v.set("strudelBinding", encode(*o.strudelBinding, out));
    if (o.strudelOriginal) v.set("strudelOriginal", json::Value::base64(*o.strudelOriginal));
    v.set("title", out.text(o.title));
    v.set("version", o.version);
    return v;
}

// Room for the written text, so that the embedded audio's Base64 is not copied again as the text grows.
std::size_t estimate(const Opus& o) {
    // Base64 writes 4 characters for each started group of 3 bytes, hence the rounding up: 4 bytes
    // make (4 + 2) / 3 = 2 groups, so 8 characters. The 16 on top is slack.
    auto base64 = [](const Bytes& b) { return (b.size() + 2) / 3 * 4 + 16; };
    std::size_t n = 65'536 + o.title.size();
    if (o.strudelOriginal) n += base64(*o.strudelOriginal);
    for (const Bytes& b : o.impulses) n += base64(b);
    n += o.bars->size() * 256 + o.rooms->size() * 256;
    for (const Part3& p : *o.parts) {
        // The per-item figures are allowances, not limits. An entry that needs more only makes the
        // text grow past the reservation, which costs a copy but does not change the output.
        n += 8'192 + p.name.size() + p.notes->size() * 256 + p.rigCues->size() * 4'096;
        if (p.au) n += p.au->size();
        if (p.auInstrument) n += p.auInstrument->size();
        if (p.sample) n += base64(*p.sample);
        for (const Clip3& c : *p.clips) n += 512 + c.name.size() + base64(c.audio);
        for (const Zone3& z : *p.zones) n += 64 + base64(z.audio);
        for (const auto& [name, knots] : *p.curves) n += 32 + knots.size() * 96;
    }
    return n;
}

}  // namespace

json::Value StrudelBinding3::toJson() const { return encode(*this, Out{}); }
json::Value KeySignature3::toJson() const { return encode(*this, Out{}); }
json::Value Bar3::toJson() const { return encode(*this, Out{}); }
json::Value Tone3::toJson() const { return encode(*this, Out{}); }
json::Value Clip3::toJson() const { return encode(*this, Out{}); }
json::Value Zone3::toJson() const { return encode(*this, Out{}); }
json::Value Knot3::toJson() const { return encode(*this, Out{}); }
json::Value RoomCue3::toJson() const { return encode(*this, Out{}); }
json::Value RigCue3::toJson() const { return encode(*this, Out{}); }
json::Value Part3::toJson() const { return encode(*this, Out{}); }
json::Value Opus::toJson() const { return encode(*this, Out{}); }

// Mandatory keys are read with `in[...]`, optional ones further down with `in.optional(...)`. This
// split has to match which keys the encoders write unconditionally.
StrudelBinding3 StrudelBinding3::fromJson(const json::In& in) {
    StrudelBinding3 b;
    b.bar = in["bar"].integer();
    b.cycles = in["cycles"].integer();
    b.partIDs = list<Uuid>(in["partIDs"], uuid);
    b.startBeat = in["startBeat"].number();
    return b;
}

KeySignature3 KeySignature3::fromJson(const json::In& in) {
    KeySignature3 k;
    k.fifths = in["fifths"].integer();
    k.mode = in["mode"].text();
    return k;
}

Bar3 Bar3::fromJson(const json::In& in) {
    Bar3 b;
    b.bpm = in["bpm"].number();
    b.d = in["d"].integer();
    b.endBPM = in["endBPM"].number();
    if (auto k = in.optional("keySignature")) b.keySignature = KeySignature3::fromJson(*k);
    b.label = in["label"].text();
    b.n = in["n"].integer();
    return b;
}

Tone3 Tone3::fromJson(const json::In& in) {
    Tone3 t;
    t.bend = in["bend"].number();
    t.duration = in["duration"].number();
    t.id = uuid(in["id"]);
    t.lag = in["lag"].number();
    t.pitch = in["pitch"].integer();
    t.start = in["start"].number();
    t.style = in["style"].text();
    t.velocity = in["velocity"].integer();
    return t;
}

Clip3 Clip3::fromJson(const json::In& in) {
    Clip3 c;
    c.audio = in["audio"].bytes();
    c.duration = in["duration"].number();
    c.enabled = in["enabled"].boolean();
    c.fadeIn = in["fadeIn"].number();
    c.fadeOut = in["fadeOut"].number();
    c.gain = in["gain"].number();
    c.id = uuid(in["id"]);
    c.name = in["name"].text();
    c.offset = in["offset"].number();
    c.start = in["start"].number();
    return c;
}

Zone3 Zone3::fromJson(const json::In& in) {
    Zone3 z;
    z.audio = in["audio"].bytes();
    z.maxVelocity = in["maxVelocity"].integer();
    z.root = in["root"].integer();
    return z;
}

Knot3 Knot3::fromJson(const json::In& in) {
    Knot3 k;
    k.beat = in["beat"].number();
    k.shape = in["shape"].text();
    k.value = in["value"].number();
    return k;
}

RoomCue3 RoomCue3::fromJson(const json::In& in) {
    RoomCue3 c;
    c.beat = in["beat"].number();
    c.hall = Hall::fromJson(in["hall"]);
    return c;
}

RigCue3 RigCue3::fromJson(const json::In& in) {
    RigCue3 c;
    c.beat = in["beat"].number();
    c.rig = GuitarRig::fromJson(in["rig"]);
    return c;
}

Part3 Part3::fromJson(const json::In& in) {
    Part3 p;
    if (auto v = in.optional("au")) p.au = v->text();
    if (auto v = in.optional("auInstrument")) p.auInstrument = v->text();
    p.clips = list<Clip3>(in["clips"], Clip3::fromJson);
    {
        Curves3 curves;
        // `read` refuses a repeated key; for a tree built otherwise the first of two equal keys wins, as
        // `In` finds every other key.
        in["curves"].members([&](std::string_view name, const json::In& knots) {
            // The name is tested before the knots are decoded, so those of a repeated name are not
            // read at all. A `std::string` is made only for a name that is kept.
            if (!curves.contains(name)) curves.emplace(std::string(name), list<Knot3>(knots, Knot3::fromJson));
        });
        p.curves = std::move(curves);
    }
    p.ducking = in["ducking"].number();
    p.highDB = in["highDB"].number();
    p.id = uuid(in["id"]);
    p.instrument = in["instrument"].integer();
    p.lowDB = in["lowDB"].number();
    p.midDB = in["midDB"].number();
    p.mute = in["mute"].boolean();
    p.name = in["name"].text();
    p.notes = list<Tone3>(in["notes"], Tone3::fromJson);
    p.pan = in["pan"].number();
    p.piano = pianoVoiceFromJson(in["piano"]);
    p.rig = GuitarRig::fromJson(in["rig"]);
    p.rigCues = list<RigCue3>(in["rigCues"], RigCue3::fromJson);
    p.root = in["root"].integer();
    if (auto v = in.optional("sample")) p.sample = v->bytes();
    p.sendA = in["sendA"].number();
    p.sendB = in["sendB"].number();
    // Only the form of the id is checked here; whether it names a part of the project cannot be
    // told while the parts are still being read.
    if (auto v = in.optional("sidechain")) p.sidechain = uuid(*v);
    p.solo = in["solo"].boolean();
    p.tone = list<double>(in["tone"], [](const json::In& x) { return x.number(); });
    p.volume = in["volume"].number();
    p.zones = list<Zone3>(in["zones"], Zone3::fromJson);
    return p;
}

Opus Opus::fromJson(const json::In& in) {
    // `Blank` selects the constructor for a record about to be filled. Nothing here checks how the
    // fields fit together; a caller that needs a valid project goes on to `checked()`, as `read`
    // does.
    Opus o{Blank{}};
    o.bars = list<Bar3>(in["bars"], Bar3::fromJson);
    o.halls = list<Hall>(in["halls"], Hall::fromJson);
    o.id = uuid(in["id"]);
    o.impulses = list<Bytes>(in["impulses"], [](const json::In& b) { return b.bytes(); });
    o.master = Master3::fromJson(in["master"]);
    o.parts = list<Part3>(in["parts"], Part3::fromJson);
    o.rooms = list<RoomCue3>(in["rooms"], RoomCue3::fromJson);
    if (auto v = in.optional("strudelBinding")) o.strudelBinding = StrudelBinding3::fromJson(*v);
    if (auto v = in.optional("strudelOriginal")) o.strudelOriginal = v->bytes();
    o.title = in["title"].text();
    o.version = in["version"].integer();
    return o;
}

Opus Opus::read(std::string_view data) {
    // Tested before parsing, so an oversized input costs no tree. The cast makes both sides
    // unsigned; input of exactly `cap` bytes is still accepted.
    if (data.size() > static_cast<std::uint64_t>(cap)) throw OpusError("工程文件过大");
    Opus decoded{Blank{}};
    {
        // The tree's strings point into `data`; it is gone before validation, so only the input and the
        // decoded project are held at once.
        json::Value root = json::parse(data, jsonLimits());
        decoded = fromJson(json::In(root));
    }
    return decoded.checked();
}

Bytes Opus::data3(std::int64_t limit) const {
    std::string text;
    {
        // The borrowed texts belong to this record, which stays unmodified during the call, and
        // the tree is gone when the block ends.
        json::Value tree = encode(*this, Out{true});
        text.reserve(estimate(*this));
        json::write(tree, text);
    }
    // The smaller bound applies: a `limit` above `cap` does not raise it, so the output never
    // exceeds the size `read` accepts. The length is known only once the text is written, so the
    // test comes after it.
    if (static_cast<std::int64_t>(text.size()) > std::min(limit, cap))
        throw OpusError("工程文件过大，请减少内嵌媒体。 Project too large. Reduce embedded media.");
    return Bytes(std::move(text));
}

}  // namespace quillmar::document
