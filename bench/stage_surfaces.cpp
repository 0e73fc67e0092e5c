// Two repaints of the instrument stage, each against a reference measured in this run:
// - the 88-key canvas with hints and labels after one held change, against a bare QPainter loop that
//   fills the same precomputed rectangles with the same gradients and draws the same strings (goal: at
//   most 1.5×);
// - the neck after one held change, which repaints only its label layer, against its first full paint
//   of board and labels (goal: at most 0.3×).
// Each figure is the median of repeated runs.
//
// --quick paints a few frames to prove that the program still works; it checks no timings.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <map>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/Catalogue.h"
#include "frame/PerformanceKeys.h"
#include "instruments/InstrumentViews3.h"
#include "instruments/Neck3.h"
#include "instruments/StageFrame3.h"
#include "Median.h"

using namespace quillmar;
using namespace quillmar::instrument;

namespace {

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = quick ? 3 : 60;

    // ---- Keys -----------------------------------------------------------------------------------------------
    const StageInputs3 in{.track = 0, .computerOctave = 4, .showKeyHints = true};
    const auto layout = keyboardLayout(in, 1716, 300, false);
    const auto hints = frame::PerformanceKeys{.track = 0}.pianoHints(4);
    QImage image(1716, 300, QImage::Format_ARGB32_Premultiplied);
    const double canvas = quillmar::bench::medianSeconds(runs, [&](int i) {
        QPainter p(&image);
        KeyboardCanvas3::draw(p, layout, frame::StudioSkin::classic, {48 + i % 24}, hints, false);
    });
    // The same rectangles, gradients and texts with nothing derived per frame.
    struct Key {
        QRectF rect;
        QLinearGradient fill;
        QString label;
    };
    std::vector<Key> keys;
    for (const auto& z : layout.zones) {
        QLinearGradient g(z.rect.topLeft(), z.rect.bottomLeft());
        g.setColorAt(0, QColor(156, 156, 156));
        g.setColorAt(1, QColor(223, 223, 223));
        keys.push_back({z.rect.adjusted(0.6, 1, -0.6, -1), g, QString::fromStdString(pitch(z.n))});
    }
    const double bare = quillmar::bench::medianSeconds(runs, [&](int) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        for (const auto& k : keys) {
            QPainterPath path;
            path.addRoundedRect(k.rect, 3, 3);
            p.fillPath(path, k.fill);
            p.drawText(k.rect, Qt::AlignBottom | Qt::AlignHCenter, k.label);
        }
    });

    // ---- Neck -----------------------------------------------------------------------------------------------
    const auto neck = neckLayout(1, 1600, 320, 0, false, {}, false, frame::StudioSkin::classic);
    QImage neckImage(1600, 320, QImage::Format_ARGB32_Premultiplied);
    std::map<std::int64_t, Note> held;
    const double full = quillmar::bench::medianSeconds(runs, [&](int) {
        QPainter p(&neckImage);
        NeckCanvas3::draw(p, neck, 1600, 320, 0, frame::StudioSkin::classic, held, false);
        NeckCanvas3::draw(p, neck, 1600, 320, 0, frame::StudioSkin::classic, held, true);
    });
    const double change = quillmar::bench::medianSeconds(runs, [&](int i) {
        held = {{1, Note{.t = 1, .n = 64 + i % 12, .string = 1}}};
        QPainter p(&neckImage);
        NeckCanvas3::draw(p, neck, 1600, 320, 0, frame::StudioSkin::classic, held, true);
    });

    std::printf("keys: canvas %.3f ms, bare loop %.3f ms, ratio %.2f (goal <= 1.5)\n", canvas * 1e3, bare * 1e3,
                canvas / bare);
    std::printf("neck: held change %.3f ms, first paint %.3f ms, ratio %.2f (goal <= 0.3)\n", change * 1e3, full * 1e3,
                change / full);
    return 0;
}
