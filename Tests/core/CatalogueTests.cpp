/*
 * Checks the instrument catalogue and the small tables beside it. The catalogue is a set of
 * parallel lists read with one index, and extras() supplies the entries from 22 on, so entry i of
 * the catalogue is extras()[i - 22]. Known entries are compared by value, then whole-list rules
 * are checked: distinct names, ordered ranges, families and the modeled mark. Pitch names, piano
 * voices, drum pads and loop comparison follow, along with first use from several threads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/BarLoop3.h"
#include "core/Catalogue.h"
#include "core/Drums.h"

using namespace quillmar;

// The sizes hang together: 22 entries come before the extras, and 22 + 85 = 107. A list of another
// length would put names and ranges out of step.
TEST(Catalogue, ListsHaveOneEntryPerInstrument) {
    EXPECT_EQ(extras().size(), 85u);
    EXPECT_EQ(cn().size(), 107u);
    EXPECT_EQ(en().size(), 107u);
    EXPECT_EQ(low().size(), 107u);
    EXPECT_EQ(high().size(), 107u);
    EXPECT_EQ(catalogueSize, 107);
}

TEST(Catalogue, EntriesDescribeTheirIndexInEveryList) {
    struct Case { std::int64_t index; const char* zh; const char* english; std::int64_t lo, hi; };
    // The range of the drums, 0 to 10, counts pads and matches the eleven entries of the drums
    // table, while the voice has the empty-looking range 0 to 0.
    const Case cases[] = {
        {0, "钢琴", "Piano", 21, 108},
        {3, "鼓组", "Drums", 0, 10},
        {4, "人声", "Voice", 0, 0},
        {12, "低音提琴", "Double Bass", 28, 67},  // an English name with a space
        {17, "圆号", "French Horn", 35, 77},
        {21, "定音鼓", "Timpani", 38, 57},
        {22, "手风琴", "Accordion", 41, 93},
        {48, "短笛", "Piccolo", 74, 108},
        {87, "箜篌", "Konghou", 24, 103},
        {106, "编磬", "Bianqing", 48, 83},
    };
    for (const Case& c : cases) {
        auto i = static_cast<std::size_t>(c.index);
        EXPECT_EQ(cn()[i], c.zh) << c.index;
        EXPECT_EQ(en()[i], c.english) << c.index;
        EXPECT_EQ(low()[i], c.lo) << c.index;
        EXPECT_EQ(high()[i], c.hi) << c.index;
    }
}

TEST(Catalogue, ExtrasKeepProgramsAndFamilies) {
    // Positions here are 22 lower than in the catalogue: extras()[0] is instrument 22 and
    // extras()[84] is instrument 106.
    EXPECT_EQ(extras()[0], (Part{"手风琴", "Accordion", 21, 41, 93, "簧片", "Free reeds"}));
    EXPECT_EQ(extras()[84], (Part{"编磬", "Bianqing", 112, 48, 83, "中国打击", "Chinese percussion"}));
    // Programs are shared by several extras; they are a hint, never a key.
    EXPECT_EQ(extras()[82 - 22].program, 24);  // 中阮
    EXPECT_EQ(extras()[83 - 22].program, 24);  // 大阮
    EXPECT_EQ(extras()[81 - 22].program, 105);
    EXPECT_EQ(extras()[86 - 22].program, 105);
    EXPECT_EQ(extras()[104 - 22].program, 117);
}

TEST(Catalogue, RangesAreSaneAndNamesDistinct) {
    // A set drops duplicates, so a size of 107 proves that no two instruments share a name within
    // one language.
    std::set<std::string> zh(cn().begin(), cn().end()), english(en().begin(), en().end());
    // "羽管键琴" and "击弦古钢琴" are names of both an extra and a piano voice, but not of two instruments.
    EXPECT_EQ(zh.size(), 107u);
    EXPECT_EQ(english.size(), 107u);
    for (std::size_t i = 0; i < 107; ++i) {
        EXPECT_LE(low()[i], high()[i]) << i;
        EXPECT_GE(low()[i], 0) << i;
        EXPECT_LE(high()[i], 127) << i;
        EXPECT_FALSE(cn()[i].empty()) << i;
        EXPECT_FALSE(en()[i].empty()) << i;
    }
    // Programs must fit a MIDI program number, 0 to 127.
    for (const Part& p : extras()) {
        EXPECT_GE(p.program, 0) << p.english;
        EXPECT_LE(p.program, 127) << p.english;
    }
}

TEST(Catalogue, FamilyInBothLanguages) {
    struct Case { std::int64_t index; const char* zh; const char* english; };
    const Case cases[] = {
        {0, "键盘", "Keys"},
        {2, "吉他与贝斯", "Guitars"},
        {4, "人声与合唱", "Choir"},
        {6, "弦乐", "Strings"},
        {7, "中国弹拨", "Chinese plucked"},
        {8, "中国拉弦", "Chinese bowed"},
        {12, "弦乐", "Strings"},
        {16, "木管", "Woodwinds"},
        {17, "铜管", "Brass"},
        {21, "打击乐", "Percussion"},
        {22, "簧片", "Free reeds"},
        {73, "世界乐器", "World"},
        {106, "中国打击", "Chinese percussion"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(family(c.index, false), c.zh) << c.index;
        EXPECT_EQ(family(c.index, true), c.english) << c.index;
    }
}

TEST(Catalogue, ChineseFamiliesAreExactlyTheChineseInstruments) {
    for (std::int64_t i = 0; i < catalogueSize; ++i) {
        bool chinese = family(i, false).starts_with("中国");
        // Instruments 7 and 8 sit among the first 22, and the rest of the Chinese ones fill the
        // end from 79, which makes 30 in all. A new instrument added at the end has to be Chinese
        // or this rule must change.
        bool expected = i == 7 || i == 8 || i >= 79;
        EXPECT_EQ(chinese, expected) << i;
    }
}

TEST(Catalogue, FamilyOutsideTheCatalogueIsEmpty) {
    // 107 is one past the last index. 2^40 has 32 zero low bits, so an index cut to 32 bits would
    // become 0 and wrongly give the piano's family.
    for (std::int64_t i : {std::int64_t{-1}, std::int64_t{107}, std::int64_t{1} << 40}) {
        EXPECT_EQ(family(i, true), "") << i;
        EXPECT_EQ(family(i, false), "") << i;
    }
}

TEST(Catalogue, PitchNamesUseTheMusicalSharp) {
    struct Case { std::int64_t n; const char* name; };
    // The octave is n / 12 - 1 and the name comes from n % 12: 70 is 5 * 12 + 10, hence A sharp in
    // octave 4, and 127 is 10 * 12 + 7, hence G9.
    const Case cases[] = {
        {60, "C4"}, {61, "C\u266F4"}, {0, "C-1"}, {11, "B-1"}, {12, "C0"},
        {21, "A0"}, {70, "A\u266F4"}, {127, "G9"}, {66, "F\u266F4"},
    };
    for (const Case& c : cases) EXPECT_EQ(pitch(c.n), c.name) << c.n;
    // The ASCII number sign must not stand in for U+266F in any of the 128 names.
    for (std::int64_t n = 0; n < 128; ++n) EXPECT_EQ(pitch(n).find('#'), std::string::npos) << n;
}

TEST(Catalogue, BlackKeys) {
    for (std::int64_t n : {61, 63, 66, 68, 70, 1}) EXPECT_TRUE(black(n)) << n;
    // Negative numbers are not wrapped into an octave: -2 and -11 would wrap to 10 and 1, both
    // black keys, yet they must give false.
    for (std::int64_t n : {60, 62, 64, 65, 67, 69, 71, 0, -1, -11, -2}) EXPECT_FALSE(black(n)) << n;
}

TEST(Catalogue, PianoVoicesRoundTripTheirKeysCaseSensitively) {
    const char* keys[] = {"concert", "bright", "studio", "upright", "felt",
                          "honky", "tines", "fm", "harpsichord", "clav"};
    // Stops before the loop if the count differs, since keys has exactly ten elements. The order
    // of allPianoVoices must follow the order of keys.
    ASSERT_EQ(allPianoVoices.size(), 10u);
    for (std::size_t i = 0; i < allPianoVoices.size(); ++i) {
        EXPECT_EQ(raw(allPianoVoices[i]), keys[i]);
        EXPECT_EQ(parsePianoVoice(keys[i]), allPianoVoices[i]);
    }
    // Matching is exact: other capitals, a trailing space, and a longer word that starts with a
    // key are all refused.
    for (const char* bad : {"Concert", "FM", "Fm", "concert ", "", "grand", "clavinet"})
        EXPECT_EQ(parsePianoVoice(bad), std::nullopt) << bad;
}

TEST(Catalogue, PianoVoiceTitles) {
    struct Case { PianoVoice voice; const char* zh; const char* english; };
    const Case cases[] = {
        {PianoVoice::concert, "古典三角钢琴", "Concert Grand"},
        {PianoVoice::honky, "酒吧钢琴", "Honky-tonk"},
        {PianoVoice::tines, "电钢琴 \u00B7 簧片", "Tine Piano"},
        {PianoVoice::fm, "电钢琴 \u00B7 钟声", "Bell Piano"},
        {PianoVoice::clav, "击弦古钢琴", "Clavinet"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(title(c.voice, false), c.zh) << raw(c.voice);
        EXPECT_EQ(title(c.voice, true), c.english) << raw(c.voice);
    }
}

TEST(Catalogue, FirstUseFromManyThreadsSeesOneList) {
    // Every thread races to the first use; each must see the same, complete lists.
    std::vector<std::thread> threads;
    // Each thread writes to its own slot of vectors sized in advance, so the writes need no lock;
    // join comes before the slots are read.
    std::vector<const void*> seen(8);
    std::vector<std::string> names(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            seen[i] = &cn();
            names[i] = en()[106] + family(100, true) + std::to_string(high()[50]);
        });
    for (auto& t : threads) t.join();
    for (int i = 0; i < 8; ++i) {
        // Equal addresses show that the threads were given one shared object and not equal copies.
        EXPECT_EQ(seen[i], seen[0]);
        EXPECT_EQ(names[i], "BianqingChinese winds90");
    }
}

TEST(Drums, PadsMapToGeneralMidiPercussion) {
    const std::int64_t expected[] = {36, 38, 42, 47, 49, 46, 50, 41, 51, 37, 44};
    ASSERT_EQ(drums.size(), 11u);
    for (std::size_t i = 0; i < drums.size(); ++i) EXPECT_EQ(drums[i], expected[i]) << i;
    // Also requires the table to be usable in constant expressions.
    static_assert(drums[2] == 42);
}

TEST(BarLoop3, ComparesBothFields) {
    EXPECT_EQ((BarLoop3{2, 4}), (BarLoop3{2, 4}));
    // One field differs at a time, so a comparison that skipped either field would fail here.
    EXPECT_NE((BarLoop3{2, 4}), (BarLoop3{2, 5}));
    EXPECT_NE((BarLoop3{2, 4}), (BarLoop3{3, 4}));
}

// The catalogue handed to scripts and automation: one object per instrument, in order, with the Chinese
// families (and only they) marked as modeled.
TEST(CatalogueInstruments, ListsEveryInstrumentInOrderWithItsFamilyAndModeledMark) {
    const json::Value list = instruments();
    // Goes through text and back, so the checks see what a script would read.
    const std::string text = json::write(list);
    const json::Value doc = json::parse(text);
    const json::In all(doc);
    ASSERT_EQ(all.size(), std::size_t(catalogueSize));
    std::size_t marked = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const json::In item = all[i];
        EXPECT_EQ(item["id"].integer(), std::int64_t(i));
        EXPECT_EQ(item["zh"].text(), cn()[i]);
        EXPECT_EQ(item["en"].text(), en()[i]);
        EXPECT_EQ(item["low"].integer(), low()[i]);
        EXPECT_EQ(item["high"].integer(), high()[i]);
        EXPECT_EQ(item["family"].text(), family(std::int64_t(i), true));
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        const bool chinese = family(std::int64_t(i), false).rfind("中国", 0) == 0;
        EXPECT_EQ(item["modeled"].boolean(), chinese) << cn()[i];
        marked += chinese ? 1 : 0;
    }
    // Keeps the loop from passing on a catalogue in which nothing is marked.
    EXPECT_GT(marked, 0u);
    for (const char* name : {"古筝", "二胡"}) {
        const auto at = std::find(cn().begin(), cn().end(), name);
        ASSERT_NE(at, cn().end()) << name;
        // The distance from the start of the list is the catalogue index that modeled() takes.
        EXPECT_TRUE(modeled(at - cn().begin())) << name;
    }
    EXPECT_FALSE(modeled(-1));
    EXPECT_FALSE(modeled(catalogueSize));
}
