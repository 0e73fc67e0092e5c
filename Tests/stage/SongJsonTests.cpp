/*
 * Exercises the song reader and writer from both ends: songs built in memory are encoded and read
 * back, hand-written JSON is read for its defaults, and broken texts must throw a Failure. Small
 * helpers glue text fragments together, so a valid base can be bent in one place per case.
 * Refusals come in two kinds that are kept apart: texts that parse but break a song rule, which
 * read can spell out through its second argument, and texts that the decoder itself rejects. Two
 * command line tools, jq and base64, check the output independently of the program's own reader.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/Catalogue.h"
#include "core/Failure.h"
#include "stage/SongEdits.h"
#include "stage/SongJson.h"
#include "support/Peak.h"
#include "support/Tools.h"
#include "support/InterfaceLanguage.h"

namespace quillmar::stage {
namespace {

using quillmar::testing::mustRun;
using quillmar::testing::TempFolder;
using quillmar::testing::writeAll;

// Velocity is fixed at 100, inside the 1 to 127 the reader accepts, and the optional fields keep
// their defaults for the caller to fill. The id comes from Note's own default, which has to differ
// from note to note because the reader refuses an id given twice.
Note make(std::int64_t t, std::int64_t n, std::int64_t s, std::int64_t d) {
    Note e;
    e.t = t;
    e.n = n;
    e.s = s;
    e.d = d;
    e.v = 100;
    return e;
}

// A song that uses every member: extra tracks, halls with sends, a rig scene, a recording, and notes
// with and without their optional fields.
Song richSong() {
    // The values must be unusual and yet satisfy every rule of the reader, since several tests
    // read this song back. Five chords make five bars of 16 steps, so notes may occupy steps 0 to
    // 79.
    Song song;
    // Slash, quotes and Chinese characters each need care in JSON text: the first two are escaped
    // by the writer, and the last must survive as UTF-8.
    song.title = "a/b \"q\" 星河";
    song.bpm = 133;
    song.genre = Genre::classical;
    song.piano = PianoVoice::felt;
    song.chords = {"C", "G/B", "Am", "F", "C"};
    song.sections = {"Intro", "Verse"};
    // One marker per section, starting at bar 0 and increasing, as the reader demands.
    song.markers = {0, 2};
    // The extra tracks have to be added before the lines that follow: a song without them has five
    // volume entries, so index 40 and index 9 exist only once the mixer lists are widened.
    toggle(song, 9);
    toggle(song, 40);
    song.volume[40] = 0.25;
    song.mute[9] = true;
    song.solo[2] = true;
    song.pan = {{0, -0.5}, {9, 0.75}};
    song.tones[9] = {0.1, 0.2, 0.3, 0.4};
    song.reverb = Hall{true, 0.3, 0.4, 0.5, 0.125, false};
    song.reverbAutomation = false;
    HallScene hall;
    // A fresh id is made on each call, so two calls of this function do not give equal songs.
    // Tests must keep one result and compare against that.
    hall.id = Uuid::make();
    hall.bar = 1;
    hall.name = "大厅/Hall";
    hall.hall = Hall{true, 0.2, 0.3, 0.4, 0.1, false};
    hall.sends = {{0, 0.5}, {9, 1.0}};
    song.halls.push_back(hall);
    RigScene scene;
    scene.step = 16;
    scene.name = "clean";
    scene.rig = GuitarRig::nylon();
    song.scenes.push_back(scene);
    song.automation = false;
    song.rig = GuitarRig::parallel();
    // Bytes whose Base64 holds "/" and "+".
    song.voice = Bytes(std::string("\xff\xff\xfe\xfb\xef\x00\x01", 7));
    // Fret 0 is an open string, a real value that must not be confused with a missing fret. The
    // lag of 0.0125 has no exact binary form, so it comes back equal only if enough digits are
    // written.
    Note fretted = make(1, 45, 0, 4);
    fretted.string = 5;
    fretted.fret = 0;
    fretted.lag = 0.0125;
    // Track 4 is the voice. A note there is accepted only because the song has a recording, and
    // only such a note may carry a sourceOffset.
    Note voice = make(4, 0, 16, 8);
    voice.sourceOffset = 1.5;
    // The last two notes end exactly at the song's end, 64 + 16 and 79 + 1 both giving 80, which
    // is the largest sum allowed.
    song.events = {make(0, 60, 0, 16), fretted, voice, make(9, 72, 64, 16), make(3, 10, 79, 1)};
    song.lo = 1;
    song.hi = 3;
    song.loop = true;
    return song;
}

TEST(SongJson, WriterThenReaderGivesAnEqualSong) {
    // Held in a variable because the ids inside are new each time; comparing with a second
    // richSong() would fail.
    const Song song = richSong();
    EXPECT_EQ(read(encode(song)), song);
    // An untouched Song must itself pass the reader's checks, since other tests start from it and
    // change one thing.
    const Song plain;
    EXPECT_EQ(read(encode(plain)), plain);
}

TEST(SongJson, WritesCompactTextWithEscapedSlashes) {
    Song song;
    song.title = "a/b";
    song.events.push_back(make(0, 60, 0, 4));
    const std::string text = encode(song);
    // The raw string holds a real backslash, so this looks for the two characters \/ in the output
    // and not for a plain slash.
    EXPECT_NE(text.find(R"("title":"a\/b")"), std::string::npos) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.find(": "), std::string::npos);
    // A song without a recording leaves the member out altogether instead of writing null.
    EXPECT_EQ(text.find("\"voice\""), std::string::npos);
    // Note ids are upper case.
    const std::string id = song.events[0].id.text();
    EXPECT_NE(text.find("\"" + id + "\""), std::string::npos);
    // Digits and dashes are fine here; only a lower case hex letter would be found.
    EXPECT_EQ(id.find_first_of("abcdef"), std::string::npos);
}

TEST(SongJson, OutsideToolsReadTheOutput) {
    TempFolder folder;
    const Song song = richSong();
    writeAll(folder.file("song.json"), encode(song));
    // With -r jq prints the bare string and ends it with a newline, hence the added "\n". The
    // recording below is fetched with -j, which adds none.
    EXPECT_EQ(mustRun({"jq", "-r", ".title", folder.file("song.json")}), song.title + "\n");
    EXPECT_EQ(mustRun({"jq", "-r", ".halls[0].name", folder.file("song.json")}), "大厅/Hall\n");
    // The recording is padded standard Base64 that coreutils decodes to the same bytes.
    writeAll(folder.file("voice.b64"), mustRun({"jq", "-j", ".voice", folder.file("song.json")}));
    // The seven bytes include a zero, so equality also shows that nothing was cut off at a
    // terminator.
    EXPECT_EQ(mustRun({"base64", "-d", folder.file("voice.b64")}), song.voice->string());

    // Member order and unknown members change nothing: jq rewrites every object in reverse order.
    const std::string reordered = mustRun(
        {"jq", "-c", "walk(if type == \"object\" then (to_entries | reverse | from_entries) else . end)"
                     " | .unknown = [1, {\"x\": null}] | .events[0].extra = \"y\"",
         folder.file("song.json")});
    // The numbers have passed through jq as well, so values such as 0.0125 must still compare
    // equal after being printed by another program.
    EXPECT_EQ(read(reordered), song);
}

TEST(SongJson, MissingMembersComeFromTheDefaultSong) {
    // Starts from the default song and changes just what one chord implies: the loop's last bar
    // can no longer be 3, because the only bar is 0.
    Song expected;
    expected.chords = {"C"};
    expected.hi = 0;
    EXPECT_EQ(read(R"({"chords":["C"]})"), expected);

    // With no markers given, the reader places one at every fourth bar. Eight bars give 0 and 4,
    // which matches the two sections; without the sections list the counts would disagree and the
    // song would be refused.
    const Song eight = read(R"({"chords":["","","","","","","",""],"sections":["A","B"]})");
    EXPECT_EQ(eight.markers, (std::vector<std::int64_t>{0, 4}));
    // The default loop end of 3 fits into eight bars and is kept.
    EXPECT_EQ(eight.hi, 3);
    EXPECT_EQ(eight.volume, std::vector<double>(5, 0.86));
    EXPECT_EQ(eight.title, "Untitled");

    const Song two = read(R"({"chords":["C","D"],"markers":[0]})");
    // Here the default of 3 is cut to the last bar: two bars give 1, as the single bar above gave
    // 0.
    EXPECT_EQ(two.hi, 1);
}

// A lag may be absent and then counts as 0, unlike the id, whose absence makes the decoder refuse
// the event.
TEST(SongJson, EventWithoutLagReadsWithLagZero) {
    const Song song = read(
        R"({"chords":["C"],"events":[{"id":"0d9e1a34-5b6c-4d7e-8f90-a1b2c3d4e5f6","t":0,"n":60,"s":0,"d":4,"v":80}]})");
    // Stops the test on a wrong count, because the lines below index the first event.
    ASSERT_EQ(song.events.size(), 1u);
    EXPECT_EQ(song.events[0].lag, 0);
    // Read in lower case, the same identifier as in upper case.
    EXPECT_EQ(song.events[0].id, *Uuid::parse("0D9E1A34-5B6C-4D7E-8F90-A1B2C3D4E5F6"));
}

TEST(SongJson, OlderMixerListsAreWidened) {
    std::string lists;
    // Builds a JSON list of count copies, with a comma before each item but the first: ("0.5", 3)
    // gives [0.5,0.5,0.5], and a count of 0 gives [].
    auto repeat = [](const std::string& item, int count) {
        std::string out = "[";
        for (int i = 0; i < count; ++i) out += (i ? "," : "") + item;
        return out + "]";
    };
    lists = "\"volume\":" + repeat("0.5", 22) + ",\"mute\":" + repeat("false", 22) + ",\"solo\":" + repeat("true", 22);
    // Having an extra track makes the reader want one entry per instrument. The 22 given entries
    // are then taken as the start of the catalogue and the remainder is filled with defaults.
    const Song song = read(R"({"chords":["C"],"extraTracks":[9],)" + lists + "}");
    ASSERT_EQ(song.volume.size(), static_cast<std::size_t>(catalogueSize));
    // Index 21 is the last value from the text and index 22 the first one filled in, so these two
    // lines pin the seam between them.
    EXPECT_EQ(song.volume[21], 0.5);
    EXPECT_EQ(song.volume[22], 0.86);
    EXPECT_TRUE(song.solo[21]);
    EXPECT_FALSE(song.solo[22]);
    EXPECT_EQ(song.mute.size(), static_cast<std::size_t>(catalogueSize));

    // Without extra tracks, 22 entries are neither 5 nor one per instrument.
    EXPECT_THROW(read(R"({"chords":["C"],)" + lists + "}"), Failure);
}

// With invalid, the text could be parsed but broke a song rule, and isInvalid() is true. With
// decoder, parsing or converting a value failed: isInvalid() is false and the message must not be
// empty.
enum class Refusal { invalid, decoder };

// The rule may stay empty for decoder cases only; the loop that runs the table fails an invalid
// case that names none.
struct Refused {
    const char* name;
    std::string text;
    Refusal kind;
    // For an invalid song, the rule the reader names.
    std::string rule = {};
};

// Every event built here has the same id, so putting two into one song is enough to trigger the
// duplicate check. The fields must not be empty, because a comma already follows the id.
std::string event(const std::string& fields) {
    return R"({"id":"0D9E1A34-5B6C-4D7E-8F90-A1B2C3D4E5F6",)" + fields + "}";
}

// The song has two bars, so steps 0 to 31 exist. Anything passed as more goes after the events
// list and has to bring its own leading comma, as in ,"voice":"AAAA".
std::string withEvent(const std::string& fields, const std::string& more = "") {
    return R"({"chords":["C","C"],"events":[)" + event(fields) + "]" + more + "}";
}

// Reserves the full length first, so building texts of several million bytes does not reallocate
// again and again. A piece such as "0," leaves a trailing comma, ready to stand before elements
// already in a list.
std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// Changes the first occurrence only. If the pattern is absent the test fails, since an unchanged
// song would no longer exercise the case. EXPECT is used because ASSERT returns without a value
// and cannot appear in a function that returns a string.
std::string replaced(std::string s, std::string_view from, std::string_view to) {
    auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

// An accepted text gives "", which then fails the caller's search for the expected words.
// Exceptions other than Failure pass through.
std::string refusal(std::string_view data) {
    try {
        read(data);
        return "";
    } catch (const Failure& e) {
        return e.message();
    }
}

TEST(SongJson, HostileShapesAndRepeatedKeysAreRefusedBeforeMemoryGrowsWithThem) {
    const quillmar::testing::InterfaceLanguage english(true);  // the English words are checked here
    const std::string s = encode(richSong());
    constexpr std::size_t n = 1'500'000;
    const std::string zeros = repeat("0,", n);
    struct Case {
        std::string what;
        std::string data;
        std::string message;  // a part of the refusal
    };
    std::vector<Case> cases;
    // Each list gets 1.5 million zeros in front of its own elements. The expected words stop at
    // "at " because the path and limit that follow depend on the key.
    for (const char* key : {"halls", "scenes", "chords", "sections", "markers", "extraTracks", "events", "volume",
                            "mute", "solo", "pedals", "values"})
        cases.push_back({std::string("zeros in ") + key,
                         replaced(s, "\"" + std::string(key) + "\":[", "\"" + std::string(key) + "\":[" + zeros),
                         "JSON: too many values at "});
    cases.push_back({"millions of bars", replaced(s, "\"chords\":[", "\"chords\":[" + repeat("\"C\",", n)),
                     "JSON: too many values at chords (at most 128)"});
    // Each piece is 8 bytes, so 750,000 of them are 6,000,000 bytes of text, but each would become
    // a whole Note if the count were checked only after building the list.
    cases.push_back({"millions of one-key events", replaced(s, "\"events\":[", "\"events\":[" + repeat("{\"t\":0},", n / 2)),
                     "JSON: too many values at events (at most 16384)"});
    cases.push_back({"one array of zeros", "[" + zeros + "0]", "JSON: too many values at (document)"});
    // The keys run from 1000 to 188499 and are all different, so it is the number of members that
    // gets refused and not a repeated key.
    cases.push_back({"many tone maps", replaced(s, "\"tones\":{", "\"tones\":{" + [&] {
                         std::string keys;
                         for (std::size_t i = 0; i < n / 8; ++i) keys += "\"" + std::to_string(1000 + i) + "\":[],";
                         return keys;
                     }()),
                     "JSON: too many members at tones"});
    // The brackets are never closed, so the depth limit has to answer before the parser reaches
    // the broken end.
    cases.push_back({"nesting past the limit", "{\"x\":" + std::string(n, '['), "JSON: nesting too deep at x"});
    cases.push_back({"a repeated title", replaced(s, "\"title\":", "\"title\":\"other\",\"title\":"),
                     "JSON: duplicate key \"title\" at (document)"});
    // The second title has the same value as the first and is still refused: a repeated key is an
    // error whatever it holds.
    cases.push_back({"a repeated title, equal", replaced(s, "\"title\":", "\"title\":\"a\\/b \\\"q\\\" 星河\",\"title\":"),
                     "JSON: duplicate key \"title\" at (document)"});
    // Only the first "rig":{ in the text is changed. The path "at rig" in the message relies on
    // the writer putting the song's own rig ahead of those inside scenes.
    cases.push_back({"a repeated key in the rig", replaced(s, "\"rig\":{", "\"rig\":{\"output\":1,"),
                     "JSON: duplicate key \"output\" at rig"});
    cases.push_back({"a repeated key in a scene's rig", replaced(s, "\"scenes\":[{", "\"scenes\":[{\"step\":0,"),
                     "JSON: duplicate key \"step\" at scenes[0]"});
    cases.push_back({"null positions", replaced(s, "\"positions\":{}", "\"positions\":null"),
                     "JSON: null where a value is required at "});
    for (const Case& c : cases) {
        const std::string message = refusal(c.data);
        EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message.substr(0, 200);
        // Parses the text a second time, now only to measure how much memory the refusal takes at
        // its peak.
        const std::int64_t peak = quillmar::testing::peakAdded([&] { refusal(c.data); });
        // A negative result would slip under the upper bound below, so it is ruled out first.
        ASSERT_GE(peak, 0) << c.what;
        // The allowance is twice the text plus 8 MiB: 3,000,000 bytes of text may add at most
        // 14,388,608. Building a value for each element before refusing would go beyond that.
        EXPECT_LE(peak, static_cast<std::int64_t>(2 * c.data.size() + (8 << 20))) << c.what;
    }
}

TEST(SongJson, RefusesBadSongs) {
    // Fields that are valid on their own in the two-bar song, so a case that appends one more
    // field is refused for that field alone.
    const std::string ok = R"("t":0,"n":60,"s":0,"d":4,"v":80,"lag":0)";
    // 129 chords, one more than the limit of 128 bars.
    std::string many = "[";
    for (int i = 0; i < 129; ++i) many += i ? ",\"C\"" : "\"C\"";
    many += "]";
    // Each text should break one rule, because the reader's words are compared with the rule named
    // beside it. Several cases sit right at a limit: in two bars of 16 steps, step 30 with length
    // 3 ends at 33 and passes the end at 32, while step 32 already lies outside.
    const std::vector<Refused> cases{
        {"empty object", "{}", Refusal::invalid, "not a song object"},
        {"top-level array", R"([{"chords":["C"]}])", Refusal::invalid, "not a song object"},
        {"no chords", R"({"title":"x"})", Refusal::invalid, "chords: missing or not a list"},
        {"no bars", R"({"chords":[]})", Refusal::invalid, "chords: 0 bars, not 1 to 128"},
        // Counts past the song's limits are refused by the parser, naming the list and the limit.
        {"129 bars", R"({"chords":)" + many + "}", Refusal::decoder},
        {"chord not a string", R"({"chords":["C",1]})", Refusal::invalid, "chords: a chord that is not text"},
        {"five bars, two markers, one section", R"({"chords":["C","F","G","C","Am"]})", Refusal::invalid, "2 markers for 1 sections"},
        {"not JSON", "{\"chords\":[\"C\"]", Refusal::decoder},
        {"event without id", R"({"chords":["C"],"events":[{"t":0,"n":60,"s":0,"d":4,"v":80}]})", Refusal::decoder},
        {"bad id", R"({"chords":["C"],"events":[{"id":"x","t":0,"n":60,"s":0,"d":4,"v":80}]})", Refusal::decoder},
        {"title a number", R"({"chords":["C"],"title":5})", Refusal::decoder},
        {"bpm a fraction", R"({"chords":["C"],"bpm":96.5})", Refusal::decoder},
        {"unknown genre", R"({"chords":["C"],"genre":"jazz"})", Refusal::decoder},
        {"voice not Base64", R"({"chords":["C"],"voice":"%%%"})", Refusal::decoder},
        {"pan key not a track", R"({"chords":["C"],"pan":{"x":0}})", Refusal::decoder},
        {"velocity 0", withEvent(R"("t":0,"n":60,"s":0,"d":4,"v":0,"lag":0)"), Refusal::invalid, "events[0]: velocity 0 outside 1 to 127"},
        {"velocity 128", withEvent(R"("t":0,"n":60,"s":0,"d":4,"v":128,"lag":0)"), Refusal::invalid, "events[0]: velocity 128 outside 1 to 127"},
        {"lag 0.31", withEvent(R"("t":0,"n":60,"s":0,"d":4,"v":80,"lag":0.31)"), Refusal::invalid, "events[0]: lag outside 0 to 0.3"},
        {"negative lag", withEvent(R"("t":0,"n":60,"s":0,"d":4,"v":80,"lag":-0.01)"), Refusal::invalid, "events[0]: lag outside 0 to 0.3"},
        {"string 7", withEvent(ok + R"(,"string":7)"), Refusal::invalid, "events[0]: string 7 outside 1 to 6"},
        {"fret 25", withEvent(ok + R"(,"fret":25)"), Refusal::invalid, "events[0]: fret 25 outside 0 to 24"},
        {"drum pitch 11", withEvent(R"("t":3,"n":11,"s":0,"d":1,"v":80,"lag":0)"), Refusal::invalid, "events[0]: pitch 11 outside"},
        {"pitch below the piano", withEvent(R"("t":0,"n":20,"s":0,"d":1,"v":80,"lag":0)"), Refusal::invalid, "events[0]: pitch 20 outside"},
        {"past the last bar", withEvent(R"("t":0,"n":60,"s":30,"d":3,"v":80,"lag":0)"), Refusal::invalid, "events[0]: length 3 past the song's end"},
        {"starting at the end", withEvent(R"("t":0,"n":60,"s":32,"d":1,"v":80,"lag":0)"), Refusal::invalid, "events[0]: step 32 outside the song"},
        {"zero length", withEvent(R"("t":0,"n":60,"s":0,"d":0,"v":80,"lag":0)"), Refusal::invalid, "events[0]: length 0 past the song's end"},
        {"voice without a recording", withEvent(R"("t":4,"n":0,"s":0,"d":4,"v":80,"lag":0)"), Refusal::invalid, "events[0]: voice note in a song without a voice recording"},
        {"source offset on the piano", withEvent(ok + R"(,"sourceOffset":1)", R"(,"voice":"AAAA")"),
         Refusal::invalid, "events[0]: sourceOffset on a track other than the voice"},
        {"track not listed", withEvent(R"("t":9,"n":60,"s":0,"d":4,"v":80,"lag":0)"), Refusal::invalid, "events[0]: track 9 is not in the song"},
        {"duplicate ids", R"({"chords":["C"],"events":[)" + event(ok) + "," + event(ok) + "]}", Refusal::invalid, "events[1]: id given twice"},
        {"bpm 49", R"({"chords":["C"],"bpm":49})", Refusal::invalid, "bpm 49 outside 50 to 210"},
        {"bpm 211", R"({"chords":["C"],"bpm":211})", Refusal::invalid, "bpm 211 outside 50 to 210"},
        {"loop past the end", R"({"chords":["C","C"],"hi":2})", Refusal::invalid, "loop range lo 0, hi 2 outside the song's 2 bars"},
        {"loop reversed", R"({"chords":["C","C"],"lo":1,"hi":0})", Refusal::invalid, "loop range lo 1, hi 0"},
        {"markers not from 0", R"({"chords":["C","C"],"markers":[1]})", Refusal::invalid, "markers must start at bar 0"},
        {"markers not increasing", R"({"chords":["C","C"],"markers":[0,0],"sections":["a","b"]})", Refusal::invalid, "markers[1]: not after the marker before"},
        {"marker past the end", R"({"chords":["C","C"],"markers":[0,2],"sections":["a","b"]})", Refusal::invalid, "marker at bar 2 past the last bar"},
        {"extra track twice", R"({"chords":["C"],"extraTracks":[9,9]})", Refusal::invalid, "extraTracks: a track given twice"},
        {"extra track outside the catalogue", R"({"chords":["C"],"extraTracks":[107]})", Refusal::invalid, "extraTracks: 107 is not an instrument"},
        {"three tone dials", R"({"chords":["C"],"tones":{"0":[0.1,0.2,0.3]}})", Refusal::invalid, "tones: track 0 needs four dials from 0 to 1"},
        {"tone dial above 1", R"({"chords":["C"],"tones":{"0":[0.1,0.2,0.3,1.5]}})", Refusal::invalid, "tones: track 0 needs four dials from 0 to 1"},
        {"volume above 1", R"({"chords":["C"],"volume":[1,1,1,1,1.01]})", Refusal::invalid, "volume: a value outside 0 to 1"},
        {"pan out of range", R"({"chords":["C"],"pan":{"0":-1.5}})", Refusal::invalid, "pan, reverb or hall scenes out of range"},
        {"pan of a track outside the catalogue", R"({"chords":["C"],"pan":{"107":0}})", Refusal::invalid, "pan, reverb or hall scenes out of range"},
    };
    for (const Refused& c : cases) {
        try {
            read(c.text);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const Failure& failure) {
            if (c.kind == Refusal::invalid) {
                EXPECT_TRUE(failure.isInvalid()) << c.name << ": " << failure.message();
                std::string rule;
                // Read again with somewhere to put the rule; the first call passed nothing, so
                // both ways of calling are covered.
                EXPECT_THROW(read(c.text, &rule), Failure) << c.name;
                // Checked separately because searching for an empty string succeeds in any text,
                // which would let a forgotten rule pass.
                EXPECT_FALSE(c.rule.empty()) << c.name << " names no rule; the reader says: " << rule;
                EXPECT_NE(rule.find(c.rule), std::string::npos) << c.name << ": " << rule;
            } else
                EXPECT_FALSE(failure.isInvalid() || failure.message().empty()) << c.name;
        }
    }
}

// A window in Chinese says the same rules in Chinese, with no English word beyond the member names.
TEST(SongJson, RulesInChinese) {
    // The expected words are compared whole, unlike the fragments in the English table, so a stray
    // English word would show.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"chords":["C"],"bpm":0})", "速度 0 超出 50 到 210"},
        {R"({"chords":[]})", "chords：0 小节，应为 1 到 128"},
        {withEvent(R"("t":0,"n":60,"s":0,"d":4,"v":0,"lag":0)"), "events[0]：力度 0 超出 1 到 127"},
        {R"({"chords":["C","F","G","C","Am"]})", "2 个段落标记对应 1 个段落"},
    };
    for (const auto& [text, expected] : cases) {
        std::string rule;
        // The third argument selects the language of the rule: false for Chinese, true for
        // English.
        EXPECT_THROW(read(text, &rule, false), Failure) << expected;
        EXPECT_EQ(rule, expected);
        // Without clearing, the Chinese text would remain and hide an English call that wrote
        // nothing.
        rule.clear();
        EXPECT_THROW(read(text, &rule, true), Failure) << expected;
        EXPECT_FALSE(rule.empty());
        // The cast matters where char is signed: bytes of Chinese text would be negative, count as
        // less than 0x80 and pass.
        EXPECT_TRUE(std::all_of(rule.begin(), rule.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            << rule;
    }
}

TEST(SongJson, RefusesScenesTheSongCannotHold) {
    Song song;
    song.chords = {"C", "C"};
    // Two bars allow a loop end of 1 at most. Leaving the default of 3 would get the song refused
    // for its loop and not for the scene.
    song.hi = 1;
    RigScene scene;
    scene.step = 32;  // one step past the last
    scene.rig = GuitarRig::nylon();
    song.scenes = {scene};
    std::string rule;
    EXPECT_THROW(read(encode(song), &rule), Failure);
    EXPECT_EQ(rule, "scenes[0]: step 32 outside the song");
    // Step 31 is the last of 2 * 16 steps, so the same song is now accepted.
    song.scenes[0].step = 31;
    // Emptied so that the check after the successful read cannot see the words of the earlier
    // refusal.
    rule.clear();
    EXPECT_EQ(read(encode(song), &rule), song);
    EXPECT_EQ(rule, "") << "a song read whole names no rule";
    // The copy carries its id along, and the second scene is the one reported, since the first use
    // of an id is fine.
    song.scenes.push_back(song.scenes[0]);  // same id, same step
    song.scenes[1].step = 31;
    EXPECT_THROW(read(encode(song), &rule), Failure);
    EXPECT_EQ(rule, "scenes[1]: id given twice");

    Song halls;
    HallScene hall;
    hall.id = Uuid::make();
    // The default song ends before bar 4, so the hall has no bar to start in.
    hall.bar = 4;
    halls.halls = {hall};
    EXPECT_THROW(read(encode(halls)), Failure);
}

TEST(SongJson, RefusesOversizedDataBeforeParsing) {
    // Not JSON at all, so only the size check can call it invalid rather than a parse error.
    const std::string big(maxSongBytes + 1, ' ');
    std::string rule;
    try {
        read(big, &rule);
        ADD_FAILURE() << "accepted";
    } catch (const Failure& failure) {
        EXPECT_TRUE(failure.isInvalid());
    }
    // The number is maxSongBytes written out, so a change of that constant must be repeated here.
    EXPECT_EQ(rule, "larger than 140000000 bytes");
}

}  // namespace
}  // namespace quillmar::stage
