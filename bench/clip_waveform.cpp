// Cost of painting the clip editor's waveform 1,200 points wide: a 900-s stereo clip shown whole and
// zoomed to 50 ms, against a 1-s clip shown whole in the same run. Drawing touches at most one column per
// point, so both ratios should stay at or below 1.5. `--quick` paints a few times so the program keeps
// building and running under ctest; it checks no timings.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "editors/WaveEdit3.h"

using namespace quillmar;

namespace {

constexpr double goal = 1.5;
constexpr double width = 1200;
constexpr double height = 104;

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The peaks the reader gives for `seconds` of 44.1-kHz audio: ceil(frames ÷ 65,536) frames per bin.
engine::Peaks3 peaks(double seconds) {
    const auto frames = static_cast<std::int64_t>(seconds * 44100);
    const std::int64_t per = (frames + 65535) / 65536;
    const auto bins = static_cast<std::size_t>((frames + per - 1) / per);
    engine::Peaks3 p;
    p.duration = seconds;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> amount(0, 1);
    for (std::size_t i = 0; i < bins; ++i) {
        p.lo.push_back(-amount(random));
        p.hi.push_back(amount(random));
    }
    return p;
}

double paint(const engine::Peaks3& p, double seconds, double viewStart, double viewEnd, int rounds) {
    document::Clip3 clip;
    clip.duration = seconds;
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32_Premultiplied);
    const double start = now();
    for (int r = 0; r < rounds; ++r) {
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        for (const auto& c : editors::waveColumns(p, clip, viewStart, viewEnd, width, height)) {
            path.moveTo(c.x, c.top);
            path.lineTo(c.x, c.bottom);
        }
        painter.strokePath(path, QPen(Qt::green, 1));
    }
    return (now() - start) / rounds;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int rounds = quick ? 3 : 200;
    const engine::Peaks3 longClip = peaks(900);
    const engine::Peaks3 shortClip = peaks(1);
    const double reference = paint(shortClip, 1, 0, 1, rounds);
    const double whole = paint(longClip, 900, 0, 1, rounds);
    const double zoomed = paint(longClip, 900, 450.0 / 900, 450.05 / 900, rounds);
    std::printf("1-s clip whole      %8.3f ms (reference)\n", reference * 1000);
    std::printf("900-s clip whole    %8.3f ms  ratio %.2f (goal <= %.1f)\n", whole * 1000, whole / reference, goal);
    std::printf("900-s clip at 50 ms %8.3f ms  ratio %.2f (goal <= %.1f)\n", zoomed * 1000, zoomed / reference, goal);
    return 0;
}
