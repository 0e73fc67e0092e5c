/*
 * Turns proposal text into typed note edits and back to JSON. Untrusted text takes one path
 * through parse: a size cap, a bounded JSON read, a check of shape and key sets on the raw tree,
 * and last the typed reading by the fromJson functions. The order matters because the typed
 * readers look up only the keys they know and would pass over an extra one. Edits keep their order
 * both ways.
 */
#include "ideas/NoteProposal3.h"

#include <algorithm>
#include <initializer_list>

#include "core/Lang.h"

namespace quillmar::ideas {

namespace {

using Kind = json::Value::Kind;

// Sized for the largest proposal (512 edits of 13 values each) with room for the faults the checks
// below word themselves, so a megabyte of brackets or of tiny values is refused before anything grows.
const json::Limits& limits() {
    static const json::Limits l = [] {
        json::Limits limits;
        limits.values = 65'536;
        limits.items = 4'096;
        limits.members = 64;
        limits.depth = 32;
        limits.uniqueKeys = true;
        // More than mostEdits, so a list of 513 small edits still parses and gets refused by the
        // count check in parse, with the proposal message.
        limits.arrays = {{"edits", 8'192}};
        return limits;
    }();
    return l;
}

// True when the object has exactly these keys, in whatever order. Equal counts plus membership
// prove it only because limits() demands unique keys; with duplicates, two "id" members could hide
// a missing "op".
bool keysAre(const json::Value& object, std::initializer_list<std::string_view> keys) {
    const auto& members = object.members();
    if (members.size() != keys.size()) return false;
    return std::all_of(members.begin(), members.end(), [&](const json::Value::Member& m) {
        return std::find(keys.begin(), keys.end(), m.first) != keys.end();
    });
}

Uuid uuid(const json::In& in) {
    const auto id = Uuid::parse(in.view());
    if (!id) in.fail("not a UUID");
    return *id;
}

std::int64_t integer(const json::In& in) {
    const auto n = json::integral(&in.value());
    if (!n) in.fail("not an integer");
    return *n;
}

document::Tone3 readNote(const json::In& in) {
    document::Tone3 t;
    t.id = uuid(in["id"]);
    t.pitch = integer(in["pitch"]);
    t.start = in["start"].number();
    t.duration = in["duration"].number();
    t.velocity = integer(in["velocity"]);
    t.style = in["style"].text();
    t.bend = in["bend"].number();
    t.lag = in["lag"].number();
    return t;
}

}  // namespace

std::string NoteProposal3::message(bool english) {
    return english ? "Invalid proposal or unexpected field." : "提案格式无效或包含未授权字段。";
}

json::Value NoteProposal3::Edit::toJson() const {
    json::Value o = json::Value::object(4);
    o.set("op", op);
    o.set("trackId", trackId.text());
    o.set("id", id.text());
    if (note) o.set("note", note->toJson());
    return o;
}

// Doesn't tie op to note: an unknown op, or an erase that carries a note, reads without complaint
// here. parse rules both out beforehand.
NoteProposal3::Edit NoteProposal3::Edit::fromJson(const json::In& in) {
    Edit e;
    e.op = in["op"].text();
    e.trackId = uuid(in["trackId"]);
    e.id = uuid(in["id"]);
    if (auto n = in.optional("note")) e.note = readNote(*n);
    return e;
}

json::Value NoteProposal3::toJson() const {
    json::Value o = json::Value::object(3);
    o.set("v", v);
    o.set("base", base);
    json::Value list = json::Value::array(edits.size());
    for (const Edit& e : edits) list.push(e.toJson());
    o.set("edits", std::move(list));
    return o;
}

NoteProposal3 NoteProposal3::fromJson(const json::In& in) {
    NoteProposal3 p;
    p.v = integer(in["v"]);
    p.base = in["base"].text();
    in["edits"].each([&](const json::In& e) { p.edits.push_back(Edit::fromJson(e)); });
    return p;
}

NoteProposal3 NoteProposal3::parse(std::string_view bytes) {
    const bool english = Lang::english();
    auto refuse = [english]() -> OpusError { return OpusError(message(english)); };

    if (bytes.size() > mostBytes) throw refuse();
    const json::Value root = json::parse(bytes, limits());

    if (root.kind() != Kind::object || !keysAre(root, {"v", "base", "edits"})) throw refuse();
    // Dereferencing is sound because keysAre has just shown that "edits" is present; the same
    // holds for "note" below.
    const json::Value& edits = *root.find("edits");
    if (edits.kind() != Kind::array || edits.items().empty() || edits.items().size() > mostEdits) throw refuse();
    for (const json::Value& edit : edits.items()) {
        if (edit.kind() != Kind::object || edit.members().empty()) throw refuse();
        const json::Value* op = edit.find("op");
        if (!op || op->kind() != Kind::string) throw refuse();
        if (op->string() == "erase") {
            // An erase that also carries a note is refused, not stripped of it.
            if (!keysAre(edit, {"op", "trackId", "id"})) throw refuse();
        } else if (op->string() == "note") {
            if (!keysAre(edit, {"op", "trackId", "id", "note"})) throw refuse();
            const json::Value& n = *edit.find("note");
            if (n.kind() != Kind::object ||
                !keysAre(n, {"id", "start", "pitch", "velocity", "duration", "style", "bend", "lag"}))
                throw refuse();
        } else {
            throw refuse();
        }
    }

    NoteProposal3 proposal = fromJson(json::In(root));
    // Checked after the typed reading, so 2 gets the proposal message, while a "v" of the wrong
    // type has already failed in the decoder.
    if (proposal.v != 1) throw refuse();
    return proposal;
}

}  // namespace quillmar::ideas
