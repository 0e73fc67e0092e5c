/*
 * Checks the playback settings of a single app and the JSON document that stores many of them
 * under app ids. The first tests change in-memory profiles and ask for validity, equality or the
 * effect of a removal. The later ones assemble JSON text from fragments, pass it to decode, or put
 * it in a temporary folder and go through read and write. They separate two kinds of damage: a bad
 * entry is set aside with its text kept while its neighbours still load, but a fault in the
 * document as a whole raises a Failure. Refused writes must leave the previous bytes on disk.
 */
#include "appaudio/PlaybackProfile3.h"
#include "appaudio/PlaybackProfiles3.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Profiles.h"
#include "core/Files3.h"
#include "support/Tools.h"

namespace quillmar::appaudio {
namespace {

using Insert = PlaybackProfile3::Insert;
using test::Entry;
using test::fileText;
using test::ProfileText;
using testing::mustRun;
using testing::readAll;
using testing::TempFolder;
using testing::writeAll;

// NaN makes each ordered comparison false, so a check phrased as "below the minimum or above the
// maximum" would let it through. The cases using it hold valid() to a form that demands the value
// be inside the range.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(PlaybackProfile3, DefaultsAreTheProfileBuiltWithNoArguments) {
    const PlaybackProfile3 p;
    EXPECT_EQ(p.gain, 1.0);
    EXPECT_FALSE(p.muted);
    EXPECT_EQ(p.outputUID, "");
    EXPECT_TRUE(p.inserts.empty());
    EXPECT_FALSE(p.bypassed);
    // Both aggregates are positional: low, mid and high gain, then the bypass flag here;
    // threshold, ratio, attack, release, then the bypass flag below. Reordering the fields would
    // silently change what these literals mean.
    EXPECT_EQ(p.eq, (PlaybackProfile3::EQ{0, 0, 0, false}));
    EXPECT_EQ(p.compressor, (PlaybackProfile3::Compressor{-18, 3, 8, 120, false}));
    EXPECT_TRUE(p.valid());
    EXPECT_EQ(rawValue(Insert::eq), "eq");
    EXPECT_EQ(rawValue(Insert::compressor), "compressor");
    EXPECT_EQ(insertFrom("compressor"), Insert::compressor);
    // Names match case-sensitively, and an unknown one yields nullopt instead of falling back to
    // some effect.
    EXPECT_EQ(insertFrom("Eq"), std::nullopt);
}

TEST(PlaybackProfile3, ValidChecksEveryRangeAndNeverClamps) {
    struct Case {
        const char* what;
        // Applied to a freshly built default profile, which is valid, so a false result can only
        // come from this one change.
        std::function<void(PlaybackProfile3&)> change;
        bool valid;
    };
    // Bounds are inclusive and have no tolerance: gain runs from 0 to 1, and 1.0000001 already
    // fails. The output limit counts bytes, not letters: 256 letters of two bytes each make
    // exactly 512 and pass. Other scripts are accepted, while control characters, a zero-width
    // space and malformed UTF-8 are not. Inserts may come in either order, but none may appear
    // twice.
    const std::vector<Case> cases = {
        {"gain 0", [](auto& p) { p.gain = 0; }, true},
        {"gain 1", [](auto& p) { p.gain = 1; }, true},
        {"gain 1.0000001", [](auto& p) { p.gain = 1.0000001; }, false},
        {"gain -0.1", [](auto& p) { p.gain = -0.1; }, false},
        {"gain NaN", [](auto& p) { p.gain = nan; }, false},
        {"threshold 0", [](auto& p) { p.compressor.thresholdDB = 0; }, true},
        {"threshold -48", [](auto& p) { p.compressor.thresholdDB = -48; }, true},
        {"threshold -48.5", [](auto& p) { p.compressor.thresholdDB = -48.5; }, false},
        {"threshold NaN", [](auto& p) { p.compressor.thresholdDB = nan; }, false},
        {"ratio 1", [](auto& p) { p.compressor.ratio = 1; }, true},
        {"ratio 12", [](auto& p) { p.compressor.ratio = 12; }, true},
        {"ratio 0.5", [](auto& p) { p.compressor.ratio = 0.5; }, false},
        {"ratio infinite", [](auto& p) { p.compressor.ratio = inf; }, false},
        {"attack 0.5", [](auto& p) { p.compressor.attackMS = 0.5; }, false},
        {"attack 50", [](auto& p) { p.compressor.attackMS = 50; }, true},
        {"release 29.9", [](auto& p) { p.compressor.releaseMS = 29.9; }, false},
        {"release 500", [](auto& p) { p.compressor.releaseMS = 500; }, true},
        {"low -12", [](auto& p) { p.eq.lowDB = -12; }, true},
        {"low 12.01", [](auto& p) { p.eq.lowDB = 12.01; }, false},
        {"mid -inf", [](auto& p) { p.eq.midDB = -inf; }, false},
        {"high NaN", [](auto& p) { p.eq.highDB = nan; }, false},
        {"output 512 bytes", [](auto& p) { p.outputUID = std::string(512, 'a'); }, true},
        {"output 513 bytes", [](auto& p) { p.outputUID = std::string(513, 'a'); }, false},
        {"output of 256 two-byte letters", [](auto& p) { for (int i = 0; i < 256; ++i) p.outputUID += "\xc3\xa9"; }, true},
        {"output with a tab", [](auto& p) { p.outputUID = "alsa_output\tpci"; }, false},
        {"output with a line feed", [](auto& p) { p.outputUID = "alsa_output\npci"; }, false},
        {"output with a zero-width space", [](auto& p) { p.outputUID = "alsa\xe2\x80\x8boutput"; }, false},
        {"output of invalid UTF-8", [](auto& p) { p.outputUID = "alsa\xff"; }, false},
        {"output of Chinese text", [](auto& p) { p.outputUID = "耳机"; }, true},
        {"eq twice", [](auto& p) { p.inserts = {Insert::eq, Insert::eq}; }, false},
        {"compressor then eq", [](auto& p) { p.inserts = {Insert::compressor, Insert::eq}; }, true},
        {"three inserts", [](auto& p) { p.inserts = {Insert::eq, Insert::compressor, Insert::eq}; }, false},
        {"bypass flags", [](auto& p) { p.bypassed = p.eq.bypassed = p.compressor.bypassed = p.muted = true; }, true},
    };
    for (const Case& c : cases) {
        PlaybackProfile3 p;
        c.change(p);
        EXPECT_EQ(p.valid(), c.valid) << c.what;
    }
}

TEST(PlaybackProfile3, ValidIDIsTheDesktopFileIdRule) {
    // The seed has 15 characters and each round adds 3, so the loop ends at 15 + 79 * 3 = 252, and
    // 3 letters fill it up to 255. Stopping once 251 is reached leaves at most 253, so the
    // subtraction below cannot wrap around.
    std::string longest = "org.example-9_x";
    while (longest.size() < 251) longest += ".a1";
    longest += std::string(255 - longest.size(), 'b');
    ASSERT_EQ(longest.size(), 255u);
    struct Case {
        std::string id;
        bool valid;
    };
    // A dot may separate parts but not lead, trail or double, and letters outside ASCII are
    // refused. The 255-character id and the 256-character one pin the length limit from both
    // sides.
    for (const Case& c : {Case{"org.example.My_Player", true}, Case{longest, true}, Case{".org.example", false},
                          Case{"org.example.", false}, Case{"org..example", false}, Case{"a/b", false},
                          Case{"a b", false}, Case{"caf\xc3\xa9", false}, Case{"", false},
                          Case{std::string(256, 'a'), false}}) {
        EXPECT_EQ(PlaybackProfile3::validID(c.id), c.valid) << c.id;
    }
}

TEST(PlaybackProfile3, RemoveTakesTheEffectOutAndResetsItsSettings) {
    PlaybackProfile3 p;
    p.inserts = {Insert::eq, Insert::compressor};
    p.bypassed = true;
    p.eq.lowDB = 4;
    p.compressor.thresholdDB = -30;
    p.compressor.bypassed = true;
    p.remove(Insert::compressor);
    EXPECT_EQ(p.inserts, std::vector<Insert>{Insert::eq});
    // Comparing the whole struct covers the bypass flag as well as the threshold, so both settings
    // changed above have to be back at their defaults.
    EXPECT_EQ(p.compressor, PlaybackProfile3::Compressor{});
    EXPECT_TRUE(p.bypassed) << "an effect is left, so the chain stays bypassed";
    EXPECT_EQ(p.eq.lowDB, 4);

    p.remove(Insert::eq);
    EXPECT_TRUE(p.inserts.empty());
    EXPECT_EQ(p.eq, PlaybackProfile3::EQ{});
    // The chain-wide bypass ends with the last effect; an empty chain does not stay marked as
    // bypassed.
    EXPECT_FALSE(p.bypassed);

    // An effect not in the chain still gets its defaults back.
    PlaybackProfile3 q;
    q.eq.highDB = 3;
    q.remove(Insert::eq);
    // Comparing the entire profile also shows that removing an absent effect touches nothing else.
    EXPECT_EQ(q, PlaybackProfile3{});
}

TEST(PlaybackProfile3, EqualityIsFieldByField) {
    PlaybackProfile3 zero, negativeZero;
    zero.gain = 0;
    // Negative zero equals zero as a number although its bits differ, so a bytewise comparison of
    // profiles would fail here.
    negativeZero.gain = -0.0;
    EXPECT_EQ(zero, negativeZero);

    PlaybackProfile3 bypassedEQ;
    bypassedEQ.eq.bypassed = true;
    EXPECT_NE(bypassedEQ, PlaybackProfile3{});

    PlaybackProfile3 composed, decomposed;
    composed.outputUID = "caf\xc3\xa9";    // é as one code point
    decomposed.outputUID = "cafe\xcc\x81";  // e + U+0301
    // The two spellings take 5 and 6 bytes yet count as the same text, so comparing the raw
    // strings is not enough. Letter case still counts, as the next pair shows.
    EXPECT_EQ(composed, decomposed);
    decomposed.outputUID = "Caf\xc3\xa9";
    EXPECT_NE(composed, decomposed);

    PlaybackProfile3 order, reversed;
    order.inserts = {Insert::eq, Insert::compressor};
    reversed.inserts = {Insert::compressor, Insert::eq};
    // The order of the inserts is part of the value, so they must not be compared as a set.
    EXPECT_NE(order, reversed);

    PlaybackProfile3 nanGain;
    nanGain.gain = nan;
    // A profile holding NaN differs even from itself, which rules out a shortcut that returns true
    // when both sides are the same object.
    EXPECT_NE(nanGain, nanGain) << "numbers compare numerically";
}

TEST(PlaybackProfiles3, DecodingNeedsEveryKeyAndTheRightTypes) {
    // Wraps one profile in a complete document under a fixed id, so each case varies only the
    // profile text.
    auto one = [](const ProfileText& p) { return fileText({{"org.example.Player", p.text()}}); };
    struct Case {
        const char* what;
        std::string text;
        // "listed", "kept" (the profile is not listed and is kept as it stands) or "refused".
        std::string outcome;
    };
    ProfileText fractional;
    // ProfileText fields hold raw JSON fragments, not values. That lets a case put any token in a
    // slot, such as a quoted "1" where a number belongs.
    fractional.gain = "0.25";
    fractional.eq = R"({"lowDB":-1.5e0,"midDB":2,"highDB":0,"bypassed":true})";
    ProfileText integers;
    integers.gain = "0";
    ProfileText noCompressor;
    noCompressor.compressor = "";
    std::string withoutCompressor = one(noCompressor);
    // Emptying the fragment alone would leave a key with no value, which is a syntax error.
    // Cutting the key out too gives well-formed JSON that merely lacks the object. If the key were
    // not found, replace would throw.
    withoutCompressor.replace(withoutCompressor.find(",\"compressor\":"), std::string(",\"compressor\":").size(), "");
    ProfileText extra;
    // The unknown key holds a nested list and object, so the decoder has to skip a whole value and
    // not just one token.
    extra.eq = R"({"lowDB":0,"midDB":0,"highDB":0,"bypassed":false,"q":[1,{"deep":null}]})";
    ProfileText unknownInsert;
    unknownInsert.inserts = R"(["eq","reverb"])";
    ProfileText stringGain;
    stringGain.gain = "\"1\"";
    ProfileText nullMuted;
    nullMuted.muted = "null";
    ProfileText numberOutput;
    numberOutput.outputUID = "7";
    ProfileText gainTwice;
    // The fragment smuggles in a second key, giving "gain":1,"gain":0.5 inside the profile. Unlike
    // a wrong type, this refuses the whole document.
    gainTwice.gain = "1,\"gain\":0.5";
    ProfileText insertNumber;
    insertNumber.inserts = "[0]";
    // A wrong type or an absent key inside a profile costs only that entry. Problems with the
    // top-level keys, repeated keys and broken syntax refuse everything. The version must be an
    // integer token: 1.0 is turned down although it equals 1.
    const std::vector<Case> cases = {
        {"fractions", one(fractional), "listed"},
        {"integer tokens for doubles", one(integers), "listed"},
        {"an extra key, also at the top", one(extra).insert(1, "\"note\":\"x\","), "listed"},
        {"no compressor object", withoutCompressor, "kept"},
        {"an unknown insert", one(unknownInsert), "kept"},
        {"a text for a number", one(stringGain), "kept"},
        {"null for a Boolean", one(nullMuted), "kept"},
        {"a number for a text", one(numberOutput), "kept"},
        {"a number for an insert", one(insertNumber), "kept"},
        {"version as a fraction", fileText({}, "1.0"), "refused"},
        {"no version", R"({"profiles":{}})", "refused"},
        {"no profiles", R"({"version":1})", "refused"},
        {"profiles as a list", R"({"version":1,"profiles":[]})", "refused"},
        {"one id twice",
         fileText({{"org.example.Player", ProfileText{}.text()}, {"org.example.Player", fractional.text()}}), "refused"},
        {"a key twice inside a profile", one(gainTwice), "refused"},
        {"not JSON", "version 1", "refused"},
    };
    for (const Case& c : cases) {
        if (c.outcome != "refused") {
            PlaybackProfiles3 decoded;
            ASSERT_NO_THROW(decoded = PlaybackProfiles3::decode(c.text)) << c.what << ": " << c.text;
            // The sizes tell the two tolerated outcomes apart: a listed entry gives 1 and 0, a
            // kept one 0 and 1.
            EXPECT_EQ(decoded.profiles.size(), c.outcome == "listed" ? 1u : 0u) << c.what;
            EXPECT_EQ(decoded.unread.size(), c.outcome == "kept" ? 1u : 0u) << c.what;
        } else {
            try {
                PlaybackProfiles3::decode(c.text);
                ADD_FAILURE() << c.what << " decoded: " << c.text;
            } catch (const Failure& f) {
                // isInvalid separates a broken rule from text that could not be decoded; the
                // outcome helper below relies on the same distinction.
                EXPECT_FALSE(f.isInvalid()) << c.what << ": the decoder's own message";
                EXPECT_NE(f.message(), "") << c.what;
            }
        }
    }
    // The table only counts entries, so one document is decoded again to check that the numbers
    // arrive, including the exponent form -1.5e0.
    const auto decoded = PlaybackProfiles3::decode(one(fractional));
    const PlaybackProfile3& p = decoded.profiles.at("org.example.Player");
    EXPECT_EQ(p.gain, 0.25);
    EXPECT_EQ(p.eq, (PlaybackProfile3::EQ{-1.5, 2, 0, true}));
}

// What `read` makes of a file: the profiles, or how it failed.
std::string outcome(const std::filesystem::path& file) {
    try {
        const auto read = PlaybackProfiles3::read(file);
        // The second part appears only when something was set aside: one good entry gives "read
        // 1", one rejected entry gives "read 0 kept 1".
        return "read " + std::to_string(read.profiles.size()) +
               (read.unread.empty() ? "" : " kept " + std::to_string(read.unread.size()));
    } catch (const SystemFailure&) {
        return "system";
    } catch (const Failure& f) {
        return f.isInvalid() ? "invalid" : "decoder";
    }
}

// Numbers the ids from App0 upwards so that they are distinct; a repeated id would refuse the
// whole document and hide the count being tested.
std::vector<Entry> defaults(std::size_t count) {
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        ProfileText p;
        p.gain = "0.5";
        entries.push_back({"org.example.App" + std::to_string(i), p.text()});
    }
    return entries;
}

TEST(PlaybackProfiles3, ReadChecksSizeVersionCountKeysAndRanges) {
    TempFolder folder;
    const std::string valid = fileText(defaults(1));
    // JSON allows trailing blanks, so padding changes the size and nothing else. The size asked
    // for must not be below that of the valid text, or the unsigned subtraction wraps.
    auto padded = [&](std::size_t size) { return valid + std::string(size - valid.size(), ' '); };
    ProfileText loud;
    loud.gain = "1.5";
    ProfileText twice;
    twice.inserts = R"(["eq","eq"])";
    ProfileText reordered;
    reordered.inserts = R"(["compressor","eq"])";
    ProfileText tabbed;
    // The raw literal keeps the backslash and the t as two characters. JSON turns them into a tab
    // on decoding, so the entry fails on its value and not on syntax.
    tabbed.outputUID = R"("a\tb")";
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    };
    // Size, version and entry count are judged for the whole file and give "invalid"; a bad key or
    // an out-of-range value sets aside only its own entry. The limit is 256 * 1024 = 262,144
    // bytes, and one more is refused even though the text would decode.
    const std::vector<Case> cases = {
        {"262,144 bytes", padded(262'144), "read 1"},
        {"262,145 bytes, valid JSON if it were decoded", padded(262'145), "invalid"},
        {"a megabyte", padded(1 << 20), "invalid"},
        {"zero bytes", "", "invalid"},
        {"not JSON", "{", "decoder"},
        {"version 2", fileText(defaults(1), "2"), "invalid"},
        {"version 0", fileText({}, "0"), "invalid"},
        {"128 entries", fileText(defaults(128)), "read 128"},
        {"129 entries", fileText(defaults(129)), "invalid"},
        {"no entries", fileText({}), "read 0"},
        {"a key with a leading dot", fileText({{".org.example", ProfileText{}.text()}}), "read 0 kept 1"},
        {"a key with a trailing dot", fileText({{"org.example.", ProfileText{}.text()}}), "read 0 kept 1"},
        {"a key with two dots", fileText({{"org..example", ProfileText{}.text()}}), "read 0 kept 1"},
        {"a key with a slash", fileText({{"a/b", ProfileText{}.text()}}), "read 0 kept 1"},
        {"a key with a blank", fileText({{"a b", ProfileText{}.text()}}), "read 0 kept 1"},
        {"a key with e-acute", fileText({{"caf\xc3\xa9", ProfileText{}.text()}}), "read 0 kept 1"},
        {"an empty key", fileText({{"", ProfileText{}.text()}}), "read 0 kept 1"},
        {"a key of 256 letters", fileText({{std::string(256, 'a'), ProfileText{}.text()}}), "read 0 kept 1"},
        {"a key with an underscore", fileText({{"org.example.My_Player", ProfileText{}.text()}}), "read 1"},
        {"gain 1.5", fileText({{"org.example.Player", loud.text()}}), "read 0 kept 1"},
        {"eq twice", fileText({{"org.example.Player", twice.text()}}), "read 0 kept 1"},
        {"compressor then eq", fileText({{"org.example.Player", reordered.text()}}), "read 1"},
        {"an output with a tab", fileText({{"org.example.Player", tabbed.text()}}), "read 0 kept 1"},
    };
    for (const Case& c : cases) {
        const auto file = folder.path() / "Playback.json";
        writeAll(file, c.text);
        EXPECT_EQ(outcome(file), c.expected) << c.what;
        EXPECT_EQ(readAll(file), c.text) << c.what << ": the file is left as it was";
    }
}

TEST(PlaybackProfiles3, AProfileThatDoesNotReadIsWrittenBackAsItStands) {
    TempFolder folder;
    const auto file = folder.path() / "Playback.json";
    ProfileText loud;
    loud.gain = "1.5";
    ProfileText quiet;
    quiet.gain = "0.25";
    // The uneven blanks around the colon act as a marker. Encoding the entry afresh would
    // normalise them, so finding this exact string after a write proves that the original text was
    // carried over.
    const std::string kept = "\"org.example.Newer\" :  " + loud.text();
    // The profiles come before the version here, so decoding must not depend on the order of the
    // keys.
    writeAll(file, "{ \"profiles\" : {\"vlc\":" + quiet.text() + " ,\n" + kept + "},\"version\":1}");
    PlaybackProfiles3 read = PlaybackProfiles3::read(file);
    ASSERT_EQ(read.profiles.size(), 1u);
    EXPECT_EQ(read.profiles.at("vlc").gain, 0.25);
    EXPECT_EQ(read.unread.size(), 1u);

    read.profiles.erase("vlc");
    // One entry is dropped and another added before writing, to show that ordinary edits do not
    // disturb the kept one.
    read.profiles.emplace("mpv", PlaybackProfiles3::decode(fileText({{"mpv", quiet.text()}})).profiles.at("mpv"));
    read.write(file);
    EXPECT_NE(readAll(file).find(kept), std::string::npos) << readAll(file);
    const PlaybackProfiles3 again = PlaybackProfiles3::read(file);
    EXPECT_EQ(again.profiles.size(), 1u);
    EXPECT_TRUE(again.profiles.contains("mpv"));
    EXPECT_EQ(again.unread.size(), 1u);

    // Kept profiles count towards the limit.
    std::vector<Entry> full = defaults(127);
    full.push_back({"org.example.Newer", loud.text()});
    writeAll(file, fileText(full));
    PlaybackProfiles3 most = PlaybackProfiles3::read(file);
    // The file held 127 readable entries and 1 kept one, exactly 128. This addition makes 128 + 1
    // = 129, so the write must throw although the profiles map alone is within the limit.
    most.profiles.emplace("org.example.More", most.profiles.begin()->second);
    const std::string before = readAll(file);
    EXPECT_THROW(most.write(file), Failure);
    EXPECT_EQ(readAll(file), before);
}

TEST(PlaybackProfiles3, AMissingFileIsAnEmptyVersionOne) {
    TempFolder folder;
    // Neither the folder nor the file exists, and read must treat both as an ordinary first start,
    // not as an error.
    const auto read = PlaybackProfiles3::read(folder.path() / "Velun Audio" / "Playback.json");
    EXPECT_EQ(read.version, 1);
    EXPECT_TRUE(read.profiles.empty());
}

TEST(PlaybackProfiles3, AFolderOrAPipeAtThePathIsRefusedWithoutBlocking) {
    TempFolder folder;
    const auto directory = folder.path() / "Playback.json";
    std::filesystem::create_directory(directory);
    EXPECT_EQ(outcome(directory), "system");
    EXPECT_TRUE(std::filesystem::is_directory(directory));

    const auto pipe = folder.path() / "pipe.json";
    // Opening a FIFO for reading normally waits until a writer appears. If read did that, this
    // test would hang instead of failing.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(outcome(pipe), "system") << "a FIFO with no writer must not block the read";
    EXPECT_TRUE(std::filesystem::is_fifo(pipe));
}

TEST(PlaybackProfiles3, WriteCreatesTheFolderAndReadsBackEqual) {
    TempFolder folder;
    const auto file = folder.path() / "Velun Audio" / "Playback.json";
    PlaybackProfiles3 profiles;
    PlaybackProfile3 a;
    a.gain = 0.5;
    // The slash, the quotes and the non-ASCII letters all have to survive JSON escaping and come
    // back unchanged.
    a.outputUID = "alsa_output.usb-Focusrite/Scarlett \"2i2\" 耳机";
    a.inserts = {Insert::compressor, Insert::eq};
    // Several values here and in the compressor sit right on their limits, so a round trip that
    // shifted them slightly could push the profile out of range.
    a.eq = {-12, 0.5, 12, true};
    a.compressor = {-47.5, 12, 1, 500, false};
    PlaybackProfile3 b;
    b.muted = true;
    b.bypassed = true;
    profiles.profiles["org.example.My_Player"] = a;
    profiles.profiles["vlc"] = b;
    profiles.write(file);

    // An independent reader takes it, and sees every key.
    EXPECT_EQ(mustRun({"jq", "-r", ".profiles[\"org.example.My_Player\"].outputUID", file.string()}), a.outputUID + "\n");
    // jq sorts what keys returns, so the expected list is alphabetical whatever order the file
    // uses. This profile is mostly defaults, yet every key must be written, because decoding sets
    // aside an entry that lacks one.
    EXPECT_EQ(mustRun({"jq", "-c", ".profiles.vlc | keys", file.string()}),
              "[\"bypassed\",\"compressor\",\"eq\",\"gain\",\"inserts\",\"muted\",\"outputUID\"]\n");
    EXPECT_EQ(mustRun({"jq", "-c", ".profiles.vlc.compressor | keys", file.string()}),
              "[\"attackMS\",\"bypassed\",\"ratio\",\"releaseMS\",\"thresholdDB\"]\n");
    EXPECT_EQ(mustRun({"jq", "-c", "[.version, .profiles[\"org.example.My_Player\"].inserts]", file.string()}),
              "[1,[\"compressor\",\"eq\"]]\n");

    const auto back = PlaybackProfiles3::read(file);
    EXPECT_EQ(back.version, 1);
    ASSERT_EQ(back.profiles.size(), 2u);
    EXPECT_EQ(back.profiles.at("org.example.My_Player"), a);
    EXPECT_EQ(back.profiles.at("vlc"), b);
}

TEST(PlaybackProfiles3, WriteRefusesTooManyEntriesAndKeepsTheOldFile) {
    TempFolder folder;
    const auto file = folder.path() / "Playback.json";
    PlaybackProfiles3 profiles;
    PlaybackProfile3 quiet;
    quiet.gain = 0.5;
    for (int i = 0; i < 128; ++i) profiles.profiles["org.example.App" + std::to_string(i)] = quiet;
    // A write at exactly 128 entries has to succeed; its bytes are the baseline that both refused
    // writes below must leave untouched.
    profiles.write(file);
    const std::string old = readAll(file);
    EXPECT_EQ(PlaybackProfiles3::read(file).profiles.size(), 128u);

    profiles.profiles["org.example.App128"] = quiet;
    try {
        profiles.write(file);
        ADD_FAILURE() << "129 entries were written";
    } catch (const Failure& f) {
        EXPECT_TRUE(f.isInvalid());
    }
    EXPECT_EQ(readAll(file), old);

    // More than 256 KiB of JSON in 128 entries: only escaped characters get there.
    PlaybackProfiles3 big;
    PlaybackProfile3 wide;
    wide.outputUID = std::string(512, '\x01');
    for (int i = 0; i < 128; ++i) big.profiles[std::string(200, 'k') + std::to_string(i)] = wide;
    // Confirms that the fixture really exceeds the limit. It also shows that encode itself returns
    // oversized text without complaint.
    ASSERT_GT(big.encode().size(), PlaybackProfiles3::maxBytes);
    try {
        big.write(file);
        ADD_FAILURE() << "an oversized file was written";
    } catch (const Failure& f) {
        EXPECT_TRUE(f.isInvalid());
    }
    EXPECT_EQ(readAll(file), old);
}

TEST(PlaybackProfiles3, TheFirstWriteSweepsLeftoversOfAKilledWrite) {
    TempFolder folder;
    const auto dir = folder.path() / "Velun Audio";
    std::filesystem::create_directories(dir);
    // The leftover sits beside the target, named after it with a leading dot and a .tmp- suffix,
    // and holds JSON that was cut off midway.
    const auto leftover = dir / ".Playback.json.tmp-123456";
    writeAll(leftover, "{\"version\":1,");
    PlaybackProfiles3{}.write(dir / "Playback.json");
    EXPECT_FALSE(std::filesystem::exists(leftover));
    EXPECT_EQ(PlaybackProfiles3::read(dir / "Playback.json").profiles.size(), 0u);
}

TEST(PlaybackProfiles3, TheDefaultLocationIsInTheDataFolder) {
    const char* data = std::getenv("XDG_DATA_HOME");
    // The environment has to provide this variable. Stopping here keeps a null pointer from
    // reaching the path constructor below.
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(PlaybackProfiles3::defaultLocation(), std::filesystem::path(data) / "Velun Audio" / "Playback.json");
}

}  // namespace
}  // namespace quillmar::appaudio
