/*
 * Runs short scripts over an Opus with scripted and checks the project that comes back, the text
 * of the refusals and the change list that differences makes of two projects. A script edits the
 * JSON object score, directly or through the studio helpers; the result is checked for shape, its
 * audio is matched to audio the project already holds, and the input stays as it was. One test
 * walks the binary assets with mapAssets, another loads production.js into a bare script context.
 * Literal Chinese messages rely on Chinese being the current language, so the test that switches
 * it restores it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/Catalogue.h"
#include "core/Lang.h"
#include "frame/Language.h"
#include "notation/Exchange3.h"
#include "scripts/Production3.h"
#include "scripts/ScoreScript.h"
#include "ScriptSupport.h"

using namespace quillmar;
using quillmar::testing::messageOf;
using document::Clip3;
using document::Opus;
using document::Part3;
using document::Zone3;
using scripts::differences;
using scripts::mapAssets;
using scripts::scripted;

namespace {

Clip3 clip(std::string audio) {
    Clip3 c;
    c.id = Uuid::make();
    c.name = "take";
    c.audio = Bytes(std::move(audio));
    c.duration = 1;
    return c;
}

Part3 track(std::string name) {
    Part3 p;
    p.id = Uuid::make();
    p.name = std::move(name);
    return p;
}

// One piano track with one clip of audio.
Opus withClip() {
    // A default Opus already holds one track, so index 0 exists. Reading goes through -> and *,
    // writing through edit().
    Opus opus;
    Part3& first = opus.parts.edit()[0];
    first.clips.edit().push_back(clip("RIFF-first-take"));
    return opus;
}

}  // namespace

TEST(Production, EditExampleDrawsACrescendo) {
    const Opus before;
    // The default project has eight bars, so end lies at or past beat 8 and Math.min picks 8: the
    // curve gets its two knots at beats 0 and 8.
    const Opus after = scripted(before,
                                "// Track 1, crescendo over 8 beats\n"
                                "const p = studio.part(0)\n"
                                "const end = studio.at(score.bars.length)\n"
                                "studio.curve(0, \"expression\",\n"
                                "    [[0,0.45],[Math.min(end,8),1]], \"smooth\")");
    const auto& curves = *after.parts->at(0).curves;
    ASSERT_TRUE(curves.contains("expression"));
    const auto& knots = curves.at("expression");
    ASSERT_EQ(knots.size(), 2u);
    EXPECT_EQ(knots[0], (document::Knot3{0, 0.45, "smooth"}));
    EXPECT_EQ(knots[1], (document::Knot3{8, 1, "smooth"}));
    EXPECT_TRUE(before.parts->at(0).curves->empty());
    EXPECT_EQ(differences(after, before, true), (std::vector<std::string>{frame::label(before.parts->at(0).name, true) + "  Automation"}));
}

TEST(Production, ANewTrackMayShareAClipsAudio) {
    const Opus before = withClip();
    // The round trip through JSON makes the clip a separate object, and the new uuid keeps the two
    // clips from sharing an id.
    const Opus after = scripted(before,
                                "const t = studio.add(2, 'Copy');\n"
                                "t.clips = [JSON.parse(JSON.stringify(score.parts[0].clips[0]))];\n"
                                "t.clips[0].id = studio.uuid();");
    ASSERT_EQ(after.parts->size(), 2u);
    const Bytes& original = after.parts->at(0).clips->at(0).audio;
    const Bytes& copy = after.parts->at(1).clips->at(0).audio;
    EXPECT_EQ(copy, before.parts->at(0).clips->at(0).audio);
    // The restored audio is the document's own buffer, not a copy of it.
    EXPECT_EQ(copy.data(), original.data());
    // Equal to the input's buffer as well, so audio is duplicated neither within a project nor
    // from the input to the result.
    EXPECT_EQ(copy.data(), before.parts->at(0).clips->at(0).audio.data());
    EXPECT_EQ(after.parts->at(1).instrument, 2);
    EXPECT_EQ(differences(after, before, true), (std::vector<std::string>{"Track order or count 1 → 2", "＋ Copy"}));
    EXPECT_EQ(differences(after, before, false), (std::vector<std::string>{"轨道顺序或数量 1 → 2", "＋ Copy"}));
}

// The same song opened from two files: every track has a new identity, yet none is listed as added and
// removed. A track that did change is still listed once on each side.
TEST(Production, TracksReadAgainFromAnotherFileAreNotReplaced) {
    Opus song;
    Part3 cello = track("大提琴");
    cello.instrument = 11;
    song.parts.edit().push_back(cello);
    for (std::size_t k = 0; k < 2; ++k)
        for (int i = 0; i < 4; ++i) {
            document::Tone3 tone;
            tone.id = Uuid::make();
            tone.pitch = (k == 0 ? 60 : 48) + 2 * i;
            tone.start = i;
            tone.duration = 1;
            tone.velocity = 90;
            song.parts.edit()[k].notes.edit().push_back(tone);
        }
    const Opus fromXML = Exchange3::readXML(Exchange3::xml(song));
    const Opus fromMIDI = Exchange3::readMIDI(Exchange3::midi(song));
    ASSERT_EQ(fromMIDI.parts->size(), 2u);
    for (const bool english : {false, true}) {
        // The two formats may carry different settings, so changed tracks are allowed in the list;
        // ruled out are the lines for an added, removed or reordered track.
        for (const std::string& line : differences(fromMIDI, fromXML, english)) {
            // rfind with position 0 can match at the start of the line alone, which makes this a
            // test for the prefix.
            EXPECT_NE(line.rfind("＋ ", 0), 0u) << line;
            EXPECT_NE(line.rfind("－ ", 0), 0u) << line;
            EXPECT_EQ(line.find("Track order"), std::string::npos) << line;
            EXPECT_EQ(line.find("轨道顺序"), std::string::npos) << line;
        }
    }

    // Two tracks of one name, the second with another note: the first pairs up, the second is replaced.
    Opus earlier;
    earlier.parts.edit().push_back(earlier.parts->at(0));
    // The copy keeps the id of its source, so it needs one of its own before the two tracks count
    // as different.
    earlier.parts.edit()[1].id = Uuid::make();
    earlier.parts.edit()[1].volume = 0.5;
    Opus newer = earlier;
    // With new ids throughout, tracks can be paired by name and content alone.
    for (Part3& part : newer.parts.edit()) part.id = Uuid::make();
    newer.parts.edit()[1].volume = 0.4;
    const std::string name = frame::label(earlier.parts->at(0).name, true);
    // The first track is equal to its counterpart and pairs up. The second differs in volume, 0.4
    // against 0.5, and has no id in common, so it appears as one track added and one removed while
    // the count stays 2.
    EXPECT_EQ(differences(newer, earlier, true), (std::vector<std::string>{"Track order or count 2 → 2", "＋ " + name, "－ " + name}));
    // A track moved and read again is a change of order, not a new track.
    std::swap(newer.parts.edit()[0], newer.parts.edit()[1]);
    // After the swap index 0 holds the track at 0.4; setting it to 0.5 makes both tracks equal to
    // those of earlier, in the opposite order.
    newer.parts.edit()[0].volume = 0.5;
    EXPECT_EQ(differences(newer, earlier, true), (std::vector<std::string>{"Track order or count 2 → 2"}));
}

TEST(Production, AudioTheProjectNeverHad) {
    const Opus before = withClip();
    // Three kinds of value are refused, each for its own reason: well-formed Base64 that matches
    // no audio of the project, an empty text that passes as Base64 but fails the clip's own check,
    // and a value that is no text at all.
    EXPECT_EQ(messageOf([&] { scripted(before, "score.parts[0].clips[0].audio = 'T1RIRVI=';"); }), "脚本引用的音频不存在");
    EXPECT_EQ(messageOf([&] { scripted(before, "score.parts[0].clips[0].audio = '';"); }), "请检查音频偏移与长度");
    EXPECT_EQ(messageOf([&] { scripted(before, "score.parts[0].clips[0].audio = 7;"); }),
              "score.parts[0].clips[0].audio 必须是 Base64 文本");
}

// The library's refusals and the shape checks after a run, in the interface language alone; English
// as the command line has always printed it.
TEST(Production, RefusalsInEitherLanguage) {
    const Opus before = withClip();
    struct Case {
        std::string script, zh, en;
    };
    // The indexes are strict: a text such as '0' is refused although it looks like a number. For
    // two bars studio.at takes 0, 1 and 2, the last being the end of the song, hence 3 is refused
    // with a count of 3. Points of a curve are counted from 0. The rows that overwrite words show
    // that a script cannot disturb the refusals by taking a library's name.
    const Case cases[] = {
        {"studio.part(1);", "音轨 1 不存在；共有 1 个", "Error: Track 1 does not exist; there are 1"},
        {"studio.part('0');", "音轨 0 不存在；共有 1 个", "Error: Track 0 does not exist; there are 1"},
        {"score.bars = score.bars.slice(0, 2);\nstudio.at(3);", "小节 3 不存在；共有 3 个",
         "Error: Bar 3 does not exist; there are 3"},
        {"studio.curve(0, 'tone', []);", "未知的曲线：tone", "Error: Unknown curve: tone"},
        {"studio.curve(0, 'pan', [], 'step');", "未知的曲线形状：step", "Error: Unknown curve shape: step"},
        {"studio.curve(0, 'pan', 3);", "studio.curve 需要一个 [拍, 值] 点的列表",
         "Error: studio.curve needs a list of [beat, value] points"},
        {"studio.curve(0, 'pan', [[0, 0], [1, NaN]]);", "studio.curve 的第 1 个点必须是 [拍, 值]",
         "Error: Point 1 of studio.curve must be [beat, value]"},
        {"score = 4;", "score 必须是对象", "Error: score must be an object"},
        {"words = {refusal() { return 'x'; }};\nstudio.part(2);", "音轨 2 不存在；共有 1 个",
         "Error: Track 2 does not exist; there are 1"},
        {"var words = null;\nscore.parts = 0;", "score.parts 必须是数组", "Error: score.parts must be an array"},
        {"score.parts = {};", "score.parts 必须是数组", "Error: score.parts must be an array"},
        {"score.parts[0] = [];", "score.parts[0] 必须是对象", "Error: score.parts[0] must be an object"},
        {"score.impulses = 'x';", "score.impulses 必须是数组", "Error: score.impulses must be an array"},
        {"score.parts[0].clips = [5];", "score.parts[0].clips[0] 必须是对象", "Error: score.parts[0].clips[0] must be an object"},
        {"score.parts[0].clips[0].audio = '***';", "score.parts[0].clips[0].audio 必须是 Base64 文本",
         "Error: score.parts[0].clips[0].audio must be Base64 text"},
    };
    const bool was = Lang::english();
    for (const Case& c : cases)
        for (const bool english : {false, true}) {
            Lang::setEnglish(english);
            EXPECT_EQ(messageOf([&] { scripted(before, c.script); }), english ? c.en : c.zh) << c.script;
        }
    Lang::setEnglish(was);
}

TEST(Production, ThePatternFieldsAreTheProjectsOwn) {
    Opus before;
    before.strudelOriginal = Bytes(std::string("s(\"bd\")"));
    // The script throws if it can see either field, then writes both. Neither write may reach the
    // result: the original text stays as it was and no binding appears.
    const Opus after = scripted(before,
                                "if (score.strudelOriginal !== undefined || score.strudelBinding !== undefined) throw 'seen';\n"
                                "score.strudelBinding = {bar: 0, cycles: 4, partIDs: [], startBeat: 0};\n"
                                "score.strudelOriginal = 'eA==';");
    EXPECT_EQ(after.strudelOriginal, before.strudelOriginal);
    EXPECT_FALSE(after.strudelBinding);
}

TEST(Production, ScriptsMayMoveAndDropTracks) {
    Opus before = withClip();
    before.parts.edit().push_back(track("Bass"));
    before.parts.edit().push_back(track("Drums"));
    const Opus moved = scripted(before, "score.parts.reverse();");
    EXPECT_EQ(moved.parts->at(2).clips->at(0).audio.data(), before.parts->at(0).clips->at(0).audio.data());
    EXPECT_EQ(differences(moved, before, true), (std::vector<std::string>{"Track order or count 3 → 3"}));
    const Opus dropped = scripted(before, "score.parts.splice(0, 1);");
    EXPECT_EQ(differences(dropped, before, true),
              (std::vector<std::string>{"Track order or count 3 → 2", "－ " + frame::label(before.parts->at(0).name, true)}));
}

TEST(Production, DefaultPartIsNewEveryRun) {
    const Opus before;
    // The title carries the id of defaultPart out of the run; two runs of one script must give two
    // different ids.
    const std::string script = "score.title = defaultPart.id; if (defaultPart.volume !== 0.83 || defaultPart.piano !== 'concert') throw 'x';";
    const Opus a = scripted(before, script);
    const Opus b = scripted(before, script);
    EXPECT_NE(a.title, b.title);
    EXPECT_TRUE(Uuid::parse(a.title));
}

TEST(Production, FailuresLeaveTheProjectAndTheNextRunAlone) {
    const Opus before = withClip();
    EXPECT_EQ(messageOf([&] { scripted(before, "throw new Error('E');"); }), "Error: E");
    EXPECT_EQ(messageOf([&] { scripted(before, "throw 'plain';"); }), "plain");
    EXPECT_EQ(messageOf([&] { scripted(before, "score.title = '';"); }), "工程版本或曲名不正确");
    EXPECT_EQ(messageOf([&] { scripted(before, "score = 4;"); }), "score 必须是对象");
    std::string big = "//";
    // One byte more than 1 MiB. It is a single comment, so the size is the sole reason to refuse
    // it.
    big.resize(1'048'577, 'x');
    EXPECT_EQ(messageOf([&] { scripted(before, big); }), "(invalid)");
    scripts::ScriptSettings quick;
    quick.allowance = std::chrono::milliseconds(200);
    EXPECT_EQ(messageOf([&] { scripted(before, "for (;;) {}", quick); }), "脚本运行超时");
    // The endless loop before must not leave a spent time limit or a stopped engine behind for
    // this run.
    EXPECT_EQ(scripted(before, "score.title = 'Next';", quick).title, "Next");
}

TEST(Production, MissingOrThrowingLibraries) {
    quillmar::testing::LibraryFolder libraries;
    libraries.remove("guard");
    EXPECT_EQ(messageOf([&] { scripted(Opus(), "", libraries.settings); }), "缺少脚本资源 guard");
    libraries.write("guard", "while (true) {}");
    // The short allowance covers the libraries too: the script here is empty, so the loop that
    // runs out of time is the one in guard.
    libraries.settings.allowance = std::chrono::milliseconds(200);
    EXPECT_EQ(messageOf([&] { scripted(Opus(), "", libraries.settings); }), "脚本运行超时");
}

TEST(Production, MapAssetsVisitsInOrderAndStopsAtTheFirstFailure) {
    Opus opus;
    // Each asset holds its own place as text, so the list of visited texts shows the order:
    // impulses first, then track by track the sample, the zones and the clips.
    opus.impulses = {Bytes(std::string("ir-a")), Bytes(std::string("ir-b"))};
    Part3& first = opus.parts.edit()[0];
    first.sample = Bytes(std::string("sample-0"));
    first.zones.edit().push_back(Zone3{60, 127, Bytes(std::string("zone-0"))});
    first.clips.edit().push_back(clip("clip-0a"));
    first.clips.edit().push_back(clip("clip-0b"));
    Part3 second = track("second");
    second.clips.edit().push_back(clip("clip-1"));
    // The push may move the tracks in memory, so first must not be used after it.
    opus.parts.edit().push_back(second);

    std::vector<std::string> seen;
    Opus walked = opus;
    mapAssets(walked, [&](const Bytes& b) {
        seen.push_back(b.string());
        // What the callback returns replaces the asset; the added mark proves below that the last
        // clip was written back.
        return Bytes(b.string() + "!");
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"ir-a", "ir-b", "sample-0", "zone-0", "clip-0a", "clip-0b", "clip-1"}));
    EXPECT_EQ(walked.parts->at(1).clips->at(0).audio.string(), "clip-1!");

    seen.clear();
    Opus stopped = opus;
    EXPECT_THROW(mapAssets(stopped,
                           [&](const Bytes& b) {
                               // Recorded before the throw, so the failing asset is the last entry
                               // of seen, and the clips after it must be missing.
                               seen.push_back(b.string());
                               if (b.string() == "zone-0") throw OpusError("stop");
                               return b;
                           }),
                 OpusError);
    EXPECT_EQ(seen, (std::vector<std::string>{"ir-a", "ir-b", "sample-0", "zone-0"}));
}

TEST(Production, Differences) {
    Opus earlier;
    Part3& piano = earlier.parts.edit()[0];
    piano.name = cn()[0];
    earlier.parts.edit().push_back(track("Bass"));
    earlier.parts.edit().push_back(track("Drums"));
    EXPECT_TRUE(differences(earlier, earlier, true).empty());

    Opus reordered = earlier;
    std::swap(reordered.parts.edit()[0], reordered.parts.edit()[2]);
    EXPECT_EQ(differences(reordered, earlier, true), (std::vector<std::string>{"Track order or count 3 → 3"}));

    Opus louder = earlier;
    louder.parts.edit()[0].volume = 0.5;
    EXPECT_EQ(differences(louder, earlier, true), (std::vector<std::string>{std::string(en()[0]) + "  Track settings"}));
    EXPECT_EQ(differences(louder, earlier, false), (std::vector<std::string>{std::string(cn()[0]) + "  轨道设置"}));

    Opus renamed = earlier;
    // The track is still found by its id, so it is listed under its new name rather than as
    // removed and added. Several changes to one track share a line, joined by a dot.
    renamed.parts.edit()[1].name = "Low end";
    renamed.parts.edit()[1].notes.edit().push_back(document::Tone3{Uuid::make(), 40, 0, 1, 100});
    renamed.parts.edit()[1].rig.output = 0.7;
    EXPECT_EQ(differences(renamed, earlier, true), (std::vector<std::string>{"Low end  Notes 0 → 1 · Effects"}));

    // One change of each kind. The list gives title, bars, space, master, then the tracks; a title
    // that is a catalogue name is translated like a track name.
    Opus other = earlier;
    other.title = cn()[0];
    other.bars.edit().pop_back();
    other.halls[0].mix = 0.9;
    other.master.ceiling = -3;
    other.parts.edit().erase(other.parts.edit().begin() + 2);
    EXPECT_EQ(differences(other, earlier, true),
              (std::vector<std::string>{"Title → " + std::string(en()[0]), "Bars 8 → 7", "Space and reverb",
                                        "Master settings", "Track order or count 3 → 2", "－ Drums"}));
    EXPECT_EQ(differences(other, earlier, false),
              (std::vector<std::string>{"曲名 → " + std::string(cn()[0]), "时间轴 8 → 7 小节", "空间与混响", "母带设置",
                                        "轨道顺序或数量 3 → 2", "－ Drums"}));
}

TEST(Production, ThePatternContextLoadsProduction) {
    platform::script::ScriptContext context(std::chrono::seconds(5));
    ASSERT_TRUE(context.ready());
    // Bars of 4/4 and 3/4 put the end of the song at beat 4 + 3 = 7, which studio.at(2) must
    // return.
    ASSERT_TRUE(context.setJson("score", R"({"bars":[{"n":4,"d":4},{"n":3,"d":4}],"parts":[{"instrument":0,"notes":[],"clips":[]}]})"));
    ASSERT_TRUE(context.setJson("catalog", json::write(scripts::ScoreScript::instruments())));
    ASSERT_TRUE(context.setJson("defaultPart", scripts::defaultPartJson()));
    const std::string source = quillmar::testing::readAll(quillmar::testing::shippedScripts() / "production.js");
    ASSERT_TRUE(context.evaluate(source).ok());
    const auto check = context.evaluate(
        "['part','at','curve','uuid','add'].every(k => typeof studio[k] === 'function') && studio.at(2) === 7 &&"
        " studio.add(3, 'x').instrument === 3 && score.parts.length === 2 ? 'yes' : 'no'");
    ASSERT_TRUE(check.ok());
    EXPECT_EQ(check.text, "yes");
}
