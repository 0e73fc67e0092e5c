// The classic song views draw only what is in view: one frame of the visible timeline lanes (20 tracks,
// the chunks that a 1,000-point-wide timeline shows) and the two visible piano-roll bars, painted into a
// QImage by the software painter, on a 128-bar, 20-track, 16,384-note song against the same view over a
// 16-bar song holding the same notes in view. Goal: at most 1.5×, so the bars and chunks off screen cost
// nothing. --quick paints once on a small song so the benchmark keeps building and running under ctest.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "performance/ClassicSong.h"
#include "performance/ClassicViews3.h"
#include "stage/SongEdits.h"

using namespace quillmar;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double width = 1000;

// 20 tracks; notes spread evenly over `bars` bars, `count` of them.
Song song(std::int64_t bars, std::size_t count) {
    Song s;
    s.bpm = 120;
    s.chords = std::vector<std::string>(std::size_t(bars), "C");
    for (std::int64_t t = 5; t < 20; ++t) stage::toggle(s, t);
    const auto tracks = s.tracks();
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t t = tracks[i % tracks.size()];
        const std::int64_t step = std::int64_t(i / tracks.size()) * 2 % (16 * bars);
        s.events.push_back(Note{.id = Uuid::make(), .t = t, .n = t == 3 ? std::int64_t(i % 11) : 48 + std::int64_t(i % 24),
                                .s = step, .d = 2, .v = 96, .lag = 0});
    }
    return s;
}

// The notes of `big` that sound in its first 16 bars, on a 16-bar song.
Song inView(const Song& big) {
    Song s = big;
    s.chords.resize(16);
    std::erase_if(s.events, [](const Note& n) { return n.s >= 16 * 16; });
    return s;
}

double paintFrame(const Song& s, QImage& lanes, QImage& bars, int rounds) {
    const auto tracks = s.tracks();
    // The timeline filters each lane once per song, not per paint.
    std::map<std::int64_t, std::vector<Note>> notes;
    for (const Note& n : s.events) notes[n.t].push_back(n);
    const double w = performance::classic::barWidth(width, false, std::int64_t(s.chords.size()), 1);
    const auto shownBars = std::int64_t(std::ceil((width - 222 - 8) / w));
    const std::int64_t chunks = std::min(performance::classic::chunkCount(std::int64_t(s.chords.size())),
                                         (shownBars + 5) / 6);
    const double step = performance::classic::rollStep(width, 1);
    const auto begin = Clock::now();
    for (int r = 0; r < rounds; ++r) {
        QPainter p(&lanes);
        for (std::size_t row = 0; row < tracks.size(); ++row)
            for (std::int64_t c = 0; c < chunks; ++c) {
                performance::ClassicTimeline3::Chunk k;
                k.song = &s;
                k.notes = notes[tracks[row]];
                k.track = tracks[row];
                k.chunk = c;
                k.w = w;
                k.h = 41;
                k.skin = frame::StudioSkin::classic;
                p.save();
                p.translate(double(c) * 6 * w, double(row) * 41);
                performance::ClassicTimeline3::draw(p, k);
                p.restore();
            }
        p.end();
        QPainter q(&bars);
        for (std::int64_t b = 0; b < 2; ++b) {
            q.save();
            q.translate(double(b) * 16 * step, 0);
            performance::ClassicRoll3::draw(q, s, 0, b, step, true, 8, frame::StudioSkin::candy);
            q.restore();
        }
    }
    return std::chrono::duration<double>(Clock::now() - begin).count() / rounds;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QImage lanes(int(width), 20 * 41, QImage::Format_ARGB32_Premultiplied);
    QImage bars(int(2 * 16 * performance::classic::rollStep(width, 1)),
                int(performance::classic::gridHeight(0)), QImage::Format_ARGB32_Premultiplied);
    if (quick) {
        const Song small = song(4, 200);
        paintFrame(small, lanes, bars, 1);
        std::printf("classic_views quick: painted\n");
        return 0;
    }
    const Song big = song(128, stage::maxEvents);
    const Song view = inView(big);
    paintFrame(big, lanes, bars, 2);  // warm the font and glyph caches
    const double reference = paintFrame(view, lanes, bars, 20);
    const double large = paintFrame(big, lanes, bars, 20);
    std::printf("visible lanes and roll bars, 16-bar song: %.2f ms per frame\n", reference * 1000);
    std::printf("the same view, 128 bars and 16,384 notes:  %.2f ms per frame\n", large * 1000);
    std::printf("ratio %.2f× (goal: at most 1.5×)\n", large / reference);
    return 0;
}
