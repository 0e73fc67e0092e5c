/*
 * Sends notes through real MIDI files into a keyboard and checks that each one starts the string
 * tuned to it. A list of pitches becomes CSV text, csvmidi turns that into a file, and the output
 * of midicsv is parsed back into events. These go one by one to a keyboard bound to a fresh
 * studio, once for the harp and once for the zither. Both command-line tools must be installed for
 * the test to pass.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "devices/Keyboard3.h"
#include "platform/defaults/Folders.h"
#include "platform/midi/fake/FakeMIDI3.h"
#include "stage/SongEdits.h"
#include "stage/StageFixture.h"
#include "strings/ConcertHarp3.h"
#include "strings/ZitherBoard3.h"
#include "support/Tools.h"

namespace quillmar::strings {
namespace {

using quillmar::testing::mustRun;
using quillmar::testing::writeAll;

struct Event {
    int kind, channel, note, velocity;
};

// A Standard MIDI File written by csvmidi from `notes` (one after another), read back by midicsv.
std::vector<Event> throughAMidiFile(const std::vector<std::int64_t>& notes, const std::filesystem::path& folder) {
    std::ostringstream csv;
    csv << "0, 0, Header, 0, 1, 480\n1, 0, Start_track\n";
    long t = 0;
    for (auto n : notes) {
        csv << "1, " << t << ", Note_on_c, 0, " << n << ", 100\n";
        // A note ends on the tick where the next one starts: the first runs from 0 to 60, the
        // second from 60 to 120.
        t += 60;
        csv << "1, " << t << ", Note_off_c, 0, " << n << ", 0\n";
    }
    csv << "1, " << t << ", End_track\n0, 0, End_of_file\n";
    writeAll(folder / "run.csv", csv.str());
    mustRun({"csvmidi", (folder / "run.csv").string(), (folder / "run.mid").string()});
    std::vector<Event> events;
    std::istringstream back(mustRun({"midicsv", (folder / "run.mid").string()}));
    for (std::string line; std::getline(back, line);) {
        const bool on = line.find("Note_on_c") != std::string::npos;
        if (!on && line.find("Note_off_c") == std::string::npos) continue;
        std::vector<int> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, ',');) {
            // The record name in the third field is no number, so stoi throws and a 0 holds its
            // place. That keeps channel, note and velocity at indices 3, 4 and 5.
            try {
                fields.push_back(std::stoi(field));
            } catch (...) {
                fields.push_back(0);
            }
        }
        // 9 and 8 are the upper halves of the MIDI status bytes for note-on and note-off.
        events.push_back({on ? 9 : 8, fields.at(3), fields.at(4), fields.at(5)});
    }
    return events;
}

class MidiFile : public stage::testing::StageTest {};

TEST_F(MidiFile, EveryNoteOfAFileSetsItsOwnStringVibrating) {
    platform::TemporaryFolder files{"strings-midi"};
    std::vector<std::int64_t> harp, zheng;
    for (std::int64_t p = 24; p <= 103; ++p) {
        const auto pc = p % 12;
        if (pc != 1 && pc != 3 && pc != 6 && pc != 8 && pc != 10) harp.push_back(p);
        if (pc == 2 || pc == 4 || pc == 6 || pc == 9 || pc == 11) {
            if (p >= 38 && p <= 86) zheng.push_back(p);
        }
    }
    ASSERT_EQ(harp.size(), 47u);
    ASSERT_EQ(zheng.size(), 21u);
    struct Case {
        std::int64_t track;
        std::vector<std::int64_t> notes;
        StringPath3 path;
    };
    const ConcertHarp3 board6({1000, 440}, harp);
    const ZitherBoard3 board7({1000, 500}, false, zheng);
    const std::vector<Case> cases{{6, harp, {board6.zones, board6.wires}}, {7, zheng, {board7.zones, board7.wires}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.track);
        auto midi = std::make_shared<platform::FakeMIDI3>();
        devices::Keyboard3 keyboard(midi);
        auto studio = make();
        Song s = song();
        stage::toggle(s, c.track);
        studio->setSong(s);
        studio->setProducing(false);
        advance(*studio, 100'000);
        studio->select(c.track, 0);
        studio->stageStrings().attach(Uuid::make(), c.track, c.path);
        studio->bindPerformanceMIDI(keyboard);

        const auto events = throughAMidiFile(c.notes, files.path());
        ASSERT_EQ(events.size(), 2 * c.notes.size());
        std::size_t sounded = 0;
        for (const auto& e : events) {
            keyboard.event(1'000, e.kind, e.channel, e.note, e.velocity);
            // A note-on with velocity 0 means note-off in MIDI. The checks below run before the
            // matching note-off is sent, while the key is still held.
            if (e.kind != 9 || e.velocity == 0) continue;
            // Gives keys held over MIDI a negative number: channel 0, note 60 becomes -4036, and
            // even channel 15, note 127 stays below zero at -2049.
            const std::int64_t key = e.channel * 128 + e.note - 4096;
            ASSERT_TRUE(studio->held().contains(key)) << e.note;
            const Uuid id = studio->held().at(key).id;
            const auto& active = studio->stageStrings().active();
            const auto wire = std::find_if(active.begin(), active.end(), [&](const auto& a) { return a.second == id; });
            ASSERT_NE(wire, active.end()) << e.note;
            // The wire number doubles as an index into the path's wires, so the two must stay in
            // step.
            EXPECT_EQ(c.path.wires.at(std::size_t(wire->first)).note, e.note);
            EXPECT_TRUE(studio->stageStrings().motion().voice(wire->first)) << e.note;
            ++sounded;
        }
        EXPECT_EQ(sounded, c.notes.size());
        // Voices are looked up by wire, so this count shows that no two notes shared a string.
        EXPECT_EQ(studio->stageStrings().motion().voices().size(), c.notes.size());
    }
}

}  // namespace
}  // namespace quillmar::strings
