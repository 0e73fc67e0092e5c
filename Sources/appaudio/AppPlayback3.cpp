#include "appaudio/AppPlayback3.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Lang.h"
#include "platform/appicons/DesktopEntries.h"
#include "platform/audio/Audio.h"

namespace quillmar::appaudio {

std::string PlaybackError3::message() const {
    switch (kind_) {
    case unsupported:
        return tr2("应用混音器需要 PipeWire 0.3.64 或更高版本。", "App mixer requires PipeWire 0.3.64 or later.");
    case busy: return tr2("请先停止当前路由。", "Stop the current playback route first.");
    case source: return tr2("请让所选应用播放声音，然后刷新。", "Start audio in the selected app, then refresh.");
    case output:
        return tr2("请选择可用的立体声设备，输出使用声道 1–2。", "Select an available stereo device. Playback uses outputs 1–2.");
    case permission:
        return tr2("无法启动应用音频。请检查音频服务器是否允许访问，然后重试。",
                   "Could not start app audio. Check access to the audio server, then retry.");
    case interrupted:
        return tr2("音频路由已中断。原应用可能恢复外放，请检查耳机并重新连接。",
                   "Routing stopped. The app may resume on speakers. Check headphones before reconnecting.");
    }
    return {};
}

const char* PlaybackError3::what() const noexcept {
    try {
        text_ = message();
    } catch (...) {
        return "";
    }
    return text_.c_str();
}

PlaybackRender3::PlaybackRender3(PlaybackEffect3 process, double rate, std::uint32_t inputCount, std::uint32_t outputWidth)
    : samples_(2 * maxFrames), process_(std::move(process)), rate_(rate), inputCount_(inputCount),
      outputWidth_(outputWidth) {}

bool PlaybackRender3::render(const platform::AudioBlock& in, platform::AudioBlock& out) noexcept {
    auto refuse = [&] {
        platform::silence(out);
        return false;
    };
    if ((inputCount_ != 1 && inputCount_ != 2) || outputWidth_ < 1 || outputWidth_ > 128) return refuse();
    if (in.count != inputCount_ || !in.planes || !out.planes) return refuse();
    if (out.count < (outputWidth_ == 1 ? 2u : 1u)) return refuse();
    const std::size_t k = inputCount_ == 1 ? 2 : 1;
    const auto& tap = in.planes[0];
    const auto& second = in.planes[inputCount_ - 1];
    const std::size_t n = tap.size / (4 * k);
    if (n < 1 || n > maxFrames || tap.size != n * k * 4 || !tap.data) return refuse();
    if (second.size != tap.size || !second.data) return refuse();
    if (out.frames != n) return refuse();
    const std::size_t outBytes = std::size_t(outputWidth_) * n * 4;
    auto& left = out.planes[0];
    auto& right = out.planes[outputWidth_ == 1 ? 1 : 0];
    if (!left.data || left.capacity < outBytes || !right.data || right.capacity < outBytes) return refuse();

    float* l = samples_.data();
    float* r = samples_.data() + maxFrames;
    for (std::size_t i = 0; i < n; ++i) {
        const float a = tap.data[i * k], b = second.data[i * k + k - 1];
        l[i] = std::isfinite(a) ? a : 0.0f;
        r[i] = std::isfinite(b) ? b : 0.0f;
    }
    if (process_) {
        try {
            process_(std::span<float>(l, n), std::span<float>(r, n), rate_);
        } catch (...) {
            return refuse();
        }
    }
    auto clamp = [](float v) { return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f; };
    // Channels past the first two would otherwise carry whatever the recycled buffer held.
    for (std::size_t c = 0; c < out.count; ++c)
        if (out.planes[c].data) std::memset(out.planes[c].data, 0, std::min(out.planes[c].capacity, outBytes));
    const std::size_t w = outputWidth_;
    for (std::size_t j = 0; j < n; ++j) {
        left.data[j * w] = clamp(l[j]);
        right.data[j * w + (w == 1 ? 0 : 1)] = clamp(r[j]);
    }
    for (std::size_t c = 0; c < out.count; ++c)
        if (out.planes[c].data) out.planes[c].size = std::min(out.planes[c].capacity, outBytes);
    return true;
}

std::vector<AppEntry3> PlaybackHAL3::playingApps() {
    auto& system = platform::audioSystem();
    if (!system.available()) return {};
    const auto graph = system.graph();
    AppMatcher3 matcher(graph, platform::desktopEntries(), ::getpid());
    return matcher.apps(true, processLocale());
}

}  // namespace quillmar::appaudio
