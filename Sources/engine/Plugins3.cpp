/*
 * Translates between configuration strings and running plug-ins, and drives effects over audio.
 * `encode` and `valueText` produce the text that `decode` parses back, and `open` checks a decoded
 * configuration against the installed plug-ins and the slot before it loads and sets one up.
 * `Insert` keeps an opened effect together with its block buffers and running position, and
 * `render` pushes a whole signal through an `Insert` and removes the latency. Refusals are thrown
 * as `Problem`, while a cancellation keeps its own type.
 */
#include "engine/Plugins3.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "core/Cancel.h"

namespace quillmar::engine::Plugins3 {

namespace {

constexpr double rate = platform::pluginRate;
constexpr double latencyLimitSeconds = 30;
// A linear sample magnitude, about 42 dB above full scale.
constexpr float outputLimit = 128;
constexpr std::size_t testChunk = 2048;
// More presets than any plug-in has; keeps the conversion of a stored number to an index defined.
constexpr float maxPresets = 4294967296.0f;

const char* const tooLong = "LV2 插件参数过长";
const char* const badIdentifier = "无效的 LV2 插件标识";
const char* const badSetting = "无效的 LV2 插件参数";
const char* const wrongSlot = "LV2 插件类型与插槽不符";
const char* const mainThread = "请在后台渲染第三方 LV2 插件";
const char* const notFound = "找不到此 LV2 插件";
const char* const noAudio = "此插件没有音频输入或输出";
const char* const noPreset = "音源没有该原厂预设";
const char* const badLatency = "LV2 插件延迟无效";
const char* const unequal = "左右声道长度不一致";
const char* const badOutput = "LV2 插件输出异常";

bool kept(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    // "?", "&", "=" and "%" are absent, so they get escaped and an encoded URI can't be confused
    // with the settings after it. `strchr` also finds the terminating NUL, hence the test for 0.
    return std::strchr("-._~:/#@!$'()*+,;", c) != nullptr && c != 0;
}

int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// An absolute URI: a scheme (a letter, then letters, digits, "+", "-" or "."), ":" and something after it.
bool absolute(std::string_view uri) {
    std::size_t colon = uri.find(':');
    // "urn:x" passes; ":x" and "urn:" do not.
    if (colon == std::string_view::npos || colon == 0 || colon + 1 >= uri.size()) return false;
    // The cast matters: the character functions are undefined for negative values, which a plain
    // char may hold for non-ASCII bytes.
    if (!std::isalpha(static_cast<unsigned char>(uri[0]))) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(uri[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    // Control bytes have no place in a URI, and a NUL would cut it short in a C library.
    return std::none_of(uri.begin(), uri.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

std::optional<std::string> percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Both digits must exist: "%4" is refused, while "%3F" gives 3 * 16 + 15 = 63, the
        // question mark.
        if (i + 2 >= text.size()) return std::nullopt;
        int high = hex(text[i + 1]), low = hex(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

std::vector<std::string_view> split(std::string_view text, char at) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // Empty pieces are dropped, so "&1=2&" yields one piece and "5=" yields only "5". When no
    // separator is left, `start` becomes size + 1 and the loop ends. The pieces are views into
    // `text`, which must outlive them.
    while (start <= text.size()) {
        std::size_t end = text.find(at, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::optional<std::uint64_t> address(std::string_view text) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t value = 0;
    // The full 64-bit range is accepted, which `presetAddress` needs as the largest value;
    // anything beyond it is an error rather than a wrapped number.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<float> number(std::string_view text) {
    float value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // The whole text must be consumed, so "1.5x" fails. `from_chars` also reads "inf" and "nan",
    // which the last test turns away.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Platform failures in the words of this host.
[[noreturn]] void rethrow(const Failure& failure) {
    // Passed on as it is, so that callers can still tell a cancellation from an error.
    if (failure.isCancelled()) throw failure;
    throw Problem(failure.message());
}

bool finite(float v) { return std::isfinite(v); }

}  // namespace

std::string encode(std::string_view uri) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(uri.size());
    for (char ch : uri) {
        // Works on bytes, not characters: "é" in UTF-8 becomes "%C3%A9". Without the unsigned type
        // a negative char would index outside `digits`.
        auto c = static_cast<unsigned char>(ch);
        if (kept(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
    }
    return out;
}

std::string valueText(float value) {
    if (!std::isfinite(value)) return {};
    // Zero has no useful exponent for the steps below, and its sign is written so that it survives
    // reading back.
    if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
    char buffer[64];
    // Without a precision, `to_chars` gives the fewest digits that read back to the same float.
    // The code below only rearranges those digits.
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string sci(buffer, end);  // shortest digits: "-1.2345e-05"
    bool negative = sci[0] == '-';
    std::string body = negative ? sci.substr(1) : sci;
    std::size_t e = body.find('e');
    int exponent = std::stoi(body.substr(e + 1));
    std::string digits;
    for (char c : body.substr(0, e))
        if (c != '.') digits.push_back(c);
    float magnitude = std::fabs(value);
    std::string out;
    // Plain decimals between 1e-4 and 2^24, exponents outside: the way the values were always written.
    if (magnitude >= 1e-4f && magnitude < 16777216.0f) {
        // 0.05 is "5e-02", so point = -1 and one zero goes before the 5. 1500 is "1.5e+03", so
        // point = 4 pads "15" to "1500.0". 12.5 has the digits "125" and point = 2, which splits
        // them as "12.5".
        int point = exponent + 1;  // digits before the decimal point
        if (point <= 0) {
            out = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
        } else if (static_cast<std::size_t>(point) >= digits.size()) {
            out = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0') + ".0";
        } else {
            out = digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
        }
    } else {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        char exp[16];
        std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += exp;
    }
    return negative ? "-" + out : out;
}

void rescan() { platform::pluginHost().rescan(); }

std::vector<Item> list(bool instrument) {
    std::vector<platform::PluginInfo> found = platform::pluginHost().plugins();
    if (instrument) found.push_back(platform::gmInfo());
    std::vector<Item> items;
    std::vector<std::string> seen;
    for (const auto& info : found) {
        bool fits = info.uri == gm ? instrument : instrument ? info.fitsInstrument() : info.fitsEffect();
        if (!fits) continue;
        // `decode` compares the GM identifier unencoded, so it is listed that way.
        std::string id = info.uri == gm ? info.uri : encode(info.uri);
        // The first plug-in with an identifier wins; the GM instrument was appended last.
        if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
        seen.push_back(id);
        items.push_back({id, info.name, info.maker});
    }
    // std::string compares bytes, which for UTF-8 is code-point order.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.maker != b.maker) return a.maker < b.maker;
        return a.name < b.name;
    });
    return items;
}

std::string base(std::string_view configuration) {
    // Without a "?", `find` returns npos and the whole string is the base.
    return std::string(configuration.substr(0, configuration.find('?')));
}

std::string configuration(std::string_view text, const Settings& values) {
    std::string out = base(text);
    bool first = true;
    // Settings already present in `text` are discarded. The values {3: 0.5, 7: 1} give
    // "?3=0.5&7=1.0". `first` changes only after something was written, so a skipped value at the
    // front does not cost the "?".
    for (auto [address, value] : values) {
        if (!std::isfinite(value)) continue;
        out += first ? "?" : "&";
        out += std::to_string(address) + "=" + valueText(value);
        first = false;
    }
    return out;
}

std::pair<Description, Settings> decode(std::string_view text) {
    if (text.size() > maxConfiguration) throw Problem(tooLong);
    std::string identifier = base(text);
    Description description;
    if (identifier == gm) {
        description.uri = identifier;
    } else {
        std::optional<std::string> uri = percentDecode(identifier);
        // Encoding the decoded URI again must give the same text, which leaves one spelling for
        // each plug-in: "%3a" fails because a colon is written bare. Code that compares
        // identifiers as strings relies on this.
        if (!uri || !absolute(*uri) || encode(*uri) != identifier) throw Problem(badIdentifier);
        description.uri = *uri;
    }
    Settings settings;
    // A lone "?" at the end counts as no settings.
    if (identifier.size() < text.size()) {
        for (std::string_view piece : split(text.substr(identifier.size() + 1), '&')) {
            std::vector<std::string_view> parts = split(piece, '=');
            if (parts.size() != 2) throw Problem(badSetting);
            std::optional<std::uint64_t> at = address(parts[0]);
            std::optional<float> value = number(parts[1]);
            if (!at || !value) throw Problem(badSetting);
            // A repeated address keeps its last value: "3=1&3=2" sets 2.
            settings[*at] = *value;
        }
    }
    return {description, settings};
}

Unit open(std::string_view text, bool instrument) {
    auto [description, settings] = decode(text);
    std::optional<std::size_t> preset;
    auto presetSetting = settings.find(presetAddress);

    // The GM instrument returns from this branch, so the main-thread and port checks below do not
    // apply to it.
    if (description.isGM()) {
        if (!instrument) throw Problem(wrongSlot);
        if (presetSetting != settings.end()) throw Problem(noPreset);
        try {
            return platform::openGM();
        } catch (const Problem&) {
            throw;
        } catch (const Failure& failure) {
            rethrow(failure);
        }
    }

    platform::PluginHost& host = platform::pluginHost();
    std::optional<platform::PluginInfo> info;
    for (auto& candidate : host.plugins())
        if (candidate.uri == description.uri) {
            info = candidate;
            break;
        }
    if (!info) throw Problem(notFound);
    if (instrument ? !info->instrument : info->fitsInstrument()) throw Problem(wrongSlot);
    // Checked after the lookup and the slot, so an unknown or misplaced plug-in is reported as
    // such even on the main thread.
    if (platform::onMainThread()) throw Problem(mainThread);
    if ((!instrument && info->audioInputs < 1) || info->audioOutputs < 1) throw Problem(noAudio);

    // A number that names no preset at all is refused here; one past the plug-in's presets is refused by
    // `restorePreset` on the loading thread, so that this thread never waits for the plug-in world outside
    // the load's time limit.
    if (instrument && presetSetting != settings.end()) {
        float k = presetSetting->second;
        if (!(k >= 0) || k != std::floor(k) || k >= maxPresets) throw Problem(noPreset);
        preset = static_cast<std::size_t>(k);
    }

    // Runs on the loading thread, which may outlive this call: it holds copies only.
    platform::PluginConfigure configure = [preset, settings = settings](platform::PluginInstance& unit) {
        // The preset comes before the single settings; restored afterwards, it could overwrite
        // them.
        if (preset && !unit.restorePreset(*preset)) throw Problem(noPreset);
        for (const platform::PluginPort& port : unit.ports()) {
            if (port.kind != platform::PortKind::control || !port.input || port.hostOwned) continue;
            auto found = settings.find(port.index);
            // Ports without a setting keep the value they have, and settings that match no
            // adjustable port have no effect.
            if (found == settings.end()) continue;
            float value = found->second;
            // Each bound applies only if it is finite: with a range of 0 to 1, a stored 3 becomes
            // 1, while a port without an upper limit keeps it.
            if (finite(port.low)) value = std::max(value, port.low);
            if (finite(port.high)) value = std::min(value, port.high);
            unit.setControl(port.index, value);
        }
    };
    try {
        return host.open(description.uri, configure);
    } catch (const Problem&) {
        throw;
    } catch (const Failure& failure) {
        rethrow(failure);
    }
}

std::vector<Knob> knobs(const platform::PluginInstance& unit) {
    std::vector<Knob> out;
    for (const platform::PluginPort& port : unit.ports()) {
        // The same filter as in `open`, so the id of a knob can be used as a setting's address.
        if (port.kind != platform::PortKind::control || !port.input || port.hostOwned) continue;
        float current = unit.control(port.index);
        // A knob needs a finite range of some width; the negated comparison also drops ports whose
        // two limits are equal.
        if (!finite(port.low) || !finite(port.high) || !finite(current) || !(port.low < port.high)) continue;
        out.push_back({port.index, port.name, port.low, port.high, current, port.unit});
    }
    return out;
}

Insert::Insert(std::string_view id) {
    au_ = open(id, false);
    stereo_ = au_->info().audioOutputs >= 2;
    double frames = au_->latencyFrames();
    double seconds = frames / rate;
    // Has to precede the rounding, since `llround` has no defined result for NaN or huge values.
    // `render` relies on the lower bound when it casts the latency to an unsigned size.
    if (!std::isfinite(seconds) || seconds < 0 || seconds > latencyLimitSeconds) throw Problem(badLatency);
    latencyFrames_ = std::llround(frames);
    outLeft_.assign(blockFrames, 0.0f);
    outRight_.assign(blockFrames, 0.0f);
    mono_.assign(blockFrames, 0.0f);
}

Insert::~Insert() = default;
Insert::Insert(Insert&&) noexcept = default;
Insert& Insert::operator=(Insert&&) noexcept = default;

void Insert::run(std::span<float> left, std::span<float> right, std::stop_token stop) {
    if (left.size() != right.size()) throw Problem(unequal);
    bool twoInputs = au_->info().audioInputs >= 2;
    for (std::size_t start = 0; start < left.size(); start += blockFrames) {
        checkCancel(stop);
        // 1100 frames run as 512, 512 and 76, so the buffers of `blockFrames` always suffice.
        auto n = static_cast<std::uint32_t>(std::min<std::size_t>(blockFrames, left.size() - start));
        const float* inLeft = left.data() + start;
        const float* inRight = right.data() + start;
        if (!twoInputs) {
            // A plug-in with one input gets the mean of both channels.
            for (std::uint32_t k = 0; k < n; ++k) mono_[k] = (inLeft[k] + inRight[k]) / 2;
            inLeft = mono_.data();
            inRight = nullptr;
        }
        // The output goes to separate buffers, so the plug-in never writes over the input it is
        // reading.
        au_->run(inLeft, inRight, outLeft_.data(), stereo_ ? outRight_.data() : nullptr, n);
        for (std::uint32_t k = 0; k < n; ++k) {
            float l = outLeft_[k];
            float r = stereo_ ? outRight_[k] : l;
            // Samples are checked before they are copied back. On a throw, the arrays keep what
            // was already replaced and `origin_` does not advance.
            if (!finite(l) || !finite(r) || std::fabs(l) > outputLimit || std::fabs(r) > outputLimit)
                throw Problem(badOutput);
            left[start + k] = l;
            right[start + k] = r;
        }
    }
    origin_ += static_cast<std::int64_t>(left.size());
}

std::pair<std::vector<float>, std::vector<float>> render(std::span<const float> left,
                                                         std::optional<std::span<const float>> right,
                                                         std::string_view id, std::stop_token stop) {
    if (right && right->size() != left.size()) throw Problem(unequal);
    // Returns before any plug-in is opened, so the identifier is not checked for an empty signal.
    if (left.empty()) return {};
    Insert insert(id);
    const std::size_t n = left.size();
    const auto latency = static_cast<std::size_t>(insert.latencyFrames());
    std::vector<float> outLeft(n), outRight(n);
    std::vector<float> l(testChunk), r(testChunk);
    // Feeds `latency` extra frames of silence to push out the delayed end. With n = 3000 and a
    // latency of 100, chunks of 2048 and 1052 frames run, and output frames 100 to 3099 become 0
    // to 2999.
    for (std::size_t start = 0; start < n + latency; start += testChunk) {
        std::size_t count = std::min(testChunk, n + latency - start);
        l.resize(count);
        r.resize(count);
        for (std::size_t k = 0; k < count; ++k) {
            std::size_t i = start + k;
            l[k] = i < n ? left[i] : 0.0f;
            r[k] = i < n ? (right ? (*right)[i] : left[i]) : 0.0f;
        }
        insert.run(l, r, stop);
        for (std::size_t k = 0; k < count; ++k) {
            std::size_t i = start + k;
            // Drops the frames before the signal emerges and keeps the unsigned subtraction below
            // from wrapping.
            if (i < latency) continue;
            outLeft[i - latency] = l[k];
            outRight[i - latency] = r[k];
        }
    }
    if (!right) {
        for (std::size_t i = 0; i < n; ++i) outLeft[i] = (outLeft[i] + outRight[i]) / 2;
        return {std::move(outLeft), {}};
    }
    return {std::move(outLeft), std::move(outRight)};
}

}  // namespace quillmar::engine::Plugins3
