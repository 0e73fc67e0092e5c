#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "core/Failure.h"
#include "core/Lang.h"
#include "desk/Desk3.h"
#include "patterns/StrudelDrafts3.h"
#include "patterns/StrudelPanel3.h"
#include "support/EventLoop.h"
#include "support/PatternDesk.h"

namespace {

using quillmar::Bytes;
using quillmar::Failure;
using quillmar::Uuid;
using quillmar::document::Opus;
using quillmar::patterns::StrudelDrafts3;
using quillmar::patterns::StrudelPanel3;
using quillmar::patterns::StrudelPanelServices3;
using quillmar::patterns::StrudelPlayer3;
using quillmar::patterns::StrudelTake3;
using quillmar::testing::PatternDesk;
using Mode = StrudelTake3::Mode;

// Work that waits until the test opens its gate (or the work is cancelled).
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> calls{0};
    std::atomic<int> stopped{0};
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        opened.notify_all();
    }
    void wait(std::stop_token stop) {
        ++calls;
        std::unique_lock lock(mutex);
        std::stop_callback wake(stop, [&] { opened.notify_all(); });
        opened.wait(lock, [&] { return open || stop.stop_requested(); });
        if (stop.stop_requested()) {
            ++stopped;
            throw Failure::cancelled();
        }
    }
};

struct FakePlayer : StrudelPlayer3 {
    struct Run {
        double length;
        float level;
        std::string device;
    };
    std::vector<Run>* runs;
    std::optional<std::string> refuse;
    bool stopped = false;
    double at = 0;  // the position, moved by the test as the output's clock would
    std::function<void()> end;
    void run(Bytes, double length, float level, std::string device, std::function<void()> finished, Ready ready) override {
        runs->push_back({length, level, device});
        end = finished;
        ready(refuse);
    }
    void stop() override { stopped = true; }
    double position() const override { return at; }
};

quillmar::ideas::Audition3::Clip clip(float gain, std::optional<std::string> blocked = std::nullopt) {
    quillmar::ideas::Audition3::Clip c;
    c.wav = Bytes(std::string("wav"));
    c.gain = gain;
    c.seconds = 2;
    c.blocked = std::move(blocked);
    return c;
}

// The panel over a pattern desk, its work held at a gate and its players fakes.
struct Bench : PatternDesk {
    Gate gate;
    std::vector<FakePlayer::Run> runs;
    std::vector<std::shared_ptr<FakePlayer>> players;
    std::optional<std::string> refuse;
    std::optional<std::string> blockedMix;
    std::atomic<int> compares{0};
    quillmar::testing::ThreadEnds workers;
    std::unique_ptr<StrudelPanel3> panel;

    explicit Bench(bool gated = true) {
        quillmar::Lang::setEnglish(true);
        StrudelPanelServices3 s;
        s.build = [this, gated](const std::string& text, const Opus& project, const Uuid& revision, std::int64_t bar,
                                std::int64_t cycles, bool replacing, std::stop_token stop) {
            workers.enter();
            if (gated) gate.wait(stop);
            StrudelTake3 take;
            take.original = project;
            take.project = project;
            if (!replacing) {
                quillmar::document::Part3 part;
                part.id = Uuid::make();
                part.name = "pattern";
                take.project.parts.edit().push_back(part);
            }
            take.project.strudelOriginal = Bytes(text);
            take.revision = revision;
            take.bar = bar;
            take.cycles = cycles;
            take.audio = Bytes(std::string("take"));
            take.duration = 1.5;
            return take;
        };
        s.compare = [this](const StrudelTake3&, std::stop_token stop) {
            workers.enter();
            ++compares;
            gate.wait(stop);
            return StrudelTake3::Comparison{clip(1), clip(0.5F, blockedMix)};
        };
        s.player = [this] {
            auto p = std::make_shared<FakePlayer>();
            p->runs = &runs;
            p->refuse = refuse;
            players.push_back(p);
            return p;
        };
        s.after = [this](double, std::function<void()> task) { due.push_back(std::move(task)); };
        panel = std::make_unique<StrudelPanel3>(*desk, drafts, s);
    }
    // The panel's give-up clock: every task due so far runs, as each of their delays passes.
    std::vector<std::function<void()>> due;
    void pass() {
        auto now = std::move(due);
        due.clear();
        for (auto& task : now) task();
    }
    bool settled() {
        return QTest::qWaitFor([&] { return !panel->busy(); }, 30000);
    }
    // The panel's `works` have ended and what they posted has been delivered.
    bool drained(int works) { return workers.settled(works); }
    // Opens the gate and previews the draft: true once the work is done.
    bool previewed(bool andListen = false) {
        gate.release();
        panel->preview(andListen);
        return settled();
    }
};

TEST(StrudelPanel3, TwoQuickPreviewsKeepOnlyTheSecond) {
    Bench b;
    b.panel->preview();
    EXPECT_TRUE(b.panel->busy());
    EXPECT_EQ(b.panel->status(), "Checking and rendering…");
    EXPECT_EQ(b.panel->previewLabel().toStdString(), "Cancel");
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.gate.calls == 1; }, 30000));
    b.drafts.setText("note(\"c4\")");  // the second preview is of another text
    b.panel->preview();
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.gate.calls == 2 && b.gate.stopped == 1; }, 30000));
    b.gate.release();
    ASSERT_TRUE(b.settled());
    ASSERT_TRUE(b.drained(2));
    ASSERT_TRUE(b.panel->current());
    EXPECT_EQ(b.panel->current()->project.strudelOriginal->string(), "note(\"c4\")");
    EXPECT_EQ(b.panel->status(), "");
    EXPECT_EQ(b.panel->message(), "New tracks only. One undo removes the import.");
    EXPECT_EQ(b.panel->summary(), "Tracks added 1 · Notes 0 · 1.50 s");
}

TEST(StrudelPanel3, CancelAndEditingDropTheWork) {
    Bench b;
    b.panel->preview();
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.gate.calls == 1; }, 30000));
    b.panel->cancelRender();
    EXPECT_FALSE(b.panel->busy());
    EXPECT_EQ(b.panel->status(), "");
    EXPECT_TRUE(QTest::qWaitFor([&] { return b.gate.stopped == 1; }, 30000));

    // Editing during a render invalidates it; a result built for the old text never appears.
    b.panel->preview();
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.gate.calls == 2; }, 30000));
    b.panel->setCode(b.panel->code() + " ");
    EXPECT_FALSE(b.panel->busy());
    b.gate.release();
    ASSERT_TRUE(b.drained(2));
    EXPECT_FALSE(b.panel->hasTake());
}

TEST(StrudelPanel3, ListeningModesComparisonAndBlockedClips) {
    Bench b;
    ASSERT_TRUE(b.previewed());
    ASSERT_TRUE(b.panel->current());
    b.desk->setDevice("device-7");

    // New tracks play the take at 0.7 without rendering.
    b.panel->listen();
    ASSERT_EQ(b.runs.size(), 1u);
    EXPECT_EQ(b.runs[0].level, 0.7F);
    EXPECT_EQ(b.runs[0].length, 1.5);
    EXPECT_EQ(b.runs[0].device, "device-7");
    EXPECT_EQ(b.panel->listenLabel().toStdString(), "Stop");
    // A mode change while playing stops the player.
    b.panel->setSelection(static_cast<int>(Mode::mix));
    EXPECT_FALSE(b.panel->playing());
    EXPECT_TRUE(b.players[0]->stopped);
    EXPECT_EQ(b.panel->message(), "Listen renders the original and mix with project routing.");

    // The mix renders the comparison once, then plays at its gain; a second Listen stops.
    b.panel->listen();
    EXPECT_EQ(b.panel->status(), "Rendering original and mix…");
    b.panel->setSelection(static_cast<int>(Mode::original));  // refused while busy
    EXPECT_EQ(b.panel->mode(), Mode::mix);
    ASSERT_TRUE(b.settled());
    ASSERT_EQ(b.runs.size(), 2u);
    EXPECT_EQ(b.runs[1].level, 0.5F);
    b.panel->listen();
    EXPECT_FALSE(b.panel->playing());
    b.panel->setSelection(static_cast<int>(Mode::original));
    b.panel->listen();
    EXPECT_EQ(b.compares, 1);
    EXPECT_EQ(b.runs.back().level, 1.0F);
    EXPECT_EQ(b.panel->message(), "Original and mix use the same range and matched levels.");

    // A player whose output stands still times out.
    EXPECT_TRUE(b.panel->playing());
    b.pass();
    EXPECT_FALSE(b.panel->playing());
    EXPECT_EQ(b.panel->status(), "Audio timed out. Check your output device.");
}

// A busy desktop plays the take late: while its output's clock moves, however slowly, it plays on past
// any allowance for its length, and its end is an end.
TEST(StrudelPanel3, ASlowOutputPlaysToItsEnd) {
    Bench b;
    ASSERT_TRUE(b.previewed());
    b.panel->listen();
    ASSERT_TRUE(b.panel->playing());
    auto& player = *b.players.back();
    for (int check = 0; check < 20; ++check) {
        player.at += 0.05;
        b.pass();
    }
    // Longer than the take by the wall clock too: only the output's clock counts.
    QTest::qWait(static_cast<int>(b.runs.back().length * 1000) + 500);
    EXPECT_TRUE(b.panel->playing()) << b.panel->status();
    player.end();
    EXPECT_FALSE(b.panel->playing());
    EXPECT_EQ(b.panel->status(), "");
    b.pass();
    EXPECT_EQ(b.panel->status(), "") << "no give-up after the end";
}

TEST(StrudelPanel3, ABlockedMixCannotBeHeard) {
    Bench b;
    b.blockedMix = "This take sounds identical to the original. Try another phrase or direction.";
    ASSERT_TRUE(b.previewed());
    b.panel->setSelection(static_cast<int>(Mode::mix));
    b.panel->listen();
    ASSERT_TRUE(b.settled());
    EXPECT_TRUE(b.runs.empty());
    EXPECT_FALSE(b.panel->canListen());
    EXPECT_EQ(b.panel->message(), *b.blockedMix);
    b.panel->setSelection(static_cast<int>(Mode::original));
    EXPECT_TRUE(b.panel->canListen());
}

// The save dialog's outcome shows on the status line: the saved name, or the failure's words.
TEST(StrudelPanel3, AnExportIsConfirmedOrItsFailureShown) {
    Bench b;
    b.panel->exportFinished(QStringLiteral("Night-preview.wav"), {});
    EXPECT_EQ(b.panel->status(), "Exported Night-preview.wav");
    b.panel->exportFinished({}, QStringLiteral("Disk full"));
    EXPECT_EQ(b.panel->status(), "Disk full");
}

TEST(StrudelPanel3, APlayerThatCannotStartShowsItsMessage) {
    Bench b;
    b.refuse = "所选设备不可用，请在母带面板重新选择";
    ASSERT_TRUE(b.previewed(true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !b.runs.empty(); }, 30000));
    EXPECT_FALSE(b.panel->playing());
    EXPECT_NE(b.panel->status(), "");
}

TEST(StrudelPanel3, AProjectChangeDuringAComparisonDropsIt) {
    Bench b;
    ASSERT_TRUE(b.previewed());
    b.gate.open = false;
    b.panel->setSelection(static_cast<int>(Mode::mix));
    b.panel->listen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.compares == 1; }, 30000));
    Opus changed = b.project();
    changed.title = "Changed";
    b.desk->install(changed);
    EXPECT_FALSE(b.panel->busy());
    EXPECT_FALSE(b.panel->hasTake());
    b.gate.release();
    ASSERT_TRUE(b.drained(2));
    EXPECT_FALSE(b.panel->comparison());
    EXPECT_TRUE(b.runs.empty());
}

TEST(StrudelPanel3, WritingAndTheWriteButton) {
    Bench b;
    QSignalSpy leave(b.panel.get(), &StrudelPanel3::leaveRequested);
    // Update mode with a take that keeps the track count, over a project without a link: the desk
    // installs an unchanged project, so the write button stays off.
    b.panel->setUpdate(true);
    ASSERT_TRUE(b.previewed());
    ASSERT_TRUE(b.panel->current());
    EXPECT_EQ(b.panel->writeLabel().toStdString(), "Update linked tracks");
    EXPECT_EQ(b.panel->message(), "Only linked notes in this region will change. Undo once to restore them.");
    EXPECT_EQ(b.panel->summary(), "Updated tracks 0 · 1.50 s");

    b.panel->setUpdate(false);
    ASSERT_TRUE(b.previewed());
    ASSERT_TRUE(b.panel->canWrite());
    EXPECT_EQ(b.panel->writeLabel().toStdString(), "Add tracks");
    b.panel->write();
    EXPECT_EQ(leave.count(), 1) << b.desk->error() << "|" << b.panel->status();
    EXPECT_EQ(b.project().parts->size(), 2u);
    // The write changed the project, which dropped the take: nothing more to write.
    EXPECT_FALSE(b.panel->hasTake());
    EXPECT_FALSE(b.panel->canWrite());
    b.panel->write();
    EXPECT_EQ(leave.count(), 1);
    EXPECT_EQ(b.project().parts->size(), 2u);
}

}  // namespace

TEST(StrudelPanel3, LeavingWithAnUnsavedDraftAsksFirst) {
    Bench b;
    QSignalSpy leave(b.panel.get(), &StrudelPanel3::leaveRequested);
    auto ops = StrudelDrafts3::FileOps::real();
    ops.write = [](const std::filesystem::path&, std::string_view) { throw Failure("disk full"); };
    b.drafts.setFileOps(ops);
    b.panel->setCode("note(\"e4\")");

    b.panel->returnToArrangement();
    EXPECT_TRUE(b.drafts.needsExport());
    EXPECT_TRUE(b.panel->unsaved());
    EXPECT_EQ(leave.count(), 0);
    // The question is up: the draft's Edit-menu items are gone until it closes.
    b.panel->leaveAnyway();
    EXPECT_FALSE(b.panel->unsaved());
    EXPECT_EQ(leave.count(), 1);

    // A write leaves the same way: the tracks are in, and the unsaved draft is asked about first.
    ASSERT_TRUE(b.previewed());
    ASSERT_TRUE(b.panel->canWrite());
    b.panel->write();
    EXPECT_EQ(b.project().parts->size(), 2u);
    EXPECT_TRUE(b.panel->unsaved());
    EXPECT_EQ(leave.count(), 1);
    b.panel->leaveAnyway();
    EXPECT_EQ(leave.count(), 2);

    // Once saving works again, returning leaves at once.
    b.drafts.setFileOps(StrudelDrafts3::FileOps::real());
    b.panel->returnToArrangement();
    EXPECT_FALSE(b.panel->unsaved());
    EXPECT_EQ(leave.count(), 3);
}

TEST(StrudelPanel3, ASavedPositionBelongsToItsDraft) {
    Bench b;
    const QString first = QString::fromStdString(b.drafts.selected().text());
    b.drafts.savePosition(first, 12, 3, 240);
    EXPECT_EQ(b.drafts.position(), (quillmar::patterns::StrudelPosition3{12, 3, 240}));
    // A write from an editor built for another draft, or with a nonsense scroll, changes nothing.
    b.drafts.savePosition("another", 1, 1, 1);
    b.drafts.savePosition(first, 1, 1, std::nan(""));
    b.drafts.savePosition(first, -1, 0, 0);
    EXPECT_EQ(b.drafts.position(), (quillmar::patterns::StrudelPosition3{12, 3, 240}));
    EXPECT_EQ(b.drafts.property("position").toMap().value("scrollY").toDouble(), 240);
}

// What stops the panel's sound from outside: another audition on the desk, the window leaving the active
// phase, and the panel leaving the screen. Each stops listening; the phase and the disappearance save the
// drafts; only the disappearance drops the take.
TEST(StrudelPanel3, AnotherAuditionThePhaseAndDisappearingStopTheSound) {
    Bench b;
    int writes = 0;
    auto ops = StrudelDrafts3::FileOps::real();
    const auto write = ops.write;
    ops.write = [&](const std::filesystem::path& path, std::string_view bytes) {
        ++writes;
        write(path, bytes);
    };
    b.drafts.setFileOps(ops);
    ASSERT_TRUE(b.previewed());
    b.gate.open = false;

    // Another sound on the desk: listening and a render in flight both stop, the take stays.
    b.panel->listen();
    ASSERT_TRUE(b.panel->playing());
    emit b.desk->stopAudition();
    EXPECT_FALSE(b.panel->playing());
    EXPECT_TRUE(b.players.back()->stopped);
    EXPECT_TRUE(b.panel->hasTake());
    b.panel->setSelection(static_cast<int>(Mode::mix));  // a comparison renders at the gate
    b.panel->listen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.compares == 1; }, 30000));
    ASSERT_TRUE(b.panel->busy());
    emit b.desk->stopAudition();
    EXPECT_FALSE(b.panel->busy());
    EXPECT_TRUE(QTest::qWaitFor([&] { return b.gate.stopped == 1; }, 30000));

    // The window going inactive: the same, and the edited draft is written at once.
    b.panel->setSelection(static_cast<int>(Mode::newTracks));
    ASSERT_TRUE(b.previewed());
    b.panel->listen();
    ASSERT_TRUE(b.panel->playing());
    b.panel->phaseChanged(0);
    EXPECT_TRUE(b.panel->playing());
    b.drafts.savePosition(QString::fromStdString(b.drafts.selected().text()), 1, 0, 0);
    const int before = writes;
    b.panel->phaseChanged(1);
    EXPECT_FALSE(b.panel->playing());
    EXPECT_TRUE(b.panel->hasTake());
    EXPECT_GT(writes, before);

    // Leaving the screen drops the take as well.
    b.panel->listen();
    ASSERT_TRUE(b.panel->playing());
    b.panel->disappeared();
    EXPECT_FALSE(b.panel->playing());
    EXPECT_FALSE(b.panel->hasTake());
}
