/*
 * Pins down the document model: the defaults of a blank Opus, its derived length, duration and
 * note count, the automation curves of Part3, the naming and id rules of copies, and the sharing
 * of storage between copies. The container fields are read through -> or * and changed through
 * edit(), which gives the edited object its own storage and leaves other copies alone. Curve tests
 * either store knots directly or go through point(), which keeps them ordered, and then read them
 * back with value(). Several tests end with checked(), which throws on a document it does not
 * accept.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Text.h"
#include "document/Opus.h"

namespace quillmar::document {
namespace {

// Stores the knots exactly as given, without the replacing and sorting that point() does, so a
// test can start from states such as two knots on one beat.
Part3 withCurve(std::string_view name, std::vector<Knot3> knots) {
    Part3 p;
    p.curves.edit()[std::string(name)] = std::move(knots);
    return p;
}

TEST(Opus, BlankProjectHasEveryDefault) {
    const Opus o;
    EXPECT_EQ(o.version, 3);
    EXPECT_FALSE(o.strudelOriginal);
    EXPECT_FALSE(o.strudelBinding);
    EXPECT_NE(o.id, Uuid());
    EXPECT_EQ(o.title, "未命名作品");
    // ASSERT rather than EXPECT, because the code after it indexes or walks the container and must
    // not run on a wrong size.
    ASSERT_EQ(o.bars->size(), 8u);
    for (const Bar3& b : *o.bars) {
        EXPECT_EQ(b, (Bar3{4, 4, 96, 96, "", std::nullopt}));
    }
    ASSERT_EQ(o.halls.size(), 2u);
    EXPECT_EQ(o.halls[0], (Hall{true, 0.46, 0.24, 0.51, 0.135, false}));
    EXPECT_EQ(o.halls[1], (Hall{true, 0.52, 0.66, 0.64, 0.39, false}));
    EXPECT_TRUE(o.rooms->empty());
    ASSERT_EQ(o.impulses.size(), 2u);
    EXPECT_TRUE(o.impulses[0].empty() && o.impulses[1].empty());
    EXPECT_EQ(o.master, (Master3{0, -12, 2, -1, 0, 0, 0}));

    ASSERT_EQ(o.parts->size(), 1u);
    const Part3& p = (*o.parts)[0];
    EXPECT_NE(p.id, Uuid());
    EXPECT_NE(p.id, o.id);
    EXPECT_EQ(p.name, "三角钢琴");
    EXPECT_EQ(p.instrument, 0);
    EXPECT_TRUE(p.notes->empty() && p.clips->empty() && p.rigCues->empty() && p.curves->empty() && p.zones->empty());
    EXPECT_EQ(p.volume, 0.83);
    EXPECT_EQ(p.pan, 0);
    EXPECT_EQ(p.sendA, 0.22);
    EXPECT_EQ(p.sendB, 0);
    EXPECT_FALSE(p.mute || p.solo);
    // Comparing with GuitarRig{} would still pass if the type's own defaults changed, so the
    // checks below pin the individual values as well.
    EXPECT_EQ(p.rig, GuitarRig{});
    EXPECT_EQ(p.rig.source, GuitarSource::electric);
    EXPECT_FALSE(p.rig.bypass);
    EXPECT_EQ(p.rig.output, 0.5);
    EXPECT_TRUE(p.rig.pedals.empty() && !p.rig.links && p.rig.positions.empty());
    EXPECT_EQ(p.piano, PianoVoice::concert);
    EXPECT_EQ(p.tone, (std::vector<double>{0.75, 0.5, 0.5, 0.15}));
    EXPECT_EQ(p.lowDB, 0);
    EXPECT_EQ(p.midDB, 0);
    EXPECT_EQ(p.highDB, 0);
    EXPECT_FALSE(p.sidechain);
    EXPECT_EQ(p.ducking, 0);
    EXPECT_FALSE(p.sample);
    EXPECT_EQ(p.root, 60);
    EXPECT_FALSE(p.au || p.auInstrument);

    // Eight 4/4 bars give 8 * 4 = 32 beats, and at 96 beats a minute they last 32 * 60 / 96 = 20
    // seconds.
    EXPECT_EQ(o.length(), 32);
    EXPECT_EQ(o.duration(), 20);
    EXPECT_EQ(o.noteCount(), 0);
    EXPECT_NO_THROW(o.checked());
    EXPECT_NE(Opus().id, o.id);
}

TEST(Opus, LengthDurationAndNoteCount) {
    Opus o;
    // Length counts quarter notes, n * 4 / d: 6/8 gives 3 and 3/1 gives 12. A denominator of 0
    // counts as 1, so 5/0 gives 20 instead of dividing by zero. At 120 the first bar's 3 beats
    // take 1.5 seconds; at 60 a beat is a second.
    o.bars = std::vector<Bar3>{{6, 8, 120, 120, "", {}}, {3, 1, 60, 60, "", {}}, {5, 0, 60, 60, "", {}}};
    EXPECT_EQ(o.length(), 3 + 12 + 20);
    EXPECT_DOUBLE_EQ(o.duration(), 1.5 + 12 + 20);
    o.bars = std::vector<Bar3>{};
    EXPECT_EQ(o.length(), 0);
    EXPECT_EQ(o.duration(), 0);

    Part3 a, b;
    a.notes = std::vector<Tone3>(3);
    b.notes = std::vector<Tone3>(4);
    o.parts = std::vector<Part3>{a, b, Part3{}};
    EXPECT_EQ(o.noteCount(), 7);
}

// Valid means -7 to 7 fifths and a mode of exactly "major" or "minor": case matters, and a
// trailing space is not trimmed.
TEST(KeySignature3, Validity) {
    struct Case {
        std::int64_t fifths;
        const char* mode;
        bool valid;
    } cases[] = {{0, "major", true}, {7, "minor", true}, {-7, "major", true}, {8, "major", false},
                 {-8, "minor", false}, {0, "Major", false}, {0, "minor ", false}, {0, "", false}};
    for (const auto& c : cases) EXPECT_EQ((KeySignature3{c.fifths, c.mode}.valid()), c.valid) << c.fifths << c.mode;
}

TEST(Part3, BaseValuesWithoutPoints) {
    Part3 p;
    p.volume = 1.2;
    p.pan = -0.4;
    p.sendA = 0.3;
    p.sendB = 0.7;
    // The first four names read the part's own fields. Of the others, expression rests at 1, while
    // pitch, sustain and a name that is no field of the part, such as tempo, give 0.
    struct Case {
        const char* name;
        double value;
    } cases[] = {{"volume", 1.2}, {"pan", -0.4}, {"sendA", 0.3}, {"sendB", 0.7},
                 {"expression", 1}, {"pitch", 0}, {"sustain", 0}, {"tempo", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(p.base(c.name), c.value) << c.name;
        EXPECT_EQ(p.value(c.name, 3), c.value) << c.name;
    }
    // An empty curve is the same as none.
    p.curves.edit()["volume"] = {};
    EXPECT_EQ(p.value("volume", 3), 1.2);
}

TEST(Part3, CurveShapes) {
    // A knot's shape governs the stretch up to the next knot; before the first and after the last
    // knot the end value holds. Smooth follows 3t² - 2t³: at beat 5, t = 0.25 gives 0.15625, so
    // the fall from 1 reaches 1 - 0.15625.
    const Part3 p = withCurve("pan", {{0, 0, "linear"}, {4, 1, "smooth"}, {8, 0, "hold"}, {12, 1, "linear"}});
    struct Case {
        double beat, value;
    } cases[] = {
        {-3, 0},    {0, 0},          {1, 0.25},  {2, 0.5},   // linear
        {4, 1},     {5, 1 - 0.15625}, {6, 0.5},  {7, 0.15625},  // smooth falls from 1 to 0
        {8, 0},     {10, 0},         {11.999, 0},           // hold keeps 0 until the next point
        {12, 1},    {100, 1},
    };
    for (const auto& c : cases) EXPECT_NEAR(p.value("pan", c.beat), c.value, 1e-12) << c.beat;
}

// Compares exactly, without a tolerance: on a knot the result must be its stored value, not one
// interpolated from the left or held over from the knot before. An unknown shape name obeys this
// too.
TEST(Part3, OnAnInnerPointItsOwnValueHoldsForEveryShape) {
    for (const char* shape : {"linear", "smooth", "hold", "anything"}) {
        const Part3 p = withCurve("volume", {{0, 0.1, shape}, {2, 0.9, shape}, {4, 0.3, shape}, {6, 1.4, shape}});
        EXPECT_EQ(p.value("volume", 2), 0.9) << shape;
        EXPECT_EQ(p.value("volume", 4), 0.3) << shape;
    }
    const Part3 one = withCurve("sendB", {{5, 0.4, "linear"}});
    for (double x : {-1.0, 5.0, 9.0}) EXPECT_EQ(one.value("sendB", x), 0.4);
}

TEST(Part3, PointReplacesWithinAMillionthAndKeepsOrder) {
    // Points go in out of order, 4, 1, 2, and must come out sorted by beat, since interpolation
    // depends on neighbouring knots.
    Part3 p;
    p.point("pan", {4, 0.4, "linear"});
    p.point("pan", {1, 0.1, "linear"});
    p.point("pan", {2, 0.2, "hold"});
    ASSERT_EQ(p.curves->at("pan").size(), 3u);
    EXPECT_EQ(p.curves->at("pan")[0].beat, 1);
    EXPECT_EQ(p.curves->at("pan")[2].beat, 4);

    p.point("pan", {2 + 0.9e-6, 0.5, "smooth"});  // replaces the point at 2
    p.point("pan", {4 + 1e-6, 0.6, "linear"});    // exactly 1e-6 away: kept beside it
    const auto& knots = p.curves->at("pan");
    ASSERT_EQ(knots.size(), 4u);
    EXPECT_EQ(knots[1], (Knot3{2 + 0.9e-6, 0.5, "smooth"}));
    EXPECT_EQ(knots[2].beat, 4);
    EXPECT_EQ(knots[3].beat, 4 + 1e-6);
}

TEST(Part3, PointSortIsStableForEqualBeats) {
    // Two points 1.5e-6 apart that a third point between replaces both of.
    Part3 p = withCurve("pitch", {{1, 1, "linear"}, {3, 2, "linear"}, {3, 3, "linear"}});
    // Adding a point at 0 forces a sort while two knots share beat 3; the one with value 2 must
    // stay ahead of the one with value 3.
    p.point("pitch", {0, 4, "linear"});
    const auto& knots = p.curves->at("pitch");
    ASSERT_EQ(knots.size(), 4u);
    EXPECT_EQ(knots[2].value, 2);
    EXPECT_EQ(knots[3].value, 3);
    // A new point replaces every knot close enough to it, not just the first: both at beat 3 go
    // and one comes in, so four knots become three.
    p.point("pitch", {3, 9, "hold"});
    ASSERT_EQ(p.curves->at("pitch").size(), 3u);
    EXPECT_EQ(p.curves->at("pitch")[2], (Knot3{3, 9, "hold"}));
}

TEST(Part3, PointLeavesOtherCopiesAlone) {
    Part3 a = withCurve("volume", {{0, 1, "linear"}});
    // Both parts share one curve map here, so the point added to b must detach b's map before
    // writing.
    Part3 b = a;
    b.point("volume", {2, 0.5, "linear"});
    EXPECT_EQ(a.curves->at("volume").size(), 1u);
    EXPECT_EQ(b.curves->at("volume").size(), 2u);
}

TEST(Part3, DuplicateRenewsIdsAndClearsSolo) {
    Part3 p;
    p.id = Uuid::make();
    p.name = "Lead";
    p.solo = true;
    p.mute = true;
    p.volume = 1.1;
    p.notes = std::vector<Tone3>{{Uuid::make(), 60, 0, 1, 90, "normal", 0, 0}, {Uuid::make(), 62, 1, 1, 90, "roll", 0, 0}};
    p.clips = std::vector<Clip3>{{Uuid::make(), "take", Bytes(std::string("RIFF")), 0, 0, 1, 0, 0, 1, true}};
    p.point("pan", {1, 0.5, "hold"});

    const Part3 c = p.duplicate();
    EXPECT_NE(c.id, p.id);
    EXPECT_EQ(c.name, "Lead · 2");
    EXPECT_FALSE(c.solo);
    EXPECT_TRUE(c.mute);
    EXPECT_EQ(c.volume, 1.1);
    ASSERT_EQ(c.notes->size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NE((*c.notes)[i].id, (*p.notes)[i].id);
        // Puts the source's id on the copied note, so that one whole-object comparison proves
        // every other field came across unchanged.
        Tone3 same = (*c.notes)[i];
        same.id = (*p.notes)[i].id;
        EXPECT_EQ(same, (*p.notes)[i]);
    }
    EXPECT_NE((*c.clips)[0].id, (*p.clips)[0].id);
    EXPECT_EQ((*c.clips)[0].audio, (*p.clips)[0].audio);
    EXPECT_EQ((*c.clips)[0].audio.data(), (*p.clips)[0].audio.data());  // the audio itself is shared
    EXPECT_EQ(c.curves, p.curves);
    EXPECT_NE((*p.notes)[0].id, Uuid());
}

// A copy takes the next free number after its source's name, never a pile of suffixes.
TEST(Part3, CopyNameTakesTheNextFreeNumber) {
    struct Case {
        const char* shown;
        std::vector<std::string> taken;
        const char* copy;
    };
    // The expected names follow from dropping the number suffixes of the shown name and then
    // taking the lowest free number from 2 up. The plain base is not offered even when it is free.
    const std::vector<Case> cases{
        {"Guzheng", {"Guzheng"}, "Guzheng 2"},
        {"Guzheng", {"Guzheng", "Guzheng 2"}, "Guzheng 3"},
        {"Guzheng 2", {"Guzheng", "Guzheng 2"}, "Guzheng 3"},
        {"Guzheng 2", {"Guzheng 2"}, "Guzheng 3"},         // the base itself is free, the copy is still a copy
        {"Guzheng", {"Guzheng", "Guzheng 3"}, "Guzheng 2"},  // a gap is filled
        {"古筝 · 2 · 2", {"古筝", "古筝 · 2", "古筝 · 2 · 2"}, "古筝 2"},  // older copies' suffixes go
        {"古筝", {"古筝", "古筝 2"}, "古筝 3"},
        {"2", {"2"}, "2 2"},  // a name that is only a number keeps it
        {"", {""}, " 2"},
    };
    for (const auto& c : cases) EXPECT_EQ(copyName(c.shown, c.taken), c.copy) << c.shown;

    std::string longName;
    for (int i = 0; i < 80; ++i) longName += "筝";
    // The 80 characters are cut to 74 before the suffix goes on, and the two bytes taken off below
    // are that " 2".
    const std::string copy = copyName(longName, {longName});
    ASSERT_TRUE(copy.ends_with(" 2"));
    EXPECT_EQ(text::graphemeCount(copy.substr(0, copy.size() - 2)), 74u);
}

TEST(Part3, DuplicateNameKeepsSeventyFourCharacters) {
    // 80 clusters, some of several code points: "é" as e + U+0301 and a flag.
    std::string name;
    // Mixes clusters of two code points with single ones, so a cut that counted bytes or code
    // points would miss 74. The cut keeps these 40 clusters and 34 of the plain ones that follow.
    for (int i = 0; i < 40; ++i) name += i % 2 ? "e\xCC\x81" : "\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3";
    for (int i = 0; i < 40; ++i) name += "字";
    ASSERT_EQ(text::graphemeCount(name), 80u);
    Part3 p;
    p.name = name;
    std::string copy = p.duplicate().name;
    ASSERT_TRUE(copy.ends_with(" · 2"));
    std::string kept = copy.substr(0, copy.size() - std::string(" · 2").size());
    EXPECT_EQ(text::graphemeCount(kept), 74u);
    EXPECT_TRUE(name.starts_with(kept));

    p.name = "短";
    EXPECT_EQ(p.duplicate().name, "短 · 2");
    p.name = "";
    EXPECT_EQ(p.duplicate().name, " · 2");
}

TEST(Part3, DuplicateOfANameNearTheByteLimitStaysValid) {
    // 1,020 bytes in only 20 clusters: five of an "a" with 100 combining accents, then 15 letters.
    std::string heavy = "a";
    for (int i = 0; i < 100; ++i) heavy += "\xCC\x81";
    std::string name;
    for (int i = 0; i < 5; ++i) name += heavy;
    name += std::string(15, 'b');
    ASSERT_EQ(name.size(), 1020u);
    ASSERT_EQ(text::graphemeCount(name), 20u);

    Opus o;
    auto& parts = o.parts.edit();
    parts[0].name = name;
    ASSERT_NO_THROW(o.checked());
    // Here the byte limit bites, not the 74 characters: " · 2" takes 5 bytes, as the middle dot
    // needs two, which leaves 1,024 - 5 = 1,019 for the name. The last letter is dropped.
    parts.push_back(parts[0].duplicate());
    const std::string& copy = parts[1].name;
    EXPECT_LE(copy.size(), 1024u);
    EXPECT_TRUE(copy.ends_with(" · 2"));
    EXPECT_EQ(copy.substr(0, copy.size() - 5), name.substr(0, 1019));
    EXPECT_NO_THROW(o.checked());

    // A heavy cluster that would straddle the budget is dropped whole, never cut inside.
    Part3 p;
    // With 1,015 of the 1,019 bytes used, 4 remain for a further cluster of 201, so the copy ends
    // up at 1,020 bytes rather than filling the limit with part of an accent run.
    std::string head = heavy + heavy + heavy + heavy + std::string(10, 'x') + heavy;  // 1,015 bytes
    p.name = head + heavy;
    EXPECT_EQ(p.duplicate().name, head + " · 2");
}

TEST(Opus, CopiesShareStorageUntilEdited) {
    Opus a;
    a.parts.edit()[0].notes = std::vector<Tone3>(1000);
    a.parts.edit()[0].clips = std::vector<Clip3>{{Uuid::make(), "c", Bytes(std::string(1 << 20, 'x')), 0, 0, 1, 0, 0, 1, true}};
    const Opus b = a;
    // Compares the addresses of the stored objects, not their contents, to prove that copying a
    // project duplicates neither list.
    EXPECT_EQ(&*a.parts, &*b.parts);
    EXPECT_EQ(&*a.bars, &*b.bars);
    EXPECT_EQ(a, b);

    Opus c = a;
    c.parts.edit()[0].name = "other";
    EXPECT_NE(&*c.parts, &*a.parts);
    // The part list was copied, but the notes and the audio inside it were not.
    EXPECT_EQ(&*(*c.parts)[0].notes, &*(*a.parts)[0].notes);
    EXPECT_EQ((*c.parts)[0].clips->at(0).audio.data(), (*a.parts)[0].clips->at(0).audio.data());
    EXPECT_EQ((*a.parts)[0].name, "三角钢琴");
    EXPECT_NE(c, a);

    // Equal content in separate buffers still compares equal.
    Opus d = a;
    d.parts.edit()[0].clips = std::vector<Clip3>{(*a.parts)[0].clips->at(0)};
    // Rebuilds the audio in a buffer of its own, so equality here cannot come from a shared
    // pointer and has to compare the bytes. The 'y' buffer below has the same size, so size alone
    // cannot decide either.
    d.parts.edit()[0].clips.edit()[0].audio = Bytes(std::string(1 << 20, 'x'));
    EXPECT_EQ(d, a);
    d.parts.edit()[0].clips.edit()[0].audio = Bytes(std::string(1 << 20, 'y'));
    EXPECT_NE(d, a);
}

}  // namespace
}  // namespace quillmar::document
