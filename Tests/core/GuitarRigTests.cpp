/*
 * Checks the guitar rig model: its enumerations, pedal catalogue, knob read-outs, MIDI program
 * choice, validity rules, built-in presets and JSON form. Helpers send a rig through JSON text and
 * back or find a preset by its English name. Reading and validity are separate steps: fromJson
 * refuses input of the wrong form, while valid() judges ranges, counts and identifiers afterwards.
 * Presets are built once and shared, so tests that alter a rig work on a copy.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>
#include <string>

#include "core/GuitarRig.h"
#include "support/CommaLocale.h"
#include "support/Tools.h"

using namespace quillmar;

namespace {

// Takes the rig through real text and not just a json::Value, so number formatting and escaping
// are part of the round trip. The text is handed back only if the caller passes a pointer.
GuitarRig reread(const GuitarRig& rig, std::string* text = nullptr) {
    std::string written = json::write(rig.toJson());
    if (text) *text = written;
    json::Value root = json::parse(written);
    return GuitarRig::fromJson(json::In(root));
}

// Parses and decodes in one call, so a Failure seen by a caller can come from either step.
GuitarRig parseRig(const std::string& text) {
    json::Value root = json::parse(text);
    return GuitarRig::fromJson(json::In(root));
}

// Returns a reference into the shared preset list. An unknown name throws, so a renamed preset
// fails the test that asks for it.
const GuitarRig& preset(std::string_view english) {
    for (const RigPreset& p : GuitarRig::presets())
        if (p.en == english) return p.rig;
    throw std::runtime_error("no preset " + std::string(english));
}

}  // namespace

TEST(GuitarRig, EnumerationsRoundTripTheirRawValuesAndRefuseUnknownOnes) {
    for (EffectKind k : allEffectKinds) EXPECT_EQ(parseEffectKind(raw(k)), k);
    for (GuitarSource s : allGuitarSources) EXPECT_EQ(parseGuitarSource(raw(s)), s);
    for (Genre g : allGenres) EXPECT_EQ(parseGenre(raw(g)), g);
    EXPECT_EQ(raw(EffectKind::compressor), "compressor");
    EXPECT_EQ(raw(Genre::classical), "classical");
    // Names are case-sensitive, and an unknown one gives an empty result here, not an exception.
    EXPECT_FALSE(parseEffectKind("Gate"));
    EXPECT_FALSE(parseEffectKind("octave"));
    EXPECT_FALSE(parseGuitarSource("bass"));
    EXPECT_FALSE(parseGenre("jazz"));

    json::Value rock = json::parse(R"("rock")"), jazz = json::parse(R"("jazz")"), number = json::parse("1");
    EXPECT_EQ(genreFromJson(json::In(rock)), Genre::rock);
    // Reading from JSON is stricter in form: an unknown name and a value of the wrong type both
    // throw Failure.
    EXPECT_THROW(genreFromJson(json::In(jazz)), Failure);
    EXPECT_THROW(genreFromJson(json::In(number)), Failure);
}

TEST(GuitarRig, CatalogueHasBilingualTitlesKnobsColoursAndDefaults) {
    EXPECT_EQ(labels(EffectKind::amp, false), (std::vector<std::string>{"前级", "箱体", "主音量"}));
    EXPECT_EQ(labels(EffectKind::gate, true), (std::vector<std::string>{"Thresh", "Hold", "Release"}));
    // Three labels per kind go with the three values that valid() demands of each pedal.
    for (EffectKind k : allEffectKinds) {
        EXPECT_EQ(labels(k, true).size(), 3u) << raw(k);
        EXPECT_EQ(labels(k, false).size(), 3u) << raw(k);
    }
    EXPECT_EQ(title(EffectKind::wah, true), "Auto Wah");
    EXPECT_EQ(title(EffectKind::fuzz, false), "法兹");
    EXPECT_EQ(colour(EffectKind::distortion), 0xB64C1Au);
    EXPECT_EQ(defaults(EffectKind::tremolo), (std::array<double, 3>{0.32, 0.54, 0.20}));
    EXPECT_EQ(title(GuitarSource::muted, true), "Palm mute");
    EXPECT_EQ(title(GuitarSource::nylon, false), "古典吉他");

    // A new pedal is switched on, holds the catalogue defaults and gets its own identifier, so two
    // of the same kind can stand in one rig.
    Pedal p = Pedal::make(EffectKind::delay);
    EXPECT_TRUE(p.on);
    EXPECT_EQ(p.values, (std::vector<double>{0.32, 0.34, 0.21}));
    EXPECT_NE(p.id, Pedal::make(EffectKind::delay).id);
}

TEST(GuitarRig, KnobReadouts) {
    struct Case {
        EffectKind kind;
        int knob;
        double value;
        const char* expected;
    };
    // Read-outs follow two rounding rules. Milliseconds are cut off, so 22.5 reads 22, while
    // percentages round to nearest, so 12.5 reads 13. The exact 255 ms matters because a result a
    // hair below it would be cut to 254. Decibels of the equaliser and the compressor's last knob
    // carry a sign even at zero, as in "+0.0 dB".
    const Case cases[] = {
        {EffectKind::gate, 0, 0.0, "-72 dB"},
        {EffectKind::gate, 0, 1.0, "-18 dB"},
        {EffectKind::gate, 1, 0.15, "22 ms"},  // 22.5 truncates
        {EffectKind::gate, 2, 0.999, "569 ms"},
        {EffectKind::compressor, 0, 0.46, "46"},
        {EffectKind::compressor, 1, 0.5, "30 ms"},  // 30.5 truncates
        {EffectKind::compressor, 2, 1.0, "+15.0 dB"},
        {EffectKind::wah, 0, 0.5, "1.08 Hz"},
        {EffectKind::chorus, 0, 0.0, "0.08 Hz"},
        {EffectKind::flanger, 1, 0.42, "42"},
        {EffectKind::eq, 0, 0.5, "+0.0 dB"},
        {EffectKind::eq, 1, 0.0, "-12.0 dB"},
        {EffectKind::eq, 2, 1.0, "+12.0 dB"},
        {EffectKind::tremolo, 0, 1.0, "11.5 Hz"},
        {EffectKind::tremolo, 2, 0.2, "20"},
        {EffectKind::delay, 0, 0.5, "470 ms"},
        {EffectKind::delay, 0, 0.25, "255 ms"},  // 255 exactly
        {EffectKind::delay, 1, 0.34, "34"},
        {EffectKind::reverb, 1, 0.125, "13"},  // halves round away from zero
        {EffectKind::amp, 0, 0.0, "0"},
        {EffectKind::overdrive, 2, 1.0, "100"},
        {EffectKind::gate, 5, 0.5, "50"},  // knobs outside a row read as percent
    };
    for (const Case& c : cases)
        EXPECT_EQ(display(c.kind, c.knob, c.value), c.expected) << raw(c.kind) << " knob " << c.knob << " at "
                                                                << c.value;
    // Never shown for a valid rig, but must not be undefined behaviour.
    EXPECT_FALSE(display(EffectKind::reverb, 0, std::nan("")).empty());
    // Converting a non-finite double to an integer is undefined in C++, so such values need
    // handling before any cut to whole milliseconds. Only some non-empty text is asked for.
    EXPECT_FALSE(display(EffectKind::gate, 1, std::numeric_limits<double>::infinity()).empty());
}

// The program runs in the user's locale (Qt sets it at start-up); read-outs keep their full stop in one
// that writes decimal commas.
TEST(GuitarRig, ReadOutsKeepAFullStopInACommaLocale) {
    // Declared outside the block so that the texts are made under the comma locale but compared
    // after it has ended.
    std::string tremolo, eq, wah;
    {
        quillmar::testing::CommaLocale comma(LC_NUMERIC);
        // In a locale that writes full stops the expectations below would hold without proving
        // anything.
        ASSERT_TRUE(comma.active()) << "the locale under test must write decimal commas: " << comma.output();
        // The three calls cover one decimal, one decimal with a sign, and two decimals.
        tremolo = display(EffectKind::tremolo, 0, 1.0);
        eq = display(EffectKind::eq, 1, 0.0);
        wah = display(EffectKind::wah, 0, 0.5);
    }
    EXPECT_EQ(tremolo, "11.5 Hz");
    EXPECT_EQ(eq, "-12.0 dB");
    EXPECT_EQ(wah, "1.08 Hz");
}

TEST(GuitarRig, ProgramFollowsSourceAndActiveDrive) {
    // Leaves the source at its default, so the program depends on the pedals and the bypass switch
    // alone.
    auto electric = [](std::vector<Pedal> pedals, bool bypass = false) {
        GuitarRig r;
        r.pedals = std::move(pedals);
        r.bypass = bypass;
        return r;
    };
    Pedal fuzz = Pedal::make(EffectKind::fuzz);
    Pedal offDrive = Pedal::make(EffectKind::overdrive);
    // Pedal::make returns pedals switched on, so these are turned off by hand.
    offDrive.on = false;
    Pedal offDistortion = Pedal::make(EffectKind::distortion);
    offDistortion.on = false;
    GuitarRig steel = electric({Pedal::make(EffectKind::distortion)});
    steel.source = GuitarSource::steel;

    struct Case {
        const char* what;
        GuitarRig rig;
        int expected;
    };
    // The source decides first: steel stays 25 even with a distortion pedal. For the electric
    // source, a distortion or fuzz that is on gives 30, otherwise an overdrive that is on gives
    // 29, otherwise the result is 27. Pedal order does not matter, since an overdrive ahead of a
    // fuzz still gives 30, and bypass makes the drives count as off.
    const Case cases[] = {
        {"crunch", GuitarRig::crunch(), 29},
        {"Heavy Rhythm", preset("Heavy Rhythm"), 30},
        {"Garage Fuzz", preset("Garage Fuzz"), 30},
        {"Direct", preset("Direct"), 27},
        {"Muted Funk", preset("Muted Funk"), 28},
        {"Acoustic", preset("Acoustic"), 25},
        {"nylon", GuitarRig::nylon(), 24},
        {"bypassed fuzz", electric({fuzz}, true), 27},
        {"switched-off overdrive", electric({offDrive}), 27},
        {"off distortion with on drive", electric({offDistortion, Pedal::make(EffectKind::overdrive)}), 29},
        {"distortion wins over drive", electric({Pedal::make(EffectKind::overdrive), fuzz}), 30},
        {"clean pedals only", electric({Pedal::make(EffectKind::chorus)}), 27},
        {"steel with distortion", steel, 25},
    };
    for (const Case& c : cases) EXPECT_EQ(c.rig.program(), c.expected) << c.what;
}

TEST(GuitarRig, ValidityRules) {
    // Changes one thing in a copy of crunch, which is itself valid, so a refusal can only come
    // from that change.
    auto with = [](auto&& change) {
        GuitarRig r = GuitarRig::crunch();
        change(r);
        return r;
    };
    struct Case {
        const char* what;
        GuitarRig rig;
        bool valid;
    };
    // Both ends of the output range, 0 and 1, are allowed. NaN has its own cases because every
    // ordered comparison with it is false, so a test for "below 0 or above 1" would let it
    // through. The pedal cases top up the five of crunch to 12 or 13 with fresh identifiers, which
    // leaves the count as the only rule in question.
    const Case cases[] = {
        {"crunch", GuitarRig::crunch(), true},
        {"no pedals, absent links", GuitarRig{}, true},
        {"output 1", with([](GuitarRig& r) { r.output = 1; }), true},
        {"output 0", with([](GuitarRig& r) { r.output = 0; }), true},
        {"output 1.000001", with([](GuitarRig& r) { r.output = 1.000001; }), false},
        {"output -0.1", with([](GuitarRig& r) { r.output = -0.1; }), false},
        {"output NaN", with([](GuitarRig& r) { r.output = std::nan(""); }), false},
        {"12 pedals",
         with([](GuitarRig& r) {
             while (r.pedals.size() < 12) r.pedals.push_back(Pedal::make(EffectKind::eq));
         }),
         true},
        {"13 pedals",
         with([](GuitarRig& r) {
             while (r.pedals.size() < 13) r.pedals.push_back(Pedal::make(EffectKind::eq));
         }),
         false},
        {"shared identifier", with([](GuitarRig& r) { r.pedals[1].id = r.pedals[0].id; }), false},
        {"two values", with([](GuitarRig& r) { r.pedals[2].values.pop_back(); }), false},
        {"four values", with([](GuitarRig& r) { r.pedals[2].values.push_back(0.5); }), false},
        {"value -0.01", with([](GuitarRig& r) { r.pedals[0].values[1] = -0.01; }), false},
        {"value NaN", with([](GuitarRig& r) { r.pedals[4].values[2] = std::nan(""); }), false},
        {"broken patch", with([](GuitarRig& r) { r.links = std::vector<Cable>{{"out", "in"}}; }), false},
        {"position beyond range", with([](GuitarRig& r) { r.positions["in"] = {100'001, 0}; }), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.rig.valid(), c.valid) << c.what;
}

TEST(GuitarRig, BuiltInRigsAreBuiltOnceAndAreValid) {
    const auto& presets = GuitarRig::presets();
    // Stops here on another count, because the loop below indexes nine names and nine presets.
    ASSERT_EQ(presets.size(), 9u);
    const char* english[] = {"British Crunch", "Heavy Rhythm", "Blues Lead", "Garage Fuzz", "Clean Chorus",
                             "Muted Funk",     "Acoustic",     "Recital",    "Direct"};
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(presets[i].en, english[i]);
        EXPECT_TRUE(presets[i].rig.valid()) << english[i];
        EXPECT_FALSE(presets[i].rig.links);
        EXPECT_TRUE(presets[i].rig.positions.empty());
        EXPECT_EQ(presets[i].rig.output, 0.5);
    }
    EXPECT_EQ(presets[0].cn, "英式摇滚");
    EXPECT_EQ(presets[7].cn, "古典琴房");
    EXPECT_EQ(presets[0].rig, GuitarRig::crunch());
    EXPECT_EQ(presets[7].rig, GuitarRig::nylon());
    // The same address on a second call shows that the list is kept and not rebuilt.
    EXPECT_EQ(&GuitarRig::presets(), &presets);
    // Pedal::make gives a new identifier each time, so a crunch rebuilt on each call would differ
    // from itself here.
    EXPECT_EQ(GuitarRig::crunch().pedals[0].id, GuitarRig::crunch().pedals[0].id);

    const GuitarRig& crunch = GuitarRig::crunch();
    ASSERT_EQ(crunch.pedals.size(), 5u);
    EXPECT_EQ(crunch.pedals[3].kind, EffectKind::delay);
    EXPECT_FALSE(crunch.pedals[3].on);
    EXPECT_EQ(crunch.pedals[1].values, (std::vector<double>{0.42, 0.60, 0.63}));

    // Fresh identifiers across every built-in pedal, except the two presets that are crunch and nylon.
    std::set<Uuid> ids;
    std::size_t count = 0;
    // Starts at 1 because preset 0 is crunch, whose five pedals are added once from crunch()
    // below. Nylon is counted through preset 7 and needs no second pass.
    for (std::size_t i = 1; i < 9; ++i)
        for (const Pedal& p : presets[i].rig.pedals) {
            ids.insert(p.id);
            ++count;
        }
    for (const Pedal& p : crunch.pedals) {
        ids.insert(p.id);
        ++count;
    }
    // A repeated identifier would enter the set once but be counted twice, leaving the set
    // smaller.
    EXPECT_EQ(ids.size(), count);
}

TEST(GuitarRig, JsonRoundTripsAndOmitsAbsentLinks) {
    std::string text;
    GuitarRig crunch = GuitarRig::crunch();
    GuitarRig back = reread(crunch, &text);
    EXPECT_EQ(back, crunch);
    // Absent links leave no key in the text, whereas empty positions are still written as an empty
    // object.
    EXPECT_EQ(text.find("\"links\""), std::string::npos);
    EXPECT_NE(text.find("\"positions\":{}"), std::string::npos);
    EXPECT_FALSE(back.links);

    // Sets fields of the rig and of single cables, so one that is dropped in writing or reading
    // breaks the equality. at() throws if the parallel rig has fewer than four cables.
    GuitarRig patched = GuitarRig::parallel();
    patched.bypass = true;
    patched.output = 0.25;
    patched.source = GuitarSource::steel;
    patched.links->at(2).gainDB = -6.5;
    patched.links->at(3).mute = true;
    EXPECT_EQ(reread(patched), patched);

    // An empty list must come back as a list without cables and must not collapse into absent
    // links.
    GuitarRig emptyLinks;
    emptyLinks.links = std::vector<Cable>{};
    GuitarRig emptyBack = reread(emptyLinks);
    ASSERT_TRUE(emptyBack.links);
    EXPECT_TRUE(emptyBack.links->empty());
    EXPECT_NE(emptyBack, GuitarRig{});  // present-but-empty links differ from absent
}

TEST(GuitarRig, JsonReadsOptionalKeysAndRefusesBadInput) {
    const std::string pedal = R"({"id":"6B1F4C1E-9D5A-4C33-8E2A-0F6A1B2C3D4E","kind":"fuzz","on":false,"values":[0.1,0.2]})";
    // Null links read as absent and missing positions read as empty, so both keys may be left out.
    GuitarRig minimal =
        parseRig(R"({"source":"muted","bypass":false,"output":0.5,"pedals":[)" + pedal + R"(],"links":null})");
    EXPECT_EQ(minimal.source, GuitarSource::muted);
    EXPECT_FALSE(minimal.links);
    EXPECT_TRUE(minimal.positions.empty());
    ASSERT_EQ(minimal.pedals.size(), 1u);
    EXPECT_EQ(minimal.pedals[0].kind, EffectKind::fuzz);
    EXPECT_FALSE(minimal.pedals[0].on);
    // A caller that reads a rig from outside therefore has to ask valid() before relying on three
    // values per pedal.
    EXPECT_EQ(minimal.pedals[0].values.size(), 2u);  // decoding does not check validity
    EXPECT_FALSE(minimal.valid());

    // Each text breaks one thing: an unknown name, a missing key, a value of the wrong type such
    // as 0 for false, a malformed identifier, or a key given twice. None of them may be mended
    // with a default.
    const char* bad[] = {
        R"({"source":"bass","bypass":false,"output":0.5,"pedals":[]})",
        R"({"bypass":false,"output":0.5,"pedals":[]})",
        R"({"source":"electric","bypass":0,"output":0.5,"pedals":[]})",
        R"({"source":"electric","bypass":false,"output":"0.5","pedals":[]})",
        R"({"source":"electric","bypass":false,"output":0.5})",
        R"({"source":"electric","bypass":false,"output":0.5,"pedals":[{"id":"6B1F4C1E-9D5A-4C33-8E2A-0F6A1B2C3D4E","kind":"octave","on":true,"values":[0,0,0]}]})",
        R"({"source":"electric","bypass":false,"output":0.5,"pedals":[{"id":"not-a-uuid","kind":"eq","on":true,"values":[0,0,0]}]})",
        R"({"source":"electric","bypass":false,"output":0.5,"pedals":[{"id":"6B1F4C1E-9D5A-4C33-8E2A-0F6A1B2C3D4E","kind":"eq","values":[0,0,0]}]})",
        R"({"source":"electric","bypass":false,"output":0.5,"pedals":[],"links":[{"from":"in"}]})",
        R"({"source":"electric","bypass":false,"output":0.5,"pedals":[],"positions":{"in":{"x":1}}})",
        // Missing is "no layout yet"; null is no form this program writes.
        R"({"source":"electric","bypass":false,"output":0.5,"pedals":[],"positions":null})",
        R"({"source":"electric","bypass":false,"output":0.5,"pedals":[],"positions":{"in":{"x":1,"y":2},"in":{"x":3,"y":4}}})",
    };
    for (const char* text : bad) EXPECT_THROW(parseRig(text), Failure) << text;
}
