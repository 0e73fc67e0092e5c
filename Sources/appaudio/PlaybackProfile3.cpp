/*
 * Checks, compares, resets and converts one application's playback settings. Decoding demands the
 * right shape, types and effect names but leaves the ranges to `valid()`, so a caller that takes
 * settings from JSON has to run both. The encoder writes every key, even the settings of an effect
 * that is not in the chain, because the decoder requires them all.
 */
#include "appaudio/PlaybackProfile3.h"

#include <algorithm>
#include <cmath>

#include "core/Text.h"
#include "platform/appicons/DesktopId.h"

namespace quillmar::appaudio {

namespace {

// Written as "inside" so that NaN fails.
bool within(double x, double lo, double hi) noexcept { return lo <= x && x <= hi; }

}  // namespace

// The words stored in JSON for each effect. Changing one makes stored chains that use the old word
// fail to decode.
std::string_view rawValue(PlaybackProfile3::Insert insert) noexcept {
    switch (insert) {
        case PlaybackProfile3::Insert::eq: return "eq";
        case PlaybackProfile3::Insert::compressor: return "compressor";
    }
    return {};
}

// The inverse of `rawValue`, found by trying each entry of `allInserts`. A kind missing from that
// array could be written but never read back.
std::optional<PlaybackProfile3::Insert> insertFrom(std::string_view raw) noexcept {
    for (const auto insert : PlaybackProfile3::allInserts)
        if (rawValue(insert) == raw) return insert;
    return std::nullopt;
}

bool PlaybackProfile3::valid() const {
    if (!within(gain, 0, 1)) return false;
    // The limit counts bytes, not characters: 200 characters of three bytes each are 600 bytes and
    // fail. Checking the size first bounds the two text scans.
    if (outputUID.size() > maxOutputBytes || !text::validUtf8(outputUID) || text::hasControl(outputUID)) return false;
    if (inserts.size() > maxInserts) return false;
    // Refuses a repeated effect: {eq, eq} passes the size check above but fails here. Each effect
    // has a single settings block, so a second copy could not have its own.
    for (std::size_t i = 0; i < inserts.size(); ++i)
        if (std::find(inserts.begin() + static_cast<std::ptrdiff_t>(i) + 1, inserts.end(), inserts[i]) != inserts.end())
            return false;
    if (!within(eq.lowDB, -12, 12) || !within(eq.midDB, -12, 12) || !within(eq.highDB, -12, 12)) return false;
    if (!within(compressor.thresholdDB, -48, 0)) return false;
    if (!within(compressor.ratio, 1, 12)) return false;
    return within(compressor.attackMS, 1, 50) && within(compressor.releaseMS, 30, 500);
}

bool PlaybackProfile3::validID(std::string_view id) noexcept { return platform::validDesktopId(id); }

void PlaybackProfile3::remove(Insert insert) {
    std::erase(inserts, insert);
    switch (insert) {
        case Insert::eq: eq = EQ{}; break;
        case Insert::compressor: compressor = Compressor{}; break;
    }
    // From a bypassed {eq, compressor}, removing eq leaves the chain bypassed; removing the
    // compressor too clears the flag, so an effect added later is not silently skipped.
    if (inserts.empty()) bypassed = false;
}

bool operator==(const PlaybackProfile3& a, const PlaybackProfile3& b) {
    return a.gain == b.gain && a.muted == b.muted && text::sameText(a.outputUID, b.outputUID) &&
           a.inserts == b.inserts && a.bypassed == b.bypassed && a.eq == b.eq && a.compressor == b.compressor;
}

json::Value PlaybackProfile3::json() const {
    json::Value e = json::Value::object(4);
    e.set("lowDB", eq.lowDB);
    e.set("midDB", eq.midDB);
    e.set("highDB", eq.highDB);
    e.set("bypassed", eq.bypassed);
    json::Value c = json::Value::object(5);
    c.set("thresholdDB", compressor.thresholdDB);
    c.set("ratio", compressor.ratio);
    c.set("attackMS", compressor.attackMS);
    c.set("releaseMS", compressor.releaseMS);
    c.set("bypassed", compressor.bypassed);
    json::Value list = json::Value::array(inserts.size());
    for (const auto insert : inserts) list.push(rawValue(insert));
    json::Value p = json::Value::object(7);
    p.set("gain", gain);
    p.set("muted", muted);
    p.set("outputUID", outputUID);
    p.set("inserts", std::move(list));
    p.set("bypassed", bypassed);
    p.set("eq", std::move(e));
    p.set("compressor", std::move(c));
    return p;
}

PlaybackProfile3 PlaybackProfile3::decode(const json::In& in) {
    PlaybackProfile3 p;
    p.gain = in["gain"].number();
    p.muted = in["muted"].boolean();
    p.outputUID = in["outputUID"].text();
    const json::In list = in["inserts"];
    // The reservation is capped so that the list's length in the input cannot dictate a large
    // allocation. A longer list is still read in full, and `valid()` then refuses it.
    p.inserts.reserve(std::min<std::size_t>(list.size(), 8));
    list.each([&](const json::In& item) {
        const auto insert = insertFrom(item.view());
        // `fail` must not return, since the next line dereferences `insert`.
        if (!insert) item.fail("unknown insert \"" + std::string(item.view()) + "\"");
        p.inserts.push_back(*insert);
    });
    p.bypassed = in["bypassed"].boolean();
    const json::In e = in["eq"];
    p.eq.lowDB = e["lowDB"].number();
    p.eq.midDB = e["midDB"].number();
    p.eq.highDB = e["highDB"].number();
    p.eq.bypassed = e["bypassed"].boolean();
    const json::In c = in["compressor"];
    p.compressor.thresholdDB = c["thresholdDB"].number();
    p.compressor.ratio = c["ratio"].number();
    p.compressor.attackMS = c["attackMS"].number();
    p.compressor.releaseMS = c["releaseMS"].number();
    p.compressor.bypassed = c["bypassed"].boolean();
    return p;
}

}  // namespace quillmar::appaudio
