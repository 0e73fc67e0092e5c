/*
 * Checks the plug-in format of ArrangementPlugin3 from text to effect: `parse` on a table of good
 * and bad files, `read` on files of different kinds, and `transform` on single notes. The table is
 * used twice, once against its own expected verdicts and once against a JSON Schema run by a
 * Python tool, so the two descriptions of the format cannot drift apart unnoticed. Texts are
 * assembled from raw JSON fragments, which lets a case break one field and leave the others valid.
 * A bad file is refused with one fixed message in the current language, whatever the reason.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Failure.h"
#include "core/Files3.h"
#include "ideas/ArrangementPlugin3.h"
#include "IdeasFixture.h"
#include "support/Tools.h"

namespace quillmar::ideas {
namespace {

using namespace fixture;
using Operation = ArrangementPlugin3::Step::Operation;
namespace fs = std::filesystem;

// Both texts are compared whole, so a change of wording in the parser has to be made here too.
const char* const refusalZh = "无效的编曲插件，请检查版本、标识、步骤和参数。";
const char* const refusalEn = "Invalid arrangement plug-in. Check API, ID, steps and values.";

// A plug-in's text with each top-level value as raw JSON; an absent one is left out.
struct Fields {
    std::optional<std::string> api = "1";
    std::optional<std::string> id = "\"studio.pulse\"";
    std::optional<std::string> name = "\"Pulse\"";
    std::optional<std::string> version = "1";
    std::optional<std::string> steps = R"([{"op":"velocity","value":-20,"every":2,"offset":1}])";
    // Goes in just before the closing brace and has to bring its own leading comma.
    std::string extra;

    std::string text() const {
        std::string out = "{";
        auto add = [&](const char* key, const std::optional<std::string>& v) {
            if (!v) return;
            // More than the opening brace means that a key came before, so leaving out any field,
            // even the first, still gives correct commas.
            if (out.size() > 1) out += ",";
            out += std::string("\"") + key + "\":" + *v;
        };
        add("api", api);
        add("id", id);
        add("name", name);
        add("version", version);
        add("steps", steps);
        return out + extra + "}";
    }
};

// The values are raw JSON, not numbers, so a case can pass a string, a boolean or a number beyond
// 64 bits.
std::string step(const std::string& op, const std::string& value, const std::string& every = "1",
                 const std::string& offset = "0") {
    return R"({"op":")" + op + R"(","value":)" + value + R"(,"every":)" + every + R"(,"offset":)" + offset + "}";
}
// Repeats the same step n times with commas between: 16 copies reach the limit and 17 pass it.
std::string steps(const std::string& one, std::size_t n = 1) {
    std::string out = "[";
    for (std::size_t i = 0; i < n; ++i) out += (i ? "," : "") + one;
    return out + "]";
}
// Adds quotes without escaping, so a backslash in the argument acts as a JSON escape and invalid
// bytes arrive unchanged.
std::string quoted(const std::string& s) { return "\"" + s + "\""; }
// Starts from the valid defaults on each call, so no change leaks from one case into the next.
std::string with(std::function<void(Fields&)> change) {
    Fields f;
    change(f);
    return f.text();
}
// Puts the spaces before the last character, the closing brace, so that the text remains valid
// JSON and differs only in length. `size` must not be below the text's own length, since the
// subtraction is unsigned.
std::string padded(std::string text, std::size_t size) {
    text.insert(text.size() - 1, size - text.size(), ' ');
    return text;
}

// `file` also becomes a file name in the schema test, so it must be unique and hold no spaces or
// slashes.
struct Entry {
    std::string file;
    std::string text;
    bool valid;
    bool schemaDecides;  // the structural schema can tell
};

std::vector<Entry> corpus() {
    const std::string flag = "\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3";  // two regional indicators: one character
    const std::string thumb = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";  // with a skin tone: one character
    // Joined by U+200D, a format character, which a name may not hold.
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
    // Five Chinese characters and 51 letters make 56 characters but 66 bytes, which shows that the
    // limit for names counts characters.
    const std::string chinese56 = std::string("室内乐脉动") + std::string(51, 'x');
    // Numbers are judged by value, not spelling: 1.0 and 2e0 pass as integers, while 50.5, 1e400
    // and 2 to the 63rd do not. Ids are limited in bytes: "a." and 78 letters make 80 and pass,
    // one more does not. Names are limited to 56 visible characters, so 55 letters and a flag fit
    // although the flag has two code points. The last flag is false where the schema cannot give
    // the verdict, as with a repeated key, the size of the file or an offset compared with
    // `every`.
    std::vector<Entry> c{
        {"valid", Fields{}.text(), true, true},
        {"comment-key", with([](Fields& f) { f.extra = R"(,"comment":"x")"; }), false, true},
        {"no-version", with([](Fields& f) { f.version.reset(); }), false, true},
        {"step-fifth-key", with([](Fields& f) { f.steps = R"([{"op":"gate","value":50,"every":1,"offset":0,"x":1}])"; }), false, true},
        {"step-no-offset", with([](Fields& f) { f.steps = R"([{"op":"gate","value":50,"every":1}])"; }), false, true},
        {"steps-0", with([](Fields& f) { f.steps = "[]"; }), false, true},
        {"steps-16", with([](Fields& f) { f.steps = steps(step("gate", "90"), 16); }), true, true},
        {"steps-17", with([](Fields& f) { f.steps = steps(step("gate", "90"), 17); }), false, true},
        {"steps-object", with([](Fields& f) { f.steps = "{}"; }), false, true},
        {"step-not-object", with([](Fields& f) { f.steps = "[1]"; }), false, true},
        {"api-2", with([](Fields& f) { f.api = "2"; }), false, true},
        {"api-1.0", with([](Fields& f) { f.api = "1.0"; }), true, true},
        {"api-string", with([](Fields& f) { f.api = "\"1\""; }), false, true},
        {"api-true", with([](Fields& f) { f.api = "true"; }), false, true},
        {"version-0", with([](Fields& f) { f.version = "0"; }), false, true},
        {"version-999999", with([](Fields& f) { f.version = "999999"; }), true, true},
        {"version-1000000", with([](Fields& f) { f.version = "1000000"; }), false, true},
        {"version-2e0", with([](Fields& f) { f.version = "2e0"; }), true, true},
        {"version-1e400", with([](Fields& f) { f.version = "1e400"; }), false, true},
        {"version-NaN", with([](Fields& f) { f.version = "NaN"; }), false, true},
        {"version-2pow63", with([](Fields& f) { f.version = "9223372036854775808"; }), false, true},
        {"id-one-label", with([](Fields& f) { f.id = quoted("studio"); }), false, true},
        {"id-empty-label", with([](Fields& f) { f.id = quoted("a..b"); }), false, true},
        {"id-trailing-dot", with([](Fields& f) { f.id = quoted("a.b."); }), false, true},
        {"id-leading-dot", with([](Fields& f) { f.id = quoted(".a.b"); }), false, true},
        {"id-digit-first", with([](Fields& f) { f.id = quoted("1a.b"); }), false, true},
        {"id-upper-case", with([](Fields& f) { f.id = quoted("A.b"); }), false, true},
        {"id-underscore", with([](Fields& f) { f.id = quoted("a_b.c"); }), false, true},
        {"id-chinese", with([](Fields& f) { f.id = quoted("studio.脉动"); }), false, true},
        {"id-a.b", with([](Fields& f) { f.id = quoted("a.b"); }), true, true},
        {"id-dashes", with([](Fields& f) { f.id = quoted("my-tools.pulse-2"); }), true, true},
        {"id-80-bytes", with([](Fields& f) { f.id = quoted("a." + std::string(78, 'b')); }), true, true},
        {"id-81-bytes", with([](Fields& f) { f.id = quoted("a." + std::string(79, 'b')); }), false, true},
        {"id-number", with([](Fields& f) { f.id = "1"; }), false, true},
        {"name-empty", with([](Fields& f) { f.name = quoted(""); }), false, true},
        {"name-56-chinese", with([&](Fields& f) { f.name = quoted(chinese56); }), true, true},
        {"name-57", with([](Fields& f) { f.name = quoted(std::string(57, 'x')); }), false, false},
        {"name-55-and-flag", with([&](Fields& f) { f.name = quoted(std::string(55, 'x') + flag); }), true, true},
        {"name-54-flag-thumb", with([&](Fields& f) { f.name = quoted(std::string(54, 'x') + flag + thumb); }), true, true},
        {"name-56-and-flag", with([&](Fields& f) { f.name = quoted(std::string(56, 'x') + flag); }), false, false},
        {"name-zwj-family", with([&](Fields& f) { f.name = quoted("Pulse " + family); }), false, false},
        {"name-leading-space", with([](Fields& f) { f.name = quoted(" Pulse"); }), false, false},
        {"name-trailing-ideographic-space", with([](Fields& f) { f.name = quoted("Pulse\u3000"); }), false, false},
        {"name-trailing-nel", with([](Fields& f) { f.name = quoted("Pulse\u0085"); }), false, false},
        {"name-tab-inside", with([](Fields& f) { f.name = quoted("Pul\\tse"); }), false, false},
        {"name-zero-width-space", with([](Fields& f) { f.name = quoted("Pul\u200Bse"); }), false, false},
        {"name-inner-space", with([](Fields& f) { f.name = quoted("Chamber Pulse"); }), true, true},
        {"op-capital", with([](Fields& f) { f.steps = steps(step("Velocity", "1")); }), false, true},
        {"op-unknown", with([](Fields& f) { f.steps = steps(step("swing", "1")); }), false, true},
        {"every-0", with([](Fields& f) { f.steps = steps(step("gate", "50", "0", "0")); }), false, true},
        {"every-64", with([](Fields& f) { f.steps = steps(step("gate", "50", "64", "63")); }), true, true},
        {"every-65", with([](Fields& f) { f.steps = steps(step("gate", "50", "65", "0")); }), false, true},
        {"offset-negative", with([](Fields& f) { f.steps = steps(step("gate", "50", "2", "-1")); }), false, true},
        {"offset-equals-every", with([](Fields& f) { f.steps = steps(step("gate", "50", "2", "2")); }), false, false},
        {"value-string", with([](Fields& f) { f.steps = steps(step("gate", "\"50\"")); }), false, true},
        {"value-true", with([](Fields& f) { f.steps = steps(step("gate", "true")); }), false, true},
        {"value-fraction", with([](Fields& f) { f.steps = steps(step("gate", "50.5")); }), false, true},
        {"value-minus-2pow63-1", with([](Fields& f) { f.steps = steps(step("transpose", "-9223372036854775809")); }), false, true},
        {"duplicate-key", R"({"api":1,"api":1,"id":"a.b","name":"P","version":1,"steps":[{"op":"gate","value":50,"every":1,"offset":0}]})", false, false},
        {"not-utf8", with([](Fields& f) { f.name = "\"P\xFF\""; }), false, true},
        {"empty", "", false, true},
        {"bare-array", "[]", false, true},
        {"bare-number", "1", false, true},
        {"nested-brackets", std::string(8192, '[') + std::string(8192, ']'), false, true},
        {"size-16384", padded(Fields{}.text(), 16'384), true, true},
        {"size-16385", padded(Fields{}.text(), 16'385), false, false},
    };
    // Both bounds belong to the range.
    struct Range {
        const char* op;
        int lo, hi;
    };
    for (const Range& r : {Range{"velocity", -63, 63}, Range{"transpose", -24, 24}, Range{"gate", 10, 100},
                           Range{"delay", 0, 300}}) {
        // Each bound is tried together with its outer neighbour. For gate, 10 and 100 are
        // accepted, 9 and 101 refused.
        for (const auto& [value, valid] : std::vector<std::pair<int, bool>>{{r.lo, true}, {r.hi, true}, {r.lo - 1, false}, {r.hi + 1, false}}) {
            // The lambda runs inside `with`, before the loop moves on, so the references it holds
            // are still valid. `value` is copied by name because a structured binding cannot be
            // captured directly before C++20.
            c.push_back({std::string(r.op) + "-" + std::to_string(value),
                         with([&, value = value](Fields& f) { f.steps = steps(step(r.op, std::to_string(value))); }), valid,
                         true});
        }
    }
    return c;
}

// Also checks the text of each refusal. It expects the Chinese one, so it must be called with no
// English Language alive. Exceptions of other types pass on and fail the test.
bool accepted(const std::string& text) {
    try {
        ArrangementPlugin3::parse(text);
        return true;
    } catch (const OpusError& e) {
        EXPECT_EQ(e.message(), refusalZh);
        return false;
    }
}

struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp writes the final name over the X characters, so it needs a buffer of its own
        // that can be changed.
        std::string t = (fs::temp_directory_path() / "ideas-plugins-XXXXXX").string();
        path = ::mkdtemp(t.data());
    }
    ~TempDir() {
        std::error_code e;
        // The error_code form reports a failed clean-up without throwing, as an exception leaving
        // a destructor would end the program.
        fs::remove_all(path, e);
    }
};

TEST(ArrangementPlugin3Test, ParseAcceptsExactlyTheFilesOfTheFormat) {
    for (const Entry& e : corpus()) EXPECT_EQ(accepted(e.text), e.valid) << e.file;
}

// The structural rules written as a JSON Schema and run by python3-jsonschema agree with `parse` on
// every file the schema can decide.
TEST(ArrangementPlugin3Test, AJsonSchemaOfTheStructuralRulesAgreesWithParse) {
    TempDir dir;
    const auto entries = corpus();
    std::map<std::string, bool> expected;
    for (const Entry& e : entries) {
        testing::writeAll(dir.path / (e.file + ".json"), e.text);
        // Every file is written to the folder, but only those the schema can decide are expected
        // back. The stored verdict is the one `parse` gives, not the one in the table, so this
        // test compares the two implementations directly.
        if (e.schemaDecides) expected[e.file + ".json"] = accepted(e.text);
    }
    const std::string tests = std::string(QUILLMAR_SOURCE) + "/Tests/ideas/";
    // The script gets the schema and the folder and prints a file name and a verdict for each
    // file.
    const auto run = testing::runTool({"/usr/bin/python3", tests + "plugin_schema.py", tests + "plugin.schema.json", dir.path.string()});
    ASSERT_EQ(run.status, 0) << run.output();
    std::istringstream lines(run.out);
    std::string file, verdict;
    std::size_t compared = 0;
    // Reading by whitespace works because no name in the table contains a space.
    while (lines >> file >> verdict) {
        const auto it = expected.find(file);
        // The script also reports on files outside the schema's reach, and those are skipped.
        if (it == expected.end()) continue;
        EXPECT_EQ(verdict == "valid", it->second) << file;
        ++compared;
    }
    // Without this count, a file missing from the output would go unnoticed and an empty output
    // would pass.
    EXPECT_EQ(compared, expected.size());
}

TEST(ArrangementPlugin3Test, TheRefusalIsChosenByTheLanguageWhenRaised) {
    for (bool english : {false, true}) {
        // The language is set before the call because the text is fixed when the error is raised.
        Language language(english);
        try {
            ArrangementPlugin3::parse(std::string_view("{}"));
            ADD_FAILURE();
        } catch (const OpusError& e) {
            EXPECT_EQ(e.message(), english ? refusalEn : refusalZh);
        }
    }
}

TEST(ArrangementPlugin3Test, ParseKeepsTheFieldsAndStepsInFileOrder) {
    const auto p = ArrangementPlugin3::parse(
        with([](Fields& f) { f.steps = "[" + step("transpose", "-3", "4", "3") + "," + step("delay", "300") + "]"; }));
    EXPECT_EQ(p.api(), 1);
    EXPECT_EQ(p.id(), "studio.pulse");
    EXPECT_EQ(p.name(), "Pulse");
    EXPECT_EQ(p.version(), 1);
    ASSERT_EQ(p.steps().size(), 2U);
    EXPECT_EQ(p.steps()[0], (ArrangementPlugin3::Step{Operation::transpose, -3, 4, 3}));
    EXPECT_EQ(p.steps()[1], (ArrangementPlugin3::Step{Operation::delay, 300, 1, 0}));
}

TEST(ArrangementPlugin3Test, ReadTakesOnlyRegularFilesOfAtMost16KiBThroughOneDescriptor) {
    TempDir dir;
    const fs::path exact = dir.path / "exact.json", over = dir.path / "over.json", huge = dir.path / "huge.json";
    // The limit is 16 × 1024 = 16,384 bytes. This file meets it exactly, and the next is one byte
    // over.
    testing::writeAll(exact, padded(Fields{}.text(), 16'384));
    testing::writeAll(over, padded(Fields{}.text(), 16'385));
    {
        std::ofstream(huge).put('{');
        // The file claims 1 GiB but takes almost no disk space. It would be costly only for a
        // reader that loads the content before looking at the size.
        fs::resize_file(huge, std::uintmax_t{1} << 30);  // sparse
    }
    const fs::path fifo = dir.path / "fifo.json", link = dir.path / "link.json", folder = dir.path / "folder.json";
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so a plain
    // open would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The target is the valid file, so the refusal must come from the link and not from the
    // content.
    fs::create_symlink(exact, link);
    fs::create_directory(folder);

    EXPECT_EQ(ArrangementPlugin3::read(exact).size(), 16'384U);
    EXPECT_EQ(ArrangementPlugin3::parse(ArrangementPlugin3::read(exact)).id(), "studio.pulse");
    for (const fs::path& refused : {over, huge, fifo, link, folder}) {
        for (bool english : {false, true}) {
            Language language(english);
            try {
                ArrangementPlugin3::read(refused);
                ADD_FAILURE() << refused;
            } catch (const SystemFailure& e) {
                // A file of the wrong kind or size has to be refused as an invalid plug-in. A
                // system error at this point means that the file was not recognised, so it counts
                // as a failure.
                ADD_FAILURE() << refused << ": " << e.message();
            } catch (const OpusError& e) {
                EXPECT_EQ(e.message(), english ? refusalEn : refusalZh) << refused;
            }
        }
    }
    try {
        ArrangementPlugin3::read(dir.path / "missing.json");
        ADD_FAILURE() << "read a missing file";
    } catch (const SystemFailure& e) {
        // A missing file is no format error: the cause stays visible as ENOENT, and the message
        // names the file.
        EXPECT_EQ(e.error(), ENOENT);
        EXPECT_NE(e.message().find("missing.json"), std::string::npos);
    }
}

TEST(ArrangementPlugin3Test, TransformAppliesPickedStepsInOrderWithItsClamps) {
    auto plugin = [](const std::string& s) { return ArrangementPlugin3::parse(with([&](Fields& f) { f.steps = s; })); };
    // Style and bend are set although no step touches them, and the whole note is compared below,
    // so a field lost on the way would show.
    Tone3 note = tone(1, 60, 2);
    note.velocity = 120;
    note.lag = 0.01;
    note.style = "legato";
    note.bend = 1;
    struct Case {
        const char* name;
        std::string steps;
        std::int64_t onset;
        // Applies the expected change to a copy of the given note; what it leaves alone must come
        // out unchanged.
        std::function<void(Tone3&)> expect;
    };
    // A step is picked when onset modulo `every` equals `offset`: with 2 and 1, onsets 1 and 3 are
    // taken and 0 is not. Gates multiply, so 2 × 0.5 × 0.5 = 0.5. Velocity is clamped after each
    // step: 120 + 20 gives 127, then -30 gives 97, where adding both first would give 110. The lag
    // is written as a sum to get the same rounding as the code under test.
    const std::vector<Case> cases{
        {"velocity 63 clamps to 127", steps(step("velocity", "63")), 0, [](Tone3& t) { t.velocity = 127; }},
        {"velocity -63 on 10 clamps to 1", steps(step("velocity", "-63")), 0, [](Tone3& t) { t.velocity = 1; }},
        {"transpose does not clamp", steps(step("transpose", "24")) , 0, [](Tone3& t) { t.pitch = 84; }},
        {"two gates of 50 quarter the duration", steps(step("gate", "50"), 2), 0, [](Tone3& t) { t.duration = 0.5; }},
        {"delay adds milliseconds to the lag", steps(step("delay", "300")), 0, [](Tone3& t) { t.lag = 0.01 + 0.3; }},
        {"every 2 offset 1 skips onset 0", steps(step("gate", "50", "2", "1")), 0, [](Tone3&) {}},
        {"every 2 offset 1 takes onset 1", steps(step("gate", "50", "2", "1")), 1, [](Tone3& t) { t.duration = 1; }},
        {"every 2 offset 1 takes onset 3", steps(step("gate", "50", "2", "1")), 3, [](Tone3& t) { t.duration = 1; }},
        {"every 1 takes every onset", steps(step("gate", "50")), 7, [](Tone3& t) { t.duration = 1; }},
        {"each step on the last result", "[" + step("velocity", "20") + "," + step("velocity", "-30") + "]", 0,
         [](Tone3& t) { t.velocity = 97; }},
    };
    for (const Case& c : cases) {
        Tone3 given = note;
        // The starting velocity depends on the case's name, so renaming that case would change
        // what it tests: 10 - 63 = -53, clamped to 1.
        if (std::string(c.name).find("on 10") != std::string::npos) given.velocity = 10;
        Tone3 expected = given;
        c.expect(expected);
        EXPECT_EQ(plugin(c.steps).transform(given, c.onset), expected) << c.name;
    }
}

// The notes of a chord share their onset, so a step that picks it changes every one of them alike.
TEST(ArrangementPlugin3Test, NotesOfOneOnsetAreTreatedAlike) {
    const auto p = ArrangementPlugin3::parse(with([](Fields& f) { f.steps = steps(step("velocity", "-30", "2", "1")); }));
    for (std::int64_t pitch : {60, 64, 67}) {
        const Tone3 note = tone(2, pitch);
        // Onset 1 is picked and 100 - 30 gives 70 at each pitch. Onset 2 has remainder 0 and
        // leaves the note as it was.
        EXPECT_EQ(p.transform(note, 1).velocity, 70) << pitch;
        EXPECT_EQ(p.transform(note, 2), note) << pitch;
    }
}

TEST(ArrangementPlugin3Test, TheExampleSoftensAndShortensTheSecondAndFourthOnsets) {
    const ArrangementPlugin3 example = ArrangementPlugin3::example();
    EXPECT_EQ(example.name(), "Chamber Pulse");
    EXPECT_EQ(example.id(), "studio.chamber-pulse");
    // The call goes through the base type, so the example is also tested as the NoteTransform3
    // that other code can hold.
    const NoteTransform3& transform = example;
    for (std::int64_t onset = 0; onset < 4; ++onset) {
        const Tone3 note = tone(static_cast<double>(onset));
        const Tone3 out = transform.transform(note, onset);
        // Onsets count from zero, so the second and fourth are 1 and 3. The test asks for a lower
        // velocity and a shorter note without fixing the amounts, so the example's values can be
        // tuned freely.
        if (onset % 2 == 1) {
            EXPECT_LT(out.velocity, note.velocity) << onset;
            EXPECT_LT(out.duration, note.duration) << onset;
        } else {
            EXPECT_EQ(out, note) << onset;
        }
    }
}

}  // namespace
}  // namespace quillmar::ideas
