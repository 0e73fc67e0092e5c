// Pointer tracking over the patch canvas costs less than the frame it may cause: on a patch at the
// limits (96 sources, 128 cables, 8 buses) offered 1000 × 2000, one hover in the gap (which runs the
// cable hit over every cable) and one layout build, against one software redraw of the board's stroke
// list (every cable's underlay and stroke, the selected one last) into a QImage of the board's size, measured
// in the same run. Goals: the hover at most 0.25 and the layout at most 0.1 of that redraw. --quick runs
// each once on a small patch so the benchmark keeps building and running under ctest.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "canvas/LoopBoard3.h"
#include "canvas/LoopCables3.h"
#include "canvas/LoopHover3.h"
#include "canvas/LoopLayout3.h"

using namespace quillmar;
using canvas::LoopHover3;
using canvas::LoopLayout3;
using routing::LoopSource3;
using Clock = std::chrono::steady_clock;

namespace {

struct Patch {
    std::vector<LoopSource3> sources;
    routing::LoopGraph3 graph;
};

Patch patch(int sources, int cables, int buses) {
    Patch p;
    for (int i = 0; i < sources; ++i)
        p.sources.push_back(i % 4 == 3 ? LoopSource3::application("app." + std::to_string(i / 4), i % 2)
                                       : LoopSource3::input(i));
    for (int k = 0; k < buses; ++k) p.graph.buses.push_back(routing::LoopBus3::make("Bus " + std::to_string(k + 1)));
    for (int k = 0; k < cables; ++k)
        p.graph.cables.push_back({Uuid::make(), p.sources[std::size_t(k * 7 % sources)], p.graph.buses[std::size_t(k % buses)].id});
    return p;
}

template <typename F>
double seconds(int rounds, F&& f) {
    const auto begin = Clock::now();
    for (int r = 0; r < rounds; ++r) f(r);
    return std::chrono::duration<double>(Clock::now() - begin).count() / rounds;
}

// The board's own redraw: its stroke list, built and painted as the cable canvas paints it.
void redraw(const LoopLayout3& layout, const routing::LoopGraph3& graph, QImage& board) {
    board.fill(Qt::transparent);
    QPainter p(&board);
    canvas::LoopBoardState3 state;
    state.selected = graph.cables.empty() ? std::nullopt : std::optional<Uuid>(graph.cables.front().id);
    canvas::paintStrokes(p, canvas::strokes(layout, graph, state));
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const Patch p = quick ? patch(6, 8, 2) : patch(96, 128, 8);
    const canvas::Size offered{1000, 2000};
    const LoopLayout3 layout(offered, p.sources, p.graph);
    QImage board(int(layout.size.width), int(layout.size.height), QImage::Format_ARGB32_Premultiplied);
    // Pointer positions across the gap, over the cables' whole height.
    std::vector<canvas::Point> points;
    for (int i = 0; i < 64; ++i)
        points.push_back({layout.sourceX() + 20 + (layout.size.width - 2 * layout.sourceX() - 40) * (i % 8) / 7.0,
                          layout.size.height * (i + 0.5) / 64});
    LoopHover3 hover;
    if (quick) {
        hover.hover(points[3], layout, p.graph.cables, std::nullopt);
        redraw(layout, p.graph, board);
        std::printf("canvas_pointer quick: %zu cards, %zu cables\n", layout.groups.size(), p.graph.cables.size());
        return 0;
    }
    redraw(layout, p.graph, board);  // warm the painter
    const double frame = seconds(5, [&](int) { redraw(layout, p.graph, board); });
    const double pointer = seconds(640, [&](int r) {
        hover.hover(points[std::size_t(r) % points.size()], layout, p.graph.cables, std::nullopt);
    });
    const double build = seconds(200, [&](int) {
        const LoopLayout3 fresh(offered, p.sources, p.graph);
        if (fresh.sockets.empty()) std::abort();
    });
    std::printf("redraw of %zu cables on a %.0f × %.0f board: %.3f ms\n", p.graph.cables.size(), layout.size.width,
                layout.size.height, frame * 1000);
    std::printf("one hover in the gap: %.3f ms, %.3f of the redraw (goal: at most 0.25)\n", pointer * 1000,
                pointer / frame);
    std::printf("one layout build:     %.3f ms, %.3f of the redraw (goal: at most 0.1)\n", build * 1000, build / frame);
    return 0;
}
