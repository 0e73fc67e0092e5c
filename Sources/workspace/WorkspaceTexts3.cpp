/*
 * Turns numbers and routing state into the workspace's short texts, in English or Chinese, without
 * keeping state between calls. The transport lines take two steps: transportFacts reduces the
 * patch to a few flags, then scope or windowStatus tests them in a fixed order and returns the
 * first line that fits. windowStatus hands waiting, whole-system and shared routing to scope, so
 * both lines agree in those cases.
 */
#include "workspace/WorkspaceTexts3.h"

#include <cmath>
#include <cstdio>
#include <set>

#include "audiokit/AudioTexts3.h"
#include "core/Text.h"

namespace quillmar::workspace {

namespace {

bool usable(double value) { return std::isfinite(value) && value >= 0; }

}  // namespace

std::string clock(double seconds) {
    // A double beyond the range of an integer must never be cast; such times are shown as 00:00 too.
    if (!usable(seconds) || seconds > 1e15) return "00:00";
    // Truncated, not rounded: 75.9 gives 75 and reads 01:15, while 6000 reads 100:00.
    const auto whole = static_cast<long long>(std::trunc(seconds));
    char out[48];
    std::snprintf(out, sizeof out, "%02lld:%02lld", whole / 60, whole % 60);
    return out;
}

std::string elapsedTip(double elapsed, double seconds) {
    return text::fixed(usable(elapsed) ? elapsed : 0, 1) + " / " + text::fixed(usable(seconds) ? seconds : 0, 1) +
           " s";
}

std::string gainReadout(double db) { return text::fixed(db, 1, true) + " dB"; }

std::string panReadout(double pan) {
    if (!std::isfinite(pan) || std::fabs(pan) < 0.01) return "C";
    // The cap of 1e6 keeps the product within the integer range of the cast below. The fraction is
    // cut: -0.456 reads L45.
    const double percent = std::trunc(std::fmin(std::fabs(pan), 1e6) * 100);
    return std::string(pan < 0 ? "L" : "R") + std::to_string(static_cast<long long>(percent));
}

double defaultPan(const routing::LoopSource3& source) {
    using Kind = routing::LoopSource3::Kind;
    switch (source.kind) {
    case Kind::input:
    case Kind::interface:
        return 0;
    case Kind::application:
    case Kind::system:
        // Index 0 is the left side; every other index goes right.
        return source.index == 0 ? -1 : 1;
    }
    return 0;
}

std::optional<std::string> nextBusName(const std::vector<routing::LoopBus3>& buses) {
    std::set<std::string> taken;
    for (const auto& bus : buses) taken.insert(bus.name);
    // Names are compared exactly, and the lowest gap wins: with Mix 2 and Mix 4 taken the result
    // is Mix 3.
    for (int n = 2; n <= 9; ++n) {
        std::string name = "Mix " + std::to_string(n);
        if (!taken.count(name)) return name;
    }
    return std::nullopt;
}

MonitorTexts3 monitorTexts(const routing::LoopGraph3& graph, const std::vector<devices::AudioPort3>& outputs,
                           bool english) {
    MonitorTexts3 out;
    const devices::AudioPort3* current = nullptr;
    for (const auto& port : outputs)
        if (!graph.output.empty() && port.id == graph.output) {
            current = &port;
            break;
        }
    out.offline = current == nullptr;
    out.device = current ? current->name : (english ? "Device offline" : "设备离线");
    int monitored = 0;
    for (const auto& bus : graph.buses) {
        if (!bus.monitor) continue;
        // The test sees the count before the increment, so the first monitored bus gets no
        // separator in front.
        if (monitored++) out.buses += ", ";
        out.buses += audiokit::displayName(bus, english);
    }
    out.caption = monitored >= 2 ? (english ? "Shared monitor" : "共享监听") : (english ? "Monitor output" : "监听输出");
    out.summary = out.device + " · " + out.buses;
    return out;
}

namespace {

// The Chinese text comes first, although the flag asks for English; swapped arguments would still
// compile.
const char* pick(bool english, const char* zh, const char* en) { return english ? en : zh; }

}  // namespace

std::string scope(const TransportFacts3& facts, bool english) {
    const std::string base = facts.armed ? pick(english, "本地录音", "Local recording") : pick(english, "仅监听", "Monitor only");
    if (facts.waiting) return pick(english, "正在切换设备…", "Switching audio devices…");
    // Sharing outranks whole-system audio and monitoring. The recording prefix appears when armed;
    // without it the line starts with the bus name.
    if (facts.sharedName) return (facts.armed ? base + " · " : std::string()) + *facts.sharedName + " → Velun Virtual Bus";
    if (facts.wholeSystem)
        return base + pick(english, " · 包括全系统声音、通知和通话。", " · All system audio, including alerts and calls.");
    if (facts.monitored)
        return base + pick(english, " · 用耳机监听，约 80 毫秒缓冲。", " · Use headphones. Approx. 80 ms monitor buffer.");
    return base;
}

std::string windowStatus(const TransportFacts3& facts, bool english) {
    // Tests the published id, not the name: when no bus has that id, scope falls through to its
    // later lines.
    if (facts.waiting || facts.wholeSystem || facts.shared) return scope(facts, english);
    if (!facts.monitored && !facts.armed) return pick(english, "请选择录音或监听", "Choose Record or Monitor");
    if (facts.monitored) {
        const std::string hint = pick(english, "建议用耳机 · 约 80 毫秒", "Use headphones · ~80 ms");
        if (!facts.armed) return std::string(pick(english, "仅监听", "Monitor only")) + " · " + hint;
        if (facts.running) return std::string(pick(english, "正在录音", "Recording")) + " · " + hint;
        // Armed and monitored but not yet running: the headphone hint stands alone.
        return hint;
    }
    // Armed without monitoring is the one combination left here.
    return facts.running ? scope(facts, english) : pick(english, "准备录音", "Ready to record");
}

std::string takeStatus(std::size_t takes, std::size_t saved, bool allSaved, bool english) {
    // A single take is judged by allSaved and ignores the count; three takes with two saved read
    // "2 of 3 takes exported".
    if (takes == 1) return allSaved ? pick(english, "已导出 1 段录音", "1 take exported") : pick(english, "1 段录音待导出", "1 take ready");
    if (english) return std::to_string(saved) + " of " + std::to_string(takes) + " takes exported";
    return "已导出 " + std::to_string(saved) + " / " + std::to_string(takes) + " 段录音";
}

TransportFacts3 transportFacts(const routing::LoopPatch3& patch, const std::optional<Uuid>& sharedBus, bool waiting,
                               bool running, bool english) {
    TransportFacts3 facts;
    facts.armed = patch.recordings() >= 1;
    facts.monitored = patch.monitored();
    facts.wholeSystem = patch.wholeSystem();
    facts.waiting = waiting;
    facts.running = running;
    // Set even when no bus matches the id below, in which case sharedName stays empty.
    facts.shared = sharedBus.has_value();
    if (sharedBus)
        for (const auto& bus : patch.graph.buses)
            if (bus.id == *sharedBus) {
                facts.sharedName = audiokit::displayName(bus, english);
                break;
            }
    return facts;
}

}  // namespace quillmar::workspace
