#pragma once

// Our MusicXML exports read by two other programs and by our own reader: MuseScore 3 plays them into a
// MIDI file that must hold the notes of our own MIDI export, LilyPond's musicxml2ly must convert them,
// and our reader must give back the notes as they are written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "notation/Exchange3.h"
#include "support/Tools.h"

namespace quillmar::notation::readers {

using quillmar::testing::mustRun;
using quillmar::testing::readAll;
using quillmar::testing::runTool;
using quillmar::testing::TempFolder;
using quillmar::testing::writeAll;

// One sounding note in beats.
struct Played {
    std::int64_t key = 0;
    double start = 0;
    double end = 0;
    bool drum = false;
    bool checkEnd = true;  // false where the end is not ours to compare (same pitch sounding twice, styles)
};

inline std::vector<Played> played(const std::string& midi) {
    std::istringstream lines(mustRun({"/usr/bin/python3", std::string(QUILLMAR_FIXTURES) + "/musicxml/notes.py", midi}));
    std::vector<Played> result;
    Played p;
    std::int64_t channel = 0;
    while (lines >> p.key >> p.start >> p.end >> channel) {
        p.drum = channel == 9;
        result.push_back(p);
    }
    return result;
}

// How far the written notation may move an onset and an end from the project's own: half the grid and
// the one grid step by which a voice shared by overlapping notes moves an edge onto its neighbour, and
// the shortest written value that a gap or an overhang is absorbed within.
inline constexpr double onsetSlack = 30.5 / 960.0;
inline constexpr double endSlack = 60.5 / 960.0;

// Matches every one of `ours` to a different one of `theirs`; returns what is left over on both sides.
inline std::string unmatched(std::vector<Played> ours, std::vector<Played> theirs) {
    std::multimap<std::pair<bool, std::int64_t>, Played> pool;
    for (const Played& t : theirs) pool.insert({{t.drum, t.key}, t});
    std::ostringstream left;
    std::size_t missing = 0;
    for (const Played& o : ours) {
        auto [from, to] = pool.equal_range({o.drum, o.key});
        auto best = pool.end();
        double distance = 1e9;
        for (auto it = from; it != to; ++it) {
            const double d = std::abs(it->second.start - o.start);
            if (d > onsetSlack + 1e-9) continue;
            if (o.checkEnd && std::abs(it->second.end - o.end) > endSlack + 1e-9) continue;
            if (d < distance) {
                distance = d;
                best = it;
            }
        }
        if (best == pool.end()) {
            if (++missing <= 8) left << " ours " << o.key << "@" << o.start << "-" << o.end;
            continue;
        }
        pool.erase(best);
    }
    std::size_t extra = 0;
    for (const auto& [key, t] : pool)
        if (++extra <= 8) left << " theirs " << t.key << "@" << t.start << "-" << t.end;
    if (missing == 0 && extra == 0) return {};
    return std::to_string(missing) + " of ours and " + std::to_string(extra) + " of theirs unmatched:" + left.str();
}

// MuseScore 3 headless: the offscreen platform and a private runtime folder.
class Readers {
public:
    Readers() {
        const std::string runtime = folder.file("runtime");
        std::filesystem::create_directory(runtime);
        chmod(runtime.c_str(), 0700);
        const std::string home = folder.file("home");
        std::filesystem::create_directory(home);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("HOME", home.c_str(), 1);
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            const std::string path = folder.file(name);
            std::filesystem::create_directory(path);
            setenv(name, path.c_str(), 1);
        }
    }

    // Every check of one project's export; failures name `name`. With `keysStruckWhileHeld`, MuseScore's
    // playback is not compared: it plays a key struck again while held its own way.
    void check(const std::string& name, const document::Opus& opus, bool keysStruckWhileHeld = false) {
        SCOPED_TRACE(name);
        const std::string xml = folder.file(name + ".musicxml");
        const std::string text(Exchange3::xml(opus).view());
        writeAll(xml, text);
        writtenValuesOnly(text);

        std::int64_t budget = Exchange3::fragmentBudget;
        const auto bounds = Exchange3::starts(opus);
        std::vector<Shape> expected;
        for (const auto& part : *opus.parts) expected.push_back(written(part, bounds, budget));

        {
            // MuseScore plays our notes, as our own MIDI export does. It keeps four voices of a staff and
            // drops the notes of any further one.
            const std::string ourMidi = folder.file(name + ".score.mid");
            writeAll(ourMidi, Exchange3::midi(opus).view());
            const std::string theirMidi = folder.file(name + ".mid");
            const auto muse = runTool({"mscore3", "-o", theirMidi, xml});
            ASSERT_TRUE(std::filesystem::exists(theirMidi)) << muse.output();
            for (const char* complaint : {"is not a valid MusicXML file", "ncomplete", "too many voices"})
                EXPECT_EQ(muse.output().find(complaint), std::string::npos) << muse.output();
            if (!keysStruckWhileHeld) {
                EXPECT_EQ(unmatched(ours(opus, played(ourMidi)), theirs(opus, played(theirMidi))), "");
            }
            // And MuseScore's own MusicXML of what it read holds the notes we wrote, voices and ties kept.
            const std::string again = folder.file(name + ".again.musicxml");
            runTool({"mscore3", "-o", again, xml});
            const document::Opus reread = Exchange3::readXML(readAll(again));
            ASSERT_EQ(reread.parts->size(), opus.parts->size());
            for (std::size_t t = 0; t < opus.parts->size(); ++t)
                if ((*opus.parts)[t].instrument != 3 && !styled((*opus.parts)[t])) {
                    EXPECT_EQ(readBack((*reread.parts)[t]), expected[t]) << "MuseScore's track " << t;
                }
        }

        // LilyPond's converter takes it without a complaint.
        const auto lily = runTool({"musicxml2ly", "--output=" + folder.file(name + ".ly"), xml});
        EXPECT_EQ(lily.status, 0) << lily.output();
        for (const char* word : {"rror", "arning", "Traceback"})
            EXPECT_EQ(lily.output().find(word), std::string::npos) << lily.output();

        // Our reader gives back every note as it is written: the tied pieces of one note are one note.
        const document::Opus back = Exchange3::readXML(text);
        ASSERT_EQ(back.parts->size(), opus.parts->size());
        for (std::size_t t = 0; t < opus.parts->size(); ++t)
            EXPECT_EQ(readBack((*back.parts)[t]), expected[t]) << "track " << t;
    }

    ~Readers() {
        // QUILLMAR_READERS_KEEP=folder keeps every file for a look.
        if (const char* keep = std::getenv("QUILLMAR_READERS_KEEP"))
            std::filesystem::copy(folder.path(), keep,
                                  std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }

    TempFolder folder;

private:
    static void writtenValuesOnly(const std::string& text) {
        static const std::regex note("<note[ >].*?</note>");
        static const std::regex duration("<duration>(\\d+)</duration>");
        std::size_t untyped = 0;
        std::size_t shortRests = 0;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), note); it != std::sregex_iterator(); ++it) {
            const std::string element = it->str();
            if (element.find("<rest measure=\"yes\"/>") != std::string::npos) continue;
            if (element.find("<type>") == std::string::npos) ++untyped;
            std::smatch d;
            if (element.find("<rest/>") != std::string::npos && std::regex_search(element, d, duration) &&
                std::stoll(d[1]) < 40)
                ++shortRests;
        }
        EXPECT_EQ(untyped, 0u);
        EXPECT_EQ(shortRests, 0u);
    }

    // What a MIDI file sounds: one pitch sounding twice at once on one channel is one note there, as
    // MuseScore plays it.
    static std::vector<Played> sounding(std::vector<Played> notes) {
        std::sort(notes.begin(), notes.end(), [](const Played& a, const Played& b) {
            return std::tie(a.drum, a.key, a.start, a.end) < std::tie(b.drum, b.key, b.start, b.end);
        });
        std::vector<Played> merged;
        for (const Played& p : notes) {
            if (!merged.empty() && merged.back().drum == p.drum && merged.back().key == p.key &&
                p.start < merged.back().end - endSlack) {
                merged.back().end = std::max(merged.back().end, p.end);
                continue;
            }
            merged.push_back(p);
        }
        return merged;
    }

    static bool styled(const document::Part3& part) {
        return std::any_of(part.notes->begin(), part.notes->end(),
                           [](const document::Tone3& n) { return n.style == "tremolo"; });
    }

    // Tremolo notes, which MuseScore plays as repeated strokes, apart from the others.
    static bool tremolo(const document::Opus& opus, const Played& p, bool within) {
        for (const auto& part : *opus.parts)
            for (const auto& n : *part.notes)
                if (n.style == "tremolo" && n.pitch == p.key && p.start >= n.start - 1e-6 &&
                    (within ? p.start < n.start + n.duration : p.start <= n.start + 1e-6))
                    return true;
        return false;
    }

    // Our MIDI export's notes, with what may not be compared the same way marked.
    static std::vector<Played> ours(const document::Opus& opus, std::vector<Played> notes) {
        std::erase_if(notes, [&](const Played& p) { return !p.drum && tremolo(opus, p, false); });
        notes = sounding(std::move(notes));
        for (Played& p : notes) {
            if (p.drum) p.checkEnd = false;  // a kit's sounding length is the player's
            for (const auto& part : *opus.parts)
                for (const auto& n : *part.notes)
                    if (n.style != "normal" && std::abs(p.start - n.start) < 1e-6) p.checkEnd = false;
        }
        return notes;
    }

    static std::vector<Played> theirs(const document::Opus& opus, std::vector<Played> notes) {
        std::erase_if(notes, [&](const Played& p) { return !p.drum && tremolo(opus, p, true); });
        return sounding(std::move(notes));
    }

    using Shape = std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>>;  // pitch, start, end

    static Shape written(const document::Part3& part, const std::vector<std::int64_t>& bounds, std::int64_t& budget) {
        const auto measures = Exchange3::partition(part, bounds, budget);
        std::map<Uuid, std::tuple<std::int64_t, std::int64_t, std::int64_t>> notes;
        for (std::size_t k = 0; k < measures.size(); ++k)
            for (const auto& f : measures[k]) {
                auto [at, fresh] = notes.try_emplace(f.note.id, f.note.pitch, bounds[k] + f.start, 0);
                EXPECT_EQ(fresh, !f.inTie);
                std::get<2>(at->second) = bounds[k] + f.end;
            }
        Shape result;
        for (const auto& [id, note] : notes) result.push_back(note);
        std::sort(result.begin(), result.end());
        return result;
    }

    static Shape readBack(const document::Part3& part) {
        Shape result;
        for (const auto& n : *part.notes)
            result.push_back({n.pitch, std::llround(n.start * 960), std::llround((n.start + n.duration) * 960)});
        std::sort(result.begin(), result.end());
        return result;
    }
};

}  // namespace quillmar::notation::readers
