/*
 * Checks how the note editor plays a single note on request: it builds a tiny project, has it
 * rendered, and hands the result as WAV bytes to a player. A fake renderer holds each render until
 * the test finishes or fails it, and recording players note what they were asked to play, so
 * cancelling and errors can be stepped through in order. The last test uses the real renderer and
 * measures the sound with sox.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>

#include "Fixture.h"
#include "support/EventLoop.h"

namespace quillmar::editors {
namespace {

using document::Tone3;
using quillmar::testing::spin;
using testing::Editing;
using testing::project;
using testing::tone;

// Players the editor made, with what each was asked to play.
struct Players {
    struct Run {
        Bytes wav;
        double from = 0, length = 0;
        float level = 0;
        std::string device;
        // The editor's callback. A test calls it with a message to act as a player that could not
        // start.
        NotePreview3::Ready ready;
        bool stopped = false;
    };
    // Shared with the player, so a run can still be examined after the editor has dropped the
    // player that made it.
    std::vector<std::shared_ptr<Run>> runs;

    // The returned function keeps a pointer to this object, so it must not be called once the
    // object is gone.
    NotePreview3::Maker maker() {
        return [this] {
            class Player final : public NotePreview3 {
            public:
                explicit Player(Players& owner) : owner_(owner) {}
                void run(Bytes wav, double from, double length, float level, std::string device, Ready ready) override {
                    run_ = std::make_shared<Run>(Run{std::move(wav), from, length, level, std::move(device), std::move(ready)});
                    owner_.runs.push_back(run_);
                }
                void stop() override {
                    // Stopping a player that was never run does nothing.
                    if (run_) run_->stopped = true;
                }

            private:
                Players& owner_;
                std::shared_ptr<Run> run_;
            };
            return std::make_unique<Player>(*this);
        };
    }
};

engine::Bounce3 silence() {
    engine::Bounce3 b;
    b.left.assign(100, 0.f);
    b.right.assign(100, 0.f);
    return b;
}

TEST(NoteAudition, TheAuditionProjectIsOneNoteInOneTwoFourBarAt150) {
    // Start 7.5, length 3.0 and lag 0.05 are all values the audition must replace: the note is
    // moved to 0, shortened to 1.0 and loses its lag.
    Tone3 long_ = tone(64, 7.5, 3.0);
    long_.lag = 0.05;
    Editing e(project(0, {long_}));
    Players players;
    e.editor->setPreviewMaker(players.maker());
    e.editor->sound(long_);
    ASSERT_TRUE(e.fakes.renderer->waitForCalls(1));
    const auto call = e.fakes.renderer->call(0);
    ASSERT_EQ(call.opus.bars->size(), 1u);
    EXPECT_EQ(call.opus.bars->front().n, 2);
    EXPECT_EQ(call.opus.bars->front().d, 4);
    EXPECT_EQ(call.opus.bars->front().bpm, 150);
    EXPECT_EQ(call.opus.bars->front().endBPM, 150);
    ASSERT_EQ(call.opus.parts->size(), 1u);
    const auto& track = call.opus.parts->front();
    ASSERT_EQ(track.notes->size(), 1u);
    EXPECT_EQ(track.notes->front().start, 0);
    EXPECT_EQ(track.notes->front().lag, 0);
    EXPECT_EQ(track.notes->front().duration, 1.0);
    EXPECT_FALSE(track.mute);
    EXPECT_FALSE(track.sidechain);
    EXPECT_FALSE(call.solo);
    EXPECT_EQ(call.tail, 0);

    // The render is held until this call, so the player can appear only afterwards. Its arrival
    // needs the event loop, hence the spin.
    e.fakes.renderer->finish(0, silence());
    ASSERT_TRUE(spin([&] { return !players.runs.empty(); }));
    const auto& run = *players.runs.front();
    EXPECT_EQ(run.from, 0);
    EXPECT_EQ(run.length, 1.0);
    EXPECT_FLOAT_EQ(run.level, 0.7f);
    EXPECT_EQ(run.device, "");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(run.wav.data()), 4), "RIFF");
    EXPECT_TRUE(e.editor->playing());
}

TEST(NoteAudition, AQuickSecondAuditionCancelsTheFirstAndOnlyItPlays) {
    Editing e(project(0, {}));
    Players players;
    e.editor->setPreviewMaker(players.maker());
    e.editor->sound(tone(60, 0, 0.1));
    ASSERT_TRUE(e.fakes.renderer->waitForCalls(1));
    e.editor->sound(tone(67, 0, 0.1));
    ASSERT_TRUE(e.fakes.renderer->waitForCalls(2));
    EXPECT_TRUE(e.fakes.renderer->waitForEnd(0));  // the first render saw its stop
    EXPECT_EQ(e.fakes.renderer->call(1).opus.parts->front().notes->front().pitch, 67);
    // A very short note is lengthened: 0.1 becomes 0.33. Together with the cut from 3.0 to 1.0
    // above, this shows both ends of the range.
    EXPECT_EQ(e.fakes.renderer->call(1).opus.parts->front().notes->front().duration, 0.33);
    e.fakes.renderer->finish(1, silence());
    ASSERT_TRUE(spin([&] { return !players.runs.empty(); }));
    // Keeps the event loop going a little longer, so a late result of the cancelled render would
    // have time to show up as a second player or a message.
    spin({}, std::chrono::milliseconds(100));
    EXPECT_EQ(players.runs.size(), 1u);
    EXPECT_TRUE(e.editor->info().empty());
    EXPECT_EQ(e.fakes.renderer->calls(), 2u);
}

TEST(NoteAudition, FailuresGoToTheAlertAndCancelledRendersShowNothing) {
    Editing e(project(0, {}));
    Players players;
    e.editor->setPreviewMaker(players.maker());
    e.editor->sound(tone(60, 0, 1));
    ASSERT_TRUE(e.fakes.renderer->waitForCalls(1));
    e.fakes.renderer->fail(0, "混响或母带参数越界");
    ASSERT_TRUE(spin([&] { return !e.editor->info().empty(); }));
    EXPECT_EQ(e.editor->info(), "混响或母带参数越界");
    // info() holds the message as it was raised; alertText() gives it in the chosen language.
    e.editor->setEnglish(true);
    EXPECT_EQ(e.editor->alertText(), "Reverb or mastering parameters are out of range.");
    EXPECT_TRUE(players.runs.empty());
    // Cleared so that the empty message checked after the cancelled render means something.
    e.editor->clearInfo();

    e.editor->sound(tone(60, 0, 1));
    ASSERT_TRUE(e.fakes.renderer->waitForCalls(2));
    e.editor->stop();
    EXPECT_TRUE(e.fakes.renderer->waitForEnd(1));
    spin({}, std::chrono::milliseconds(100));
    EXPECT_TRUE(e.editor->info().empty());
    EXPECT_TRUE(players.runs.empty());

    // The player cannot start: its message shows and the audition stops.
    e.fakes.renderer->setImmediate(silence());
    e.editor->sound(tone(60, 0, 1));
    ASSERT_TRUE(spin([&] { return !players.runs.empty(); }));
    // The checks follow with no spin in between, so the editor has to handle the callback before
    // it returns.
    players.runs.back()->ready(std::string("音频输出未就绪"));
    EXPECT_EQ(e.editor->info(), "音频输出未就绪");
    EXPECT_TRUE(players.runs.back()->stopped);
    EXPECT_FALSE(e.editor->playing());
}

// soxi's answer for one WAV property.
std::string soxi(const QString& flag, const QString& file) {
    // Gives the bare value without its newline. If soxi cannot run, the result is empty and the
    // caller's check fails.
    QProcess p;
    p.start(QStringLiteral("soxi"), {flag, file});
    p.waitForFinished(10000);
    return p.readAllStandardOutput().trimmed().toStdString();
}

TEST(NoteAudition, TheRealRenderIsAnAudibleSecondOfSixteenBitWav) {
    document::Opus opus = project(0, {});
    auto desk = std::make_unique<desk::Desk3>(opus);  // the system's renderer with the built-in samples
    // Declared after the desk and so destroyed before it, because the editor is given a plain
    // pointer to the desk.
    NoteEdit3 editor;
    editor.setDesk(desk.get());
    Bytes captured;
    editor.setPreviewMaker([&captured] {
        class Keep final : public NotePreview3 {
        public:
            explicit Keep(Bytes& into) : into_(into) {}
            void run(Bytes wav, double, double, float, std::string, Ready) override { into_ = std::move(wav); }
            void stop() override {}

        private:
            Bytes& into_;
        };
        return std::make_unique<Keep>(captured);
    });
    editor.sound(tone(60, 0, 1));
    // Waits for sound or an error message, so a failed render is reported at once and not after
    // the full 30 seconds.
    ASSERT_TRUE(spin([&] { return !captured.empty() || !editor.info().empty(); }, std::chrono::seconds(30)))
        << editor.info();
    ASSERT_TRUE(editor.info().empty()) << editor.info();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("audition.wav"));
    {
        // The inner block closes the stream, so all bytes are in the file before the tools read
        // it.
        std::ofstream out(file.toStdString(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(captured.data()), static_cast<std::streamsize>(captured.size()));
    }
    EXPECT_EQ(soxi(QStringLiteral("-r"), file), "44100");
    EXPECT_EQ(soxi(QStringLiteral("-b"), file), "16");
    // Two beats at 150 per minute last 2 × 60 / 150 = 0.8 seconds, and the audition asks for no
    // tail.
    EXPECT_NEAR(std::stod(soxi(QStringLiteral("-D"), file)), 0.8, 0.05);
    QProcess stat;
    stat.start(QStringLiteral("sox"), {file, QStringLiteral("-n"), QStringLiteral("stat")});
    stat.waitForFinished(10000);
    // sox prints its statistics to standard error, not to standard output.
    const QString report = QString::fromUtf8(stat.readAllStandardError());
    // Takes the text between the label and the end of its line. The spaces in the label must match
    // the report exactly; otherwise the text is empty, converts to 0 and fails the check, as pure
    // silence would.
    const auto line = report.section(QStringLiteral("RMS     amplitude:"), 1).section(QLatin1Char('\n'), 0, 0).trimmed();
    EXPECT_GT(line.toDouble(), 0.001) << report.toStdString();
}

}  // namespace
}  // namespace quillmar::editors
