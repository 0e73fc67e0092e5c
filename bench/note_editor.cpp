// The note editor's two costs, each against a reference measured in the same run:
//   1. one audition (render and WAV encode of the one-bar project) against the 0.8 s it lasts
//      (goal: at least 20× realtime);
//   2. one canvas paint plus one touch-down hit test on a 100,000-note track against the same on a
//      1,000-note track with the same notes in view (goal: at most 3×).
// --quick runs each once on small inputs so the benchmark keeps building and running under ctest.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "editors/NoteCanvas3.h"
#include "editors/NoteEdit3.h"
#include "engine/Render3.h"
#include "platform/defaults/Defaults.h"
#include "platform/defaults/fake/MemoryDefaults.h"

using namespace quillmar;
using Clock = std::chrono::steady_clock;

namespace {

document::Tone3 note(std::int64_t pitch, double start, double duration) {
    document::Tone3 t;
    t.id = Uuid::make();
    t.pitch = pitch;
    t.start = start;
    t.duration = duration;
    t.velocity = 90;
    return t;
}

// A track whose first 60 notes lie in the first four beats (the view) and the rest far after it.
document::Part3 track(std::size_t count) {
    document::Part3 part;
    part.id = Uuid::make();
    std::vector<document::Tone3> notes;
    notes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (i < 60) notes.push_back(note(56 + static_cast<std::int64_t>(i % 9), static_cast<double>(i % 16) * 0.25, 0.25));
        else notes.push_back(note(56 + static_cast<std::int64_t>(i % 9), 8 + static_cast<double>(i % 8000) * 0.25, 0.2));
    }
    part.notes.set(std::move(notes));
    return part;
}

double paintAndHit(editors::NoteEdit3& editor, QImage& image, int rounds) {
    const double width = image.width();
    const auto g = editor.geometry(width);
    // The first stored note: the hit test scans the whole track from the last note to reach it.
    const auto& first = editor.part().notes->front();
    const double x = g.x(first.start) + 2;
    const double y = g.y(first.pitch) + g.rowHeight() / 2;
    const auto begin = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        QPainter painter(&image);
        editors::NoteCanvas3::draw(painter, editor, frame::StudioSkin::classic, width);
        painter.end();
        editor.gesture({x, y, x, y}, width, false);
        editor.cancelGesture();
    }
    return std::chrono::duration<double>(Clock::now() - begin).count() / rounds;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::installDefaults(std::make_shared<platform::MemoryDefaults>());
    QGuiApplication app(argc, argv);

    // 1. The audition.
    document::Part3 piano;
    piano.id = Uuid::make();
    const document::Opus project = editors::NoteEdit3::auditionProject(piano, note(60, 0, 1));
    const int renders = quick ? 1 : 10;
    const auto begin = Clock::now();
    std::size_t bytes = 0;
    for (int i = 0; i < renders; ++i) {
        const engine::Bounce3 bounce = engine::Render3::bounce(project, std::nullopt, 0, std::nullopt, {}, {});
        bytes += bounce.wav(44100, 16).size();
    }
    const double audition = std::chrono::duration<double>(Clock::now() - begin).count() / renders;
    std::printf("audition render + encode: %.4f s for 0.8 s of sound: %.1f x realtime (goal >= 20), %zu bytes\n",
                audition, 0.8 / audition, bytes / static_cast<std::size_t>(renders));

    // 2. Paint and hit test, large track against small.
    std::vector<document::Bar3> bars(512);
    editors::NoteEdit3 small, large;
    for (auto* editor : {&small, &large}) {
        editor->setClock(document::BeatClock3(bars));
        editor->setPianoHeight(320);
    }
    small.setPart(track(quick ? 100 : 1000));
    large.setPart(track(quick ? 1000 : 100000));
    for (auto* editor : {&small, &large}) editor->center(60);
    QImage image(1200, 320, QImage::Format_ARGB32_Premultiplied);
    const int rounds = quick ? 2 : 200;
    paintAndHit(small, image, 2);  // warm the font and glyph caches
    const double a = paintAndHit(small, image, rounds);
    const double b = paintAndHit(large, image, rounds);
    std::printf("paint + hit test: %.3f ms with %zu notes, %.3f ms with %zu notes: %.2f x (goal <= 3)\n", a * 1e3,
                small.part().notes->size(), b * 1e3, large.part().notes->size(), b / a);
    return 0;
}
