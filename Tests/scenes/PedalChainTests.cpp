#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/Json.h"
#include "core/Text.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "scenes/PedalChain3.h"
#include "stage/StageFixture.h"
#include "support/CommaLocale.h"

namespace quillmar::scenes {
namespace {

using document::StudioAction3;
using stage::testing::StageTest;

GuitarRig chain(std::initializer_list<EffectKind> kinds) {
    GuitarRig rig;
    rig.pedals.clear();
    for (EffectKind k : kinds) rig.pedals.push_back(Pedal::make(k));
    return rig;
}

std::string libraryText(const platform::Defaults& d) { return d.string(presetLibraryKey).value_or(""); }

class PedalChain : public StageTest {
protected:
    void SetUp() override { studio->setEnMode(false); }
    void TearDown() override { studio->setEnMode(false); }
    std::unique_ptr<stage::Studio> studio = make();
    platform::MemoryDefaults presets;
    PedalChain3 board{*studio, presets};

    std::size_t steps() const { return studio->history().ledger.past.size(); }
    const GuitarRig& rig() const { return studio->song().rig; }
    void put(GuitarRig r) {
        Song s = studio->song();
        s.rig = std::move(r);
        studio->setSong(s);
    }
};

TEST(PresetLibrary, MembersThatDoNotReadAreKeptAndCounted) {
    platform::MemoryDefaults d;
    EXPECT_TRUE(savedPresets(d).empty());  // nothing stored yet
    EXPECT_EQ(unreadNote(readPresets(d), false), "");

    // Three good presets and one whose pedal is of a kind this build does not know, laid out by hand.
    const GuitarRig a = chain({EffectKind::amp}), b = chain({EffectKind::eq}), c = chain({EffectKind::delay});
    std::string newer = json::writeEscapingSlashes(chain({EffectKind::amp, EffectKind::reverb}).toJson());
    const auto at = newer.find("\"amp\"");
    ASSERT_NE(at, std::string::npos);
    newer.replace(at, 5, "\"octaver\"");
    const std::string newerMember = "\"Octave \\/ up\" :  " + newer;
    const auto member = [](std::string_view name, const GuitarRig& rig) {
        return "\"" + std::string(name) + "\":" + json::writeEscapingSlashes(rig.toJson());
    };
    d.set(presetLibraryKey, "{ " + member("A", a) + ",\n" + newerMember + " ,\n" + member("B", b) + "," +
                                member("C", c) + " }");

    const StoredPresets stored = readPresets(d);
    ASSERT_EQ(stored.presets.size(), 3u);
    EXPECT_EQ(stored.presets.at("B"), b);
    EXPECT_FALSE(stored.damaged);
    EXPECT_EQ(unreadNote(stored, false), "1 个预设无法读取");
    EXPECT_EQ(unreadNote(stored, true), "1 preset could not be read");

    // A fifth preset is saved: the stored map holds all five, the unknown one byte for byte.
    storePreset(d, "D", chain({EffectKind::fuzz}));
    const std::string text = libraryText(d);
    EXPECT_NE(text.find(newerMember), std::string::npos) << text;
    const json::Value written = json::parse(text);
    EXPECT_EQ(written.members().size(), 5u);
    EXPECT_EQ(savedPresets(d).size(), 4u);

    // Deleting and replacing other presets keeps it too; saving under its name replaces it.
    storePreset(d, "A", std::nullopt);
    storePreset(d, "B", chain({EffectKind::wah}));
    EXPECT_NE(libraryText(d).find(newerMember), std::string::npos);
    EXPECT_EQ(unreadNote(readPresets(d), true), "1 preset could not be read");
    storePreset(d, "Octave / up", chain({EffectKind::chorus}));
    EXPECT_EQ(libraryText(d).find("octaver"), std::string::npos);
    EXPECT_EQ(savedPresets(d).size(), 4u);
    EXPECT_EQ(unreadNote(readPresets(d), true), "");
}

TEST(PresetLibrary, WrongTypesAndInvalidRigsAreKeptToo) {
    platform::MemoryDefaults d;
    const GuitarRig good = chain({EffectKind::amp});
    GuitarRig thirteen;
    thirteen.pedals.clear();
    for (int i = 0; i < 13; ++i) thirteen.pedals.push_back(Pedal::make(EffectKind::delay));
    GuitarRig hot = chain({EffectKind::fuzz});
    hot.pedals[0].values[1] = 1.2;
    json::Value root = json::Value::object();
    root.set("good", good.toJson());
    root.set("broken", json::Value("rig"));
    root.set("list", json::Value::array());
    root.set("thirteen", thirteen.toJson());
    root.set("hot", hot.toJson());
    const std::string before = json::write(root);
    d.set(presetLibraryKey, before);
    const StoredPresets stored = readPresets(d);
    ASSERT_EQ(stored.presets.size(), 1u);
    EXPECT_EQ(stored.presets.at("good"), good);
    EXPECT_EQ(unreadNote(stored, false), "4 个预设无法读取");
    EXPECT_EQ(unreadNote(stored, true), "4 presets could not be read");

    storePreset(d, "more", chain({EffectKind::eq}));
    const std::string after = libraryText(d);
    const json::Value written = json::parse(after);
    EXPECT_EQ(written.members().size(), 6u);
    for (const auto& [name, value] : root.members()) {
        if (name == "good") continue;
        ASSERT_NE(written.find(name), nullptr) << name;
        EXPECT_EQ(json::write(*written.find(name)), json::write(value)) << name;
    }

    // A name stored twice: the first that reads lists, the other is kept.
    d.set(presetLibraryKey, "{\"x\":" + json::write(good.toJson()) + ",\"x\":" + json::write(hot.toJson()) + "}");
    EXPECT_EQ(savedPresets(d).at("x"), good);
    EXPECT_EQ(readPresets(d).unread.size(), 1u);
}

TEST(PresetLibrary, FieldsOfANewerBuildInAPresetThatReadsAreKept) {
    platform::MemoryDefaults d;
    // A blueprint preset of a newer build: a field of its own, one on a pedal, one on a cable, one on a
    // node's place. Each is put into this build's own text of the rig.
    GuitarRig blueprint = GuitarRig::parallel();
    blueprint.positions["in"] = {10, 20};
    std::string newer = json::write(blueprint.toJson());
    const auto insert = [&](std::string_view after, std::string_view field) {
        const auto at = newer.find(after);
        ASSERT_NE(at, std::string::npos) << after;
        newer.insert(at + after.size(), field);
    };
    insert("{", "\"tempoSync\":true,");
    insert("\"pedals\":[{", "\"mix\":0.25,");
    insert("\"links\":[{", "\"pan\":-1,");
    insert("\"in\":{", "\"z\":3,");
    d.set(presetLibraryKey, "{\"Wide\":" + newer + "}");
    ASSERT_EQ(savedPresets(d).size(), 1u) << newer;
    EXPECT_EQ(savedPresets(d).at("Wide"), blueprint);

    const auto wide = [&] {
        const json::Value root = json::parse(libraryText(d));
        const json::Value* rig = root.find("Wide");
        return rig ? json::write(*rig) : std::string();
    };
    // Saving and deleting other presets keeps every field; the preset still reads as before.
    storePreset(d, "Other", chain({EffectKind::eq}));
    storePreset(d, "Other", std::nullopt);
    EXPECT_EQ(wide(), json::write(json::parse(newer))) << libraryText(d);
    EXPECT_EQ(savedPresets(d).at("Wide"), blueprint);

    // A rig saved under its name is a new preset: none of them stay.
    storePreset(d, "Wide", blueprint);
    EXPECT_EQ(wide(), json::write(blueprint.toJson()));
}

TEST(PresetLibrary, ALibraryPastItsLimitListsTheFirstAndKeepsTheRest) {
    platform::MemoryDefaults d;
    json::Value root = json::Value::object();
    const auto named = [](std::size_t i) {
        std::string n = std::to_string(i);
        return "P" + std::string(5 - n.size(), '0') + n;
    };
    for (std::size_t i = 0; i < presetLimit + 3; ++i) root.set(named(i), chain({EffectKind::amp}).toJson());
    d.set(presetLibraryKey, json::writeEscapingSlashes(root));

    StoredPresets stored = readPresets(d);
    EXPECT_EQ(stored.presets.size(), presetLimit);
    EXPECT_TRUE(stored.presets.contains(named(presetLimit - 1)));
    EXPECT_FALSE(stored.presets.contains(named(presetLimit)));
    EXPECT_EQ(stored.unread.beyond(), 3u);
    EXPECT_EQ(unreadNote(stored, true), "3 presets beyond the first 1000 not listed");
    EXPECT_EQ(unreadNote(stored, false), "前 1000 个之外的 3 个预设未列出");

    // A new name is refused, a listed one replaced; nothing past the limit is lost.
    const std::string before = libraryText(d);
    storePreset(d, "New", chain({EffectKind::eq}));
    EXPECT_EQ(libraryText(d), before);
    storePreset(d, named(presetLimit + 2), chain({EffectKind::eq}));
    EXPECT_EQ(libraryText(d), before) << "a kept name past the limit would stay unlisted";
    storePreset(d, named(0), chain({EffectKind::eq}));
    EXPECT_EQ(json::parse(libraryText(d)).members().size(), presetLimit + 3);
    EXPECT_EQ(savedPresets(d).at(named(0)).pedals.front().kind, EffectKind::eq);

    // Deleting one lists the next.
    storePreset(d, named(1), std::nullopt);
    stored = readPresets(d);
    EXPECT_EQ(stored.presets.size(), presetLimit);
    EXPECT_TRUE(stored.presets.contains(named(presetLimit)));
    EXPECT_EQ(stored.unread.beyond(), 2u);
    EXPECT_EQ(unreadNote(stored, true), "2 presets beyond the first 1000 not listed");

    // With members that do not read as well, the note says both.
    root.set("Broken", json::Value("rig"));
    d.set(presetLibraryKey, json::writeEscapingSlashes(root));
    EXPECT_EQ(unreadNote(readPresets(d), true),
              "1 preset could not be read · 3 presets beyond the first 1000 not listed");
}

TEST(PresetLibrary, ALibraryThatIsNotOneObjectIsNeverWrittenOver) {
    for (const platform::DefaultsValue& value :
         {platform::DefaultsValue(std::string("{not json")), platform::DefaultsValue(std::string("[1,2]")),
          platform::DefaultsValue(std::string("{\"a\":")), platform::DefaultsValue(true),
          platform::DefaultsValue(std::int64_t(3))}) {
        platform::MemoryDefaults d;
        d.set(presetLibraryKey, value);
        const StoredPresets stored = readPresets(d);
        EXPECT_TRUE(stored.presets.empty());
        EXPECT_TRUE(stored.damaged);
        EXPECT_EQ(unreadNote(stored, true), "Presets could not be read");
        EXPECT_EQ(unreadNote(stored, false), "预设无法读取");
        storePreset(d, "new", chain({EffectKind::amp}));
        storePreset(d, "new", std::nullopt);
        EXPECT_EQ(d.object(presetLibraryKey), value);
    }
    // The library as a data value reads as its text.
    platform::MemoryDefaults d;
    d.set(presetLibraryKey, Bytes(std::string("{\"a\":" + json::write(chain({EffectKind::eq}).toJson()) + "}")));
    EXPECT_EQ(savedPresets(d).size(), 1u);
}

TEST(PresetLibrary, StoresSlashesEscapedAndReadsAnyMemberOrder) {
    platform::MemoryDefaults d;
    const GuitarRig rig = chain({EffectKind::overdrive, EffectKind::delay});
    storePreset(d, "AC/DC 吉他 🎸", rig);
    const std::string text = libraryText(d);
    EXPECT_NE(text.find("AC\\/DC"), std::string::npos) << text;
    EXPECT_EQ(text.find("AC/DC"), std::string::npos);
    EXPECT_EQ(text.find('\n'), std::string::npos);  // compact
    ASSERT_EQ(savedPresets(d).count("AC/DC 吉他 🎸"), 1u);
    EXPECT_EQ(savedPresets(d).at("AC/DC 吉他 🎸"), rig);

    // Another tool rewrites the library with its members in reverse order: it still loads.
    platform::TemporaryFolder folder("presets-jq");
    const auto in = folder.path() / "in.json";
    const auto out = folder.path() / "out.json";
    std::ofstream(in) << text;
    const std::string command = "jq -c '[to_entries[] | .value |= (to_entries | reverse | from_entries)] | reverse "
                                "| from_entries' " + in.string() + " > " + out.string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::stringstream rewritten;
    rewritten << std::ifstream(out).rdbuf();
    ASSERT_NE(rewritten.str(), text);
    d.set(presetLibraryKey, rewritten.str());
    ASSERT_EQ(savedPresets(d).size(), 1u);
    EXPECT_EQ(savedPresets(d).at("AC/DC 吉他 🎸"), rig);

    // Removing writes what is left; removing an absent name changes nothing else.
    storePreset(d, "absent", std::nullopt);
    EXPECT_EQ(savedPresets(d).size(), 1u);
    storePreset(d, "AC/DC 吉他 🎸", std::nullopt);
    EXPECT_EQ(libraryText(d), "{}");
}

TEST(PresetLibrary, ARigTheWriterRefusesLeavesTheStoredValue) {
    platform::MemoryDefaults d;
    storePreset(d, "kept", chain({EffectKind::amp}));
    const std::string before = libraryText(d);
    GuitarRig bad = chain({EffectKind::amp});
    bad.output = std::nan("");
    storePreset(d, "bad", bad);
    EXPECT_EQ(libraryText(d), before);
}

TEST(PresetLibrary, NamesAreTrimmedAndCutByCharacters) {
    EXPECT_EQ(presetName("  \n Warm lead \t"), "Warm lead");
    const std::string emoji = "👨‍👩‍👧";  // one character of many code points
    std::string long30;
    for (int i = 0; i < 30; ++i) long30 += emoji;
    EXPECT_EQ(text::graphemeCount(presetName(long30)), 28u);
    EXPECT_EQ(presetName("一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十"),
              "一二三四五六七八九十一二三四五六七八九十一二三四五六七八");
    EXPECT_EQ(presetName("   "), "");
}

TEST_F(PedalChain, TitleFollowsItsFourRules) {
    const RigPreset& factory = GuitarRig::presets().at(1);
    // No stored value yet: a factory rig shows its name in the language of the stage.
    board.set(factory.rig);
    studio->setEnMode(true);
    EXPECT_EQ(board.presetTitle(), factory.en);
    studio->setEnMode(false);
    EXPECT_EQ(board.presetTitle(), factory.cn);

    // The bypass and pedal ids are not compared for factory presets; a knob is.
    GuitarRig r = rig();
    r.bypass = !r.bypass;
    for (Pedal& p : r.pedals) p.id = Uuid::make();
    put(r);
    EXPECT_EQ(board.presetTitle(), factory.cn);
    r.pedals.at(0).values[0] = r.pedals[0].values[0] == 0.5 ? 0.4 : 0.5;
    put(r);
    EXPECT_EQ(board.presetTitle(), "自定义");

    // A stored preset is named only while the stage holds the very same pedals.
    board.store("Mine", rig());
    EXPECT_EQ(board.presetTitle(), "Mine");
    r = rig();
    r.pedals[0].id = Uuid::make();
    put(r);
    EXPECT_EQ(board.presetTitle(), "自定义");

    // A patch graph is a blueprint, even when a stored preset equals it.
    r = rig();
    r.links = r.linear();
    put(r);
    board.store("Graph", r);
    studio->setEnMode(true);
    EXPECT_EQ(board.presetTitle(), "Blueprint");
    studio->setEnMode(false);
    EXPECT_EQ(board.presetTitle(), "自定义蓝图");
}

// Two presets holding the same rig: the one last saved or chosen is the one shown, whatever their order;
// once it is deleted, or the rig changes, the rules above hold again.
TEST_F(PedalChain, TitleNamesThePresetLastSavedOrChosenOfTwoThatHoldTheRig) {
    board.store("Held two", rig());
    EXPECT_EQ(board.presetTitle(), "Held two");
    board.store("Held one", rig());
    EXPECT_EQ(board.presetTitle(), "Held one");
    board.store("Held two", rig());
    EXPECT_EQ(board.presetTitle(), "Held two") << "the preset just saved";
    board.chose("Held one");
    EXPECT_EQ(board.presetTitle(), "Held one") << "the preset just chosen";
    board.store("Held one", std::nullopt);
    EXPECT_EQ(board.presetTitle(), "Held two");
    board.chose("Held two");
    GuitarRig r = rig();
    r.pedals[0].id = Uuid::make();
    put(r);
    EXPECT_NE(board.presetTitle(), "Held two") << "a name the rig no longer holds";
}

TEST_F(PedalChain, SetIsOneStepAndRefusesUnchangedOrInvalid) {
    const GuitarRig target = chain({EffectKind::wah, EffectKind::amp});
    board.set(target);
    EXPECT_EQ(rig(), target);
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(studio->history().undoAction(), StudioAction3::rig);
    EXPECT_EQ(board.destination(), target.pedals[0].id);
    board.clearDestination();

    board.set(target);  // already current
    GuitarRig invalid = target;
    invalid.output = 1.5;
    board.set(invalid);
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(rig(), target);
    EXPECT_FALSE(board.destination());

    GuitarRig empty = target;
    empty.pedals.clear();
    board.set(empty);
    EXPECT_FALSE(board.destination());
    studio->moveHistory(false);
    EXPECT_EQ(rig(), target);
}

TEST_F(PedalChain, AddStopsAtTwelvePedals) {
    put(chain({}));
    for (int i = 0; i < 11; ++i) board.add(EffectKind::chorus);
    EXPECT_EQ(rig().pedals.size(), 11u);
    board.add(EffectKind::reverb);  // the 12th
    ASSERT_EQ(rig().pedals.size(), 12u);
    EXPECT_EQ(rig().pedals.back().kind, EffectKind::reverb);
    EXPECT_TRUE(rig().pedals.back().on);
    const auto knobs = quillmar::defaults(EffectKind::reverb);
    EXPECT_EQ(rig().pedals.back().values, std::vector<double>(knobs.begin(), knobs.end()));
    EXPECT_EQ(board.destination(), rig().pedals.back().id);
    const std::size_t before = steps();
    board.add(EffectKind::reverb);  // a 13th does nothing
    EXPECT_EQ(rig().pedals.size(), 12u);
    EXPECT_EQ(steps(), before);
}

TEST_F(PedalChain, MoveStepsWithinTheChainOnly) {
    const GuitarRig start = chain({EffectKind::gate, EffectKind::fuzz, EffectKind::delay});
    put(start);
    const auto& p = start.pedals;
    board.move(p[0].id, -1);
    board.move(p[2].id, +1);
    board.move(Uuid::make(), +1);
    EXPECT_EQ(steps(), 0u);
    board.move(p[0].id, +1);
    EXPECT_EQ(rig().pedals[0].id, p[1].id);
    EXPECT_EQ(rig().pedals[1].id, p[0].id);
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(board.destination(), p[0].id);

    GuitarRig linked = rig();
    linked.links = linked.linear();
    put(linked);
    board.move(p[0].id, -1);
    board.drop(p[2].id.text(), p[1].id);
    EXPECT_EQ(rig(), linked);
    EXPECT_EQ(steps(), 1u);
}

TEST_F(PedalChain, DropTakesTheTargetsFormerPlace) {
    const GuitarRig start = chain({EffectKind::gate, EffectKind::fuzz, EffectKind::delay, EffectKind::eq});
    const auto& p = start.pedals;
    struct Case {
        int from, onto;
        std::vector<int> order;
    };
    const Case cases[] = {
        {0, 3, {1, 2, 3, 0}},  // A onto D
        {3, 0, {3, 0, 1, 2}},  // D onto A
        {1, 2, {0, 2, 1, 3}},  // B onto C
        {2, 1, {0, 2, 1, 3}},  // C onto B
        {0, 1, {1, 0, 2, 3}},
    };
    for (const Case& c : cases) {
        put(start);
        const std::size_t before = steps();
        board.drop(p[std::size_t(c.from)].id.text(), p[std::size_t(c.onto)].id);
        std::vector<int> order;
        for (const Pedal& x : rig().pedals) {
            for (int i = 0; i < 4; ++i) {
                if (x.id == p[std::size_t(i)].id) order.push_back(i);
            }
        }
        EXPECT_EQ(order, c.order) << c.from << " onto " << c.onto;
        EXPECT_EQ(steps(), before + 1);
    }

    put(start);
    const std::size_t before = steps();
    board.drop(p[1].id.text(), p[1].id);                     // onto itself
    board.drop("not a pedal", p[1].id);                        // text from elsewhere
    board.drop(p[1].id.text().substr(1), p[2].id);             // almost an id
    board.drop(QString::fromStdString(p[1].id.text()).toLower().toStdString(), p[2].id);  // wrong case
    board.drop(p[1].id.text(), Uuid::make());                  // target gone
    EXPECT_EQ(rig(), start);
    EXPECT_EQ(steps(), before);
}

TEST_F(PedalChain, CardControlsRecordOneStepEach) {
    GuitarRig start = chain({EffectKind::gate, EffectKind::fuzz, EffectKind::delay});
    start.links = start.linear();
    put(start);
    const auto& p = start.pedals;

    board.toggle(p[1].id);
    EXPECT_FALSE(rig().pedals[1].on);
    EXPECT_EQ(steps(), 1u);

    // One gesture: begin once, then any number of values.
    board.begin();
    board.setValue(p[0].id, 2, 0.25);
    board.setValue(p[0].id, 2, 0.75);
    board.setValue(p[0].id, 5, 0.1);  // no such knob
    EXPECT_EQ(rig().pedals[0].values[2], 0.75);
    EXPECT_EQ(steps(), 2u);

    // Removing bridges the cables around the pedal.
    board.remove(p[1].id);
    ASSERT_EQ(rig().pedals.size(), 2u);
    ASSERT_TRUE(rig().links);
    EXPECT_TRUE(rig().valid());
    EXPECT_TRUE(rig().ordered());
    EXPECT_EQ(steps(), 3u);

    // A pedal that is gone: the step is recorded, nothing changes.
    const GuitarRig now = rig();
    board.toggle(p[1].id);
    EXPECT_EQ(rig(), now);
    EXPECT_EQ(steps(), 4u);
    studio->moveHistory(false);
    studio->moveHistory(false);
    EXPECT_EQ(rig().pedals.size(), 3u);
}

}  // namespace
}  // namespace quillmar::scenes

namespace quillmar::scenes {
namespace {

TEST_F(PedalChain, TopRowEdits) {
    put(chain({EffectKind::amp}));
    // One output drag is one step, whatever it passes through.
    board.setOutput(0.6);
    board.setOutput(0.75);
    board.endOutput();
    EXPECT_EQ(rig().output, 0.75);
    EXPECT_EQ(outputReadout(rig().output), "+6.0 dB");
    EXPECT_EQ(steps(), 1u);
    board.setOutput(std::nan(""));
    board.endOutput();
    EXPECT_EQ(rig().output, 0.0);
    EXPECT_EQ(steps(), 2u);

    board.toggleBypass();
    EXPECT_TRUE(rig().bypass);
    board.setSource(rig().source);  // unchanged: no step
    EXPECT_EQ(steps(), 3u);
    board.setSource(GuitarSource::nylon);
    EXPECT_EQ(rig().source, GuitarSource::nylon);
    EXPECT_EQ(steps(), 4u);

    studio->start(false, false, false);
    board.open("scenes");
    EXPECT_FALSE(studio->running());
    EXPECT_EQ(studio->sheet(), "scenes");
}

TEST(Readouts, TheSameInEveryLocale) {
    testing::CommaLocale comma;
    ASSERT_TRUE(comma.active());
    const std::pair<double, const char*> outputs[] = {{0.75, "+6.0 dB"}, {0.5, "+0.0 dB"}, {0, "-12.0 dB"},
                                                      {1, "+12.0 dB"}, {0.4979, "-0.1 dB"}};
    for (const auto& [value, text] : outputs) EXPECT_EQ(outputReadout(value), text) << value;
    EXPECT_EQ(text::fixed(0.9, 2), "0.90");
    EXPECT_EQ(text::fixed(-0.04, 1, true), "-0.0");
    EXPECT_EQ(text::fixed(std::nan(""), 1), "nan");
    EXPECT_EQ(text::fixed(INFINITY, 1, true), "+inf");
    char c[32];
    std::snprintf(c, sizeof c, "%.2f", 0.9);
    EXPECT_STREQ(c, "0,90");  // the locale is really in force
}

}  // namespace
}  // namespace quillmar::scenes
