// The exported ending as other programs read it: mido, midicsv and fluidsynth.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include "core/Json.h"
#include "stage/Practice3.h"
#include "support/Tools.h"

namespace quillmar::stage {
namespace {

using quillmar::testing::mustRun;
using quillmar::testing::readAll;
using quillmar::testing::TempFolder;
using quillmar::testing::writeAll;

// The macro is turned into a std::string first because two string literals cannot be joined with
// +.
const std::string summaryScript = std::string(QUILLMAR_FIXTURES) + "/smf/summary.py";

// One exported round and what the tools must read from it. The name also serves as the file name.
// A beat is 960 ticks, so the fourth note starts at 2880; a rest gets no entry in notes, which
// leaves the five-beat case with four.
struct Case {
    const char* name;
    std::int64_t length;
    bool slow;
    Practice3::Ending ending;
    std::int64_t tempo;                             // µs per quarter note
    std::vector<std::vector<std::int64_t>> notes;   // [key, start tick]
};

TEST(PracticeMidiTools, MidoAndMidicsvReadTheEnding) {
    const std::vector<Case> cases{
        {"rest at 60 BPM", 4, true, Practice3::Ending::rest(), 1'000'000, {{66, 0}, {64, 960}, {62, 1920}}},
        {"note at 80 BPM", 4, false, Practice3::Ending::note(69), 750'000, {{66, 0}, {64, 960}, {62, 1920}, {69, 2880}}},
        {"three notes", 3, false, Practice3::Ending::note(108), 750'000, {{66, 0}, {64, 960}, {108, 1920}}},
        {"five notes", 5, true, Practice3::Ending::rest(), 1'000'000,
         {{66, 0}, {64, 960}, {62, 1920}, {61, 2880}}},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Practice3 game;
        // The order matters: restart puts the ending back to listening, and midi throws without an
        // answer, so the ending is set afterwards.
        game.restart(c.length, false);
        game.slow = c.slow;
        game.ending = c.ending;
        const std::string path = folder.file(std::string(c.name) + ".mid");
        writeAll(path, game.midi().view());

        // mido reads without clipping, so a data byte over 127 would fail or show.
        const std::string text = mustRun({"/usr/bin/python3", summaryScript, path});
        const json::Value root = json::parse(text);
        const json::In in(root);
        using json::In;
        EXPECT_EQ(in["type"].integer(), 1);
        EXPECT_EQ(in["division"].integer(), 960);
        EXPECT_TRUE(in["dataBelow128"].boolean());
        // The tempo stands at the very start, in microseconds per quarter note: 60'000'000 / 80 =
        // 750'000, and 1'000'000 for the slow 60 BPM.
        EXPECT_NE(text.find("[0, " + std::to_string(c.tempo) + "]"), std::string::npos) << text;
        // The upper number of the time signature is the round's length, so the whole answer, rest
        // included, fills one bar: five notes give 5/4.
        EXPECT_NE(text.find("[0, " + std::to_string(c.length) + ", 4]"), std::string::npos) << text;
        // One track of notes on channel 0, each 0.8 beats long.
        const In tracks = in["tracks"];
        std::vector<std::vector<double>> heard;
        for (std::size_t t = 0; t < tracks.size(); ++t) {
            // A track without notes on channel 0, such as one holding only the tempo, adds nothing
            // to the list.
            if (!tracks[t].has("0")) continue;
            const In list = tracks[t]["0"];
            for (std::size_t i = 0; i < list.size(); ++i)
                heard.push_back({list[i][0].number(), list[i][1].number(), list[i][2].number()});
        }
        std::vector<std::vector<double>> wanted;
        // Starts are compared in beats, 2880 / 960 = 3, and the length of 768 ticks is 768 / 960 =
        // 0.8.
        for (const auto& n : c.notes) wanted.push_back({double(n[0]), double(n[1]) / 960.0, 0.8});
        EXPECT_EQ(heard, wanted);

        // midicsv's table: note-ons at the beats, 768 ticks long, velocity 88, every data byte 0 … 127.
        const std::string csv = mustRun({"midicsv", path});
        std::istringstream lines(csv);
        std::string line;
        std::vector<std::vector<std::int64_t>> on;
        std::vector<std::int64_t> offs;
        while (std::getline(lines, line)) {
            std::vector<std::string> f;
            std::istringstream fields(line);
            std::string field;
            while (std::getline(fields, field, ',')) f.push_back(field.substr(field.find_first_not_of(' ')));
            // Note rows have six fields: track, tick, type, channel, key and velocity. Skipping
            // shorter rows keeps the indexes below in range.
            if (f.size() < 6) continue;
            if (f[2] == "Note_on_c" || f[2] == "Note_off_c") {
                for (std::size_t i = 3; i < 6; ++i) {
                    const auto v = std::stoll(f[i]);
                    EXPECT_TRUE(v >= 0 && v <= 127) << line;
                }
            }
            // In MIDI a note-on with velocity 0 means note-off, so such rows belong with the ends.
            const bool isOn = f[2] == "Note_on_c" && std::stoll(f[5]) > 0;
            if (isOn) {
                on.push_back({std::stoll(f[4]), std::stoll(f[1])});
                EXPECT_EQ(std::stoll(f[5]), 88) << line;
            } else if (f[2] == "Note_off_c" || f[2] == "Note_on_c") {
                offs.push_back(std::stoll(f[1]));
            }
        }
        EXPECT_EQ(on, c.notes);
        // The loop below indexes the expected notes by the position of each end, so a different
        // count has to stop the test here. Pairing by position works because 768 ticks is less
        // than a beat: each note ends before the next one starts.
        ASSERT_EQ(offs.size(), c.notes.size());
        for (std::size_t i = 0; i < offs.size(); ++i) EXPECT_EQ(offs[i] - c.notes[i][1], 768);
    }
}

TEST(PracticeMidiTools, FluidsynthRendersTheEndingAudibly) {
    TempFolder folder;
    Practice3 game;
    game.ending = Practice3::Ending::note(69);
    writeAll(folder.file("ending.mid"), game.midi().view());
    mustRun({"fluidsynth", "-ni", "-q", "-r", "44100", "-O", "float", "-T", "raw", "-F", folder.file("ending.raw"),
             "/usr/share/sounds/sf2/FluidR3_GM.sf2", folder.file("ending.mid")});
    const std::string raw = readAll(folder.file("ending.raw"));
    // One second of stereo floats at 44'100 Hz is 44'100 × 2 × 4 = 352'800 bytes. Three beats at
    // 80 BPM already take 2.25 s, so a complete render is longer than that.
    ASSERT_GT(raw.size(), 44'100u * 2 * sizeof(float));
    float peak = 0;
    for (std::size_t i = 0; i + sizeof(float) <= raw.size(); i += sizeof(float)) {
        float v;
        // The bytes are copied into a float because reading the string's characters through a
        // float pointer would break the aliasing rules.
        std::memcpy(&v, raw.data() + i, sizeof v);
        peak = std::max(peak, std::abs(v));
    }
    // A silent render could pass the size check, but its peak would stay at 0.
    EXPECT_GT(peak, 0.01f);
}

}  // namespace
}  // namespace quillmar::stage
