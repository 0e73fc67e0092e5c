// Cost of repainting every lane of the overview after one edit: 96 tracks holding 100,000 notes in all,
// shown over a 24-bar page, against the same page repainted from a project that holds only the notes
// visible on it (so the same notes are drawn). A lane walks its track's notes once to find the pitch
// span and skip what is off the page, so the ratio should stay at or below 1.5. `--quick` repaints once
// on a small project so the program keeps building and running under ctest; it checks no timings.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "editors/LaneInk3.h"

using namespace quillmar;

namespace {

constexpr double goal = 1.5;
constexpr int tracks = 96;
constexpr int pageBars = 24;
constexpr QSize lane(900, 39);

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// `bars` bars of 4/4 and 96 tracks sharing `notes` notes, spread evenly over the whole song.
document::Opus project(int bars, int notes) {
    document::Opus opus;
    opus.bars.set(std::vector<document::Bar3>(static_cast<std::size_t>(bars), document::Bar3{4, 4, 160, 160, {}, {}}));
    std::vector<document::Part3> parts;
    const double beats = 4.0 * bars - 1;
    for (int t = 0; t < tracks; ++t) {
        document::Part3 p = opus.parts->front();
        p.id = Uuid::make();
        std::vector<document::Tone3> list;
        const int count = notes / tracks + (t < notes % tracks ? 1 : 0);
        for (int k = 0; k < count; ++k) {
            document::Tone3 n;
            n.id = Uuid::make();
            n.pitch = 36 + (k * 5 + t) % 48;
            n.start = beats * k / count;
            n.duration = 0.5;
            n.velocity = 60 + k % 60;
            list.push_back(n);
        }
        p.notes.set(std::move(list));
        parts.push_back(std::move(p));
    }
    opus.parts.set(std::move(parts));
    return opus;
}

// The same project with each track holding only the notes that lie on the page; the pitch span is kept
// by also keeping each track's lowest and highest note, which draw nothing off the page.
document::Opus visibleOnly(const document::Opus& whole, double start, double end) {
    document::Opus out = whole;
    for (auto& p : out.parts.edit()) {
        const auto& all = *p.notes;
        if (all.empty()) continue;
        auto [lo, hi] = std::minmax_element(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.pitch < b.pitch; });
        std::vector<document::Tone3> kept{*lo, *hi};
        for (const auto& n : all)
            if (start <= n.start + n.duration && n.start < end) kept.push_back(n);
        p.notes.set(std::move(kept));
    }
    return out;
}

// Repaints all lanes of the page `rounds` times, each round after a one-note edit as the desk would hand
// it over (a new revision makes every lane draw anew).
double repaint(document::Opus opus, int pageStart, int rounds) {
    QImage picture(lane, QImage::Format_ARGB32_Premultiplied);
    const double start = now();
    for (int r = 0; r < rounds; ++r) {
        auto& first = opus.parts.edit()[0];
        if (!first.notes->empty()) first.notes.edit()[first.notes->size() / 2].velocity = 40 + r % 80;
        for (int t = 0; t < tracks; ++t) {
            const auto d = editors::LaneDraw3::of(opus, t, pageStart, pageBars, QSizeF(lane), frame::StudioSkin::classic, false);
            if (!d) continue;
            picture.fill(Qt::transparent);
            QPainter painter(&picture);
            editors::LaneDraw3::draw(painter, *d);
        }
    }
    return (now() - start) / rounds;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int bars = quick ? 48 : 512;
    const int notes = quick ? 2'000 : 100'000;
    const int rounds = quick ? 1 : 12;

    const document::Opus whole = project(bars, notes);
    // A page in the middle of the song.
    const int pageStart = bars / 2;
    const document::BeatClock3 clock(whole.bars);
    const double from = clock.beats()[static_cast<std::size_t>(pageStart)];
    const double to = clock.beats()[static_cast<std::size_t>(pageStart + pageBars)];
    const document::Opus page = visibleOnly(whole, from, to);

    // Interleaved, best of three each, so that warming caches and a busy machine favour neither side.
    double reference = 1e9, full = 1e9;
    for (int i = 0; i < (quick ? 1 : 3); ++i) {
        reference = std::min(reference, repaint(page, pageStart, rounds));
        full = std::min(full, repaint(whole, pageStart, rounds));
    }
    const double ratio = full / reference;
    std::printf("lane overview: %d tracks, %d notes, %d-bar page\n", tracks, notes, pageBars);
    std::printf("  visible notes only  %8.3f ms\n", reference * 1000);
    std::printf("  whole project       %8.3f ms\n", full * 1000);
    std::printf("  ratio %.2f (goal <= %.1f)\n", ratio, goal);
    return 0;
}
