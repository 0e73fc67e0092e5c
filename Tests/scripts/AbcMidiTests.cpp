#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "scripts/ScoreDrafts.h"
#include "scripts/ScoreScript.h"
#include "support/Tools.h"

// The ABC reader of the score libraries against abc2midi, the reference player of ABC: the same tunes
// must give the same melody, tempo and onsets (at the stage's sixteenth steps).
using namespace quillmar;
using quillmar::testing::mustRun;
using quillmar::testing::readAll;
using quillmar::testing::TempFolder;
using quillmar::testing::writeAll;

namespace {

struct Melody {
    double tempo = 0;  // 0: none given
    std::vector<std::pair<std::int64_t, std::int64_t>> notes;  // step, pitch; by step, then pitch
};

// The tune as abc2midi reads it the way the stage does: without the ornaments that abc2midi plays out as
// extra notes (trills, rolls, turns and mordents), which the stage skips like every other decoration;
// and with key accidentals written right after the key ("K:C^f^c") spaced apart, since abc2midi drops
// the first of them otherwise.
std::string withoutOrnaments(const std::string& abc) {
    static const std::regex ornaments(R"(!(trill|roll|turn|mordent|uppermordent|lowermordent|pralltriller)!)");
    static const std::regex glued(R"(([A-Za-z])(\^|_|=))");
    std::istringstream in(abc);
    std::string out, line;
    bool body = false;
    while (std::getline(in, line)) {
        if (body && !(line.size() > 1 && line[1] == ':') && !line.starts_with("%")) {
            line = std::regex_replace(line, ornaments, "");
            std::string kept;
            bool quoted = false;
            for (char c : line) {
                if (c == '"') quoted = !quoted;
                if (quoted || (c != 'T' && c != '~')) kept.push_back(c);
            }
            line = kept;
        }
        if (line.starts_with("K:")) {
            body = true;
            line = std::regex_replace(line, glued, "$1 $2");
        }
        out += line + "\n";
    }
    return out;
}

// abc2midi's reading, through mido. Its accompaniment from chord symbols, its grace notes and its
// fermatas are left out, as the stage leaves them out.
Melody reference(const std::string& abc, bool firstVoice) {
    TempFolder folder;
    writeAll(folder.path() / "tune.abc", withoutOrnaments(abc));
    mustRun({"abc2midi", folder.file("tune.abc"), "-NGUI", "-NGRA", "-NFER", "-silent", "-o", folder.file("tune.mid")});
    const std::string script = std::string(QUILLMAR_FIXTURES) + "/scripts/midi_notes.py";
    std::vector<std::string> command{"/usr/bin/python3", script, folder.file("tune.mid")};
    if (firstVoice) command.push_back("first");
    std::istringstream lines(mustRun(command));
    Melody melody;
    std::string word;
    while (lines >> word) {
        if (word == "tempo") {
            lines >> melody.tempo;
        } else {
            std::int64_t step = 0, pitch = 0;
            lines >> step >> pitch;
            melody.notes.emplace_back(step, pitch);
        }
    }
    std::sort(melody.notes.begin(), melody.notes.end());
    return melody;
}

Melody ours(const std::string& abc) {
    const Song song = scripts::ScoreScript::run(abc, Song(), true);
    Melody melody;
    melody.tempo = static_cast<double>(song.bpm);
    for (const Note& n : song.events) melody.notes.emplace_back(n.s, n.n);
    std::sort(melody.notes.begin(), melody.notes.end());
    return melody;
}

void compare(const std::string& name, const std::string& abc, bool hasTempo, bool firstVoice = false) {
    SCOPED_TRACE(name);
    const Melody want = reference(abc, firstVoice);
    const Melody got = ours(abc);
    if (hasTempo) { EXPECT_NEAR(got.tempo, want.tempo, 0.5); }
    ASSERT_EQ(got.notes.size(), want.notes.size());
    std::size_t off = 0;
    for (std::size_t i = 0; i < want.notes.size(); ++i) {
        EXPECT_EQ(got.notes[i].second, want.notes[i].second) << "note " << i;
        // Triplets fall between sixteenths, where the two roundings may differ by a step.
        EXPECT_LE(std::abs(got.notes[i].first - want.notes[i].first), 1) << "note " << i;
        if (got.notes[i].first != want.notes[i].first) ++off;
    }
    EXPECT_LE(off * 10, want.notes.size()) << off << " onsets a step off";
}

std::string example(const std::string& file) { return readAll(std::filesystem::path("/usr/share/doc/abcmidi/examples") / file); }

}  // namespace

TEST(AbcMidi, TheExampleTune) {
    compare("example", scripts::ScoreDrafts::abcExample().toStdString(), true);
}

TEST(AbcMidi, ShippedSingleVoiceTunes) {
    struct Tune {
        std::string file;
        bool hasTempo;
    };
    for (const Tune& tune : std::vector<Tune>{{"araber.abc", true}, {"daramud.abc", true}, {"dergasn.abc", true},
                                              {"detune.abc", false}})
        compare(tune.file, example(tune.file), tune.hasTempo);
}

// Tunes with a drum voice beside the melody: only the first voice is read.
TEST(AbcMidi, ShippedTunesWithADrumVoice) {
    // "boys" has no tempo of its own: abc2midi plays its default, the stage keeps the song's.
    for (const std::string file : {"coleraine.abc", "boys.abc", "baym_rebin.abc"})
        compare(file, example(file), file != "boys.abc", true);
}

TEST(AbcMidi, RepeatsEndingsAndRhythms) {
    struct Case {
        std::string name;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"repeat", "|: C D E F :| G A B c |"},
        {"endings", "|: C D E F |1 G A B c :|2 c B A G |]"},
        {"bracket endings", "|: C D E F [1 G A B c :| [2 c B A G |]"},
        {"double repeat", "|: C D E F :: G A B c :|"},
        {"repeat from start", "C D E F :| G A B c |"},
        {"broken rhythm", "C>D E<F G>>A B2 |"},
        {"triplets", "(3CDE F2 (3GAB c2 | (3:2:2C2D (5CDEFG A4 |"},
        {"ties and chords", "[CEG]2- [CEG]2 C4- | C2 z2 [C2E2] G2 |"},
        {"accidentals", "^C C _D D | =F ^^G __B B | C, C' c' c,, |"},
        {"lengths", "C/ D/ E// F// G/4 A/4 B3/2 c/ C3 z |"},
        {"inline fields", "C D [L:1/4] E F | [K:G] F G [M:3/4] A B |"},
        {"decorations", "!trill!C ~D .E {ga}F | \"Am\"G \"^text\"A H B T c | !accent!C u D v E !p! F |"},
        {"key modes", "[K:Ador] B c d e | [K:Ephr] F G A B | [K:Bb] B e f b | [K:D exp ^c] c f g a |"},
    };
    for (const Case& c : cases)
        compare(c.name, "X:1\nT:" + c.name + "\nM:4/4\nL:1/8\nQ:1/4=120\nK:C\n" + c.body + "\n", true);
}

// The forms ABC users write that the stage holds: a header's part order, a bar's "&" overlay, the
// bagpipe keys and the tempo with a note length or bare.
TEST(AbcMidi, PartsOverlaysBagpipeKeysAndTempoForms) {
    struct Tune {
        std::string name;
        std::string abc;
    };
    const Tune tunes[] = {
        {"parts", "X:1\nT:Parts\nM:4/4\nL:1/8\nQ:1/4=80\nP:ABAB\nK:G\nP:A\nGABc dedB|dedB A2G2|\nP:B\n"
                  "gfed cBAG|FGAB c2B2|\n"},
        {"parts with counts", "X:1\nT:Counts\nM:3/4\nL:1/4\nQ:96\nP:A2(BA)2\nK:D\nP:A\nDEF|A2A|\nP:B\nd2c|B3|\n"},
        {"overlay", "X:1\nT:Overlay\nM:4/4\nL:1/4\nQ:1/2=60\nK:C\nCDEF&G,A,B,C|G4&E2C2|cBAG&e2d2|\n"},
        {"highland pipes", "X:1\nT:Pipes\nM:2/4\nL:1/8\nQ:1/4=72\nK:HP\nAcde|fgaf|ecBA|\n"},
        {"pipes marked", "X:1\nT:Pipes\nM:2/4\nL:1/16\nQ:1/4=90\nK:Hp\nA2c2 e2f2|g2a2 fedc|B4 A4|\n"},
        {"bare tempo", "X:1\nT:Bare\nM:6/8\nL:1/8\nQ:80\nK:Em\nEFG AGF|E3 B3|\n"},
    };
    for (const Tune& tune : tunes) compare(tune.name, tune.abc, true);
}

// Voices declared in the header: the music before the body's first V: line is the first voice, and a
// body V: line of the first declared voice goes on with it.
TEST(AbcMidi, VoicesDeclaredInTheHeader) {
    const std::string head = "X:1\nT:Voices\nM:4/4\nL:1/4\nQ:1/4=100\n";
    // As abc2midi plays them, its first track.
    compare("melody, then the second voice resting", head + "V:1\nV:2\nK:C\nC D E F | G4 |\nV:2\nz4 | z4 |\n", true, true);
    compare("the body's voices, the second first", head + "V:1\nV:2\nK:C\nV:2\nc c c c |\nV:1\nG A B c |\n", true, true);
    // abc2midi writes no notes at all for these; the melody is the tune's first voice.
    const std::vector<std::pair<std::int64_t, std::int64_t>> melody{{0, 60}, {4, 62}, {8, 64}, {12, 65}, {16, 67}};
    for (const std::string& voices : {std::string("V:1\nV:2\n"), std::string("V:2\nV:1\n"),
                                      std::string("V:1 name=\"Melody\"\nV:2 name=\"Bass\" clef=bass\n")}) {
        SCOPED_TRACE(voices);
        EXPECT_EQ(ours(head + voices + "K:C\nC D E F | G4 |\n").notes, melody);
    }
}

// In a tune of several voices, a voice's own key, length and meter stay with that voice, in its lines and
// in its inline segments: the first voice reads on with the header's and its own, as abc2midi plays it.
TEST(AbcMidi, EachVoiceKeepsItsOwnKeyLengthAndMeter) {
    const std::string head = "X:1\nT:Voices\nM:4/4\nL:1/4\nQ:1/4=100\nV:1\nV:2\nK:C\n";
    struct Case {
        std::string name, abc;
    };
    const Case cases[] = {
        {"a key in the second voice's lines", head + "V:1\nB c B c |\nV:2\nK:F\nB, C B, C |\nV:1\nB c B c |]\n"},
        {"a length there", head + "V:1\nB c B c |\nV:2\nL:1/2\nB, C |\nV:1\nB c B c |]\n"},
        {"a meter there, the default length following it",
         "X:1\nT:Voices\nM:4/4\nQ:1/4=100\nV:1\nV:2\nK:C\nV:1\nB c B c |\nV:2\nM:2/4\nB, C B, C |\nV:1\nB c B c |]\n"},
        {"inline fields in the second voice's segment",
         "X:1\nT:Voices\nM:4/4\nL:1/4\nQ:1/4=100\nK:C\n[V:1] B c B c | [V:2] [K:F] B, C [L:1/2] B, | [V:1] B c B c |]\n"},
        {"an inline meter there", "X:1\nT:Voices\nM:4/4\nQ:1/4=100\nK:C\n[V:1] B c B c | [V:2] [M:2/4] B, C | [V:1] B c B c |]\n"},
        {"the first voice's own key still holds",
         head + "V:1\nB c B c |\nV:2\nK:G\nF, C F, C |\nV:1\nK:F\nB c B c |\nV:2\nF, C F, C |\nV:1\nB c B c |]\n"},
    };
    for (const Case& c : cases) compare(c.name, c.abc, true, true);
    // The melody of the issue's tune, as abc2midi plays it: B natural throughout.
    std::vector<std::int64_t> pitches;
    for (const auto& [step, pitch] : ours(cases[0].abc).notes) pitches.push_back(pitch);
    EXPECT_EQ(pitches, (std::vector<std::int64_t>{71, 72, 71, 72, 71, 72, 71, 72}));
}

// Every field line is a field: lyrics continued on a "+:" line, and the fields the stage does not use,
// never become notes.
TEST(AbcMidi, FieldLinesAreNeverMusic) {
    const std::string head = "X:1\nT:Lyrics\nM:4/4\nL:1/4\nQ:1/4=100\nK:C\n";
    for (const std::string& lines : {std::string("w:one two\n+:three four\n"), std::string("+:three four\n"),
                                     std::string("N:a note on the tune\nI:linebreak $\n"),
                                     std::string("W:one two\n+:three four\n")}) {
        SCOPED_TRACE(lines);
        const std::string abc = head + "C D E F |\n" + lines + "G A B c |]\n";
        compare("fields", abc, true);
        EXPECT_EQ(ours(abc).notes.size(), 8u);
    }
    // abc2midi plays a remark line's letters; it is a field all the same.
    EXPECT_EQ(ours(head + "C D E F |\nr:a remark\nG A B c |]\n").notes.size(), 8u);
    EXPECT_EQ(ours(head + "C D E F |]\nw:one two\n+:three four\n").notes.size(), 4u);
}

// A clef's octave mark, octave= and transpose= move the voice's notes, as a player transposes them: on
// a V: line, a K: line or inline, from where they stand, each voice keeping its own.
TEST(AbcMidi, ClefOctaveMarksOctaveAndTransposeMoveTheVoice) {
    const std::string head = "X:1\nT:Octaves\nM:4/4\nL:1/4\nQ:1/4=100\n";
    struct Case {
        std::string name, abc;
    };
    const Case cases[] = {
        {"a tenor voice", head + "V:T clef=treble-8\nK:C\nc d e f |]\n"},
        {"the mark on the header's key", head + "K:C clef=treble-8\nc d e f |]\n"},
        {"bass an octave up", head + "K:C clef=bass+8\nc d e f |]\n"},
        {"treble an octave up", head + "V:1 clef=treble+8\nK:C\nc d e f |]\n"},
        {"bass an octave down", head + "K:C clef=bass-8\nc d e f |]\n"},
        {"two octaves down", head + "V:1 clef=treble-15\nK:C\nc d e f |]\n"},
        {"a clef without a mark", head + "K:C clef=bass\nc d e f |]\n"},
        {"inline, from where it stands", head + "K:C\nc d [K:clef=treble-8] e f | c d e f |]\n"},
        {"an inline voice field", head + "K:C\nc d [V:1 clef=treble-8] e f | c d e f |]\n"},
        {"a body key line", head + "K:C\nc d e f |\nK:clef=treble-8\nc d e f |]\n"},
        {"octave= on the voice", head + "V:1 octave=-1\nK:C\nc d e f |]\n"},
        {"octave= on the header's key", head + "K:C octave=-2\nc d e f |]\n"},
        {"octave= stands for the clef's mark", head + "V:1 clef=treble-8 octave=1\nK:C\nc d e f |]\n"},
        {"a later key keeps the mark", head + "K:G clef=treble-8\nc d e f | [K:D] c d e f |]\n"},
        {"the voice's clef changed back", head + "V:1 clef=treble-8\nK:C\nc d e f |\nV:1 clef=treble\nc d e f |]\n"},
        {"transpose= on the key", head + "K:C transpose=2\nc d e f |]\n"},
        {"transpose= on the voice", head + "V:1 transpose=-3\nK:C\nc d e f |]\n"},
        {"transpose= on a body key line", head + "K:C\nc d e f |\nK:C transpose=2\nc d e f |]\n"},
        {"transpose= and octave= together", head + "V:1 transpose=2 octave=1\nK:C\nc d e f |]\n"},
        {"the header declares the tenor first",
         head + "V:T clef=treble-8\nV:S\nV:A\nV:B clef=bass\nK:C\nV:S\nc d e f |\nV:A\nG A B c |\nV:T\nE F G A |\n"
                "V:B\nC, D, E, F, |\nV:T\nG A B c |]\n"},
        {"the soprano keeps its octave beside a tenor",
         head + "V:S\nV:A\nV:T clef=treble-8\nV:B clef=bass\nK:C\nV:S\nc d e f |\nV:A\nG A B c |\nV:T\nE F G A |\n"
                "V:B\nC, D, E, F, |\nV:S\nc d e f |]\n"},
        {"a second voice's mark in its own block",
         head + "V:1\nV:2\nK:C\nV:1\nc d e f |\nV:2\nK:C clef=treble-8\nC D E F |\nV:1\nc d e f |]\n"},
    };
    for (const Case& c : cases) compare(c.name, c.abc, true, true);
    // The tune of the report: the tenor sounds an octave below its written notes.
    std::vector<std::int64_t> pitches;
    for (const auto& [step, pitch] : ours(cases[0].abc).notes) pitches.push_back(pitch);
    EXPECT_EQ(pitches, (std::vector<std::int64_t>{60, 62, 64, 65}));
    // Where abc2midi leaves the notes alone, as the standard reads them: octave= on a key line of the
    // body, a clef named without "clef=", and a clef without a mark that ends the one before.
    struct Written {
        std::string name, abc;
        std::vector<std::int64_t> pitches;
    };
    const Written written[] = {
        {"octave= on a body key line", head + "K:C\nc d e f |\nK:C octave=1\nc d |]\n", {72, 74, 76, 77, 84, 86}},
        {"octave= inline", head + "K:C\nc d [K:octave=-1] e f |]\n", {72, 74, 64, 65}},
        {"a bare clef name", head + "V:1 treble-8\nK:C\nc d e f |]\n", {60, 62, 64, 65}},
        {"a clef without a mark on a key line", head + "K:C clef=treble-8\nc d |\nK:G clef=treble\nc d |]\n", {60, 62, 72, 74}},
    };
    for (const Written& w : written) {
        SCOPED_TRACE(w.name);
        std::vector<std::int64_t> got;
        for (const auto& [step, pitch] : ours(w.abc).notes) got.push_back(pitch);
        EXPECT_EQ(got, w.pitches);
    }
}

// A P: line of the body starts its part for every voice, wherever it stands among the voices' blocks.
TEST(AbcMidi, APartLabelAppliesToEveryVoice) {
    const std::string head = "X:1\nT:Parts\nM:4/4\nL:1/4\nQ:1/4=100\nP:ABA\nV:1\nV:2\nK:C\nP:A\n";
    struct Case {
        std::string name, abc;
    };
    const Case cases[] = {
        {"after the second voice's block",
         head + "V:1\nC D E F |\nV:2\nC, D, E, F, |\nP:B\nV:1\nG A B c |\nV:2\nG, A, B, C |]\n"},
        {"inside the first voice's block",
         head + "V:1\nC D E F |\nP:B\nV:2\nC, D, E, F, |\nV:1\nG A B c |\nV:2\nG, A, B, C |]\n"},
        {"inline, at the end of the second voice's line",
         head + "V:1\nC D E F |\nV:2\nC, D, E, F, | [P:B]\nV:1\nG A B c |\nV:2\nG, A, B, C |]\n"},
        {"at the head of the first voice's block",
         head + "V:1\nC D E F |\nV:2\nC, D, E, F, |\nV:1\nP:B\nG A B c |\nV:2\nG, A, B, C |]\n"},
    };
    for (const Case& c : cases) {
        compare(c.name, c.abc, true, true);
        EXPECT_EQ(ours(c.abc).notes.size(), 12u) << c.name;
    }
}
