// The MusicXML reader's state and its element, part and part-list rules. The input is untrusted: the
// limits on depth, element count, attributes, names and text bound the work and the memory.
#include "notation/ScoreReader3.h"

#include <charconv>
#include <cstring>

#include "core/Catalogue.h"
#include "notation/Exchange3.h"
#include "notation/ExchangeError3.h"

namespace quillmar::notation {

namespace {

// Tested before an element is pushed, so 64 elements may be open at once and the 65th is refused.
constexpr std::size_t maxDepth = 64;
constexpr std::int64_t maxElements = 2'500'000;
constexpr std::size_t maxAttributes = 64;
constexpr std::size_t maxAttributeBytes = 8'192;
constexpr std::size_t maxNameBytes = 128;
// Per element, summed over every piece of text it receives, not per call.
constexpr std::size_t maxTextBytes = 65'536;
// Bounds both the part-list entries and the finished parts.
constexpr std::size_t maxTracks = 96;

// The length of a Unicode white space or newline character at the front of the text, 0 when none.
std::size_t spaceAtFront(std::string_view t) {
    if (t.empty()) return 0;
    const auto c = static_cast<unsigned char>(t[0]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    // Reading past the end yields 0, which matches no continuation byte, so a sequence cut short
    // counts as no space.
    const auto at = [&](std::size_t i) { return i < t.size() ? static_cast<unsigned char>(t[i]) : 0u; };
    if (c == 0xC2 && (at(1) == 0x85 || at(1) == 0xA0)) return 2;
    if (c == 0xE1 && at(1) == 0x9A && at(2) == 0x80) return 3;  // U+1680
    if (c == 0xE2 && at(1) == 0x80 && ((at(2) >= 0x80 && at(2) <= 0x8A) || at(2) == 0xA8 || at(2) == 0xA9 || at(2) == 0xAF))
        return 3;  // U+2000…U+200A, U+2028, U+2029, U+202F
    if (c == 0xE2 && at(1) == 0x81 && at(2) == 0x9F) return 3;  // U+205F
    if (c == 0xE3 && at(1) == 0x80 && at(2) == 0x80) return 3;  // U+3000
    return 0;
}

// Tries the last 1, 2 and 3 bytes. The result must equal the width tried, so that the suffix is
// exactly one space: for " a" at width 2 the front test gives 1, and nothing is removed.
std::size_t spaceAtBack(std::string_view t) {
    if (t.empty()) return 0;
    for (std::size_t width = 1; width <= 3 && width <= t.size(); ++width)
        if (spaceAtFront(t.substr(t.size() - width)) == width) return width;
    return 0;
}

// Drops everything up to the last \x01, which separates a namespace from the local name; names
// without it pass unchanged.
std::string_view localName(std::string_view name) {
    const auto sep = name.rfind('\x01');
    return sep == std::string_view::npos ? name : name.substr(sep + 1);
}

std::string_view trimmedText(const XMLNode3* node) { return node ? trimmed(node->text()) : std::string_view(); }

}  // namespace

// The result is a view into the caller's text, so it lives only as long as that text does.
std::string_view trimmed(std::string_view text) {
    while (const std::size_t w = spaceAtFront(text)) text.remove_prefix(w);
    while (const std::size_t w = spaceAtBack(text)) text.remove_suffix(w);
    return text;
}

// from_chars takes no leading plus, so one is removed here. A minus after it is refused, or "+-5"
// would be read as -5. The whole text must be consumed: "12a" gives no value, and neither does an
// empty text.
std::optional<double> readNumber(std::string_view text) {
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text[0] == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Follows the same rules as readNumber(). "4.0" gives no value because reading stops at the point,
// and a number beyond 64 bits is refused as out of range.
std::optional<std::int64_t> readInteger(std::string_view text) {
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text[0] == '-') return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The old tree is released through clear(), not by the assignments below, which could recurse
// along a long list. The source must not lie within this node's own tree, since clear() would free
// it before it is read.
XMLNode3& XMLNode3::operator=(XMLNode3&& other) noexcept {
    if (this != &other) {
        clear();
        name = std::move(other.name);
        extra_ = std::move(other.extra_);
        first_ = std::move(other.first_);
        last_ = other.last_;
        // last_ is a plain pointer into the chain that first_ owns. Once the chain has moved, the
        // source must not keep pointing into it.
        other.last_ = nullptr;
        next_ = std::move(other.next_);
    }
    return *this;
}

XMLNode3::~XMLNode3() { clear(); }

// Lists are taken apart one by one: a recursive release of 2,500,000 siblings would exhaust the stack.
void XMLNode3::clear() noexcept {
    std::vector<std::unique_ptr<XMLNode3>> pending;
    if (first_) pending.push_back(std::move(first_));
    if (next_) pending.push_back(std::move(next_));
    last_ = nullptr;
    while (!pending.empty()) {
        // Both links are taken out of the node before it dies at the end of the pass, so its own
        // destructor finds nothing left and the call depth stays constant.
        std::unique_ptr<XMLNode3> node = std::move(pending.back());
        pending.pop_back();
        if (node->first_) pending.push_back(std::move(node->first_));
        if (node->next_) pending.push_back(std::move(node->next_));
        node->last_ = nullptr;
    }
}

// last_ makes adding at the end constant in time, however many children there are. The child is
// moved to the heap, so its address stays valid for last_.
void XMLNode3::append(XMLNode3&& child) {
    auto made = std::make_unique<XMLNode3>(std::move(child));
    XMLNode3* raw = made.get();
    if (last_) last_->next_ = std::move(made);
    else first_ = std::move(made);
    last_ = raw;
}

// Allocated on the first write only. The readers text() and attributes() return a shared empty
// value instead, so reading never allocates.
XMLNode3::Extra& XMLNode3::extra() {
    if (!extra_) extra_ = std::make_unique<Extra>();
    return *extra_;
}

const std::string& XMLNode3::text() const {
    static const std::string none;
    return extra_ ? extra_->text : none;
}

void XMLNode3::setText(std::string text) { extra().text = std::move(text); }
void XMLNode3::appendText(std::string_view more) { extra().text.append(more); }

const std::vector<XMLNode3::Attribute>& XMLNode3::attributes() const {
    static const std::vector<Attribute> none;
    return extra_ ? extra_->attrs : none;
}

void XMLNode3::addAttribute(std::string_view key, std::string_view value) { extra().attrs.emplace_back(key, value); }

const XMLNode3* XMLNode3::operator[](std::string_view child) const {
    for (const XMLNode3& c : children())
        if (c.name == child) return &c;
    return nullptr;
}

// The first match wins. Prefixes are already stripped when attributes are stored, so two
// attributes from different namespaces can share a key.
const std::string* XMLNode3::attr(std::string_view key) const {
    for (const auto& [k, v] : attributes())
        if (k == key) return &v;
    return nullptr;
}

std::optional<double> XMLNode3::number() const { return readNumber(trimmed(text())); }
std::optional<std::int64_t> XMLNode3::integer() const { return readInteger(trimmed(text())); }

// The default title also serves as a marker: ended() lets a movement-title replace it only while
// it still reads "MusicXML".
ScoreReader3::ScoreReader3() {
    score.title = "MusicXML";
    score.bars = std::vector<document::Bar3>{};
    score.parts = std::vector<document::Part3>{};
}

// Keeps the first message; later failures do not overwrite the cause.
void ScoreReader3::fail(std::string_view message) {
    if (!failure) failure = std::string(message);
}

// The attributes come as alternating names and values, closed by a null pointer. All limits are
// checked before the node is built, so nothing oversized is copied.
bool ScoreReader3::started(std::string_view qualified, const char** attributes) {
    const std::string_view name = localName(qualified);
    ++count;
    std::size_t attributeCount = 0;
    bool oversized = false;
    for (const char** a = attributes; a && a[0]; a += 2) {
        ++attributeCount;
        if (std::strlen(a[1]) > maxAttributeBytes) oversized = true;
    }
    if (stack.size() >= maxDepth || count > maxElements || attributeCount > maxAttributes || oversized ||
        name.size() > maxNameBytes) {
        fail(messages::xmlCapacity);
        return false;
    }
    if (stack.empty() && name != "score-partwise") {
        fail(messages::xmlPartwise);
        return false;
    }
    XMLNode3 node(name);
    for (const char** a = attributes; a && a[0]; a += 2) node.addAttribute(localName(a[0]), a[1]);
    // Only the root is open at this point, so this is a part directly beneath it. The attributes
    // must already be in the node, because partStart() looks up its id.
    if (name == "part" && stack.size() == 1) {
        partStart(node);
        if (failure) return false;
    }
    stack.push_back(std::move(node));
    return true;
}

bool ScoreReader3::characters(std::string_view data) {
    if (stack.empty()) return true;
    XMLNode3& open = stack.back();
    // Text may arrive in several pieces, so the sum is tested before the new piece is added.
    if (open.text().size() + data.size() > maxTextBytes) {
        fail(messages::xmlCapacity);
        return false;
    }
    if (!data.empty()) open.appendText(data);
    return true;
}

bool ScoreReader3::ended() {
    if (stack.empty()) return true;
    // Popped first, so that below stack.back() is the parent and open counts the ancestors.
    XMLNode3 node = std::move(stack.back());
    stack.pop_back();
    if (failure) return false;
    const std::size_t open = stack.size();
    try {
        if (node.name == "score-part" && open == 2 && stack.back().name == "part-list") {
            partListEntry(node);
        } else if (node.name == "measure" && open == 2 && stack.back().name == "part") {
            // A measure is read as soon as it closes and is not attached to its part, so its tree
            // is freed on return instead of piling up over the score.
            readMeasure(node);
        } else if (node.name == "part" && open == 1) {
            // partStart() sets measure to 0; if it is still 0 here, the part is refused.
            if (!part || measure == 0) throw ExchangeError3(messages::general);
            score.parts.edit().push_back(std::move(*part));
            // Moving from the optional leaves it engaged, and partStart() refuses a new part while
            // one is set.
            part.reset();
        } else if (node.name == "work-title" || (node.name == "movement-title" && score.title == "MusicXML")) {
            // A work-title replaces whatever title is there, and a blank one leaves it as it was.
            const std::string_view title = trimmed(node.text());
            if (!title.empty()) score.title = std::string(title);
        } else if (open > 2) {
            // Only elements with more than two ancestors are kept. A part-name closes with three
            // open and joins its score-part; other children of the root or of its sections are
            // dropped with their subtrees.
            stack.back().append(std::move(node));
        }
    } catch (const ExchangeError3& error) {
        fail(error.what());
        return false;
    }
    return !failure;
}

void ScoreReader3::partStart(const XMLNode3& node) {
    const std::string* id = node.attr("id");
    partID = id ? *id : std::string();
    // A missing id becomes the empty string, which partListEntry() never stores, so it fails here
    // like an unknown one. The part-list must therefore come before the parts.
    const auto entry = definitions.find(partID);
    if (entry == definitions.end() || part || score.parts->size() >= maxTracks) {
        fail(messages::xmlCapacity);
        return;
    }
    track = entry->second;
    const std::int64_t instrument =
        Exchange3::instrument(track.gm, track.hint.empty() ? track.name : track.hint, track.kit);
    document::Part3 fresh;
    fresh.name = track.name.empty() ? cn()[static_cast<std::size_t>(instrument)] : track.name;
    fresh.instrument = instrument;
    part = std::move(fresh);
    // Each part starts from the same state, so no position, metre, tempo or tie entry carries over
    // from the one before.
    measure = 0;
    start = 0;
    division = 1;
    n = 4;
    d = 4;
    transpose = 0;
    currentTempo = 120;
    ties.clear();
}

// Errors are thrown, since ended() calls this inside its try block and turns them into a failure.
void ScoreReader3::partListEntry(const XMLNode3& node) {
    const std::string* id = node.attr("id");
    if (!id || id->empty() || definitions.count(*id) || definitions.size() >= maxTracks)
        throw ExchangeError3(messages::general);
    Track entry;
    entry.name = std::string(trimmedText(node["part-name"]));
    if (const XMLNode3* instrument = node["score-instrument"])
        entry.hint = std::string(trimmedText((*instrument)["instrument-name"]));
    // One part may hold several midi-instrument elements. A later valid program replaces an
    // earlier one, while kit stays set once any of them sets it.
    for (const XMLNode3& child : node.children()) {
        if (child.name != "midi-instrument") continue;
        // Programs are written from 1 and stored from 0: 1 becomes 0 and 128 becomes 127. Values
        // outside that range leave gm untouched.
        if (const XMLNode3* program = child["midi-program"])
            if (const auto p = program->integer(); p && *p >= 1 && *p <= 128) entry.gm = *p - 1;
        // Channel 10 is the percussion channel of General MIDI.
        if (const XMLNode3* channel = child["midi-channel"])
            if (const auto c = channel->integer(); c && *c == 10) entry.kit = true;
        if (const XMLNode3* unpitched = child["midi-unpitched"]) {
            const auto u = unpitched->integer();
            const std::string* key = child.attr("id");
            // The sound is filed under the instrument's id, shifted like the program: 36 is stored
            // as 35. It marks the part as a kit even without channel 10.
            if (u && *u >= 1 && *u <= 128 && key) {
                entry.keys[*key] = *u - 1;
                entry.kit = true;
            }
        }
    }
    definitions.emplace(*id, std::move(entry));
}

}  // namespace quillmar::notation
