/*
 * Checks the JSON form of a project in both directions: what data3 writes, what read accepts, and
 * which message each refusal carries. Most tests write a known project to text, change one spot
 * with replaced() and hand the result to readFailure(), where "" means that the read succeeded.
 * Refusals come from several stages, namely the size cap, the JSON syntax and count limits, the
 * decoding of fields, and the project rules, and the expected message shows which stage stopped
 * the read. The last test compares the written text with what the jq and base64 programs make of
 * it.
 */
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Projects.h"
#include "core/Base64.h"
#include "document/Opus.h"
#include "support/Peak.h"
#include "support/Tools.h"
#include "support/InterfaceLanguage.h"

namespace quillmar::document {
namespace {

using testing::limits;
using testing::part;
using testing::rich;

const std::string tooLargeToRead = "工程文件过大";
const std::string tooLargeToWrite = "工程文件过大，请减少内嵌媒体。 Project too large. Reduce embedded media.";

std::string text(const Opus& o) { return o.data3().string(); }

// Changes the first match only, so a pattern must be long enough to hit the intended spot. A
// pattern that is not found records a test failure and returns the text unchanged; the second
// check is needed because EXPECT_NE does not stop the function and replace() at npos would throw.
std::string replaced(std::string s, std::string_view from, std::string_view to) {
    auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

// The message of the failure a read throws, or "" when it succeeds.
std::string readFailure(std::string_view data) {
    try {
        Opus::read(data);
        return "";
    } catch (const Failure& e) {
        // A failure without words must not look like success, which is reported as "".
        return e.message().empty() ? "(no message)" : e.message();
    }
}

// Equal values alone would not show that the text is stable, so the project read back is written
// again and compared byte for byte. The views are compared inside EXPECT_TRUE, which keeps a
// mismatch from printing two whole projects.
void expectRoundTrip(const Opus& o) {
    const Bytes first = o.data3();
    const Opus back = Opus::read(first);
    EXPECT_EQ(back, o);
    const Bytes second = back.data3();
    EXPECT_EQ(first.size(), second.size());
    EXPECT_TRUE(first.view() == second.view());
}

TEST(OpusJson, BlankAndRichProjectsRoundTripByteForByte) {
    expectRoundTrip(Opus());
    expectRoundTrip(rich());

    Opus awkward = rich();
    // This sum is 0.30000000000000004 as a double and differs from 0.3 in the last bits, so it
    // survives only if the writer keeps enough digits. The same goes for 1.0 / 3 below.
    part(awkward, 0).volume = 0.1 + 0.2;
    part(awkward, 0).pan = -1e-300;
    part(awkward, 1).notes.edit()[0].start = 1.0 / 3;
    // The title mixes characters JSON must escape (line break, quotes, backslash, byte 1, tab)
    // with one that takes four bytes in UTF-8.
    awkward.title = "line\nbreak \"quoted\" back\\slash \x01 tab\t 🎹";
    expectRoundTrip(awkward);
}

TEST(OpusJson, LimitSizedProjectRoundTrips) {
    // 188,743,680 is 180 MiB. Base64 turns 3 bytes into 4 characters, so that many bytes take 240
    // MiB of text and still leave room below the cap.
    const Opus o = limits(188'743'680);
    ASSERT_NO_THROW(o.checked());
    const Bytes data = o.data3();
    EXPECT_LE(data.size(), static_cast<std::size_t>(Opus::cap));
    const Opus back = Opus::read(data);
    EXPECT_EQ(back, o);
    EXPECT_TRUE(back.data3().view() == data.view());
}

TEST(OpusJson, WrittenFormHasSortedKeysAndOmitsAbsentOptionals) {
    const std::string blank = text(Opus());
    // "au" is searched with its quotes, since the two letters alone could be part of another word.
    for (const char* key : {"strudelOriginal", "strudelBinding", "keySignature", "sidechain", "sample", "\"au\"",
                            "auInstrument"})
        EXPECT_EQ(blank.find(key), std::string::npos) << key;
    EXPECT_TRUE(blank.starts_with("{\"bars\":[{\"bpm\":96,\"d\":4,\"endBPM\":96,\"label\":\"\",\"n\":4},")) << blank;
    EXPECT_NE(blank.find("\"impulses\":[\"\",\"\"],\"master\":{"), std::string::npos);
    EXPECT_TRUE(blank.ends_with(",\"rooms\":[],\"title\":\"未命名作品\",\"version\":3}"));
    // The blank project's title and labels hold no spaces, so a space or line break found here
    // could only come from the layout.
    EXPECT_EQ(blank.find_first_of(" \n"), std::string::npos);

    const std::string full = text(rich());
    EXPECT_NE(full.find("\"strudelBinding\":{\"bar\":1,\"cycles\":4,\"partIDs\":[\""), std::string::npos);
    EXPECT_NE(full.find("\"keySignature\":{\"fifths\":-3,\"mode\":\"minor\"}"), std::string::npos);
    // The clip audio 00 ff fe 2f 2b 3d has a "/" in its Base64, written as it is.
    EXPECT_NE(full.find("\"audio\":\"AP/+Lys9\""), std::string::npos);
    // JSON also allows a slash to be written with a backslash before it, and readers take both
    // forms as equal, so only a look at the raw text can show which one was written.
    EXPECT_EQ(full.find("\\/"), std::string::npos);
    EXPECT_NE(full.find("\"name\":\"take/1\""), std::string::npos);
    // UUIDs are written in upper case.
    const std::string id = rich().id.text();
    EXPECT_EQ(id, Uuid::parse(id)->text());
}

TEST(OpusJson, OptionalKeysReadAbsentWhenMissingOrNull) {
    Opus o = rich();
    const std::string full = text(o);
    const std::string sidechain = "\"sidechain\":\"" + part(o, 1).sidechain->text() + "\"";

    Opus nulled = Opus::read(replaced(full, sidechain, "\"sidechain\":null"));
    EXPECT_FALSE((*nulled.parts)[1].sidechain);
    // The comma goes with the key; left behind, it would make the text malformed and the read
    // would fail for another reason.
    Opus missing = Opus::read(replaced(full, sidechain + ",", ""));
    EXPECT_FALSE((*missing.parts)[1].sidechain);

    Opus noPattern = o;
    noPattern.strudelBinding.reset();
    noPattern.strudelOriginal.reset();
    std::string plain = text(noPattern);
    EXPECT_EQ(plain.find("strudel"), std::string::npos);
    std::string withNulls = replaced(plain, "\"title\":", "\"strudelBinding\":null,\"strudelOriginal\":null,\"title\":");
    Opus back = Opus::read(withNulls);
    EXPECT_FALSE(back.strudelOriginal);
    EXPECT_FALSE(back.strudelBinding);
    // Writing again drops the two nulls, so the text returns to the form without the keys.
    EXPECT_TRUE(back.data3().view() == plain);
}

TEST(OpusJson, UnknownKeysAreIgnoredAtEveryLevel) {
    const Opus o = rich();
    std::string s = text(o);
    // The three insertions reach the project itself, a note and a key signature. Skipped values
    // must still be well-formed JSON, and the reader has to get past nesting, large numbers and
    // escapes in them.
    s = replaced(s, "{\"bars\":", "{\"future\":{\"deep\":[[[[{\"x\":null}]]]],\"n\":1e300},\"bars\":");
    s = replaced(s, "{\"bend\":", "{\"accent\":true,\"bend\":");
    s = replaced(s, "\"mode\":\"minor\"", "\"mode\":\"minor\",\"zzz\":\"\\u00e9\"");
    EXPECT_EQ(Opus::read(s), o);
}

TEST(OpusJson, EitherCaseOfUuidReads) {
    const Opus o = rich();
    const std::string id = o.id.text();
    std::string lower = id;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // An id made of digits alone would have no lower case form, and the test would then prove
    // nothing.
    ASSERT_NE(lower, id);
    EXPECT_EQ(Opus::read(replaced(text(o), id, lower)).id, o.id);
}

TEST(OpusJson, IntegersAndDoublesTakeTheirTokens) {
    const std::string s = text(rich());
    // A double field takes an integer token; "bpm":96 is one already.
    ASSERT_NE(s.find("\"bpm\":96,"), std::string::npos);
    EXPECT_EQ(readFailure(replaced(s, "\"bpm\":96,", "\"bpm\":9.6e1,")), "");
    EXPECT_EQ(readFailure(replaced(s, "\"bpm\":96,", "\"bpm\":96.0,")), "");

    // An integer field goes by how the number is written, not by its value: 3.0 and 3e0 both equal
    // 3 and are still refused. The 20-digit pitch is beyond 9223372036854775807, the largest
    // 64-bit signed integer.
    struct Case {
        const char* what;
        std::string from, to, path;
    } cases[] = {
        {"integer with a fraction", "\"version\":3}", "\"version\":3.0}", "version"},
        {"integer with an exponent", "\"version\":3}", "\"version\":3e0}", "version"},
        {"integer past 64 bits", "\"pitch\":60,", "\"pitch\":99999999999999999999,", "parts[0].notes[0].pitch"},
        {"integer as text", "\"velocity\":100}", "\"velocity\":\"100\"}", "parts[0].notes[0].velocity"},
        {"Boolean as number", "\"mute\":false", "\"mute\":0", "parts[0].mute"},
        {"double as text", "\"gain\":1.5", "\"gain\":\"1.5\"", "parts[1].clips[0].gain"},
        {"array as object", "\"rooms\":[", "\"rooms\":{\"a\":", ""},
        {"title as number", "\"title\":\"Demo / 演示\"", "\"title\":7", "title"},
        {"tone as numbers in text", "\"tone\":[0.75,", "\"tone\":[\"0.75\",", "parts[0].tone[0]"},
    };
    for (const auto& c : cases) {
        std::string message = readFailure(replaced(s, c.from, c.to));
        EXPECT_NE(message, "") << c.what;
        // The "rooms" row has an empty path, which find() locates at 0 in any text, so that row
        // checks only that the read fails.
        EXPECT_NE(message.find(c.path), std::string::npos) << c.what << ": " << message;
    }
}

TEST(OpusJson, MalformedDocumentsAreRefusedWithTheDecodersFailure) {
    const Opus r = rich();
    const std::string s = text(r);
    const std::string clipAudio = "\"audio\":\"AP/+Lys9\"";
    const std::string id = r.id.text();
    // Rows expecting "JSON" fail while the text is parsed; the others fail at a field, and the
    // message must hold its path. "AB==" stands for one byte, and the 4 bits left over are 0001
    // instead of zero. In "De\xC3\x28o" the byte C3 opens a two-byte character, but 28 cannot
    // continue it. 1e999 and -2e308 lie outside the range of a double.
    struct Case {
        const char* what;
        std::string data;
        std::string contains;
    } cases[] = {
        {"empty", "", "JSON"},
        {"truncated", s.substr(0, s.size() / 2), "JSON"},
        {"one byte short", s.substr(0, s.size() - 1), "JSON"},
        {"trailing data", s + "x", "JSON"},
        {"not an object", "[1,2,3]", "JSON"},
        {"missing impulses", replaced(s, "\"impulses\":[\"UklGRgAAAABXQVZFZm10IA==\",\"\"],", ""), "impulses"},
        {"missing note pitch", replaced(s, "\"pitch\":60,", ""), "parts[0].notes[0].pitch"},
        {"null title", replaced(s, "\"title\":\"Demo / 演示\"", "\"title\":null"), "title"},
        {"null list", replaced(s, "\"zones\":[]", "\"zones\":null"), "zones"},
        {"number overflows to infinity", replaced(s, "\"bpm\":96,", "\"bpm\":1e999,"), "JSON"},
        {"negative overflow", replaced(s, "\"bpm\":96,", "\"bpm\":-2e308,"), "JSON"},
        {"Base64 of wrong length", replaced(s, clipAudio, "\"audio\":\"AP/+Lys\""), "parts[1].clips[0].audio"},
        {"Base64 with bad padding", replaced(s, clipAudio, "\"audio\":\"AP/+L=s9\""), "parts[1].clips[0].audio"},
        {"Base64 with stray bits", replaced(s, clipAudio, "\"audio\":\"AB==\""), "parts[1].clips[0].audio"},
        {"Base64 with a line break", replaced(s, clipAudio, "\"audio\":\"AP/+\\nLys9\""), "parts[1].clips[0].audio"},
        {"URL-safe Base64", replaced(s, clipAudio, "\"audio\":\"AP_-Lys9\""), "parts[1].clips[0].audio"},
        {"UUID without dashes", replaced(s, "\"id\":\"" + id + "\"", "\"id\":\"" + std::string(32, 'A') + "\""), "id"},
        {"UUID with a bad digit", replaced(s, "\"id\":\"" + id + "\"", "\"id\":\"G" + id.substr(1) + "\""), "id"},
        {"UUID braced", replaced(s, "\"id\":\"" + id + "\"", "\"id\":\"{" + id + "}\""), "id"},
        {"unknown piano voice", replaced(s, "\"piano\":\"concert\"", "\"piano\":\"Concert\""), "piano"},
        {"invalid UTF-8 in a text", replaced(s, "Demo", "De\xC3\x28o"), "JSON"},
        {"deeply nested unknown value", replaced(s, "{\"bars\":", "{\"x\":" + std::string(200'000, '[') + "," + "\"bars\":"),
         "JSON"},
        {"deeply nested objects", std::string(100'000, '{') , "JSON"},
    };
    for (const auto& c : cases) {
        std::string message = readFailure(c.data);
        EXPECT_NE(message, "") << c.what;
        EXPECT_NE(message.find(c.contains), std::string::npos) << c.what << ": " << message;
    }
}

std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// The largest rig: twelve pedals, every one of the 91 cables an acyclic patch of 14 nodes can have, and
// a place for every node.
GuitarRig fullRig() {
    GuitarRig r;
    // Cables and positions refer to a pedal by its name, so the names must be collected from the
    // pedals made here.
    for (int i = 0; i < 12; ++i) r.pedals.push_back(Pedal::make(allEffectKinds[static_cast<std::size_t>(i)]));
    std::vector<std::string> nodes{"in"};
    for (const Pedal& p : r.pedals) nodes.push_back(p.name());
    nodes.push_back("out");
    std::vector<Cable> cables;
    // Cables run only from an earlier node to a later one, so no cycle can form, and taking every
    // such pair gives 14 * 13 / 2 = 91.
    for (std::size_t a = 0; a < nodes.size(); ++a)
        for (std::size_t b = a + 1; b < nodes.size(); ++b) cables.push_back({nodes[a], nodes[b], -1.5, a % 2 == 0});
    r.links = std::move(cables);
    for (std::size_t i = 0; i < nodes.size(); ++i) r.positions[nodes[i]] = {static_cast<double>(i) * 10, -5};
    return r;
}

TEST(OpusJson, HostileShapesAreRefusedBeforeMemoryGrowsWithThem) {
    const quillmar::testing::InterfaceLanguage english(true);  // the English words are checked here
    const std::string s = text(rich());
    // A few MiB each: enough that a tree of them would be many times the text.
    constexpr std::size_t n = 1'500'000;
    const std::string zeros = repeat("0,", n);
    // The zeros go in front of the list's own elements. For a list that is empty in rich(), such
    // as "zones", a comma is left before the closing bracket, but the count limit has to stop the
    // read long before that point.
    auto at = [&](std::string_view key) { return replaced(s, "\"" + std::string(key) + "\":[", "\"" + std::string(key) + "\":[" + zeros); };
    auto future = [&](const std::string& value) { return replaced(s, "{\"bars\":", "{\"future\":" + value + ",\"bars\":"); };
    struct Case {
        std::string what;
        std::string data;
        std::string message;  // a part of the refusal
    };
    std::vector<Case> cases;
    for (const char* key : {"bars", "halls", "impulses", "parts", "rooms", "partIDs", "clips", "notes", "tone",
                            "zones", "rigCues", "volume", "pan", "pedals", "links", "values"})
        cases.push_back({std::string("zeros in ") + key, at(key), "JSON: too many values at "});
    cases.push_back({"millions of bars",
                     replaced(s, "\"bars\":[", "\"bars\":[" + repeat("{\"bpm\":96,\"d\":4,\"endBPM\":96,\"label\":\"\",\"n\":4},", 100'000)),
                     "JSON: too many values at bars (at most 512)"});
    // These 750,000 notes lack their required fields, yet the expected message is about the count,
    // so counting has to come before the notes are decoded.
    cases.push_back({"millions of one-key notes", replaced(s, "\"notes\":[", "\"notes\":[" + repeat("{\"a\":0},", n / 2)),
                     "JSON: too many values at parts[0].notes (at most 100000)"});
    cases.push_back({"one array of zeros", "[" + zeros + "0]", "JSON: too many values at (document)"});
    cases.push_back({"zeros under an unknown key", future("[" + zeros + "0]"), "JSON: too many values at future"});
    cases.push_back({"nested pairs under an unknown key", future("[" + repeat("[[0]],", n / 4) + "0]"),
                     "JSON: too many values at future"});
    cases.push_back({"many keys in one object", future("{" + repeat("\"k\":0,", 1) + [&] {
                         std::string keys;
                         // The keys are numbered so that they differ; equal keys would be refused
                         // as duplicates instead of for their count.
                         for (std::size_t i = 0; i < n / 8; ++i) keys += "\"k" + std::to_string(i) + "\":0,";
                         return keys;
                     }() + "\"z\":0}"),
                     "JSON: too many members at future"});
    cases.push_back({"nesting past the limit", future(std::string(n, '[')), "JSON: nesting too deep at future"});
    cases.push_back({"a long title", replaced(s, "\"title\":\"Demo / 演示\"", "\"title\":\"" + std::string(3 * n, 'x') + "\""),
                     "曲名最多 1024 字节"});
    cases.push_back({"a repeated key with a long value",
                     replaced(s, "\"title\":", "\"title\":\"" + std::string(3 * n, 'x') + "\",\"title\":"),
                     "JSON: duplicate key \"title\" at (document)"});
    for (const Case& c : cases) {
        const std::string message = readFailure(c.data);
        EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message.substr(0, 200);
        // The read runs a second time just to be measured. A negative result would pass the upper
        // bound below without proving anything, so it stops the test first.
        const std::int64_t peak = quillmar::testing::peakAdded([&] { readFailure(c.data); });
        ASSERT_GE(peak, 0) << c.what;
        // Twice the text plus 8 MiB: a document of 3,000,000 bytes may add at most 14,388,608.
        EXPECT_LE(peak, static_cast<std::int64_t>(2 * c.data.size() + (8 << 20))) << c.what << ", " << c.data.size() << " bytes";
    }
    // The measure sees what a tree of such a file costs.
    const std::string plain = "[" + zeros + "0]";
    // This calls json::parse directly, without the project limits, so all 1,500,001 zeros become
    // values. Their tree must add more than 12,000,012 bytes, four times the text; if it did not,
    // the bound above would say little.
    EXPECT_GT(quillmar::testing::peakAdded([&] { json::parse(plain); }), static_cast<std::int64_t>(4 * plain.size()));
}

TEST(OpusJson, ARepeatedKeyIsRefusedAtEveryLevelAndNeverWritten) {
    const quillmar::testing::InterfaceLanguage english(true);  // the English words are checked here
    const Opus r = rich();
    const std::string s = text(r);
    const std::string rig = "\"rig\":{\"bypass\":false,";
    struct Case {
        const char* what;
        std::string data;
        std::string message;
    } cases[] = {
        {"title, different values", replaced(s, "\"title\":", "\"title\":\"Other\",\"title\":"),
         "JSON: duplicate key \"title\" at (document)"},
        {"title, equal values", replaced(s, "\"title\":", "\"title\":\"Demo / 演示\",\"title\":"),
         "JSON: duplicate key \"title\" at (document)"},
        {"a note's pitch", replaced(s, "\"pitch\":60,", "\"pitch\":60,\"pitch\":61,"),
         "JSON: duplicate key \"pitch\" at parts[0].notes[0]"},
        {"a rig's bypass", replaced(s, rig, rig + "\"bypass\":true,"), "JSON: duplicate key \"bypass\" at parts[0].rig"},
        {"a curve", replaced(s, "\"curves\":{", "\"curves\":{\"volume\":[],"), "JSON: duplicate key \"volume\" at parts[0].curves"},
    };
    for (const auto& c : cases) EXPECT_EQ(readFailure(c.data), c.message) << c.what;
    // The real positions object is renamed to "x", an unknown key, so that the text stays
    // well-formed and positions itself is null.
    EXPECT_EQ(readFailure(replaced(s, "\"positions\":{", "\"positions\":null,\"x\":{")),
              "JSON: null where a value is required at parts[0].rig.positions");

    // What the writer makes is read back under the same rules, at the limits too.
    for (const Opus& o : {r, limits(0)}) EXPECT_NO_THROW(json::parse(o.data3().view(), Opus::jsonLimits()));
}

TEST(OpusJson, AProjectAtItsCountLimitsReads) {
    // The counts the first pass allows are those of a project at its limits: cues of the largest rigs
    // in every part it has room for here, each list at its bound.
    Opus o = limits(0);
    // The rig is checked on its own first, so that a fault in it is not mistaken for one in the
    // project.
    const GuitarRig big = fullRig();
    ASSERT_TRUE(big.valid());
    for (std::size_t i = 0; i < 8; ++i) {
        Part3& p = part(o, i);
        p.rig = big;
        // With 512 cues and the part's own rig in 8 parts, the text holds 4104 full rigs and
        // 373,464 cables. The cues are a quarter beat apart, from 0 to 127.75.
        std::vector<RigCue3> cues(512);
        for (std::size_t k = 0; k < cues.size(); ++k) cues[k] = {static_cast<double>(k) * 0.25, big};
        p.rigCues = std::move(cues);
    }
    ASSERT_NO_THROW(o.checked());
    EXPECT_EQ(Opus::read(o.data3()), o);
}

TEST(OpusJson, DecodedButInvalidProjectsFailValidation) {
    const Opus r = rich();
    const std::string s = text(r);
    // Both changed texts decode without trouble, so these messages can only come from the project
    // rules applied after decoding. The unchanged text read at the end shows that the edits alone
    // cause the refusals.
    EXPECT_EQ(readFailure(replaced(s, "\"version\":3}", "\"version\":2}")), "工程版本或曲名不正确");
    EXPECT_EQ(readFailure(replaced(s, "\"velocity\":100}", "\"velocity\":0}")),
              "「三角钢琴」存在超出音域、时值或工程长度的音符");
    EXPECT_EQ(Opus::read(s), r);
}

TEST(OpusJson, SizeCapComesBeforeAnyParsing) {
    const std::string blank = text(Opus());
    std::string padded = blank;
    // Spaces after a JSON document are legal, so they bring the text to exactly the cap without
    // changing its meaning. That size still reads, and one more byte is refused.
    padded.resize(static_cast<std::size_t>(Opus::cap), ' ');
    EXPECT_EQ(readFailure(padded), "");
    padded.push_back(' ');
    EXPECT_EQ(readFailure(padded), tooLargeToRead);
    // Over the cap, even text that is not JSON at all gets the size message.
    padded.assign(static_cast<std::size_t>(Opus::cap) + 1, '!');
    EXPECT_EQ(readFailure(padded), tooLargeToRead);
    // readFailure() catches the base type Failure, so the exact type thrown for the size needs its
    // own check.
    try {
        Opus::read(padded);
    } catch (const OpusError&) {
        SUCCEED();
    } catch (...) {
        ADD_FAILURE() << "not an OpusError";
    }
}

TEST(OpusJson, WriterLimit) {
    const Opus o = rich();
    const std::size_t size = o.data3().size();
    auto failure = [&](std::int64_t limit) -> std::string {
        try {
            o.data3(limit);
            return "";
        } catch (const OpusError& e) {
            return e.message();
        }
    };
    // The limit is inclusive: exactly the text's size passes and one byte less is refused.
    EXPECT_EQ(failure(static_cast<std::int64_t>(size)), "");
    EXPECT_EQ(failure(static_cast<std::int64_t>(size) - 1), tooLargeToWrite);
    EXPECT_EQ(failure(0), tooLargeToWrite);
    // Negative limits must count as smaller than any text. Converted to an unsigned size, -1 would
    // become the largest possible limit and let everything through.
    EXPECT_EQ(failure(-1), tooLargeToWrite);
    EXPECT_EQ(failure(std::numeric_limits<std::int64_t>::min()), tooLargeToWrite);
    EXPECT_EQ(failure(std::numeric_limits<std::int64_t>::max()), "");

    // The cap holds whatever the limit: a project whose text passes 270 MiB is refused.
    Opus big = Opus();
    // 213,000,000 bytes become 284,000,000 characters, which is 884,480 more than the 283,115,520
    // of 270 MiB.
    part(big, 0).sample = Bytes(std::string(213'000'000, 'a'));  // about 284 MB of Base64
    EXPECT_EQ([&] {
        try {
            big.data3(std::numeric_limits<std::int64_t>::max());
            return std::string();
        } catch (const OpusError& e) {
            return e.message();
        }
    }(), tooLargeToWrite);
}

TEST(OpusJson, WriterRefusesWhatJsonCannotHoldAndDoesNotValidate) {
    // The three texts are invalid UTF-8 in different ways: F5 would start a character beyond
    // U+10FFFF, C1 BF spells 7F in two bytes instead of one, and E0 80 AF spells "/" in three.
    // Naming the new curve with operator[] is enough to create its entry.
    struct Case {
        const char* what;
        std::function<void(Opus&)> edit;
    } cases[] = {
        {"NaN", [](Opus& o) { part(o, 0).volume = std::numeric_limits<double>::quiet_NaN(); }},
        {"infinity", [](Opus& o) { o.bars.edit()[3].bpm = std::numeric_limits<double>::infinity(); }},
        {"negative infinity in a knot", [](Opus& o) { part(o, 0).point("pan", {3, -std::numeric_limits<double>::infinity(), "hold"}); }},
        {"invalid UTF-8 title", [](Opus& o) { o.title = "\xF5\x80\x80\x80"; }},
        {"invalid UTF-8 curve name", [](Opus& o) { part(o, 0).curves.edit()["\xC1\xBF"]; }},
        {"invalid UTF-8 clip name", [](Opus& o) { part(o, 1).clips.edit()[0].name = "\xE0\x80\xAF"; }},
    };
    for (const auto& c : cases) {
        Opus o = rich();
        c.edit(o);
        // checked() refuses these projects with an OpusError, while data3() must fail with a
        // Failure that is not one. This shows that the writer stops at the value itself and does
        // not run validation. OpusError has to be caught first, because the handler for Failure
        // would take it too.
        EXPECT_THROW(o.checked(), OpusError) << c.what;
        try {
            o.data3();
            ADD_FAILURE() << c.what << " was written";
        } catch (const OpusError& e) {
            ADD_FAILURE() << c.what << ": " << e.message();
        } catch (const Failure& e) {
            EXPECT_NE(e.message(), "") << c.what;
        }
    }
    // Out-of-range values that JSON can hold are written as they are; validation is the reader's job.
    Opus o = rich();
    // Both the version and the instrument are out of range, and the text still carries them.
    // Reading it back reports the version.
    o.version = 2;
    part(o, 0).instrument = 1'000;
    std::string s = text(o);
    EXPECT_NE(s.find("\"instrument\":1000"), std::string::npos);
    EXPECT_EQ(readFailure(s), "工程版本或曲名不正确");
}

TEST(OpusJson, RecordsHaveTheirOwnJson) {
    const quillmar::testing::InterfaceLanguage english(true);  // the English words are checked here
    const Opus o = rich();
    const Part3& p = (*o.parts)[1];
    json::Value tree = p.toJson();
    std::string written = json::write(tree);
    json::Value parsed = json::parse(written);
    EXPECT_EQ(Part3::fromJson(json::In(parsed)), p);
    // The tree owns its texts: it outlives the record it was made from.
    json::Value kept = [] {
        // Forty characters are too long for the small-string buffers of the common standard
        // libraries, so the text lives on the heap and is freed with k. A tree that only pointed
        // at it would be left with dead memory.
        Knot3 k{1, 0.5, std::string(40, 's')};
        return k.toJson();
    }();
    EXPECT_EQ(json::write(kept), "{\"beat\":1,\"shape\":\"" + std::string(40, 's') + "\",\"value\":0.5}");
}

// ---------------------------------------------------------------------------------------------------
// Real tools

void save(const std::filesystem::path& file, std::string_view data) {
    std::ofstream out(file, std::ios::binary);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    ASSERT_TRUE(out.good());
}

// Binary mode keeps the bytes as they are. A file that cannot be opened gives "", the same as an
// empty one.
std::string load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a program found on PATH, its standard output going to `out`. Returns the exit status, or -1
// when it could not be started.
int tool(const std::vector<std::string>& args, const std::filesystem::path& out) {
    const quillmar::testing::ToolRun run = quillmar::testing::runTool(args);
    // When the program does not start, the output file is left alone and may still hold the result
    // of an earlier call. Callers therefore check the status before they load the file.
    if (run.started) quillmar::testing::writeAll(out, run.out);
    return run.status;
}

TEST(OpusJson, JqAndBase64AgreeWithTheWrittenText) {
    quillmar::testing::TempFolder folder;
    struct Doc {
        const char* name;
        Opus project;
    } docs[] = {{"blank", Opus()}, {"rich", rich()}, {"limits", limits(1 << 20)}};
    // The output files are shared and overwritten on each pass, but every project keeps its own
    // .json file, and rich.json is used again after the loop.
    for (const auto& d : docs) {
        const std::string data = d.project.data3().string();
        const auto file = folder.path() / (std::string(d.name) + ".json");
        save(file, data);
        EXPECT_EQ(data.find("\\/"), std::string::npos) << d.name;

        const auto plain = folder.path() / "plain.txt";
        const auto sorted = folder.path() / "sorted.txt";
        // Without -S jq keeps the keys in the order it read them, and with -S it sorts them at
        // every level. Equal outputs therefore mean that the keys were already sorted.
        ASSERT_EQ(tool({"jq", "-c", ".", file.string()}, plain), 0) << "jq must be installed and parse " << d.name;
        ASSERT_EQ(tool({"jq", "-S", "-c", ".", file.string()}, sorted), 0) << d.name;
        EXPECT_TRUE(load(plain) == load(sorted)) << d.name << ": some object's keys are not sorted";
        // jq's own reading of a few values matches ours.
        const auto title = folder.path() / "title.txt";
        // With -j jq prints the bare text with no quotes and no line break after it, so the output
        // can be compared with the title directly.
        ASSERT_EQ(tool({"jq", "-j", ".title", file.string()}, title), 0);
        EXPECT_EQ(load(title), d.project.title);
    }

    // Base64 of audio, taken out by jq and decoded by base64, gives the original bytes back.
    const auto file = folder.path() / "rich.json";
    const auto encoded = folder.path() / "audio.b64";
    const auto decoded = folder.path() / "audio.bin";
    // Index 1 is the rich project, the one saved as rich.json; the order of docs matters here.
    const Opus& o = docs[1].project;
    struct Field {
        const char* path;
        Bytes bytes;
    } fields[] = {{".parts[1].clips[0].audio", (*o.parts)[1].clips->at(0).audio},
                  {".parts[1].clips[1].audio", (*o.parts)[1].clips->at(1).audio},
                  {".impulses[0]", o.impulses[0]},
                  {".strudelOriginal", *o.strudelOriginal}};
    // The bytes expected here come from the project in memory, and decoding is left to other
    // programs, so a mistake shared by this code's own Base64 writer and reader would still show
    // up.
    for (const auto& f : fields) {
        ASSERT_EQ(tool({"jq", "-j", f.path, file.string()}, encoded), 0) << f.path;
        ASSERT_EQ(tool({"base64", "-d", encoded.string()}, decoded), 0) << "base64 must be installed";
        EXPECT_TRUE(load(decoded) == f.bytes.view()) << f.path;
    }
}

}  // namespace
}  // namespace quillmar::document
