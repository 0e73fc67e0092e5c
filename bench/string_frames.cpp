// Cost of one display frame of the 47-string harp with every wire vibrating, against the same 47 wires
// drawn still. Both paint into a 1000 × 440 image; the vibrating frame also evaluates every voice's frame
// and builds its bent path. Timed in this process, each figure the median of repeated runs, and printed
// as the ratio of vibrating to still (goal: at most 4).
//
// --quick paints a few frames to prove that the program still works; it checks no timings.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "strings/ConcertHarp3.h"
#include "strings/StringLayer3.h"
#include "strings/Paint3.h"
#include "Median.h"

using namespace quillmar::strings;

namespace {

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    std::vector<std::int64_t> naturals;
    for (std::int64_t p = 24; p <= 103; ++p) {
        const auto pc = p % 12;
        if (pc != 1 && pc != 3 && pc != 6 && pc != 8 && pc != 10) naturals.push_back(p);
    }
    const ConcertHarp3 harp({1000, 440}, naturals);
    const auto limits = StringWire3::travelLimits(harp.wires);
    std::vector<MovingStrings3::Entry> moving;
    for (std::size_t i = 0; i < harp.wires.size(); ++i) {
        const Modes3 shape = StringVoice3::profile(0.3 + 0.01 * double(i % 20));
        moving.push_back({harp.wires[i],
                          StringVoice3{.began = 0, .amplitude = 1, .frequency = 30, .loss = 4.8, .stopped = shape,
                                       .open = shape},
                          limits[i]});
    }
    QImage image(1000, 440, QImage::Format_ARGB32_Premultiplied);
    const int runs = quick ? 3 : 400;

    const double still = quillmar::bench::medianSeconds(runs, [&](int) {
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        for (const auto& w : harp.wires) drawWire(p, w, std::nullopt, 0, 0);
    });
    const double vibrating = quillmar::bench::medianSeconds(runs, [&](int i) {
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        MovingStrings3::draw(p, moving, 0.016 * (i % 50));
    });
    std::printf("string_frames: still %.3f ms, vibrating %.3f ms, ratio %.2f (goal <= 4)\n", still * 1e3,
                vibrating * 1e3, vibrating / still);
    return 0;
}
