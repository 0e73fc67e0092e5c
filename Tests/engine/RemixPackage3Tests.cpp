/*
 * Checks the folder that a remix render writes: a dry WAV for each track that plays, two returns,
 * the premaster and a JSON manifest. The first tests render small projects to disk, read the files
 * back, partly through jq, ffprobe and sox, and show that the pieces add up to the premaster. The
 * middle ones cover the destination, where a refused, overtaken or cancelled render must leave the
 * surrounding folder as it was. The last two construct RemixPackage3 directly, without a render
 * around it, to test what it refuses and how it writes.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <stop_token>
#include <vector>

#include "RenderProjects.h"
#include "core/Failure.h"
#include "core/Files3.h"
#include "document/BeatClock3.h"
#include "engine/Bank3.h"
#include "engine/Channel3.h"
#include "engine/Render3.h"
#include "engine/RemixPackage3.h"

using namespace quillmar;
using namespace quillmar::engine;
using namespace quillmar::testing;
namespace fs = std::filesystem;

namespace {

// Turns a thrown Failure into its text, so a test can compare messages with EXPECT_EQ. An
// exception of an unrelated type is not caught here and fails the calling test.
std::string messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Failure& e) {
        return e.what();
    }
    return "(no error)";
}

// Six tracks; those at 0, 2 and 5 play (1 is muted, 3 has nothing, 4 plays only a disabled clip).
document::Opus sixTracks() {
    const Bytes audio = floatWavBytes(44100, {sine(44100, 220, 0.3f), sine(44100, 330, 0.2f)});
    std::vector<document::Part3> parts;
    for (int k = 0; k < 6; ++k) parts.push_back(track("轨 " + std::to_string(k)));
    parts[0].notes = std::vector<document::Tone3>{tone(60, 0, 1), tone(67, 1, 2)};
    parts[0].sendA = 0.5;
    parts[1].notes = std::vector<document::Tone3>{tone(62, 0, 1)};
    // The track has a note, so the mute alone is what keeps it out of the package.
    parts[1].mute = true;
    parts[2].clips = std::vector<document::Clip3>{clipOf(audio, 0.5, 1)};
    parts[2].pan = 0.6;
    parts[2].sendB = 0.7;
    parts[4].clips = std::vector<document::Clip3>{clipOf(audio, 0, 1)};
    parts[4].clips.edit()[0].enabled = false;
    parts[5].instrument = 2;
    parts[5].notes = std::vector<document::Tone3>{tone(40, 0, 4, 120)};
    parts[5].sendA = 0.3;
    document::Opus o = project(parts, 2, 120);
    // Both returns must sound, because FilesManifestAndSums expects a peak above 1e-3 in every
    // piece.
    o.halls = document::Opus().halls;
    return o;
}

std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    // directory_iterator gives entries in no fixed order, so the names are sorted before they are
    // compared with a literal list.
    std::sort(out.begin(), out.end());
    return out;
}

// With -r, jq prints plain text and ends it with a newline, which is why the expected strings end
// in \n. Its @csv filter puts quotes around strings but not around numbers.
std::string jq(const std::string& filter, const std::string& file) { return mustRun({"jq", "-r", filter, file}); }

// Folders beside `to` whose names begin with the staging prefix.
int stagingLeft(const fs::path& parent) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(parent))
        if (e.path().filename().string().rfind("Velun-Remixing-", 0) == 0) ++n;
    return n;
}

}  // namespace

TEST(RemixPackage3, FilesManifestAndSums) {
    TempFolder scratch;
    const fs::path to = scratch.path() / "remix";
    const document::Opus o = sixTracks();
    const Bounce3 mix = Render3::remix(o, to, 1.5);
    // Two bars of four beats at 120 BPM last 2 s each, or 88200 frames, and the 1.5 s tail adds
    // 66150: 242550 frames in all.
    const std::int64_t frames = 2 * 88200 + 66150;
    ASSERT_EQ(static_cast<std::int64_t>(mix.left.size()), frames);
    EXPECT_EQ(names(to), (std::vector<std::string>{"dry-00.wav", "dry-02.wav", "dry-05.wav", "manifest.json",
                                                   "premaster.wav", "return-A.wav", "return-B.wav"}));
    EXPECT_EQ(stagingLeft(scratch.path()), 0);

    const std::string manifest = (to / "manifest.json").string();
    EXPECT_EQ(jq("[.version, .rate, .bits, .format, .channels, .frames, .tailSeconds, .reference] | @csv", manifest),
              "1,44100,32,\"float32\",2," + std::to_string(frames) + ",1.5,\"premaster.wav\"\n");
    EXPECT_EQ(jq(".returns | @csv", manifest), "\"return-A.wav\",\"return-B.wav\"\n");
    EXPECT_EQ(jq(".dry[] | [.index, .file, .name] | @csv", manifest),
              "0,\"dry-00.wav\",\"轨 0\"\n2,\"dry-02.wav\",\"轨 2\"\n5,\"dry-05.wav\",\"轨 5\"\n");
    // Position 1 in the dry list is project track 2, since the muted track 1 has no entry. The
    // index field, not the place in the list, leads back to the project.
    EXPECT_EQ(jq(".dry[1].id", manifest), (*o.parts)[2].id.text() + "\n");

    std::vector<std::vector<std::vector<float>>> pieces;
    // The premaster has to stay last: the sums below add up every piece before it and compare the
    // result with pieces.back().
    for (const char* name : {"dry-00.wav", "dry-02.wav", "dry-05.wav", "return-A.wav", "return-B.wav", "premaster.wav"}) {
        const fs::path file = to / name;
        // 58 bytes of header, then 8 bytes per frame: two channels of 4-byte floats. For 242550
        // frames that makes 1940458 bytes.
        EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(file)), 58 + 8 * frames) << name;
        const std::string probe = mustRun({"ffprobe", "-v", "error", "-show_entries",
                                           "stream=codec_name,sample_rate,channels,duration_ts", "-of",
                                           "default=noprint_wrappers=1", file.string()});
        EXPECT_EQ(probe, "codec_name=pcm_f32le\nsample_rate=44100\nchannels=2\nduration_ts=" +
                             std::to_string(frames) + "\n")
            << name;
        // Read back through sox, as another program would.
        mustRun({"sox", file.string(), "-e", "floating-point", "-b", "32", scratch.file("back.wav")});
        pieces.push_back(readFloatWav(scratch.file("back.wav")));
        ASSERT_EQ(pieces.back().size(), 2u) << name;
        // The loops below index every piece up to frames without a bounds check, so a wrong length
        // has to end the test here.
        ASSERT_EQ(static_cast<std::int64_t>(pieces.back()[0].size()), frames) << name;
    }
    double energy = 0;
    for (int c = 0; c < 2; ++c)
        for (std::int64_t i = 0; i < frames; ++i) {
            // The tolerance has an absolute and a relative part: a sum of 0.5 may be off by
            // 1.5e-6, and silence by 1e-6.
            float sum = 0;
            for (std::size_t k = 0; k + 1 < pieces.size(); ++k) sum += pieces[k][c][i];
            ASSERT_NEAR(sum, pieces.back()[c][i], 1e-6f * (1 + std::fabs(sum))) << c << " " << i;
            energy += double(sum) * sum;
        }
    // Silent files would also add up correctly, so the mix must carry energy and, on the next
    // line, each dry track and return must reach a peak of its own.
    EXPECT_GT(energy, 1);
    for (std::size_t k = 0; k + 1 < pieces.size(); ++k) EXPECT_GT(*std::max_element(pieces[k][0].begin(), pieces[k][0].end()), 1e-3) << k;
}

TEST(RemixPackage3, PremasterIsWhatTheMasterChainGot) {
    TempFolder scratch;
    document::Opus o = sixTracks();
    o.master = neutralMaster();
    // Rendered with no solo and no tail, as the remix below is, so that the two results can be
    // compared sample for sample.
    const Bounce3 plain = Render3::bounce(o, std::nullopt, 0);
    const Bounce3 mix = Render3::remix(o, scratch.path() / "out", 0);
    EXPECT_EQ(mix.left, plain.left);  // capturing the pieces changes nothing of the mix
    const auto premaster = readFloatWav((scratch.path() / "out" / "premaster.wav").string());
    ASSERT_EQ(premaster.size(), 2u);
    // A neutral master only fades the last 220 frames.
    for (std::size_t i = 0; i + 220 < mix.left.size(); i += 3) ASSERT_EQ(premaster[0][i], mix.left[i]) << i;
}

TEST(RemixPackage3, EmptyProjectStillGivesItsFiles) {
    TempFolder scratch;
    Render3::remix(project({}), scratch.path() / "empty", 0);
    EXPECT_EQ(names(scratch.path() / "empty"),
              (std::vector<std::string>{"manifest.json", "premaster.wav", "return-A.wav", "return-B.wav"}));
    EXPECT_EQ(jq(".dry | length", (scratch.path() / "empty" / "manifest.json").string()), "0\n");
    // The empty project still lasts 176400 frames, 4 s at 44100 Hz, so its silent premaster is
    // written at full length.
    EXPECT_EQ(fs::file_size(scratch.path() / "empty" / "premaster.wav"), 58u + 8u * 176400u);
}

TEST(RemixPackage3, ExistingDestinationsAreLeftAlone) {
    // The kinds are a plain file, an empty folder, a dangling link and a folder with a file in it.
    // Each gets a fresh scratch folder.
    for (int kind = 0; kind < 4; ++kind) {
        TempFolder scratch;
        const fs::path to = scratch.path() / "taken";
        if (kind == 0) writeAll(to, "keep");
        if (kind == 1) fs::create_directory(to);
        // A check that follows links would report this path as free, because its target does not
        // exist. The link itself has to count as taken.
        if (kind == 2) fs::create_directory_symlink(scratch.path() / "nowhere", to);  // dangling
        if (kind == 3) {
            fs::create_directory(to);
            writeAll(to / "mine.txt", "keep");
        }
        EXPECT_EQ(messageOf([&] { Render3::remix(sixTracks(), to, 0); }), "输出目录已存在，请指定新目录") << kind;
        // With a trailing slash too.
        EXPECT_EQ(messageOf([&] { Render3::remix(sixTracks(), to.string() + "/", 0); }),
                  "输出目录已存在，请指定新目录")
            << kind;
        if (kind == 0) {
            EXPECT_EQ(readAll(to), "keep");
        } else if (kind == 1) {
            EXPECT_TRUE(fs::is_empty(to));
        } else if (kind == 2) {
            // is_symlink looks at the link without following it, so this holds although the target
            // is missing.
            EXPECT_TRUE(fs::is_symlink(to));
        } else {
            EXPECT_EQ(names(to), std::vector<std::string>{"mine.txt"});
        }
        EXPECT_EQ(stagingLeft(scratch.path()), 0);
    }
}

TEST(RemixPackage3, DestinationThatAppearsDuringTheRenderIsNotReplaced) {
    // The empty folder is a case of its own: POSIX rename() silently replaces an empty directory
    // but fails on one with entries.
    for (bool withFile : {false, true}) {
        TempFolder scratch;
        const fs::path to = scratch.path() / "late";
        const std::string message = messageOf([&] {
            // The last argument is a hook called while the remix is under way. It creates the
            // destination there, playing the part of another program.
            Render3::testing::remix(sixTracks(), to, 0, {}, [&] {
                fs::create_directory(to);
                if (withFile) writeAll(to / "theirs.txt", "keep");
            });
        });
        EXPECT_EQ(message, "输出目录已存在，请指定新目录");
        EXPECT_EQ(names(to), withFile ? std::vector<std::string>{"theirs.txt"} : std::vector<std::string>{});
        EXPECT_EQ(stagingLeft(scratch.path()), 0);
    }
}

TEST(RemixPackage3, MissingParentAndCancellationLeaveNothing) {
    TempFolder scratch;
    try {
        Render3::remix(sixTracks(), scratch.path() / "no" / "such", 0);
        ADD_FAILURE() << "made a package under a missing folder";
    } catch (const SystemFailure& e) {
        EXPECT_EQ(e.error(), ENOENT);
    }
    // The missing parent must not be created on the way to the error.
    EXPECT_FALSE(fs::exists(scratch.path() / "no"));

    std::stop_source stop;
    // The stop is requested before the render starts, so this covers a token that is already
    // stopped on entry.
    stop.request_stop();
    try {
        Render3::remix(sixTracks(), scratch.path() / "cancelled", 0, stop.get_token());
        ADD_FAILURE() << "finished a cancelled remix";
    } catch (const Failure& e) {
        EXPECT_TRUE(e.isCancelled());
    }
    // No stop is ever requested on this source. The cancellation comes from the hook, which throws
    // in the middle of the remix.
    std::stop_source late;
    EXPECT_THROW(Render3::testing::remix(sixTracks(), scratch.path() / "late", 0, late.get_token(),
                                         [&] { throw Failure::cancelled(); }),
                 Failure);
    // Checks all three attempts at once: no destination, no parent and no staging folder may
    // remain.
    EXPECT_TRUE(fs::is_empty(scratch.path()));
}

TEST(RemixPackage3, RefusesStrangersAndExistingFiles) {
    TempFolder scratch;
    const document::Opus o = sixTracks();
    const document::BeatClock3 clock(o.bars);
    Bank3 bank;
    std::int64_t budget = 500'000;
    Channel3 own((*o.parts)[0], clock, bank, true, budget, Render3::unlimited);
    Channel3 stranger(track("外来"), clock, bank, true, budget, Render3::unlimited);
    // The valid channel comes first, so a constructor that created files while still checking
    // would leave dry-00.wav behind. The check after the catch rules that out.
    Channel3* strangers[] = {&own, &stranger};
    try {
        RemixPackage3 p(scratch.path(), o, strangers, 10, 0);
        ADD_FAILURE() << "packaged a track that is not in the project";
    } catch (const Failure& e) {
        EXPECT_TRUE(e.isInvalid());
    }
    EXPECT_FALSE(fs::exists(scratch.path() / "dry-00.wav"));

    // One of the package's own file names is already taken. The constructor must fail and leave
    // the old content in place rather than truncate it.
    writeAll(scratch.path() / "return-B.wav", "old");
    Channel3* ours[] = {&own};
    EXPECT_THROW(RemixPackage3(scratch.path(), o, ours, 10, 0), SystemFailure);
    EXPECT_EQ(readAll(scratch.path() / "return-B.wav"), "old");
}

TEST(RemixPackage3, WritesAppendAfterTheHeader) {
    TempFolder scratch;
    const document::Opus o = project({});
    RemixPackage3 p(scratch.path(), o, {}, 3, 0);
    // Without dry tracks the files are the two returns and the premaster, which puts the premaster
    // at index 2, the one written to below.
    ASSERT_EQ(p.files(), 3u);
    const std::vector<float> a{1, 2, 3, 4, 5, 6, 7, 8};
    p.write(2, a, 2);
    // Samples are interleaved and the count is in frames. The first write takes 1 to 4 as two
    // frames, this one takes 5 and 6 as one, and 7 and 8 stay unused. Left becomes 1, 3, 5 and
    // right 2, 4, 6.
    p.write(2, std::span<const float>(a).subspan(4), 1);
    p.close();
    const auto back = readFloatWav(scratch.file("premaster.wav"));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], (std::vector<float>{1, 3, 5}));
    EXPECT_EQ(back[1], (std::vector<float>{2, 4, 6}));
    // Nothing was written to this return, so the closed file holds just its header.
    EXPECT_EQ(fs::file_size(scratch.file("return-A.wav")), 58u);
}
