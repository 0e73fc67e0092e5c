/*
 * Checks Audition3 in two layers: first its refusals and window arithmetic, then finished WAV
 * clips measured with ffmpeg, soxi and cmp. Tests start from a synthetic project, pick a phrase or
 * a time window in it, and compare the refusal text or the clip's bytes and figures. Most refusals
 * pass through message(), which turns an exception into a string, so accepted and refused cases
 * share one kind of comparison. The second half needs those three tools on the machine and keeps
 * its clips in a temporary folder. Expected texts are Chinese unless a Language object in scope
 * selects English.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "core/Failure.h"
#include "frame/Language.h"
#include "ideas/ArrangementPlugin3.h"
#include "ideas/Audition3.h"
#include "IdeasFixture.h"
#include "support/Tools.h"

namespace quillmar::ideas {
namespace {

using namespace fixture;
namespace fs = std::filesystem;

// `bars` bars of one beat at 60 BPM, one second each, so bar numbers are seconds.
Opus seconds(std::size_t bars, std::size_t tracks = 2) {
    Bar3 bar;
    bar.n = 1;
    bar.d = 4;
    bar.bpm = bar.endBPM = 60;
    Opus opus;
    opus.bars.set(std::vector<Bar3>(bars, bar));
    std::vector<Part3> parts;
    for (std::size_t t = 0; t < tracks; ++t) {
        Part3 p;
        p.id = Uuid::make();
        p.name = t == 0 ? "钢琴" : "Bass " + std::to_string(t);
        p.instrument = t == 0 ? 0 : 2;
        std::vector<Tone3> notes;
        // The first track gets a note in each bar, the others a two-beat note in every second bar.
        // With an even bar count the last of those ends with the song: in 8 bars it starts at 6
        // and ends at 8.
        for (std::size_t b = 0; b < bars; b += t == 0 ? 1 : 2)
            notes.push_back(tone(static_cast<double>(b), t == 0 ? 60 + static_cast<int>(b % 12) : 40, t == 0 ? 1 : 2));
        p.notes.set(notes);
        parts.push_back(p);
    }
    opus.parts.set(parts);
    return opus.checked();
}

std::set<Uuid> ids(const Opus& opus) {
    std::set<Uuid> out;
    for (const Part3& p : *opus.parts) out.insert(p.id);
    return out;
}

// What the arrangement host does with a transform: onset indices per track over the complete notes,
// one edit per changed note.
Candidate3 transformed(const Opus& project, const Selection3& s, const NoteTransform3& transform) {
    NoteProposal3 proposal{1, s.base, {}};
    for (const Part3& part : *project.parts) {
        if (!s.tracks.contains(part.id)) continue;
        // The set holds each start once and in order, so the notes of a chord share an index:
        // complete notes at 4, 4 and 6 get onsets 0, 0 and 1.
        std::set<double> starts;
        for (const Tone3& t : *part.notes)
            if (s.complete(t)) starts.insert(t.start);
        for (const Tone3& t : *part.notes) {
            if (!s.complete(t)) continue;
            // The lookup can't miss, because starts was filled from the same notes under the same
            // complete() test.
            const auto onset = static_cast<std::int64_t>(std::distance(starts.begin(), starts.find(t.start)));
            const Tone3 changed = transform.transform(t, onset);
            if (!(changed == t)) proposal.edits.push_back(write(part.id, changed));
        }
    }
    return Candidate3(project, s, proposal, transform.name());
}

// Runs f and reduces its outcome to a string: the text of an OpusError, "(invalid)" for an invalid
// Failure whatever its wording, the message of another Failure, or "(passed)" when nothing is
// thrown. Other exception types go through to the test framework.
std::string message(const std::function<void()>& f) {
    try {
        f();
    } catch (const OpusError& e) {
        return e.message();
    } catch (const Failure& e) {
        return e.isInvalid() ? "(invalid)" : e.message();
    }
    return "(passed)";
}

TEST(Audition3Test, PreflightRefusesPluginsLongWindowsAndInaudibleTracksInThatOrder) {
    const Opus base = seconds(200);
    const Uuid piano = base.parts->at(0).id, bass = base.parts->at(1).id;
    // Each case edits its own copy of base, so no change leaks into the next case, while the track
    // ids stay those held in piano and bass.
    auto change = [&](std::function<void(std::vector<Part3>&)> f) {
        Opus o = base;
        f(o.parts.edit());
        return o;
    };
    const std::string tooLong = Audition3::lengthMessage(false);
    const std::string plugins = Audition3::pluginMessage(false);
    const std::string pianoMuted = Audition3::inaudibleMessage("钢琴", false);
    const std::string bassMuted = Audition3::inaudibleMessage("Bass 1", false);
    struct Case {
        const char* name;
        Opus project;
        std::int64_t first, count;
        std::set<Uuid> tracks;
        std::string outcome;
    };
    // The length cases sit on both sides of a 90 s window, which adds 2 s before the phrase, cut
    // at 0, and 3 s after it. 85 s from 10 spans 8 to 98 and passes; 86 s spans 8 to 99 and fails.
    // From 0 there is no lead-in, so 87 s still fits. The last cases break two rules at once to
    // fix the order: plug-ins first, then length, then audibility.
    const std::vector<Case> cases{
        {"85 s from 10 s", base, 10, 85, {piano}, "(passed)"},
        {"86 s in the middle", base, 10, 86, {piano}, tooLong},
        {"87 s from 0", base, 0, 87, {piano}, "(passed)"},
        {"88 s from 0", base, 0, 88, {piano}, tooLong},
        {"88 s from 1", base, 1, 88, {piano}, tooLong},
        {"a muted selected track", change([](auto& p) { p[0].mute = true; }), 4, 4, {piano, bass}, pianoMuted},
        {"a muted unselected track", change([](auto& p) { p[1].mute = true; }), 4, 4, {piano}, "(passed)"},
        {"an unselected solo", change([](auto& p) { p[1].solo = true; }), 4, 4, {piano, bass}, pianoMuted},
        {"a selected solo", change([](auto& p) { p[1].solo = true; }), 4, 4, {bass}, "(passed)"},
        {"volume 0", change([](auto& p) { p[1].volume = 0; }), 4, 4, {piano, bass}, bassMuted},
        {"volume 0 with a volume curve",
         change([](auto& p) {
             // A volume curve with a knot outweighs a volume of 0, so the track counts as audible.
             p[1].volume = 0;
             p[1].curves.edit()["volume"] = {document::Knot3{0, 0.8}};
         }),
         4, 4, {piano, bass}, "(passed)"},
        {"volume 0 with an empty volume curve",
         change([](auto& p) {
             p[1].volume = 0;
             // A curve entry without knots doesn't count as a curve, so the volume of 0 decides.
             p[1].curves.edit()["volume"] = {};
         }),
         4, 4, {piano, bass}, bassMuted},
        {"an LV2 insert on an unselected track", change([](auto& p) { p[1].au = "lv2"; }), 4, 4, {piano}, plugins},
        {"an LV2 instrument before a long window", change([](auto& p) { p[0].auInstrument = "lv2"; }), 0, 100, {piano},
         plugins},
        {"a long window before a muted track", change([](auto& p) { p[0].mute = true; }), 0, 100, {piano}, tooLong},
    };
    for (const Case& c : cases) {
        const Selection3 s(c.project, "b", c.first, c.count, c.tracks);
        EXPECT_EQ(message([&] { Audition3::preflight(c.project, s); }), c.outcome) << c.name;
    }
}

TEST(Audition3Test, PreflightSpeaksTheLanguageOfTheMomentAndNamesTracksByTheirLabel) {
    Opus o = seconds(8);
    o.parts.edit()[0].mute = true;
    const Selection3 s(o, "b", 0, 4, ids(o));
    Language english(true);
    EXPECT_EQ(message([&] { Audition3::preflight(o, s); }),
              "“" + frame::label("钢琴", true) + "” is inaudible. Deselect it or check mute, solo and volume.");
    // Without this, the expectation above would also hold if the label were just the raw track
    // name.
    EXPECT_NE(frame::label("钢琴", true), "钢琴");
    // The piano is still muted here, so the new text also shows that the plug-in refusal comes
    // before the mute.
    o.parts.edit()[1].au = "lv2";
    EXPECT_EQ(message([&] { Audition3::preflight(o, s); }),
              "This project uses LV2 plug-ins. Remove the plug-ins in a copy before auditioning.");
    Language chinese(false);
    EXPECT_EQ(message([&] { Audition3::preflight(o, s); }), "工程含 LV2 插件。请在副本中移除插件再试听。");
}

TEST(Audition3Test, TheWindowRunsFromTwoSecondsBeforeToThreeAfterAndEndsBy900Seconds) {
    const Opus o = seconds(100);
    // Bars 10 to 94 last from 10 s to 95 s, which gives 8 to 98. In the next line the phrase
    // starts at 1 s, and its lead-in is cut at 0 instead of reaching -1.
    EXPECT_EQ(Audition3::window(Selection3(o, "b", 10, 85, ids(o))), std::make_pair(8.0, 98.0));
    EXPECT_EQ(Audition3::window(Selection3(o, "b", 1, 4, ids(o))), std::make_pair(0.0, 8.0));

    // 899 s: one bar of 1 s, then 449 bars of 2 s.
    Opus late = o;
    std::vector<Bar3> bars(1, o.bars->front());
    Bar3 two = o.bars->front();
    two.n = 2;
    bars.insert(bars.end(), 449, two);
    late.bars.set(bars);
    // Bar 449 is the last one and runs from 897 s to 899 s. The window starts at 895, and its end
    // is held at 900 where the 3 s tail would reach 902.
    const Selection3 last(late, "b", 449, 1, ids(late));
    EXPECT_EQ(last.clock.seconds(last.end), 899);
    EXPECT_EQ(Audition3::window(last), std::make_pair(895.0, 900.0));
    EXPECT_NO_THROW(Audition3::preflight(late, last));
}

TEST(Audition3Test, RenderTakesOneToThreeCandidatesOfOnePhrase) {
    const Opus o = seconds(8);
    const Selection3 s(o, "b", 2, 2, ids(o));
    // In the piano track, note 2 starts in bar 2, the first bar of the phrase, so the edit lies
    // inside both selections below.
    Tone3 t = o.parts->at(0).notes->at(2);
    t.velocity = 50;
    const Candidate3 c(o, s, NoteProposal3{1, "b", {write(o.parts->at(0).id, t)}}, "c");
    // Same base and same first bar, but one bar longer: c and other differ in their phrase, which
    // is enough for render to refuse them together.
    const Selection3 wider(o, "b", 2, 3, ids(o));
    const Candidate3 other(o, wider, NoteProposal3{1, "b", {write(o.parts->at(0).id, t)}}, "d");
    EXPECT_EQ(message([&] { Audition3::render(o, {}, false); }), "(invalid)");
    EXPECT_EQ(message([&] { Audition3::render(o, {c, c, c, c}, false); }), "(invalid)");
    EXPECT_EQ(message([&] { Audition3::render(o, {c, other}, false); }), "(invalid)");

    Opus plugged = o;
    plugged.parts.edit()[1].au = "lv2";
    EXPECT_EQ(message([&] { Audition3::render(plugged, {c}, false); }), Audition3::pluginMessage(false));

    std::stop_source stop;
    // The stop is requested before the call, so the outcome doesn't depend on timing. The
    // exception is caught here rather than in message(), which would drop whether it was a
    // cancellation.
    stop.request_stop();
    try {
        Audition3::render(o, {c}, false, stop.get_token());
        ADD_FAILURE() << "rendered after a stop";
    } catch (const Failure& e) {
        EXPECT_TRUE(e.isCancelled());
    }
}

// A window that spans no whole frame, and one that starts where a project's render ends, are no clips.
TEST(Audition3Test, CompareRefusesAWindowWithoutAWholeFrameAndOneAtTheRenderedEnd) {
    const Opus o = seconds(4);
    // 5e-6 s is about 0.22 of a frame at 44,100 Hz, so both ends round to frame 44,100 and nothing
    // lies between them.
    EXPECT_EQ(message([&] { Audition3::compare({o, o}, 1, 1 + 5e-6, false); }), "(invalid)");
    // Refused before any render starts: a stopped request is still told its window is no window.
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_EQ(message([&] { Audition3::compare({o, o}, 1, 1 + 5e-6, false, stopped.get_token()); }), "(invalid)");

    // One 4/4 bar at 97 BPM lasts 109,113.4 frames; with its 3 s tail the render holds 241,413 frames,
    // and a window from frame 241,413 up to the latest end still has a whole frame to span.
    Opus odd = seconds(1, 1);
    auto& bars = odd.bars.edit();
    bars[0].n = 4;
    bars[0].bpm = bars[0].endBPM = 97;
    // Read after the bar edits, since the duration follows from the meter and tempo set above.
    const double L = odd.duration();
    // The extra 0.00001 s adds 0.44 of a frame to 241,413.4, enough to round up to 241,414.
    const double to = L + 3.00001;
    const double from = 241'413.0 / 44100;
    // Makes sure the window spans a frame, so that the refusal below must come from its start and
    // not from an empty span.
    ASSERT_LT(std::llround(from * 44100), std::llround(to * 44100));
    EXPECT_EQ(message([&] { Audition3::compare({odd, odd}, from, to, false); }), "(invalid)");
    EXPECT_EQ(message([&] { Audition3::compare({odd, odd}, from, L + 3.1, false); }), "(invalid)");
    // The same project with an ordinary window passes, so the refusals above are due to the
    // windows.
    EXPECT_EQ(message([&] { Audition3::compare({odd, odd}, 0, 0.5, false); }), "(passed)");
}

// ---- Against real tools ----

struct Measured {
    // Integrated loudness in LUFS and true peak in dBFS; both stay 0 if ffmpeg printed no summary.
    double lufs = 0, peak = 0;
};

// Decodes the file to a null output and reads the figures from ffmpeg's error stream, where its
// log goes.
Measured ebur128(const fs::path& file) {
    const auto run = testing::runTool({"ffmpeg", "-nostats", "-hide_banner", "-i", file.string(), "-af",
                                       "ebur128=peak=true:framelog=verbose", "-f", "null", "-"});
    EXPECT_EQ(run.status, 0) << run.output();
    const auto at = run.err.rfind("Summary:");
    if (at == std::string::npos) return {};
    // Has to be a named string that outlives the matches, because they hold iterators into it.
    const std::string summary = run.err.substr(at);
    std::smatch i, p;
    EXPECT_TRUE(std::regex_search(summary, i, std::regex(R"(I:\s+(-?[0-9.]+|-inf) LUFS)"))) << summary;
    EXPECT_TRUE(std::regex_search(summary, p, std::regex(R"(Peak:\s+(-?[0-9.]+|-inf) dBFS)"))) << summary;
    // stod also reads "-inf", which the patterns accept for silence.
    return {std::stod(i[1].str()), std::stod(p[1].str())};
}

// Asks for a single header field and strips the trailing newline, so results compare directly with
// plain strings.
std::string soxi(const fs::path& file, const char* flag) {
    std::string out = testing::mustRun({"soxi", flag, file.string()});
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

struct Folder {
    fs::path path;
    Folder() {
        // mkdtemp overwrites the X characters in place, so it needs a writable string.
        std::string t = (fs::temp_directory_path() / "ideas-audition-XXXXXX").string();
        path = ::mkdtemp(t.data());
    }
    ~Folder() {
        // The error_code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::error_code e;
        fs::remove_all(path, e);
    }
    fs::path put(const std::string& name, const Bytes& bytes) const {
        testing::writeAll(path / name, bytes.view());
        return path / name;
    }
};

TEST(Audition3RealTools, ClipsAre24BitStereoWindowsThatFfmpegMeasuresAlike) {
    const Opus project = seconds(16);
    const ArrangementPlugin3 example = ArrangementPlugin3::example();
    Folder folder;
    struct Phrase {
        std::int64_t first;
        std::int64_t frames;  // e − s0
    };
    // Bars 1 to 4 give a window from 0 to 8 s. Bars 10 to 13 give 8 to 17 s, one second past the
    // end of the 16 s song.
    for (const Phrase& phrase : {Phrase{1, 8 * 44100}, Phrase{10, 9 * 44100}}) {
        const Selection3 s(project, "b", phrase.first, 4, ids(project));
        const Candidate3 candidate = transformed(project, s, example);
        // A candidate without changes would make the comparison of the two clips below
        // meaningless.
        ASSERT_FALSE(candidate.changes.empty());
        const auto clips = Audition3::render(project, {candidate}, false);
        ASSERT_EQ(clips.size(), 2U);
        for (std::size_t i = 0; i < clips.size(); ++i) {
            const std::string tag = std::to_string(phrase.first) + "-" + std::to_string(i);
            const fs::path file = folder.put(tag + ".wav", clips[i].wav);
            EXPECT_EQ(soxi(file, "-r"), "44100") << tag;
            EXPECT_EQ(soxi(file, "-b"), "24") << tag;
            EXPECT_EQ(soxi(file, "-c"), "2") << tag;
            EXPECT_EQ(soxi(file, "-s"), std::to_string(phrase.frames)) << tag;
            EXPECT_DOUBLE_EQ(clips[i].seconds, static_cast<double>(phrase.frames) / 44100) << tag;
            const Measured m = ebur128(file);
            EXPECT_NEAR(m.lufs, clips[i].lufs, 0.1) << tag;
            EXPECT_NEAR(m.peak, clips[i].peak, 0.1) << tag;
            EXPECT_FALSE(clips[i].blocked) << tag;
        }
        EXPECT_NE(clips[0].wav, clips[1].wav);
        EXPECT_LE(clips[0].gain, 1.0F);
        EXPECT_LE(clips[1].gain, 1.0F);
        // Gains only turn down, and at least one clip stays at full level: the quieter one sets
        // the target.
        EXPECT_TRUE(clips[0].gain == 1.0F || clips[1].gain == 1.0F);
    }
}

TEST(Audition3RealTools, MatchedFilesMeasureAtTheTargetKeepTheirGainAndAGainOfOneKeepsItsFile) {
    const Opus project = seconds(8);
    Opus softer = project;
    for (auto& part : softer.parts.edit()) part.volume *= 0.4;
    const auto plain = Audition3::compare({project, softer}, 1, 7, false);
    const auto matched = Audition3::compare({project, softer}, 1, 7, true);
    ASSERT_EQ(plain.size(), 2U);
    ASSERT_EQ(matched.size(), 2U);
    EXPECT_LT(plain[0].gain, 1.0F);  // the louder one is turned down to the quieter
    EXPECT_EQ(plain[1].gain, 1.0F);
    // Matching rewrites the samples, but the reported gain, loudness and peak remain those of the
    // clip before it was turned down.
    EXPECT_EQ(matched[0].gain, plain[0].gain);
    EXPECT_EQ(matched[1].gain, 1.0F);
    EXPECT_EQ(matched[0].lufs, plain[0].lufs);
    EXPECT_EQ(matched[0].peak, plain[0].peak);
    EXPECT_NE(matched[0].wav, plain[0].wav);

    Folder folder;
    const fs::path rewritten = folder.put("rewritten.wav", matched[0].wav);
    // The louder clip, once rewritten, measures at the loudness of the quieter one.
    EXPECT_NEAR(ebur128(rewritten).lufs, plain[1].lufs, 0.1);
    const fs::path a = folder.put("unity-plain.wav", plain[1].wav), b = folder.put("unity-matched.wav", matched[1].wav);
    // cmp exits with 0 only if the files are equal byte for byte.
    EXPECT_EQ(testing::runTool({"cmp", a.string(), b.string()}).status, 0);
}

TEST(Audition3RealTools, AProjectAgainstItselfIsIdenticalAndASilentOneSilentOnBoth) {
    const Opus project = seconds(6);
    {
        // English holds only inside this block; the messages after it are expected in Chinese
        // again.
        Language english(true);
        const auto clips = Audition3::compare({project, project}, 0, 5, false);
        EXPECT_FALSE(clips[0].blocked);
        EXPECT_EQ(clips[1].blocked, Audition3::identicalMessage(true));
    }
    Opus silent = project;
    // The tracks stay and only their notes go. The two sides are identical as well, yet both
    // report silence, so that reason takes precedence.
    for (auto& part : silent.parts.edit()) part.notes.set({});
    const auto clips = Audition3::compare({silent, silent}, 0, 5, false);
    EXPECT_EQ(clips[0].blocked, Audition3::silentMessage(false));
    EXPECT_EQ(clips[1].blocked, Audition3::silentMessage(false));
    EXPECT_EQ(clips[0].gain, 1.0F);
}

}  // namespace
}  // namespace quillmar::ideas
