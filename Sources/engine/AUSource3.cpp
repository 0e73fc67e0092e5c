/*
 * Plays one track through an LV2 instrument and mixes the sound into the caller's buffers. The
 * schedule step turns notes, pedal and pitch curves into MIDI events sorted by frame; the
 * constructor opens the plugin, builds that list and renders away the plugin's latency, and each
 * run continues from there in blocks. The play position and the index of the next unsent event
 * only move forward, so one object renders the track once, through consecutive runs. Audition
 * builds such an object for a short test phrase.
 */
#include "engine/AUSource3.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "core/Cancel.h"
#include "core/Drums.h"

namespace quillmar::engine {

namespace {

constexpr double rate = platform::pluginRate;
constexpr std::int64_t blockSize = Plugins3::blockFrames;
constexpr double latencyLimitSeconds = 30;
constexpr float outputLimit = 128;
// A sample must exceed this magnitude to count as sound in the silence check at the end of run.
constexpr float heard = 1e-8f;
// Each halving cuts the search interval in two, so a segment of 4 beats narrows to about 1.5e-8
// beats.
constexpr int pedalHalvings = 28;
constexpr std::int64_t bendStep = 441;  // 10 ms
constexpr std::int64_t drumKit = 3;
constexpr std::size_t auditionChunk = 2048;

const char* const unsupported = "LV2 乐器不支持 MIDI 或 44.1 kHz 浮点输出";

// Nearest integer, halves away from zero; out-of-range values are pinned instead of overflowing.
std::int64_t roundFrame(double x) {
    if (std::isnan(x)) return 0;
    // The bounds lie just inside the 64-bit range, because llround has no defined result for a
    // value that does not fit.
    if (x >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (x <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return std::llround(x);
}

std::uint8_t byte(std::int64_t v) { return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255)); }

// Returns null for an empty curve as well as a missing one, so callers may read the first knot
// unchecked.
const std::vector<document::Knot3>* curve(const document::Part3& part, std::string_view name) {
    auto found = part.curves->find(name);
    if (found == part.curves->end() || found->second.empty()) return nullptr;
    return &found->second;
}

}  // namespace

std::vector<AUSource3::Event> AUSource3::schedule(const document::Part3& part, const document::BeatClock3& clock,
                                                  std::int64_t until) {
    std::vector<Event> events;
    const bool drums = part.instrument == drumKit;
    // Channels count from 0 here, so 9 is MIDI channel 10, the General MIDI percussion channel.
    // The number is OR-ed into each status byte.
    const std::uint8_t ch = drums ? 9 : 0;
    auto frameOf = [&](double beat) { return roundFrame(clock.seconds(beat) * rate); };
    // Priority orders events on the same frame: 0 for programme, pedal and bend, 1 for note-off, 2
    // for note-on. The constructor also relies on 2 meaning note-on.
    auto add = [&](std::int64_t frame, int priority, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
        events.push_back({frame, priority, {a, b, c}});
    };

    // The GM instrument's programme; no change when the key is absent (the synthesizer starts at 0).
    if (part.auInstrument && Plugins3::base(*part.auInstrument) == Plugins3::gm && !drums) {
        Plugins3::Settings settings;
        // When decoding fails the settings stay empty, so no programme change is added and the
        // notes are still scheduled.
        try {
            settings = Plugins3::decode(*part.auInstrument).second;
        } catch (const Failure&) {
        }
        auto found = settings.find(Plugins3::programAddress);
        if (found != settings.end()) {
            auto program = static_cast<std::uint8_t>(std::clamp(found->second, 0.0f, 127.0f));
            add(0, 0, 0xC0, program, 0);
        }
    }

    for (const document::Tone3& note : *part.notes) {
        // The lag is in seconds and is added after the beat is converted, so its length does not
        // depend on the tempo. A negative lag can put the event before frame 0.
        std::int64_t on = roundFrame((clock.seconds(note.start) + note.lag) * rate);
        if (on >= until) continue;
        std::int64_t off = roundFrame((clock.seconds(note.start + note.duration) + note.lag) * rate);
        // A note lasts at least one frame and is cut at the limit: with until = 44100, a note from
        // 44000 to 50000 ends at 44100. The onset test above guarantees that on + 1 does not pass
        // until.
        off = std::min(std::max(off, on + 1), until);
        std::int64_t key = note.pitch;
        // Pitches 0 to 10 are indexes into the drum table; other pitches go out as they are.
        if (drums && key >= 0 && key <= 10) key = quillmar::drums[static_cast<std::size_t>(key)];
        add(on, 2, 0x90 | ch, byte(key), byte(note.velocity));
        add(off, 1, 0x80 | ch, byte(key), 0);
    }

    // The pedal is a switch, down from 0.5 upwards. The first knot sets its state at frame 0;
    // after that a segment adds an event only if its two ends lie on different sides of the
    // threshold.
    if (const auto* knots = curve(part, "sustain")) {
        auto down = [](double v) { return v >= 0.5; };
        if (0 < until) add(0, 0, 0xB0 | ch, 64, down((*knots)[0].value) ? 127 : 0);
        for (std::size_t i = 0; i + 1 < knots->size(); ++i) {
            const document::Knot3& a = (*knots)[i];
            const document::Knot3& b = (*knots)[i + 1];
            bool before = down(a.value);
            if (before == down(b.value)) continue;
            double beat = b.beat;
            if (a.shape != "hold") {
                double lo = a.beat, hi = b.beat;
                // Bisection on the curve's real value, so any segment shape works. lo stays on the
                // old side of the threshold and hi on the new side, which is why hi is the beat
                // taken.
                for (int k = 0; k < pedalHalvings; ++k) {
                    double mid = (lo + hi) / 2;
                    if (down(part.value("sustain", mid)) == before) lo = mid;
                    else hi = mid;
                }
                beat = hi;
            }
            std::int64_t frame = frameOf(beat);
            if (frame < until) add(frame, 0, 0xB0 | ch, 64, down(b.value) ? 127 : 0);
        }
        // With a limit, the pedal is lifted there. Priority 0 puts this ahead of the note-offs cut
        // to the same frame, so the pedal no longer holds those notes.
        if (until != noLimit) add(until, 0, 0xB0 | ch, 64, 0);
    }

    if (const auto* knots = curve(part, "pitch")) {
        double largest = 0;
        for (const auto& k : *knots) largest = std::max(largest, std::fabs(k.value));
        double ceiling = std::ceil(largest);
        // The bend range is the largest deviation rounded up to whole semitones, kept within 2 to
        // 24: a peak of 3.4 gives 4. A finer range would waste no resolution but clip the peaks.
        auto range = std::isfinite(ceiling) ? static_cast<int>(std::clamp(ceiling, 2.0, 24.0)) : 2;
        // Controllers 101 and 100 select the pitch bend range, 6 and 38 set semitones and cents,
        // and the closing 127 pair deselects it. The order matters and survives sorting because
        // these events share frame and priority.
        for (auto [number, value] : {std::pair<int, int>{101, 0}, {100, 0}, {6, range}, {38, 0}, {101, 127}, {100, 127}})
            add(0, 0, 0xB0 | ch, static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(value));
        auto bend = [&](double v, std::int64_t frame) {
            // Bends are 14-bit with 8192 as centre, sent low seven bits first. With range 2, a
            // value of 1 gives 12288, sent as 0 and 96; a value of 2 gives 16384 and is pinned to
            // 16383.
            std::int64_t w = std::clamp<std::int64_t>(roundFrame(v * 8192.0 / range + 8192.0), 0, 16383);
            add(frame, 0, 0xE0 | ch, static_cast<std::uint8_t>(w & 127), static_cast<std::uint8_t>(w >> 7));
        };
        bend((*knots)[0].value, 0);
        for (std::size_t i = 0; i + 1 < knots->size(); ++i) {
            const document::Knot3& a = (*knots)[i];
            const document::Knot3& b = (*knots)[i + 1];
            std::int64_t from = frameOf(a.beat), to = frameOf(b.beat);
            // A sloping segment is sampled every 441 frames, starting one step in because the
            // previous event already set its first value. A ramp of 1000 frames gets bends at 441,
            // 882 and its exact end. Held or level segments get only the end event.
            if (a.shape != "hold" && a.value != b.value)
                for (std::int64_t f = from + bendStep; f < to; f += bendStep)
                    bend(part.value("pitch", clock.beat(static_cast<double>(f) / rate)), f);
            bend(b.value, to);
        }
    }

    // A note-off precedes a note-on at the same frame, so a repeated pitch is not silenced by the
    // end of its predecessor. Stability keeps the controller sequences in insertion order.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.frame != b.frame ? a.frame < b.frame : a.priority < b.priority;
    });
    return events;
}

AUSource3::AUSource3(const document::Part3& part, const document::BeatClock3& clock, std::int64_t until) {
    if (!part.auInstrument) throw OpusError("未选择 LV2 乐器");
    au_ = Plugins3::open(*part.auInstrument, true);
    label_ = part.name;
    const platform::PluginInfo& info = au_->info();
    double latency = au_->latencyFrames();
    double seconds = latency / rate;
    // Checked before the latency is converted to frames, since the constructor renders that many
    // frames before returning.
    if (!info.midiInput || info.audioOutputs < 1 || !std::isfinite(seconds) || seconds < 0 ||
        seconds > latencyLimitSeconds)
        throw OpusError(unsupported);
    stereo_ = info.audioOutputs >= 2;
    latencyFrames_ = std::llround(latency);
    // Sound of the last beat leaves the plugin one latency late, so the end on the plugin's
    // timeline is shifted by the same amount.
    end_ = roundFrame(clock.times().back() * rate) + latencyFrames_;
    left_.assign(blockSize, 0.0f);
    right_.assign(blockSize, 0.0f);

    events_ = schedule(part, clock, until);
    hasNoteOn_ = std::any_of(events_.begin(), events_.end(), [](const Event& e) { return e.priority == 2; });

    // Room for the most events any one block can send: a block [p, p + 512) sends the unsent events before
    // its end, and the first block also those before frame 0.
    std::size_t most = 0;
    // A sliding window over the sorted events: for each event i, j moves to the first one at least
    // a block later. Frames 0, 100, 511 and 512 give at most 3 with blocks of 512.
    for (std::size_t i = 0, j = 0; i < events_.size(); ++i) {
        std::int64_t from = std::max<std::int64_t>(events_[i].frame, 0);
        j = std::max(j, i);
        while (j < events_.size() && std::max<std::int64_t>(events_[j].frame, 0) < from + blockSize) ++j;
        most = std::max(most, j - i);
    }
    au_->reserveMidi(most);

    while (position_ < latencyFrames_) block(static_cast<std::uint32_t>(std::min(blockSize, latencyFrames_ - position_)));
}

AUSource3::~AUSource3() = default;
AUSource3::AUSource3(AUSource3&&) noexcept = default;
AUSource3& AUSource3::operator=(AUSource3&&) noexcept = default;

// Renders n frames, which must not exceed blockSize, the length of the scratch buffers. Events due
// before the block's end go in first, with offsets relative to its start; overdue ones get offset
// 0.
void AUSource3::block(std::uint32_t n) {
    const std::int64_t stop = position_ + n;
    while (next_ < events_.size() && events_[next_].frame < stop) {
        const Event& e = events_[next_];
        platform::PluginMidi midi;
        midi.offset = static_cast<std::uint32_t>(std::max<std::int64_t>(e.frame - position_, 0));
        midi.data = e.data;
        if (!au_->midi(midi)) throw OpusError("LV2 乐器拒绝 MIDI 消息（-1）");
        ++next_;
    }
    std::fill_n(left_.begin(), n, 0.0f);
    std::fill_n(right_.begin(), n, 0.0f);
    au_->run(nullptr, nullptr, left_.data(), stereo_ ? right_.data() : nullptr, n);
    position_ += n;
}

// Adds to the buffers instead of overwriting them. If it throws or is cancelled midway, the blocks
// already mixed stay there.
void AUSource3::run(std::span<float> left, std::span<float> right, std::stop_token stop) {
    if (left.size() != right.size()) throw OpusError("LV2 乐器左右声道长度不一致");
    for (std::size_t start = 0; start < left.size(); start += blockSize) {
        checkCancel(stop);
        auto n = static_cast<std::uint32_t>(std::min<std::size_t>(blockSize, left.size() - start));
        block(n);
        for (std::uint32_t k = 0; k < n; ++k) {
            float l = left_[k];
            float r = stereo_ ? right_[k] : l;
            if (!std::isfinite(l) || !std::isfinite(r) || std::fabs(l) > outputLimit || std::fabs(r) > outputLimit)
                throw OpusError("LV2 乐器输出异常");
            if (std::fabs(l) > heard || std::fabs(r) > heard) arrived_ = true;
            left[start + k] += l;
            right[start + k] += r;
        }
    }
    // Silence is judged only once the whole track has been rendered, over all runs so far, and
    // only if it has a note-on. A track without notes may stay silent.
    if (position_ >= end_ && !arrived_ && hasNoteOn_)
        throw OpusError("「" + label_ + "」LV2 乐器没有声音，请配置音色库或切回内置音源");
}

std::pair<std::vector<Plugins3::Knob>, std::vector<AUSource3::Preset>> AUSource3::inspect(
    std::string_view configuration) {
    Plugins3::Unit unit = Plugins3::open(configuration, true);
    std::vector<Preset> presets;
    std::int64_t k = 0;
    // Presets are numbered from 0 in the order the plugin lists them.
    for (const auto& preset : unit->presets()) presets.push_back({k++, preset.name});
    return {Plugins3::knobs(*unit), std::move(presets)};
}

// Returns the highest absolute sample of a two-note phrase. An instrument that stays silent makes
// the last run throw, since the loop ends exactly at the track's end.
float AUSource3::audition(std::string_view configuration) {
    document::Part3 track;
    track.name = "AU";
    track.auInstrument = std::string(configuration);
    track.volume = 0.83;
    track.pan = 0;
    track.sendA = 0.22;
    track.sendB = 0;
    document::Tone3 first;
    first.pitch = 60;
    first.start = 0;
    first.duration = 1;
    first.velocity = 95;
    document::Tone3 second;
    second.pitch = 67;
    second.start = 1;
    second.duration = 1;
    second.velocity = 91;
    track.notes.set({first, second});

    document::Bar3 bar;  // 4/4 at 96 BPM: 2.5 s
    document::BeatClock3 clock(Shared<std::vector<document::Bar3>>(std::vector<document::Bar3>{bar}));
    const auto frames = static_cast<std::size_t>(roundFrame(clock.times().back() * rate));

    AUSource3 source(track, clock, noLimit);
    float peak = 0;
    std::vector<float> l, r;
    for (std::size_t start = 0; start < frames; start += auditionChunk) {
        std::size_t n = std::min(auditionChunk, frames - start);
        // Cleared for each chunk because run adds to what is there; otherwise the peak would
        // include earlier chunks.
        l.assign(n, 0.0f);
        r.assign(n, 0.0f);
        source.run(l, r);
        for (std::size_t k = 0; k < n; ++k) peak = std::max({peak, std::fabs(l[k]), std::fabs(r[k])});
    }
    return peak;
}

// The list is built once, on first use. Its index is the zero-based GM programme number, 16
// families of 8 names: 竖琴, seventh in the sixth family, is 5 × 8 + 6 = 46.
const std::vector<std::string>& AUSource3::gmNames() {
    static const std::vector<std::string> names = [] {
        static const char* const families[16] = {
            "大钢琴 亮音钢琴 电子大钢琴 酒吧钢琴 电钢琴1 电钢琴2 羽管键琴 击弦古钢琴",
            "钢片琴 钟琴 八音盒 颤音琴 马林巴 木琴 管钟 扬琴",
            "拉杆风琴 打击风琴 摇滚风琴 管风琴 簧风琴 手风琴 口琴 探戈手风琴",
            "尼龙吉他 钢弦吉他 爵士吉他 清音吉他 闷音吉他 过载吉他 失真吉他 吉他泛音",
            "原声贝斯 指弹贝斯 拨片贝斯 无品贝斯 击弦贝斯1 击弦贝斯2 合成贝斯1 合成贝斯2",
            "小提琴 中提琴 大提琴 低音提琴 震弓弦乐 拨弦 竖琴 定音鼓",
            "弦乐合奏1 弦乐合奏2 合成弦乐1 合成弦乐2 合唱啊声 合唱呜声 合成人声 管弦齐奏",
            "小号 长号 大号 弱音小号 圆号 铜管合奏 合成铜管1 合成铜管2",
            "高音萨克斯 中音萨克斯 次中音萨克斯 上低音萨克斯 双簧管 英国管 巴松 单簧管",
            "短笛 长笛 竖笛 排箫 吹瓶 尺八 口哨 陶笛",
            "方波 锯齿波 汽笛 吹管 失真主音 人声主音 五度音 贝斯主音",
            "幻想 暖音 复音合成 合唱垫底 弓弦垫底 金属音 光环 扫频",
            "雨声 电影 水晶 氛围 亮音 精灵 回声 科幻",
            "西塔琴 班卓琴 三味线 筝 卡林巴 风笛 民间提琴 唢呐",
            "铃铛 阿果果鼓 钢鼓 木鱼 太鼓 筒鼓 合成鼓 反向镲",
            "吉他杂音 呼吸 海浪 鸟鸣 电话 直升机 掌声 枪声"};
        std::vector<std::string> out;
        for (const char* family : families) {
            std::string_view text(family);
            std::size_t start = 0;
            // Every single space separates two names, so a doubled space would add an empty name
            // and shift all later numbers. After the last name, start passes the text's length and
            // ends the loop.
            while (start <= text.size()) {
                std::size_t end = text.find(' ', start);
                if (end == std::string_view::npos) end = text.size();
                out.emplace_back(text.substr(start, end - start));
                start = end + 1;
            }
        }
        return out;
    }();
    return names;
}

}  // namespace quillmar::engine
