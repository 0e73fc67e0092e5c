#pragma once

#include <QCoreApplication>

#include <memory>
#include <string>
#include <vector>

#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "document/Opus.h"
#include "editors/NoteEdit3.h"
#include "frame/Feedback3.h"
#include "frame/StudioLanguage.h"

// A note editor over a real desk of fakes, as the dock gives it: the focused track, its clock, the
// playhead and `apply` all come from the desk.
namespace quillmar::editors::testing {

inline document::Tone3 tone(std::int64_t pitch, double start, double duration, std::int64_t velocity = 88) {
    document::Tone3 t;
    t.id = Uuid::make();
    t.pitch = pitch;
    t.start = start;
    t.duration = duration;
    t.velocity = velocity;
    return t;
}

inline document::Opus project(std::int64_t instrument, std::vector<document::Tone3> notes,
                              std::vector<document::Bar3> bars = {}) {
    document::Opus opus;
    if (!bars.empty()) opus.bars.set(std::move(bars));
    document::Part3 part = opus.parts->front();
    part.instrument = instrument;
    part.name = "Lead";
    part.notes.set(std::move(notes));
    opus.parts.set({part});
    return opus;
}

inline document::Bar3 bar(std::int64_t n, std::int64_t d) {
    document::Bar3 b;
    b.n = n;
    b.d = d;
    return b;
}

struct Editing {
    desk::testing::FakeDeskServices3 fakes;
    std::unique_ptr<desk::Desk3> desk;
    std::unique_ptr<NoteEdit3> editor;
    static constexpr double width = 46 + 400;  // 100 points per beat with the window of 4 beats
    static constexpr double height = 19 + 9 * 20;  // 20-point rows over nine rows

    explicit Editing(document::Opus opus, bool english = false) {
        frame::StudioLanguage::shared().setEnglish(english);
        desk = std::make_unique<desk::Desk3>(std::move(opus), fakes.services());
        editor = std::make_unique<NoteEdit3>();
        editor->setPianoHeight(height);
        editor->setDesk(desk.get());
        editor->appear();
    }

    std::size_t undos() const { return desk->session().commands().ledger.past.size(); }
    const document::Part3& part() const { return desk->session().current().score.parts->front(); }
    const std::vector<document::Tone3>& notes() const { return *part().notes; }

    // One tap (a change and an end at one point) or one drag, in canvas points.
    void tap(double x, double y) { drag(x, y, x, y); }
    void drag(double x0, double y0, double x1, double y1) {
        editor->gesture({x0, y0, x0, y0}, width, false);
        if (x1 != x0 || y1 != y0) editor->gesture({x0, y0, x1, y1}, width, false);
        editor->gesture({x0, y0, x1, y1}, width, true);
    }
    // The canvas point of a beat and of the middle of a pitch's row.
    double x(double beat) const { return editor->geometry(width).x(beat); }
    double y(std::int64_t pitch) const { return editor->geometry(width).y(pitch) + editor->geometry(width).rowHeight() / 2; }
};

}  // namespace quillmar::editors::testing
