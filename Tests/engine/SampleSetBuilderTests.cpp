// The sample-set builder (tools/samplesets), run as the program setup.sh runs, and the pitch of the set it
// generated, heard through SampleVoice.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "ExternalTools.h"
#include "SampleSetFixture.h"
#include "engine/Library3.h"
#include "engine/SampleVoice.h"

namespace quillmar::engine {
namespace {

namespace fs = std::filesystem;

// Runs the sample-set builder as a separate process and judges it by its exit status, its message
// and the files it leaves. One test feeds it small SoundFont images, built in memory from tables
// and then damaged, and expects a refusal; another runs it twice on the real soundfont and
// compares the results byte for byte. The last plays notes of the generated set through
// SampleVoice and through FluidSynth and compares their tuning. The real soundfont, the fluidsynth
// program and the generated folder must be in place, or tests fail rather than skip.
const char* const soundfont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// The builder of the same build tree as this test program.
std::string builder() {
    // The path of the running program, with links resolved, leads to the build tree whatever the
    // working directory is: tree/x/program gives tree after two steps up. Moving the test program
    // to another depth breaks the lookup.
    const fs::path exe = fs::canonical("/proc/self/exe");
    return (exe.parent_path().parent_path() / "tools" / "samplesets" / "quillmar_samplesets").string();
}

// A directory iterator promises no order, so the names are sorted before they are compared with a
// sorted list.
std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A minimal SoundFont 2 image: one preset → one instrument → one 100-point sample. `edit` changes the
// tables before they are assembled, to make the faults the reader must catch.
struct Tables {
    // Raw bodies of the chunks with the same names. In phdr, pbag, inst and ibag a record's range
    // ends where the next record's begins, so a last, terminal record has to close the range of
    // the real one.
    std::string phdr, pbag, pgen, inst, ibag, igen, shdr, smpl;
    std::uint32_t riffExtra = 0;  // added to the RIFF size, to claim more than the file holds
    bool withPdta = true;
};

// Low byte first, as RIFF stores numbers; bits above the sixteenth are dropped.
void put16(std::string& s, std::uint32_t v) {
    s.push_back(static_cast<char>(v & 0xff));
    s.push_back(static_cast<char>((v >> 8) & 0xff));
}
void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xffff);
    put16(s, v >> 16);
}
// The name must not exceed 20 characters, because the padding count is unsigned and would wrap
// round.
std::string name20(const std::string& n) { return n + std::string(20 - n.size(), '\0'); }
// An odd body is followed by a zero byte that the size field does not count: 91 bytes are
// announced as 91 but take up 92.
std::string chunk(const std::string& id, const std::string& body) {
    std::string s = id;
    put32(s, static_cast<std::uint32_t>(body.size()));
    return s + body + (body.size() % 2 ? std::string(1, '\0') : "");
}

// The widths written here fix the offsets that the test cases edit: a record takes 38 bytes in
// phdr, 22 in inst, 46 in shdr and 4 in the bag and generator tables. Adding, removing or
// reordering a put call moves those offsets.
Tables miniTables() {
    Tables t;
    auto preset = [&](const std::string& n, std::uint32_t bag) {
        t.phdr += name20(n);
        put16(t.phdr, 0);  // preset
        put16(t.phdr, 0);  // bank
        put16(t.phdr, bag);
        put32(t.phdr, 0);
        put32(t.phdr, 0);
        put32(t.phdr, 0);
    };
    preset("Mini", 0);
    preset("EOP", 1);
    put16(t.pbag, 0), put16(t.pbag, 0);
    put16(t.pbag, 1), put16(t.pbag, 0);
    put16(t.pgen, 41), put16(t.pgen, 0);  // instrument 0
    put16(t.pgen, 0), put16(t.pgen, 0);
    t.inst += name20("MiniInst");
    put16(t.inst, 0);
    t.inst += name20("EOI");
    put16(t.inst, 1);
    put16(t.ibag, 0), put16(t.ibag, 0);
    put16(t.ibag, 1), put16(t.ibag, 0);
    put16(t.igen, 53), put16(t.igen, 0);  // sample 0
    put16(t.igen, 0), put16(t.igen, 0);
    auto sample = [&](const std::string& n, std::uint32_t start, std::uint32_t end) {
        t.shdr += name20(n);
        put32(t.shdr, start);
        put32(t.shdr, end);
        // The loop runs from point 10 to point 60 of the sample.
        put32(t.shdr, start + 10);
        put32(t.shdr, start + 60);
        // Equal start and end mark the terminal record, which gets rate 0 here and type 0 below;
        // the real sample gets 44100 and type 1, mono.
        put32(t.shdr, start == end ? 0 : 44100);
        t.shdr.push_back(60);
        t.shdr.push_back(0);
        put16(t.shdr, 0);
        put16(t.shdr, start == end ? 0 : 1);
    };
    sample("MiniSample", 0, 100);
    sample("EOS", 0, 0);
    // The sample's 100 points and the 46 that the format wants after a sample. The largest value,
    // 14,500, fits a signed 16-bit point.
    for (int i = 0; i < 146; ++i) put16(t.smpl, static_cast<std::uint32_t>(i * 100));
    return t;
}

// Builds from the inside out, since a chunk's size can be written once its body is complete.
std::string assemble(const Tables& t) {
    // The explicit length keeps the zero bytes, at the first of which a plain literal would end.
    std::string info = "INFO" + chunk("ifil", std::string("\2\0\1\0", 4)) + chunk("INAM", "Mini");
    std::string sdta = "sdta" + chunk("smpl", t.smpl);
    // pmod and imod hold just their terminal record of ten zero bytes, as the image has no
    // modulators.
    std::string pdta = "pdta" + chunk("phdr", t.phdr) + chunk("pbag", t.pbag) + chunk("pmod", std::string(10, '\0')) +
                       chunk("pgen", t.pgen) + chunk("inst", t.inst) + chunk("ibag", t.ibag) +
                       chunk("imod", std::string(10, '\0')) + chunk("igen", t.igen) + chunk("shdr", t.shdr);
    std::string body = "sfbk" + chunk("LIST", info) + chunk("LIST", sdta) + (t.withPdta ? chunk("LIST", pdta) : "");
    std::string file = "RIFF";
    // The RIFF size counts from the form type on, so it is the file's length less 8 unless
    // riffExtra adds to it.
    put32(file, static_cast<std::uint32_t>(body.size()) + t.riffExtra);
    return file + body;
}

// The tables are made afresh for each call, so one case's damage cannot reach another.
std::string withTables(const std::function<void(Tables&)>& edit) {
    Tables t = miniTables();
    edit(t);
    return assemble(t);
}

// Overwrites in place without changing the length, so the chunk sizes stay right and the edited
// value is the sole fault; both bytes must lie inside the string.
void set16(std::string& s, std::size_t at, std::uint32_t v) {
    s[at] = static_cast<char>(v & 0xff);
    s[at + 1] = static_cast<char>((v >> 8) & 0xff);
}
void set32(std::string& s, std::size_t at, std::uint32_t v) {
    set16(s, at, v & 0xffff);
    set16(s, at + 2, v >> 16);
}

std::string readHead(const char* path, std::size_t bytes) {
    std::ifstream in(path, std::ios::binary);
    std::string s(bytes, '\0');
    in.read(s.data(), static_cast<std::streamsize>(bytes));
    // Cut to what was really read: a short file gives a shorter string and a file that cannot be
    // opened an empty one, which the caller's size check catches.
    s.resize(static_cast<std::size_t>(in.gcount()));
    return s;
}

TEST(SampleSetBuilder, RefusesWrongOrTruncatedSoundfontsWithAMessageAndWritesNothing) {
    struct Case {
        const char* what;
        std::string file;
        const char* message;
    };
    const std::string sf2Head = readHead(soundfont, 4 << 20);
    ASSERT_EQ(sf2Head.size(), 4u << 20) << soundfont;
    // Offset 38 + 24 in phdr is the terminal record's zone index: 7 there stretches the preset
    // over zones 0 to 7, while pbag has two records. In shdr, 24 is the sample's end, where 500
    // lies past the 146 points, and 44 its type, where 0x8001 marks a ROM sample. The ROM case
    // keeps the bad end as well, so it passes only if the type is judged before the range.
    const std::vector<Case> cases{
        {"not a RIFF file", "hello, world", "no RIFF 'sfbk' header"},
        {"a WAVE file", withTables([](Tables&) {}).replace(8, 4, "WAVE"), "no RIFF 'sfbk' header"},
        {"the soundfont's first 4 MiB", sf2Head, "truncated"},
        {"a RIFF size past the end", withTables([](Tables& t) { t.riffExtra = 2; }), "truncated"},
        {"no preset tables", withTables([](Tables& t) { t.withPdta = false; }), "missing 'pdta' list"},
        {"a ragged sample table", withTables([](Tables& t) { t.shdr.pop_back(); }), "'shdr' size"},
        {"a preset past its zones", withTables([](Tables& t) { set16(t.phdr, 38 + 24, 7); }), "past the zone list"},
        {"a zone past its generators", withTables([](Tables& t) { set16(t.pbag, 4, 9); }), "past the generator list"},
        {"an instrument past the list", withTables([](Tables& t) { set16(t.pgen, 2, 3); }), "instrument past the list"},
        {"a sample past the list", withTables([](Tables& t) { set16(t.igen, 2, 5); }), "sample past the list"},
        {"a sample past the data", withTables([](Tables& t) { set32(t.shdr, 24, 500); }), "outside the sample data"},
        {"a ROM sample in use",
         withTables([](Tables& t) { set32(t.shdr, 24, 500), set16(t.shdr, 44, 0x8001); }), "ROM sample"},
        {"zones out of order", withTables([](Tables& t) { set16(t.ibag, 0, 1), set16(t.ibag, 4, 0); }), "out of order"},
        // Well formed, but without the General MIDI presets the set is made from.
        {"a soundfont without the needed presets", withTables([](Tables&) {}), "no preset for"},
    };
    for (const Case& c : cases) {
        testing::TempFolder scratch;
        const fs::path out = scratch.file("out");
        fs::create_directory(out);
        // The input lies beside the output folder, not in it, so that whatever is found in there
        // came from the builder.
        testing::writeFile(scratch.file("bad.sf2"), c.file);
        const auto run = testing::runTool({builder(), "--soundfont", scratch.file("bad.sf2"), "--out", out.string()});
        ASSERT_TRUE(run.started) << builder();
        EXPECT_EQ(run.status, 1) << c.what << "\n" << run.output();
        EXPECT_NE(run.output().find(c.message), std::string::npos) << c.what << "\n" << run.output();
        EXPECT_TRUE(entries(out).empty()) << c.what;
    }

    testing::TempFolder scratch;
    const auto missing = testing::runTool(
        {builder(), "--soundfont", scratch.file("none.sf2"), "--out", scratch.file("")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output().find("cannot open"), std::string::npos) << missing.output();
}

TEST(SampleSetBuilder, IdenticalInputGivesIdenticalFiles) {
    testing::TempFolder scratch;
    const fs::path a = scratch.file("a"), b = scratch.file("b");
    for (const fs::path& out : {a, b}) {
        fs::create_directory(out);
        ASSERT_TRUE(testing::runToolOrFail({builder(), "--soundfont", soundfont, "--out", out.string()}));
    }
    // The whole listing is compared, so an extra file fails the test as much as a missing one.
    std::vector<std::string> expected{"Ensemble.dat", "Ensemble.json", "SoundfontCopyright.txt"};
    for (std::int64_t r : Library3::zhengRoots) expected.push_back("Zheng" + std::to_string(r) + ".wav");
    for (std::int64_t r : Library3::erhuRoots) expected.push_back("Erhu" + std::to_string(r) + ".wav");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries(a), expected);
    EXPECT_EQ(entries(b), expected);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing whole binary files.
    for (const std::string& name : entries(a))
        EXPECT_TRUE(testing::readFile(a / name) == testing::readFile(b / name)) << name << " differs between runs";

    // What setup generated came from the same builder and soundfont.
    for (const char* name : {"Ensemble.dat", "Ensemble.json", "Zheng38.wav"})
        EXPECT_TRUE(testing::readFile(a / name) == testing::readFile(testing::generatedFolder() / name))
            << name << ": Resources/generated is stale; run setup.sh";
}

// The strongest partial within ±60 cents of `hz`, in cents from it, by a fine scan of the windowed
// spectrum.
double centsOff(const std::vector<float>& x, double hz) {
    // Below any possible power, so the first step is taken even for silence, which therefore gives
    // −60.
    double best = -1, bestCents = 0;
    const std::size_t n = x.size();
    // A step of 0.25 is exact in binary, so the scan hits both ends and makes 481 steps.
    for (double c = -60; c <= 60; c += 0.25) {
        const double w = 2 * std::numbers::pi * hz * std::exp2(c / 1200) / 44100;
        double re = 0, im = 0;
        for (std::size_t i = 0; i < n; ++i) {
            // The Hann window fades both ends of the excerpt, which keeps other partials from
            // leaking into the scanned band.
            const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n));
            re += hann * x[i] * std::cos(w * static_cast<double>(i));
            im += hann * x[i] * std::sin(w * static_cast<double>(i));
        }
        const double m = re * re + im * im;
        if (m > best) best = m, bestCents = c;
    }
    return bestCents;
}

// A format-0 MIDI file of one note on channel 1: programme change, then the key held for one second.
std::string oneNoteMidi(int program, int key) {
    std::string track;
    // Each event starts with its delay in ticks, here 0. The length is given because the literal
    // begins with a zero byte.
    track += std::string("\x00\xC0", 2) + static_cast<char>(program);
    track += std::string("\x00\x90", 2) + static_cast<char>(key) + static_cast<char>(100);
    // The delay is a variable-length number of seven bits a byte: 0x87 0x40 is 7 * 128 + 64 = 960.
    track += std::string("\x87\x40\x80", 3) + static_cast<char>(key) + '\0';  // 960 ticks = 1 s at 120 BPM
    track += std::string("\x00\xFF\x2F\x00", 4);
    // Format 0, one track and 0x01E0 = 480 ticks to the quarter note.
    std::string file("MThd\0\0\0\6\0\0\0\1\x01\xE0", 14);
    file += "MTrk";
    // MIDI sizes are stored high byte first, unlike those of RIFF; the 16 bytes of this track give
    // 00 00 00 10.
    for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<char>((track.size() >> shift) & 0xff));
    return file + track;
}

// Each note is heard at the pitch FluidSynth gives the same soundfont note.
TEST(GeneratedSampleSet, NotesSoundAtTheSoundfontsPitch) {
    const Ensemble& set = testing::generatedSet();
    ASSERT_FALSE(set.zones().empty()) << "run setup.sh to generate Resources/generated";
    struct Case {
        const char* what;
        std::int64_t t, n;
        GuitarSource source;
        PianoVoice piano;
        int program;
    };
    using G = GuitarSource;
    using P = PianoVoice;
    // The last column is the zero-based MIDI programme. Only rows with t = 0 vary the piano voice
    // and only rows with t = 1 vary the guitar source; the others hold electric and concert.
    const std::vector<Case> cases{
        {"concert piano", 0, 69, G::electric, P::concert, 0},   {"bright piano", 0, 57, G::electric, P::bright, 1},
        {"tine piano", 0, 64, G::electric, P::tines, 4},        {"nylon guitar", 1, 57, G::nylon, P::concert, 24},
        {"steel guitar", 1, 64, G::steel, P::concert, 25},      {"electric guitar", 1, 60, G::electric, P::concert, 27},
        {"bass", 2, 45, G::electric, P::concert, 33},           {"pipe organ", 5, 60, G::electric, P::concert, 19},
        {"harp", 6, 67, G::electric, P::concert, 46},           {"flute", 13, 72, G::electric, P::concert, 73},
        {"clarinet", 15, 62, G::electric, P::concert, 71},      {"trumpet", 18, 70, G::electric, P::concert, 56},
        {"drawbar organ", 29, 48, G::electric, P::concert, 16}, {"marimba", 64, 72, G::electric, P::concert, 12},
    };
    const std::vector<double> unity{0.75, 0, 0.5};
    testing::TempFolder scratch;
    for (const Case& c : cases) {
        Note note;
        note.t = c.t;
        note.n = c.n;
        note.v = 100;
        auto voice = SampleVoice::make(note, unity, 0, c.source, c.piano, set);
        ASSERT_TRUE(voice) << c.what;
        std::vector<float> left(44100), send(44100);
        voice->render(left, send, 0, 0, 44100, 0, {}, 0, 1, 0);

        testing::writeFile(scratch.file("note.mid"), oneNoteMidi(c.program, static_cast<int>(c.n)));
        // Reverb and chorus are switched off so that the reference holds nothing but the note, and
        // the rate matches the 44100 that centsOff assumes.
        ASSERT_TRUE(testing::runToolOrFail({"fluidsynth", "-n", "-i", "-q", "-R", "0", "-C", "0", "-g", "1", "-r",
                                            "44100", "-O", "float", "-T", "wav", "-F", scratch.file("note.wav"),
                                            soundfont, scratch.file("note.mid")}));
        const auto fluid = testing::readFloatWav(scratch.file("note.wav"));
        ASSERT_EQ(fluid.size(), 2u) << c.what;
        ASSERT_GE(fluid[0].size(), 30000u) << c.what;
        // Both excerpts skip the first 0.1 s, where the attack blurs the pitch, and cover the next
        // 0.5 s. They end at frame 26,460, within the 30,000 required above.
        std::vector<float> reference(22050), ours(left.begin() + 4410, left.begin() + 4410 + 22050);
        // Both channels are added so that a panned note is not lost; the level does not matter to
        // centsOff.
        for (std::size_t i = 0; i < reference.size(); ++i) reference[i] = fluid[0][4410 + i] + fluid[1][4410 + i];

        // Equal temperament from key 69 at 440 Hz: key 57 gives 220 Hz.
        const double hz = 440 * std::exp2((static_cast<double>(c.n) - 69) / 12);
        // The two offsets are compared with each other, not with zero, so a soundfont note that is
        // itself off pitch is matched as it is, within 5 cents.
        EXPECT_NEAR(centsOff(ours, hz), centsOff(reference, hz), 5) << c.what << " at " << c.n;
    }
}

}  // namespace
}  // namespace quillmar::engine
