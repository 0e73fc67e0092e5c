/*
 * Changes a valid project in one place at a time and checks which message its validation gives. A
 * case starts from a fresh copy of the rich fixture, edits it and passes it to outcome, which
 * returns the error text or an empty string when the project is accepted. Later tests break two
 * rules at once to fix the order of the checks, and build projects that sit on the limits for
 * audio size, duration and number of notes and points. The expected texts are shared constants, so
 * a change of wording or of order shows up here.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Projects.h"
#include "core/Catalogue.h"
#include "document/BeatClock3.h"
#include "document/Opus.h"

namespace quillmar::document {
namespace {

using testing::part;
using testing::rich;

// NaN fails every ordered comparison, so a check that rejects values below or above a range would
// let it through. The cases that use it need checks that accept a value just when it lies inside.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// One text can stand for several rules: meter covers the number of bars, the time signature, the
// tempo and the label. A match shows which group refused the project, not which rule in it, so an
// edit should break no second rule of the same group by accident.
const std::string source = "Invalid Strudel source";
const std::string binding = "Invalid Strudel binding";
const std::string versionTitle = "工程版本或曲名不正确";
const std::string key = "Invalid key signature";
const std::string meter = "请检查拍号与速度（20–320 BPM）";
const std::string minutes = "工程需在 15 分钟内";
const std::string tracks = "最多 96 条独立音轨和 100000 个音符，轨道 ID 不能重复";
const std::string reverb = "混响或母带参数越界";
const std::string scene = "混响场景无效";
const std::string rigScene = "轨道效果场景无效";
const std::string sound = "请检查轨道音色和蓝图";
const std::string mix = "混音参数越界";
const std::string sidechain = "侧链来源无效";
const std::string duplicateNote = "音符重复或放在音频轨";
// This text carries the name of the first part. A bad note on the second part gives the same
// sentence with that part's name, so those cases spell out their own text.
const std::string pianoNote = "「三角钢琴」存在超出音域、时值或工程长度的音符";
const std::string layers = "音频片段或采样分层无效";
const std::string zone = "采样根音或力度层无效";
const std::string clipTime = "请检查音频偏移与长度";
const std::string automation = "工程自动化点或 LV2 插件参数过多";
const std::string curveName = "不支持的自动化参数";
const std::string curvePoint = "请按时间排列曲线点，检查数值范围";
const std::string embedded = "内嵌音频合计上限 180 MiB";

// The edit receives a fresh fixture, so cases do not build on each other and their order is free.
struct Case {
    const char* what;
    std::function<void(Opus&)> edit;
    std::string message;  // empty: the project stays valid
};

// Returns the message of the first broken rule, or an empty string for a valid project. Just
// OpusError is caught; another exception type leaves the function and fails the test.
std::string outcome(const Opus& o) {
    try {
        Opus same = o.checked();
        // Checking must hand back an equal project: values are judged, not clamped or repaired.
        EXPECT_EQ(same, o);
        return "";
    } catch (const OpusError& e) {
        return e.message();
    }
}

void run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        Opus o = rich();
        c.edit(o);
        // EXPECT rather than ASSERT, so one wrong case does not hide the ones after it; its name
        // is printed on failure.
        EXPECT_EQ(outcome(o), c.message) << c.what;
    }
}

// The helpers return references into the project, reached through edit(), so an assignment changes
// the project itself. They do not check the indices: the fixture must have that part and note.
// Adding to the same list may move its elements, so a reference should not be kept across a
// push_back.
Tone3& note(Opus& o, std::size_t p = 0, std::size_t n = 0) { return part(o, p).notes.edit()[n]; }
// Clips and zones are taken from the second part, the guitar; the notes and curves edited most are
// on the first, the piano.
Clip3& clip(Opus& o) { return part(o, 1).clips.edit()[0]; }
Zone3& zoneOf(Opus& o) { return part(o, 1).zones.edit()[0]; }
Bar3& bar(Opus& o, std::size_t i = 0) { return o.bars.edit()[i]; }
// The curve must be in the fixture and have a point i. Using [] with a missing name adds an empty
// curve, which some cases below do on purpose, and then there would be no point to return.
Knot3& knot(Opus& o, const char* curve, std::size_t i) { return part(o, 0).curves.edit()[curve][i]; }
// Makes points at 0, step, 2 × step and so on, with their other fields left at the defaults. A
// step above zero keeps them in strict order, and a small one keeps long curves inside the
// project: 8,192 points at 0.001 end at beat 8.191.
std::vector<Knot3> knots(std::size_t n, double step) {
    std::vector<Knot3> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i].beat = static_cast<double>(i) * step;
    return out;
}

// The other tests rest on this one: if the fixture itself were refused, their cases would report
// its fault instead of their own.
TEST(OpusChecked, FixturesAreValid) {
    EXPECT_EQ(outcome(Opus()), "");
    EXPECT_EQ(outcome(rich()), "");
}

TEST(OpusChecked, ProjectWideRules) {
    // Many limits come in pairs, the last value that passes and the first that fails: 262,144
    // bytes of source are accepted and 262,145 are not. Text is measured in bytes, not characters:
    // 1,021 letters plus 曲, which takes three bytes in UTF-8, make exactly 1,024.
    run({
        {"source at the byte limit", [](Opus& o) { o.strudelOriginal = Bytes(std::string(262'144, 'a')); }, ""},
        {"source over the byte limit", [](Opus& o) { o.strudelOriginal = Bytes(std::string(262'145, 'a')); }, source},
        {"source not UTF-8", [](Opus& o) { o.strudelOriginal = Bytes(std::string("s(\"\xC3\x28\")")); }, source},
        {"binding without source", [](Opus& o) { o.strudelOriginal.reset(); }, binding},
        {"binding with empty source", [](Opus& o) { o.strudelOriginal = Bytes(); }, binding},
        {"no source and no binding", [](Opus& o) { o.strudelOriginal.reset(); o.strudelBinding.reset(); }, ""},
        {"binding bar 511", [](Opus& o) { o.strudelBinding->bar = 511; }, ""},
        {"binding bar 512", [](Opus& o) { o.strudelBinding->bar = 512; }, binding},
        {"binding bar -1", [](Opus& o) { o.strudelBinding->bar = -1; }, binding},
        {"binding cycles 0", [](Opus& o) { o.strudelBinding->cycles = 0; }, binding},
        {"binding cycles 64", [](Opus& o) { o.strudelBinding->cycles = 64; }, ""},
        {"binding cycles 65", [](Opus& o) { o.strudelBinding->cycles = 65; }, binding},
        {"binding no parts", [](Opus& o) { o.strudelBinding->partIDs.clear(); }, binding},
        {"binding 96 parts", [](Opus& o) {
             // These ids belong to no part of the project and still pass, so the check covers the
             // number of ids and repeats among them, not whether the parts exist.
             o.strudelBinding->partIDs.clear();
             for (int i = 0; i < 96; ++i) o.strudelBinding->partIDs.push_back(Uuid::make());
         }, ""},
        {"binding 97 parts", [](Opus& o) {
             // Adds to the ids that are already bound, which takes the total past 96.
             for (int i = 0; i < 95; ++i) o.strudelBinding->partIDs.push_back(Uuid::make());
         }, binding},
        {"binding repeated part", [](Opus& o) { o.strudelBinding->partIDs.push_back(o.strudelBinding->partIDs[0]); }, binding},
        {"binding start 65536", [](Opus& o) { o.strudelBinding->startBeat = 65'536; }, ""},
        {"binding start past 65536", [](Opus& o) { o.strudelBinding->startBeat = 65'536.001; }, binding},
        {"binding start negative", [](Opus& o) { o.strudelBinding->startBeat = -0.001; }, binding},
        {"binding start NaN", [](Opus& o) { o.strudelBinding->startBeat = nan; }, binding},

        {"version 2", [](Opus& o) { o.version = 2; }, versionTitle},
        {"version 4", [](Opus& o) { o.version = 4; }, versionTitle},
        {"empty title", [](Opus& o) { o.title.clear(); }, versionTitle},
        {"title of 1,024 bytes", [](Opus& o) { o.title = std::string(1'021, 'a') + "曲"; }, ""},
        {"title of 1,025 bytes", [](Opus& o) { o.title = std::string(1'022, 'a') + "曲"; }, "曲名最多 1024 字节"},
        {"title not UTF-8", [](Opus& o) { o.title = "\xFF"; }, versionTitle},

        {"fifths 8", [](Opus& o) { bar(o).keySignature->fifths = 8; }, key},
        {"fifths -8", [](Opus& o) { bar(o, 5).keySignature = KeySignature3{-8, "major"}; }, key},
        {"mode capitalised", [](Opus& o) { bar(o).keySignature->mode = "Minor"; }, key},

        {"no bars", [](Opus& o) { o.bars = std::vector<Bar3>{}; }, meter},
        {"512 bars", [](Opus& o) { o.bars = std::vector<Bar3>(512, Bar3{1, 16, 320, 320, "", {}}); }, ""},
        {"513 bars", [](Opus& o) { o.bars = std::vector<Bar3>(513, Bar3{1, 16, 320, 320, "", {}}); }, meter},
        {"numerator 0", [](Opus& o) { bar(o, 7).n = 0; }, meter},
        {"numerator 32", [](Opus& o) { bar(o, 7).n = 32; }, ""},
        {"33/4", [](Opus& o) { bar(o, 7).n = 33; }, meter},
        {"4/3", [](Opus& o) { bar(o, 7).d = 3; }, meter},
        {"4/32", [](Opus& o) { bar(o, 7).d = 32; }, meter},
        {"4/1 and 4/16", [](Opus& o) { bar(o, 6).d = 1; bar(o, 7).d = 16; }, ""},
        {"tempo 20 and 320", [](Opus& o) { bar(o, 6).bpm = 20; bar(o, 6).endBPM = 320; }, ""},
        {"tempo 19.999", [](Opus& o) { bar(o, 6).bpm = 19.999; bar(o, 6).endBPM = 19.999; }, meter},
        {"end tempo 320.001", [](Opus& o) { bar(o, 6).endBPM = 320.001; }, meter},
        {"tempo NaN", [](Opus& o) { bar(o, 6).bpm = nan; }, meter},
        {"end tempo infinite", [](Opus& o) { bar(o, 6).endBPM = inf; }, meter},
        {"label of 1,024 bytes", [](Opus& o) { bar(o).label = std::string(1'024, 'l'); }, ""},
        {"label of 1,025 bytes", [](Opus& o) { bar(o).label = std::string(1'025, 'l'); }, meter},
        {"label not UTF-8", [](Opus& o) { bar(o).label = "\xED\xA0\x80"; }, meter},

        {"eight bars at 20 BPM", [](Opus& o) { o.bars = std::vector<Bar3>(8, Bar3{4, 4, 20, 20, "", {}}); }, ""},
        {"38 bars at 20 BPM", [](Opus& o) { o.bars = std::vector<Bar3>(38, Bar3{4, 4, 20, 20, "", {}}); }, ""},
        {"76 bars at 20 BPM", [](Opus& o) { o.bars = std::vector<Bar3>(75, Bar3{4, 4, 20, 20, "", {}}); }, ""},
        {"77 bars at 20 BPM", [](Opus& o) { o.bars = std::vector<Bar3>(76, Bar3{4, 4, 20, 20, "", {}}); }, minutes},

        {"no parts", [](Opus& o) { o.parts = std::vector<Part3>{}; }, tracks},
        {"96 parts", [](Opus& o) {
             // The fixture already has two parts, so 94 more make the 96 allowed.
             for (int i = 0; i < 94; ++i) {
                 Part3 p;
                 // A fresh id matters: a repeated one gives the same message as too many parts and
                 // would blur what is tested.
                 p.id = Uuid::make();
                 o.parts.edit().push_back(p);
             }
         }, ""},
        {"97 parts", [](Opus& o) {
             // One more than in the case before: 2 + 95 = 97 parts.
             for (int i = 0; i < 95; ++i) {
                 Part3 p;
                 p.id = Uuid::make();
                 o.parts.edit().push_back(p);
             }
         }, tracks},
        {"repeated part id", [](Opus& o) { part(o, 1).id = part(o, 0).id; }, tracks},
        {"100,000 notes", [](Opus& o) {
             // Fills both parts up to 50,000 notes, counting those already there, for 100,000 in
             // all. The added notes share pitch and start, which is allowed; their ids must differ
             // within a part.
             for (auto i : {0, 1}) {
                 auto& notes = part(o, i).notes.edit();
                 while (notes.size() < 50'000) notes.push_back({Uuid::make(), 60, 0, 1, 100, "normal", 0, 0});
             }
         }, ""},
        {"100,001 notes", [](Opus& o) {
             // The index i is added to the target, so the first part stops at 50,000 and the
             // second at 50,001, one note over the limit for the project as a whole.
             for (auto i : {0, 1}) {
                 auto& notes = part(o, i).notes.edit();
                 while (notes.size() < 50'000 + static_cast<std::size_t>(i)) notes.push_back({Uuid::make(), 60, 0, 1, 100, "normal", 0, 0});
             }
         }, tracks},

        {"one hall", [](Opus& o) { o.halls.pop_back(); }, reverb},
        {"three halls", [](Opus& o) { o.halls.push_back(Hall{}); }, reverb},
        {"hall mix 1.01", [](Opus& o) { o.halls[1].mix = 1.01; }, reverb},
        {"hall predelay NaN", [](Opus& o) { o.halls[0].predelay = nan; }, reverb},
        {"hall decay and damping at the ends", [](Opus& o) { o.halls[0].decay = 0; o.halls[1].damping = 1; }, ""},
        {"three impulses", [](Opus& o) { o.impulses.push_back(Bytes()); }, reverb},
        {"one impulse", [](Opus& o) { o.impulses.pop_back(); }, reverb},
        {"master ratio 0", [](Opus& o) { o.master.ratio = 0; }, reverb},
        {"master gain NaN", [](Opus& o) { o.master.gainDB = nan; }, reverb},

        {"512 hall changes", [](Opus& o) {
             // Changes 1/32 beat apart are strictly rising, and the last of 512 sits at 511 / 32 =
             // 15.96875, inside the fixture's length.
             std::vector<RoomCue3> cues(512);
             for (std::size_t i = 0; i < cues.size(); ++i) cues[i].beat = i / 32.0;
             o.rooms = cues;
         }, ""},
        {"513 hall changes", [](Opus& o) {
             std::vector<RoomCue3> cues(513);
             for (std::size_t i = 0; i < cues.size(); ++i) cues[i].beat = i / 32.0;
             o.rooms = cues;
         }, scene},
        {"hall changes at one beat", [](Opus& o) { o.rooms.edit()[1].beat = 4; }, scene},
        {"hall changes out of order", [](Opus& o) { o.rooms.edit()[1].beat = 3; }, scene},
        {"hall change at the length", [](Opus& o) { o.rooms.edit()[1].beat = o.length(); }, scene},
        {"hall change just inside", [](Opus& o) { o.rooms.edit()[1].beat = std::nextafter(o.length(), 0.0); }, ""},
        {"hall change before 0", [](Opus& o) { o.rooms.edit()[0].beat = -0.5; }, scene},
        {"hall change NaN", [](Opus& o) { o.rooms.edit()[0].beat = nan; }, scene},
        {"hall change damping -0.1", [](Opus& o) { o.rooms.edit()[1].hall.damping = -0.1; }, scene},
    });
}

TEST(OpusChecked, PartRules) {
    // The length of the untouched fixture. The cases that use it leave the bars alone, so it is
    // also the length of the project being checked.
    const double length = rich().length();
    // One value out of range makes this rig invalid. It is used both in a rig change and as a
    // part's own rig, which must give two different messages.
    GuitarRig broken;
    broken.output = 1.5;
    // The total number of points is judged ahead of the curve names: a curve called tempo with
    // 250,001 points answers with the automation text, while an empty one of that name answers
    // with curveName.
    run({
        {"rig change at the length", [=](Opus& o) { part(o, 0).rigCues.edit()[1].beat = length; }, rigScene},
        {"rig changes at one beat", [](Opus& o) { part(o, 0).rigCues.edit()[1].beat = 2; }, rigScene},
        {"rig change negative", [](Opus& o) { part(o, 0).rigCues.edit()[0].beat = -1; }, rigScene},
        {"rig change with a broken rig", [=](Opus& o) { part(o, 0).rigCues.edit()[0].rig = broken; }, rigScene},
        {"513 rig changes", [](Opus& o) {
             std::vector<RigCue3> cues(513);
             for (std::size_t i = 0; i < cues.size(); ++i) cues[i].beat = i / 32.0;
             part(o, 1).rigCues = cues;
         }, rigScene},

        {"instrument -1", [](Opus& o) { part(o, 1).instrument = -1; }, sound},
        {"last instrument", [](Opus& o) {
             part(o, 1).instrument = static_cast<std::int64_t>(cn().size()) - 1;
             // Pitch ranges depend on the instrument, so the note moves to the lowest pitch of the
             // new one; otherwise a range error could hide that the last index is accepted.
             part(o, 1).notes.edit()[0].pitch = low().back();
         }, ""},
        {"instrument past the catalogue", [](Opus& o) { part(o, 1).instrument = static_cast<std::int64_t>(cn().size()); }, sound},
        {"name of 1,025 bytes", [](Opus& o) { part(o, 1).name = std::string(1'025, 'n'); }, "轨道名称最多 1024 字节"},
        {"name not UTF-8", [](Opus& o) { part(o, 1).name = "\xC0\xAF"; }, sound},
        {"broken rig", [=](Opus& o) { part(o, 1).rig = broken; }, sound},
        {"three tone values", [](Opus& o) { part(o, 1).tone.pop_back(); }, sound},
        {"five tone values", [](Opus& o) { part(o, 1).tone.push_back(0); }, sound},
        {"tone value 1.01", [](Opus& o) { part(o, 1).tone[2] = 1.01; }, sound},
        {"tone value NaN", [](Opus& o) { part(o, 1).tone[0] = nan; }, sound},

        {"volume 1.5 and pan ±1", [](Opus& o) { part(o, 1).volume = 1.5; part(o, 1).pan = -1; part(o, 0).pan = 1; }, ""},
        {"volume 1.51", [](Opus& o) { part(o, 1).volume = 1.51; }, mix},
        {"volume negative", [](Opus& o) { part(o, 1).volume = -0.01; }, mix},
        {"pan -1.01", [](Opus& o) { part(o, 1).pan = -1.01; }, mix},
        {"send A NaN", [](Opus& o) { part(o, 1).sendA = nan; }, mix},
        {"send B 1.1", [](Opus& o) { part(o, 1).sendB = 1.1; }, mix},
        {"ducking negative", [](Opus& o) { part(o, 1).ducking = -0.1; }, mix},
        {"low 18.1 dB", [](Opus& o) { part(o, 1).lowDB = 18.1; }, mix},
        {"mid -18.1 dB", [](Opus& o) { part(o, 1).midDB = -18.1; }, mix},
        {"high infinite", [](Opus& o) { part(o, 1).highDB = inf; }, mix},

        {"sidechain to itself", [](Opus& o) { part(o, 1).sidechain = part(o, 1).id; }, sidechain},
        {"sidechain to nothing", [](Opus& o) { part(o, 1).sidechain = Uuid::make(); }, sidechain},
        {"sidechain to a later part", [](Opus& o) { part(o, 0).sidechain = part(o, 1).id; }, ""},

        {"note on the voice track", [](Opus& o) {
             // Instrument 4 takes no notes; the next case shows that it is accepted once its list
             // is empty.
             part(o, 1).instrument = 4;
             part(o, 1).notes.edit()[0].pitch = 0;
         }, duplicateNote},
        {"empty voice track", [](Opus& o) { part(o, 1).instrument = 4; part(o, 1).notes = std::vector<Tone3>{}; }, ""},
        {"repeated note id", [](Opus& o) { note(o, 0, 1).id = note(o, 0, 0).id; }, duplicateNote},
        {"same note id in two parts", [](Opus& o) { note(o, 1, 0).id = note(o, 0, 0).id; }, ""},

        {"lowest and highest piano pitch", [](Opus& o) { note(o, 0, 0).pitch = low()[0]; note(o, 0, 1).pitch = high()[0]; }, ""},
        {"pitch below the range", [](Opus& o) { note(o).pitch = low()[0] - 1; }, pianoNote},
        {"pitch above the range", [](Opus& o) { note(o).pitch = high()[0] + 1; }, pianoNote},
        {"start negative", [](Opus& o) { note(o).start = -0.001; }, pianoNote},
        {"start NaN", [](Opus& o) { note(o).start = nan; }, pianoNote},
        {"shortest duration", [](Opus& o) { note(o).duration = 1.0 / 3840; }, ""},
        {"too short", [](Opus& o) { note(o).duration = 1.0 / 3841; }, pianoNote},
        {"ending at the length", [=](Opus& o) { note(o).start = length - 2; note(o).duration = 2; }, ""},
        {"ending within a millionth", [=](Opus& o) { note(o).start = length - 2; note(o).duration = 2.0000009; }, ""},
        {"ending 0.00001 after", [=](Opus& o) { note(o).start = length - 2; note(o).duration = 2.00001; }, pianoNote},
        {"velocity 0", [](Opus& o) { note(o).velocity = 0; }, pianoNote},
        {"velocity 1 and 127", [](Opus& o) { note(o, 0, 0).velocity = 1; note(o, 0, 1).velocity = 127; }, ""},
        {"velocity 128", [](Opus& o) { note(o).velocity = 128; }, pianoNote},
        {"style capitalised", [](Opus& o) { note(o).style = "Legato"; }, pianoNote},
        {"every style", [](Opus& o) {
             // Reads the list of styles from the type itself, so a style added there is tried here
             // as well.
             auto& notes = part(o, 0).notes.edit();
             for (auto s : Tone3::styles) notes.push_back({Uuid::make(), 60, 0, 1, 100, std::string(s), 0, 0});
         }, ""},
        {"bend ±24", [](Opus& o) { note(o, 0, 0).bend = 24; note(o, 0, 1).bend = -24; }, ""},
        {"bend 24.1", [](Opus& o) { note(o).bend = 24.1; }, pianoNote},
        {"lag 0.31", [](Opus& o) { note(o).lag = 0.31; }, pianoNote},
        {"lag negative", [](Opus& o) { note(o).lag = -0.01; }, pianoNote},
        {"named guitar note", [](Opus& o) { note(o, 1).pitch = 39; }, "「吉他 \"Lead\"」存在超出音域、时值或工程长度的音符"},

        {"513 clips", [](Opus& o) {
             // Copies the first clip until there are 513. Each copy needs a new id, because a
             // repeated one gives the same text as too many clips.
             auto& clips = part(o, 1).clips.edit();
             while (clips.size() < 513) {
                 Clip3 c = clips[0];
                 c.id = Uuid::make();
                 clips.push_back(c);
             }
         }, layers},
        {"512 clips", [](Opus& o) {
             // One copy fewer passes. The clips all start at the same beat, so overlap is no
             // fault.
             auto& clips = part(o, 1).clips.edit();
             while (clips.size() < 512) {
                 Clip3 c = clips[0];
                 c.id = Uuid::make();
                 clips.push_back(c);
             }
         }, ""},
        {"repeated clip id", [](Opus& o) { part(o, 1).clips.edit().push_back(clip(o)); }, layers},
        {"clip name not UTF-8", [](Opus& o) { clip(o).name = "\xE2\x82"; }, layers},
        {"129 zones", [](Opus& o) { part(o, 1).zones.edit().resize(129, zoneOf(o)); }, layers},
        {"128 zones", [](Opus& o) { part(o, 1).zones.edit().resize(128, zoneOf(o)); }, ""},
        {"root 128", [](Opus& o) { part(o, 1).root = 128; }, layers},
        {"root -1", [](Opus& o) { part(o, 1).root = -1; }, layers},

        {"zone root 128", [](Opus& o) { zoneOf(o).root = 128; }, zone},
        {"zone velocity 0", [](Opus& o) { zoneOf(o).maxVelocity = 0; }, zone},
        {"zone velocity 128", [](Opus& o) { zoneOf(o).maxVelocity = 128; }, zone},
        {"zone without audio", [](Opus& o) { zoneOf(o).audio = Bytes(); }, zone},

        {"clip without audio", [](Opus& o) { clip(o).audio = Bytes(); }, clipTime},
        {"clip at the length", [=](Opus& o) { clip(o).start = length; }, clipTime},
        {"clip before 0", [](Opus& o) { clip(o).start = -0.1; }, clipTime},
        {"clip of no duration", [](Opus& o) { clip(o).duration = 0; }, clipTime},
        {"clip of 900 s and gain 4", [](Opus& o) {
             // Duration, offset and fade in are each held to 900 on their own: offset and duration
             // add up to 1,800 here and still pass, and the fade may fill the whole clip.
             clip(o).duration = 900;
             clip(o).offset = 900;
             clip(o).fadeIn = 900;
             clip(o).fadeOut = 0;
             clip(o).gain = 4;
         }, ""},
        {"clip of 900.1 s", [](Opus& o) { clip(o).duration = 900.1; }, clipTime},
        {"offset negative", [](Opus& o) { clip(o).offset = -1; }, clipTime},
        {"fade in 901", [](Opus& o) { clip(o).fadeIn = 901; }, clipTime},
        {"fade out NaN", [](Opus& o) { clip(o).fadeOut = nan; }, clipTime},
        {"gain 4.01", [](Opus& o) { clip(o).gain = 4.01; }, clipTime},

        {"250,001 points", [](Opus& o) {
             for (const char* name : {"volume", "pan", "sendA", "sendB", "expression", "pitch"})
                 part(o, 0).curves.edit()[name] = knots(8'192, 0.0001);
             // A single curve may hold 8,192 points, so no curve here is too long by itself.
             // Thirty full ones make 245,760 points, still under 250,000, so it takes at least 31
             // to pass the total.
             auto& curves = part(o, 1).curves.edit();
             for (const char* name : {"volume", "pan", "sendA", "sendB", "expression", "pitch", "sustain"})
                 curves[name] = knots(8'192, 0.0001);
             for (int i = 2; i < 5; ++i) {
                 Part3 p;
                 p.id = Uuid::make();
                 for (const char* name : {"volume", "pan", "sendA", "sendB", "expression", "pitch", "sustain"})
                     p.curves.edit()[name] = knots(8'192, 0.0001);
                 o.parts.edit().push_back(p);
             }
             // 6 + 7 × 4 = 34 curves of 8,192 points: 278,528 points, past the project's limit.
         }, automation},
        {"250,001 points in one curve", [](Opus& o) { part(o, 1).curves.edit()["tempo"] = knots(250'001, 0.0001); }, automation},
        {"plug-in text of 65,535 bytes", [](Opus& o) { part(o, 0).au = std::string(65'535, 'a'); }, ""},
        {"plug-in text of 65,536 bytes", [](Opus& o) { part(o, 0).au = std::string(65'536, 'a'); }, automation},
        {"instrument text of 65,536 bytes", [](Opus& o) { part(o, 1).auInstrument = std::string(65'536, 'a'); }, automation},
        {"plug-in text not UTF-8", [](Opus& o) { part(o, 0).au = "\x80"; }, automation},

        {"curve named tempo", [](Opus& o) { part(o, 0).curves.edit()["tempo"]; }, curveName},
        {"curve of 8,192 points", [](Opus& o) { part(o, 0).curves.edit()["sustain"] = knots(8'192, 0.001); }, ""},
        {"curve of 8,193 points", [](Opus& o) { part(o, 0).curves.edit()["sustain"] = knots(8'193, 0.001); }, curveName},

        {"point at the length", [=](Opus& o) { knot(o, "volume", 1).beat = length; }, ""},
        {"point past the length", [=](Opus& o) { knot(o, "volume", 1).beat = length + 0.001; }, curvePoint},
        {"point before 0", [](Opus& o) { knot(o, "volume", 0).beat = -0.5; }, curvePoint},
        {"points at one beat", [](Opus& o) { knot(o, "volume", 1).beat = 0; }, curvePoint},
        {"points out of order", [](Opus& o) { std::swap(knot(o, "volume", 0), knot(o, "volume", 1)); }, curvePoint},
        {"pan -1", [](Opus& o) { knot(o, "pan", 0).value = -1; }, ""},
        {"pan -1.1", [](Opus& o) { knot(o, "pan", 0).value = -1.1; }, curvePoint},
        {"volume 1.6", [](Opus& o) { knot(o, "volume", 0).value = 1.6; }, curvePoint},
        {"pitch ±24", [](Opus& o) { part(o, 0).curves.edit()["pitch"] = {{0, -24, "linear"}, {1, 24, "linear"}}; }, ""},
        {"pitch 24.5", [](Opus& o) { part(o, 0).curves.edit()["pitch"] = {{0, 24.5, "linear"}}; }, curvePoint},
        {"sustain 1.01", [](Opus& o) { part(o, 0).curves.edit()["sustain"] = {{0, 1.01, "linear"}}; }, curvePoint},
        {"expression negative", [](Opus& o) { part(o, 0).curves.edit()["expression"] = {{0, -0.1, "hold"}}; }, curvePoint},
        {"value NaN", [](Opus& o) { knot(o, "volume", 0).value = nan; }, curvePoint},
        {"shape capitalised", [](Opus& o) { knot(o, "volume", 0).shape = "Hold"; }, curvePoint},
    });
}

// Embedded audio of a given total across every place it can sit.
void embed(Opus& o, std::size_t total) {
    // Adds up the bytes placed so far, so that the clip at the end can take exactly what is left.
    // Every place is overwritten, so a second call sets a new total instead of adding to the old
    // one.
    std::size_t used = 0;
    // Further clips would carry audio that is not counted here.
    part(o, 1).clips.edit().resize(1);
    o.impulses[0] = Bytes(std::string(1'000, 'i'));
    o.impulses[1] = Bytes(std::string(2'000, 'j'));
    used += 3'000;
    part(o, 0).sample = Bytes(std::string(4'000, 's'));
    used += 4'000;
    part(o, 1).zones = std::vector<Zone3>{{60, 127, Bytes(std::string(5'000, 'z'))}};
    // The 6 bytes must match the sample the fixture gives the guitar; if that changes, the total
    // is off and the test on the exact limit breaks.
    used += 5'000 + 6;  // the guitar's own sample
    // By now 12,006 bytes are used, so a full project leaves 188,731,674 for the clip. The
    // subtraction is unsigned: a total below 12,006 would wrap round to a huge size.
    part(o, 1).clips.edit()[0].audio = Bytes(std::string(total - used, 'c'));
}

TEST(OpusChecked, EmbeddedAudioCountsEverywhereAndIsCheckedLast) {
    // 180 × 1,048,576 bytes, the 180 MiB named in the message.
    constexpr std::size_t limit = 188'743'680;
    Opus o = rich();
    embed(o, limit);
    EXPECT_EQ(outcome(o), "");
    embed(o, limit + 1);
    EXPECT_EQ(outcome(o), embedded);

    // A fault in the last part wins over the total, which is known only after every part.
    Part3 later;
    later.id = Uuid::make();
    // Above the highest volume of 1.5. The audio is still one byte over its limit, so both rules
    // are broken at this point.
    later.volume = 2;
    o.parts.edit().push_back(later);
    EXPECT_EQ(outcome(o), mix);
}

TEST(OpusChecked, FirstBrokenRuleDecides) {
    // Each edit breaks two rules, and the message names the one that is checked first, whichever
    // was written first in the edit. The case with both parts shows that a part is checked to its
    // end before the next one: the volume rule comes before the note rule, yet the first part's
    // bad note wins over the second part's bad volume.
    struct Case {
        const char* what;
        std::function<void(Opus&)> edit;
        std::string message;
    } cases[] = {
        {"title before bars", [](Opus& o) { o.title.clear(); o.bars = std::vector<Bar3>{}; }, versionTitle},
        {"key signature before bars", [](Opus& o) { bar(o).keySignature->fifths = 9; bar(o).n = 0; }, key},
        {"source before binding", [](Opus& o) { o.strudelOriginal = Bytes(std::string("\xFF")); o.strudelBinding->cycles = 0; }, source},
        {"bars before parts", [](Opus& o) { bar(o).d = 5; o.parts = std::vector<Part3>{}; }, meter},
        {"first part before second", [](Opus& o) { part(o, 1).volume = 9; note(o, 0).velocity = 0; }, pianoNote},
        {"rig changes before sound", [](Opus& o) { part(o, 0).rigCues.edit()[0].beat = -1; part(o, 0).instrument = -1; }, rigScene},
        {"notes before clips", [](Opus& o) { note(o, 1).velocity = 0; clip(o).gain = 9; }, "「吉他 \"Lead\"」存在超出音域、时值或工程长度的音符"},
        {"zones before clips", [](Opus& o) { zoneOf(o).root = 200; clip(o).gain = 9; }, zone},
        {"curve names in sorted order", [](Opus& o) {
             // Using [] adds an empty curve under a name that is not supported. A curve's points
             // are checked before the next curve's name, so the bad pan value is reported first.
             part(o, 0).curves.edit()["zzz"];
             knot(o, "pan", 0).value = 5;  // "pan" sorts before "volume" and "zzz"
         }, curvePoint},
        {"unknown name sorted first", [](Opus& o) { part(o, 0).curves.edit()["aaa"]; knot(o, "pan", 0).value = 5; }, curveName},
    };
    for (const auto& c : cases) {
        Opus o = rich();
        c.edit(o);
        EXPECT_EQ(outcome(o), c.message) << c.what;
    }
}

TEST(OpusChecked, DurationBoundary) {
    // 900 s exactly passes; a hair more fails.
    Opus o;
    // At 20 BPM a beat lasts 3 s and a 4/4 bar 12 s, so 300 beats fill 75 bars.
    const double beatsAt20 = 900.0 * 20 / 60;  // 300 beats
    o.bars = std::vector<Bar3>(75, Bar3{4, 4, 20, 20, "", {}});
    EXPECT_EQ(o.duration(), 900);
    EXPECT_EQ(o.length(), beatsAt20);
    EXPECT_EQ(outcome(o), "");
    // 900.0001 s: after 888 s, a 5/4 bar at the tempo that makes it last 12.0001 s.
    o.bars = std::vector<Bar3>(74, Bar3{4, 4, 20, 20, "", {}});
    // Five beats are 300 / BPM seconds, so 300 / 12.0001, about 24.9998 BPM, gives 12.0001 s. That
    // tempo is within 20–320, which leaves the duration as the one broken rule.
    o.bars.edit().push_back(Bar3{5, 4, 300.0 / 12.0001, 300.0 / 12.0001, "", {}});
    // The tolerance is far smaller than the 0.0001 s excess, so this proves that the project
    // really is over the limit.
    EXPECT_NEAR(o.duration(), 900.0001, 1e-9);
    EXPECT_EQ(outcome(o), minutes);
}

TEST(OpusChecked, LimitSizedProjectIsCheckedQuickly) {
    // 96 parts, 100,000 notes and 250,000 curve points; correctness here, speed in the benchmark.
    Opus o;
    // The largest number of bars allowed, kept short: 512 × 0.25 = 128 beats, or 24 s at 320 BPM.
    o.bars = std::vector<Bar3>(512, Bar3{1, 16, 320, 320, "", {}});
    std::vector<Part3> parts(96);
    std::size_t notes = 0, points = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        parts[i].id = Uuid::make();
        // 64 × 1,042 + 32 × 1,041 = 66,688 + 33,312 = 100,000 notes.
        std::vector<Tone3> n(i < 64 ? 1'042 : 1'041);
        for (auto& t : n) t = {Uuid::make(), 60, 0, 0.25, 100, "normal", 0, 0};
        // Counted before the move on the next line, after which the size of n can no longer be
        // relied on.
        notes += n.size();
        parts[i].notes = std::move(n);
        // 16 × 2,605 + 80 × 2,604 = 41,680 + 208,320 = 250,000 points, with each curve well below
        // its own limit of 8,192.
        std::size_t want = i < 16 ? 2'605 : 2'604;
        parts[i].curves.edit()["volume"] = knots(want, 0.0001);
        points += want;
    }
    o.parts = std::move(parts);
    // If the shares above do not add up, the results below would say nothing about the limits, so
    // the test stops here.
    ASSERT_EQ(notes, 100'000u);
    ASSERT_EQ(points, 250'000u);
    EXPECT_EQ(outcome(o), "");
    // The last curve ends at beat 0.2603, so a point at beat 1 is a new one and makes 250,001. The
    // curve stays in order and short, so the project's total is what fails.
    o.parts.edit()[95].point("volume", {1, 0.5, "linear"});
    EXPECT_EQ(outcome(o), automation);
}

}  // namespace
}  // namespace quillmar::document
