// MusicXML written here read by MuseScore 3 and xmllint, MuseScore's MusicXML read here, and round trips.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "Scores.h"
#include "notation/Exchange3.h"
#include "support/Tools.h"

namespace quillmar::notation {
namespace {

using namespace testing;
using quillmar::testing::mustRun;
using quillmar::testing::readAll;
using quillmar::testing::runTool;
using quillmar::testing::TempFolder;

// The script prints one line for each note: track, key, start in beats and channel. midiOnsets
// reads exactly these four columns.
const std::string onsetsScript = std::string(QUILLMAR_FIXTURES) + "/musicxml/onsets.py";

// Looks for the demo scores of whatever MuseScore 3 version is installed, by its versioned folder
// name. Gives an empty string when there is none, which the callers treat as a failure, not a
// skip.
std::string demos() {
    for (const auto& entry : std::filesystem::directory_iterator("/usr/share"))
        if (entry.path().filename().string().rfind("mscore3-", 0) == 0 && std::filesystem::exists(entry.path() / "demos"))
            return (entry.path() / "demos").string();
    return {};
}

// MuseScore 3 headless: the offscreen platform and a private runtime folder.
class MuseScore {
public:
    // The settings go into this process's environment, so tools started later inherit them, and
    // they stay set after the object is gone. The runtime folder gets mode 0700 because XDG asks
    // that only its owner can enter it.
    MuseScore() {
        const std::string runtime = folder.file("runtime");
        std::filesystem::create_directory(runtime);
        chmod(runtime.c_str(), 0700);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    // Converts by extension; returns everything MuseScore printed.
    std::string convert(const std::string& from, const std::string& to) {
        // Success is judged by whether the target file exists, not by the exit status. These are
        // EXPECT checks because gtest's ASSERT forms work only in functions returning void.
        const auto run = runTool({"mscore3", "-o", to, from});
        EXPECT_TRUE(run.started) << run.err;
        EXPECT_TRUE(std::filesystem::exists(to)) << run.output();
        return run.output();
    }
    TempFolder folder;
};

// The stream is a temporary, closed at the end of the statement, so the data is written out before
// another program opens the file.
void writeFile(const std::string& path, std::string_view data) {
    std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
}

// The default order compares pitch first and then time. The window search in the demo test depends
// on it: equal pitches lie together, earliest first.
struct Onset {
    std::int64_t pitch;
    std::int64_t micro;  // millionths of a beat
    friend auto operator<=>(const Onset&, const Onset&) = default;
};

// Rounds to a thousandth of a beat, so small differences between two sources of the same moment
// vanish: 1/3 becomes 333,000 and so does 0.3331.
std::int64_t micro(double beats) { return std::llround(beats * 1e6 / 1000.0) * 1000; }

// mido's notes of a MIDI file, all tracks together, kit channel apart.
std::multiset<Onset> midiOnsets(const std::string& path, bool drumsOnly = false) {
    std::istringstream lines(mustRun({"/usr/bin/python3", onsetsScript, path}));
    std::multiset<Onset> result;
    std::int64_t track = 0, key = 0, channel = 0;
    double start = 0;
    // Channels count from 0 here, so 9 is MIDI channel 10, the kit. In a multiset two equal notes
    // count twice.
    while (lines >> track >> key >> start >> channel)
        if ((channel == 9) == drumsOnly) result.insert({key, micro(start)});
    return result;
}

// Leaves out tracks with instrument 3, the kit, to match what midiOnsets gives by default.
std::multiset<Onset> ourOnsets(const document::Opus& o) {
    std::multiset<Onset> result;
    for (const auto& part : *o.parts)
        if (part.instrument != 3)
            for (const auto& note : *part.notes) result.insert({note.pitch, micro(note.start)});
    return result;
}

TEST(XmlTools, ExportsPassXmllintAndMuseScoreAndPlayOurNotes) {
    MuseScore muse;
    // Besides the full project there is one with an empty track and one with unusual values: a
    // 7/16 bar lasts 1.75 beats, so the 2/2 bar starts at 1.75, and a note of 0.0625 is a 64th.
    std::vector<document::Opus> projects{feature()};
    projects.push_back(score({bar()}, {track("p", 0)}));
    projects.push_back(score({bar(7, 16, 60), bar(2, 2, 200, 100)},
                             {track("Cello", 11, {tone(36, 0, 1.75), tone(48, 1.75, 4)}), track("Flute", 13, {tone(96, 0, 0.0625)})}));
    for (std::size_t i = 0; i < projects.size(); ++i) {
        const std::string xml = muse.folder.file("p" + std::to_string(i) + ".musicxml");
        const std::string mid = muse.folder.file("p" + std::to_string(i) + ".mid");
        writeFile(xml, Exchange3::xml(projects[i]).view());
        const auto lint = runTool({"xmllint", "--noout", xml});
        EXPECT_EQ(lint.status, 0) << lint.output();
        const std::string printed = muse.convert(xml, mid);
        EXPECT_EQ(printed.find("is not a valid MusicXML file"), std::string::npos) << printed;
        // MuseScore plays what we wrote: pitches and onsets, tremolo notes left out (it expands them).
        auto ours = ourOnsets(projects[i]);
        // On our side a tremolo is dropped by its pitch and start. On MuseScore's side everything
        // of that pitch within the tremolo's span goes, end excluded, as one written note becomes
        // many played ones.
        std::erase_if(ours, [&](const Onset& o) {
            for (const auto& part : *projects[i].parts)
                for (const auto& n : *part.notes)
                    if (n.style == "tremolo" && n.pitch == o.pitch && micro(n.start) == o.micro) return true;
            return false;
        });
        auto theirs = midiOnsets(mid);
        std::erase_if(theirs, [&](const Onset& o) {
            for (const auto& part : *projects[i].parts)
                for (const auto& n : *part.notes)
                    if (n.style == "tremolo" && n.pitch == o.pitch && o.micro >= micro(n.start) &&
                        o.micro < micro(n.start + n.duration))
                        return true;
            return false;
        });
        EXPECT_EQ(ours, theirs) << i;
        // Our own reader reads it back.
        EXPECT_NO_THROW(Exchange3::readXML(readAll(xml)));
    }
    // The kit's pads are played on the kit channel at their General MIDI keys.
    const auto kit = midiOnsets(muse.folder.file("p0.mid"), true);
    // A drum note's pitch is a pad index, and drums gives the key for it. Exactly one kit note has
    // to stand there.
    for (const auto& n : *(*projects[0].parts)[2].notes)
        EXPECT_EQ(kit.count({drums[static_cast<std::size_t>(n.pitch)], micro(n.start)}), 1u) << n.pitch;
}

TEST(XmlTools, MuseScoreDemoScoresImport) {
    const std::string folder = demos();
    ASSERT_FALSE(folder.empty()) << "musescore3-common's demos";
    MuseScore muse;
    // What MuseScore's own MIDI of its MusicXML plays apart from our reading, as measured: it plays the
    // grace notes we skip (Dynamic_Strings' ten) and the two notes of a wavy glissando (Brassed_Up), and
    // Reunion's last spread chord and two bass notes it leaves out.
    struct Demo {
        std::string name;
        std::string file;
        bool compare;
        std::size_t unplayed;  // our notes MuseScore does not play
        std::size_t extra;     // its notes we do not have
    };
    // unplayed and extra are exact counts: fewer differences fail the test as well as more, so a
    // change in the reading shows in either direction.
    const Demo list[] = {{"Fugue_1", "Fugue_1.mscx", true, 0, 0},
                         {"Dynamic_Strings", "Dynamic_Strings.mscx", true, 0, 10},
                         {"Brassed_Up", "Brassed_Up.mscx", true, 0, 2},
                         {"Reunion", "Reunion.mscz", true, 6, 0},
                         {"Unclaimed_Gift", "Unclaimed_Gift.mscx", false, 0, 0}};
    for (const Demo& demo : list) {
        const std::string xml = muse.folder.file(demo.name + ".musicxml");
        const std::string mid = muse.folder.file(demo.name + ".mid");
        muse.convert(folder + "/" + demo.file, xml);
        document::Opus o;
        ASSERT_NO_THROW(o = Exchange3::readXML(readAll(xml))) << demo.name;
        EXPECT_GT(o.noteCount(), 100) << demo.name;
        if (!demo.compare) continue;
        muse.convert(xml, mid);
        const auto ourSet = ourOnsets(o);
        std::vector<Onset> ours(ourSet.begin(), ourSet.end());
        std::vector<Onset> theirs;
        for (const Onset& t : midiOnsets(mid)) theirs.push_back(t);
        // Compare the first pass only: MuseScore plays a dal segno's repeat again.
        const std::string text = readAll(xml);
        // Everything from the end of the bar with the jump is cut on both sides. The bars are
        // counted by their opening tags from the start of the file, which presumes that the jump
        // stands in the first part; the space after measure keeps tags like measure-style out.
        if (const auto jump = text.find("dalsegno"); jump != std::string::npos) {
            const std::string before = text.substr(0, jump);
            std::size_t measures = 0;
            for (auto at = before.find("<measure "); at != std::string::npos; at = before.find("<measure ", at + 1)) ++measures;
            double end = 0;
            for (std::size_t k = 0; k < measures; ++k) end += (*o.bars)[k].length();
            std::erase_if(ours, [&](const Onset& x) { return x.micro >= micro(end); });
            std::erase_if(theirs, [&](const Onset& x) { return x.micro >= micro(end); });
        }
        // A pickup is a full bar here: MuseScore's notes after it move on by the bar's missing part.
        const double full = (*o.bars)[0].length();
        // Tries one pickup length and counts the matches. In a 4/4 bar with a pickup of 1,
        // MuseScore's note at beat 1 moves by 3 to beat 4, where our second bar begins; earlier
        // notes stay.
        const auto matched = [&](double pickup, bool show = false) {
            std::multiset<Onset> moved;
            for (const Onset& t : theirs)
                moved.insert({t.pitch, t.micro < micro(pickup) ? t.micro : t.micro + micro(full - pickup)});
            // Grace notes (left out here) and arpeggios (spread there) move MuseScore's onsets a little.
            std::size_t hits = 0;
            // Takes the earliest note of the same pitch within 0.35 beats either way. A matched
            // note is erased so that it cannot serve twice.
            for (const Onset& x : ours) {
                auto at = moved.lower_bound({x.pitch, x.micro - 350'000});
                if (at != moved.end() && at->pitch == x.pitch && at->micro <= x.micro + 350'000) {
                    moved.erase(at);
                    ++hits;
                } else if (show) {
                    std::cout << demo.name << " ours left " << x.pitch << " " << x.micro / 1e6 << "\n";
                }
            }
            if (show) {
                for (const Onset& x : moved) std::cout << demo.name << " theirs left " << x.pitch << " " << x.micro / 1e6 << "\n";
            }
            return hits;
        };
        // Starts from a full bar, which shifts nothing, and tries eighths of a beat. The strict
        // comparison keeps the earlier choice on a tie, so a pickup is assumed only when it
        // matches more notes.
        double best = full;
        for (double pickup = 0.125; pickup <= full; pickup += 0.125)
            if (matched(pickup) > matched(best)) best = pickup;
        const std::size_t hits = matched(best, std::getenv("QUILLMAR_SHOW") != nullptr);
        // Each hit uses up one note of either side, so hits never exceeds either size and the
        // unsigned differences cannot wrap.
        EXPECT_EQ(ours.size() - hits, demo.unplayed) << demo.name;
        EXPECT_EQ(theirs.size() - hits, demo.extra) << demo.name;
        EXPECT_GT(hits, 200u) << demo.name;
    }
}

// MuseScore's own Standard MIDI Files of its demo scores open here with every pitched note mido reads,
// at its beat, and the whole of each file within the reader's limits.
TEST(XmlTools, MuseScoreDemoMidiFilesOpenWithEveryNote) {
    const std::string folder = demos();
    ASSERT_FALSE(folder.empty()) << "musescore3-common's demos";
    MuseScore muse;
    for (const char* file : {"Fugue_1.mscx", "Dynamic_Strings.mscx", "Brassed_Up.mscx", "Reunion.mscz",
                             "Unclaimed_Gift.mscx"}) {
        SCOPED_TRACE(file);
        const std::string mid = muse.folder.file(std::string(file) + ".mid");
        muse.convert(folder + "/" + file, mid);
        document::Opus o;
        // The reader and mido open the same MIDI file, so no shift or tolerance is needed and the
        // two sets must be equal.
        ASSERT_NO_THROW(o = Exchange3::readMIDI(Bytes(readAll(mid))));
        const auto theirs = midiOnsets(mid);
        EXPECT_GT(theirs.size(), 100u);
        EXPECT_EQ(ourOnsets(o), theirs);
    }
}

// A kit written by csvmidi on channel 10, which MuseScore writes as unpitched notes with their keys.
TEST(XmlTools, MuseScoreKitImportsAsTheDrumTrack) {
    MuseScore muse;
    // 480 ticks make a quarter, and 500,000 microseconds a quarter is 120 a minute. The eight hits
    // stand a beat apart and last half a beat; the end at 3840 ticks is eight beats.
    std::string csv = "0, 0, Header, 1, 2, 480\n1, 0, Start_track\n1, 0, Tempo, 500000\n1, 0, End_track\n2, 0, Start_track\n";
    const int keys[] = {36, 38, 42, 49, 36, 38, 42, 42};
    for (int i = 0; i < 8; ++i) {
        csv += "2, " + std::to_string(i * 480) + ", Note_on_c, 9, " + std::to_string(keys[i]) + ", 100\n";
        csv += "2, " + std::to_string(i * 480 + 240) + ", Note_off_c, 9, " + std::to_string(keys[i]) + ", 0\n";
    }
    csv += "2, 3840, End_track\n0, 0, End_of_file\n";
    writeFile(muse.folder.file("kit.csv"), csv);
    mustRun({"csvmidi", muse.folder.file("kit.csv"), muse.folder.file("kit.mid")});
    muse.convert(muse.folder.file("kit.mid"), muse.folder.file("kit.musicxml"));
    const std::string xml = readAll(muse.folder.file("kit.musicxml"));
    // Makes sure the file really gives keys for unpitched notes; without them the test would prove
    // nothing about reading them.
    ASSERT_NE(xml.find("<midi-unpitched>"), std::string::npos);
    const auto o = Exchange3::readXML(xml);
    ASSERT_EQ(o.parts->size(), 1u);
    EXPECT_EQ((*o.parts)[0].instrument, 3);
    std::set<std::int64_t> pads;
    for (const auto& n : *(*o.parts)[0].notes) pads.insert(n.pitch);
    // Keys 36, 38, 42 and 49 come in as pads 0, 1, 2 and 4. The eight notes are counted apart
    // because the set hides repeats.
    EXPECT_EQ(pads, (std::set<std::int64_t>{0, 1, 2, 4}));
    EXPECT_EQ((*o.parts)[0].notes->size(), 8u);
}

TEST(XmlTools, RoundTripKeepsNotesBarsAndPads) {
    const auto original = feature();
    const auto back = Exchange3::readXML(Exchange3::xml(original));
    EXPECT_EQ(back.title, "练习曲 · Étude <b>&");
    ASSERT_EQ(back.bars->size(), original.bars->size());
    for (std::size_t i = 0; i < back.bars->size(); ++i) {
        const auto& a = (*original.bars)[i];
        const auto& b = (*back.bars)[i];
        EXPECT_EQ(b.n, a.n);
        EXPECT_EQ(b.d, a.d);
        EXPECT_EQ(b.bpm, a.bpm) << i;
        EXPECT_EQ(b.endBPM, a.endBPM) << i;
        EXPECT_EQ(b.label, a.label);
        EXPECT_EQ(b.keySignature, a.keySignature);
    }
    ASSERT_EQ(back.parts->size(), original.parts->size());
    for (std::size_t t = 0; t < back.parts->size(); ++t) {
        const auto& a = (*original.parts)[t];
        const auto& b = (*back.parts)[t];
        EXPECT_EQ(b.name, a.name);
        EXPECT_EQ(b.instrument, a.instrument);
        auto sorted = [](std::vector<document::Tone3> notes) {
            // Both sides are ordered by time in 960ths of a beat and then by pitch, so a tiny
            // shift in a triplet's start does not pair the wrong notes.
            std::stable_sort(notes.begin(), notes.end(), [](const auto& x, const auto& y) {
                const auto tx = std::llround(x.start * 960), ty = std::llround(y.start * 960);
                return std::tie(tx, x.pitch) < std::tie(ty, y.pitch);
            });
            return notes;
        };
        const auto an = sorted(*a.notes);
        const auto bn = sorted(*b.notes);
        ASSERT_EQ(bn.size(), an.size()) << t;
        for (std::size_t i = 0; i < an.size(); ++i) {
            EXPECT_EQ(bn[i].pitch, an[i].pitch);
            EXPECT_NEAR(bn[i].start, an[i].start, 1.0 / 960);
            EXPECT_NEAR(bn[i].duration, an[i].duration, 1.0 / 960);
            EXPECT_EQ(bn[i].velocity, an[i].velocity);
            // The style is compared for these four names only; a normal note is passed over.
            if (an[i].style == "staccato" || an[i].style == "pizzicato" || an[i].style == "tremolo" || an[i].style == "bend") {
                EXPECT_EQ(bn[i].style, an[i].style);
            }
            EXPECT_EQ(bn[i].bend, an[i].bend);
        }
    }
}

}  // namespace
}  // namespace quillmar::notation
