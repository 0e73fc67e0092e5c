/*
 * Finds a remembered MIDI input again in a fresh port listing, or picks the first plausible
 * keyboard, and converts the choice to and from JSON text. choose hands over to preferred once a
 * name is remembered and otherwise filters with keyboardCandidate. decode parses text and leaves
 * the fields to fromJson, which reads back what encode writes.
 */
#include "devices/StageMIDIChoice3.h"

#include <array>
#include <string>

#include <QList>
#include <QString>

namespace quillmar::devices {

using platform::Port3;

std::optional<Port3> StageMIDIChoice3::preferred(const std::vector<Port3>& ports) const {
    if (!preferredHardware) return std::nullopt;
    std::vector<const Port3*> pool;
    for (const auto& p : ports)
        if (p.hardware == *preferredHardware) pool.push_back(&p);
    // An id that matches nothing does not end the search; it goes on by name.
    if (uniqueID)
        for (const auto* p : pool)
            if (p->uniqueID && *p->uniqueID == *uniqueID) return *p;
    if (!preferredName) return std::nullopt;
    const Port3* match = nullptr;
    int matches = 0;
    for (const auto* p : pool)
        if (p->name == *preferredName) {
            match = p;
            ++matches;
        }
    // Two identical keyboards share a name, so without a matching id neither is picked.
    if (matches != 1) return std::nullopt;
    return *match;
}

std::optional<Port3> StageMIDIChoice3::choose(const std::vector<Port3>& ports) const {
    if (!automatic) return std::nullopt;
    // Returned even when empty: a remembered port missing from the listing is not replaced by
    // another keyboard.
    if (preferredName) return preferred(ports);
    for (const auto& p : ports)
        if (keyboardCandidate(p)) return p;
    return std::nullopt;
}

bool StageMIDIChoice3::keyboardCandidate(const Port3& port) {
    if (!port.hardware) return false;
    static constexpr std::array<std::string_view, 9> excluded{"MCU",  "HUI", "DAW",     "DINTHRU", "THRU",
                                                              "ALV",  "IAC", "NETWORK", "SESSION"};
    // Upper case makes the match ignore case, and UCS-4 keeps characters beyond 16 bits in one
    // piece.
    const auto name = QString::fromStdString(port.name).toUpper().toUcs4();
    std::u32string word;
    auto excludedWord = [&word] {
        for (auto w : excluded)
            if (word == std::u32string(w.begin(), w.end())) return true;
        return false;
    };
    // One step past the end supplies a blank, so the last word is tested too: "Keys THRU" is
    // refused at i = 9. Only whole words count, so "DAWN" passes.
    for (std::size_t i = 0; i <= static_cast<std::size_t>(name.size()); ++i) {
        const char32_t c = i < static_cast<std::size_t>(name.size()) ? name[i] : U' ';
        if (QChar::isLetterOrNumber(c)) {
            word += c;
        } else if (!word.empty()) {
            if (excludedWord()) return false;
            word.clear();
        }
    }
    return true;
}

std::string StageMIDIChoice3::encode() const {
    std::string out = "{";
    auto member = [&out](std::string_view key, const json::Value& v) {
        // The opening brace alone is one character, so only the first member goes without a comma.
        if (out.size() > 1) out += ',';
        json::write(json::Value(key), out);
        out += ':';
        json::write(v, out);
    };
    if (preferredName) member("preferredName", json::Value(*preferredName));
    if (preferredHardware) member("preferredHardware", json::Value(*preferredHardware));
    if (uniqueID) member("uniqueID", json::Value(*uniqueID));
    member("channel", json::Value(channel));
    member("automatic", json::Value(automatic));
    out += '}';
    return out;
}

StageMIDIChoice3 StageMIDIChoice3::fromJson(const json::In& in) {
    StageMIDIChoice3 choice;
    if (auto v = in.optional("preferredName")) choice.preferredName = v->text();
    if (auto v = in.optional("preferredHardware")) choice.preferredHardware = v->boolean();
    if (auto v = in.optional("uniqueID")) choice.uniqueID = v->int32();
    choice.channel = in["channel"].integer();
    choice.automatic = in["automatic"].boolean();
    return choice;
}

StageMIDIChoice3 StageMIDIChoice3::decode(std::string_view text) {
    const auto root = json::parse(text);
    return fromJson(json::In(root));
}

}  // namespace quillmar::devices
