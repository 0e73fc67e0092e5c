// The panels against real tools: the master panel's exported mix read by ffprobe and measured by
// ffmpeg's EBU R128 meter, a tempo ramp's rendered length by soxi, the fader's -6.0 by sox, and our own
// hall response by soxi and a render.
#include <gtest/gtest.h>

#include <QTest>

#include <cmath>
#include <regex>
#include <string>

#include "desk/Desk3.h"
#include "document/BeatClock3.h"
#include "engine/Render3.h"
#include "engine/RenderProjects.h"
#include "engine/Resources.h"
#include "panels/Dial3.h"
#include "panels/MasterPanel3.h"
#include "panels/Mixer3.h"
#include "panels/RoomPanel3.h"
#include "panels/TempoPanel3.h"
#include "support/Tools.h"

namespace quillmar::panels {
namespace {

using document::Opus;
using quillmar::testing::runTool;
using quillmar::testing::TempFolder;

// Returns the first capture group as a number, so each pattern needs one group that holds digits.
// Without a match it records a failure and returns NaN, which also fails the comparison it is used
// in.
double number(const std::string& text, const std::string& pattern) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(pattern))) {
        ADD_FAILURE() << "no match for " << pattern << " in:\n" << text;
        return NAN;
    }
    return std::stod(m[1]);
}

// The left channel's RMS amplitude by sox over `length` seconds from `start`.
double soxRms(const std::string& file, double start, double length) {
    const auto run = runTool({"sox", file, "-n", "remix", "1", "trim", std::to_string(start), std::to_string(length), "stat"});
    EXPECT_TRUE(run.started) << run.err;
    return number(run.output(), "RMS\\s+amplitude:\\s*([0-9.eE+-]+)");
}

// A desk over the system's own renderer, player and clock.
struct RealDesk {
    desk::Desk3 desk;
    explicit RealDesk(Opus opus) : desk(std::move(opus), desk::DeskServices3{}) {}
    // Runs an export bounce to its end and writes the delivered file.
    std::string exported(const TempFolder& folder, const std::string& name, std::string_view kind = "wav") {
        // The saving flag signals that the bounce has been delivered. It is lowered first, because
        // a flag still raised from an earlier export would end the wait at once.
        desk.setSaving(false);
        desk.bounce(kind);
        EXPECT_TRUE(QTest::qWaitFor([&] { return desk.saving(); }, 120'000)) << desk.errorValue().toStdString();
        const std::string file = folder.file(name);
        quillmar::testing::writeAll(file, desk.output().data.view());
        return file;
    }
};

Opus chords() {
    document::Part3 piano = quillmar::testing::track("钢琴", 0);
    std::vector<document::Tone3> notes;
    // Eight triads start two beats apart and last 1.8 beats each. They rise by two semitones per
    // step and start over after four: the fourth is 66, 70, 73 and the fifth is 60, 64, 67 again.
    for (int k = 0; k < 8; ++k)
        for (int p : {60, 64, 67}) notes.push_back(quillmar::testing::tone(p + (k % 4) * 2, k * 2.0, 1.8, 100));
    piano.notes = notes;
    Opus opus = quillmar::testing::project({piano}, 4);
    opus.master = Master3{};  // the panel exports through the project's own master
    return opus;
}

TEST(MasterAgainstFfmpeg, TheExportedMixIs48kHz24BitAndItsLoudnessMatchesTheMeters) {
    RealDesk real(chords());
    real.desk.setRate(48000);
    real.desk.setBits(24);
    MasterState3 master;
    master.setDeskObject(&real.desk);
    TempFolder folder;
    // The export goes through the panel's own action here, so the flag is lowered by hand before
    // it, as in the helper above.
    real.desk.setSaving(false);
    master.exportMix();
    ASSERT_TRUE(QTest::qWaitFor([&] { return real.desk.saving(); }, 120'000)) << real.desk.errorValue().toStdString();
    const std::string file = folder.file("mix.wav");
    quillmar::testing::writeAll(file, real.desk.output().data.view());

    const auto probe = runTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                "stream=sample_rate,channels,codec_name,bits_per_sample", "-of", "default=nw=1", file});
    ASSERT_TRUE(probe.started) << probe.err;
    EXPECT_NE(probe.out.find("sample_rate=48000"), std::string::npos) << probe.out;
    EXPECT_NE(probe.out.find("channels=2"), std::string::npos) << probe.out;
    EXPECT_NE(probe.out.find("codec_name=pcm_s24le"), std::string::npos) << probe.out;

    // The meters are read after the export, so that they describe the same mix as the file. The
    // figures are taken from the text the user sees.
    const std::string meters = master.meters().toStdString();
    const double lufs = number(meters, "(-?[0-9.]+) LUFS");
    const double peak = number(meters, "(-?[0-9.]+) dBTP");
    const auto loudness = runTool({"ffmpeg", "-nostats", "-hide_banner", "-i", file, "-af",
                                   "ebur128=peak=true:framelog=verbose", "-f", "null", "-"});
    ASSERT_TRUE(loudness.started) << loudness.err;
    const std::string text = loudness.output();
    // Only the closing summary counts, since the filter can also log readings along the way. When
    // the heading is missing, the minimum turns the failed search into an empty text, and the
    // number lookup then reports the failure instead of substr throwing.
    const auto summary = text.substr(std::min(text.rfind("Summary:"), text.size()));
    EXPECT_NEAR(number(summary, "I:\\s*(-?[0-9.]+) LUFS"), lufs, 0.1) << meters;
    // The panel writes dBTP and ffmpeg writes dBFS, but the filter was asked for the true peak, so
    // both figures are on the same scale.
    EXPECT_NEAR(number(summary, "Peak:\\s*(-?[0-9.]+) dBFS"), peak, 0.1) << meters;
}

TEST(TempoAgainstSoxi, AFourBarRampFrom100To140LastsItsIntegral) {
    Opus opus = quillmar::testing::project({quillmar::testing::track("空")}, 4, 100);
    RealDesk real(std::move(opus));
    TempoPanel3 tempo(&real.desk);
    // The scope comes first, so that the two tempos and the commit apply to a ramp. It spans all
    // four bars, which is why the last bar must carry the end tempo afterwards.
    tempo.setScope(Tempo3::Scope::ramp);
    ASSERT_EQ(tempo.rampCount(), 4);
    tempo.setBpm(100);
    tempo.setEndBPM(140);
    tempo.commit();
    ASSERT_EQ(real.desk.session().current().score.bars->back().endBPM, 140);
    // With no tail added, the length of the file is the length of the ramp alone.
    real.desk.setWavTail(0);
    real.desk.setRate(44100);
    TempFolder folder;
    const std::string file = real.exported(folder, "ramp.wav");
    const auto run = runTool({"soxi", "-D", file});
    ASSERT_TRUE(run.started) << run.err;
    // 16 beats whose tempo rises linearly in beats: 60·16/40·ln(140/100) seconds.
    EXPECT_NEAR(std::stod(run.out), 60.0 * 16 / 40 * std::log(1.4), 0.001) << run.out;
}

TEST(FaderAgainstSox, TheFaderReadingMinusSixIsHalfTheLevel) {
    ASSERT_EQ(Volume3::db(0.5), "-6.0");
    document::Part3 organ = quillmar::testing::track("organ", 5);
    organ.notes = std::vector<document::Tone3>{quillmar::testing::tone(57, 0, 16)};
    const Opus loud = quillmar::testing::project({organ}, 4);
    desk::Desk3 desk(loud, desk::DeskServices3{});
    // The desk receives a copy of the loud project, which stays unchanged for the comparison. The
    // two renders differ only in the volume set through the mixer.
    MixerState3 mixer;
    mixer.setDeskObject(&desk);
    mixer.setVolume(QString::fromStdString(organ.id.text()), 0.5);
    const Opus& soft = desk.session().current().score;
    ASSERT_EQ(soft.parts->front().volume, 0.5);

    TempFolder folder;
    const std::string a = folder.file("loud.wav"), b = folder.file("soft.wav");
    quillmar::testing::writeAll(a, engine::Render3::bounce(loud.checked()).wav(44100, 32).view());
    quillmar::testing::writeAll(b, engine::Render3::bounce(soft.checked()).wav(44100, 32).view());
    // Measuring five seconds from second 1 leaves out the start of the note. Half the amplitude is
    // 20·log10(0.5), about -6.02 dB, which the fader shows as -6.0.
    const double difference = 20 * std::log10(soxRms(b, 1, 5) / soxRms(a, 1, 5));
    EXPECT_NEAR(difference, -6.02, 0.05);
}

TEST(HallIRAgainstSoxi, OurResponseIsAShortStereoFileAndRendersOnceInstalled) {
    const auto path = engine::Resources::main().find("SpaceIR", "wav");
    ASSERT_TRUE(path) << "run ./setup.sh";
    const auto info = runTool({"soxi", path->string()});
    ASSERT_TRUE(info.started) << info.err;
    EXPECT_EQ(number(info.out, "Channels\\s*:\\s*([0-9]+)"), 2);
    EXPECT_EQ(number(info.out, "Sample Rate\\s*:\\s*([0-9]+)"), 44100);
    const auto seconds = runTool({"soxi", "-D", path->string()});
    EXPECT_GT(std::stod(seconds.out), 0);
    EXPECT_LE(std::stod(seconds.out), 12);

    document::Part3 piano = quillmar::testing::track("钢琴", 0);
    piano.sendA = 0.6;
    piano.notes = std::vector<document::Tone3>{quillmar::testing::tone(60, 0, 1)};
    Opus opus = quillmar::testing::project({piano}, 2);
    // The response can only be heard if the hall is on and the track sends to it, so both are set
    // before it is installed.
    opus.halls[0].enabled = true;
    desk::Desk3 desk(std::move(opus), desk::DeskServices3{});
    RoomState3 room;
    room.setDeskObject(&desk);
    room.hallIR(0);
    const Opus& score = desk.session().current().score;
    // An empty impulse means that the installation failed, and rendering on would only test the
    // dry note. The desk's error text is printed to tell why.
    ASSERT_FALSE(score.impulses[0].empty()) << desk.errorValue().toStdString();
    const auto mix = engine::Render3::bounce(score.checked(), std::nullopt, 2);
    EXPECT_GT(mix.left.size(), 44100u * 4);
    // The tail after the note holds the convolved response.
    double tail = 0;
    // Sample 66150 is 1.5 seconds in at 44100 samples per second. The loudest sample of the left
    // channel from there on must exceed 1e-4, which is -80 dB relative to full scale.
    for (std::size_t i = 66150; i < mix.left.size(); ++i) tail = std::max(tail, static_cast<double>(std::fabs(mix.left[i])));
    EXPECT_GT(tail, 1e-4);
}

}  // namespace
}  // namespace quillmar::panels
