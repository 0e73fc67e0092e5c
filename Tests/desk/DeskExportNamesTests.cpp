/*
 * Checks the text that Desk3 makes without a desk object: the extension and format of an export
 * kind, the filename built from title, suffix and extension, and the line of loudness figures.
 * Expected strings are written out in tables, and SCOPED_TRACE names the failing row in the first
 * two tests. The meters line is also compared with what snprintf prints, then made again under a
 * locale with a decimal comma.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/Text.h"
#include "desk/Desk3.h"
#include "support/CommaLocale.h"
#include "support/Tools.h"

namespace quillmar::desk {
namespace {

// The count is in units, not bytes: a unit of several bytes is repeated whole, so the tables below
// can count visible characters. Zero times gives an empty string.
std::string repeat(std::string_view unit, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += unit;
    return out;
}

TEST(DeskExportNames, ExtensionsAndFormatsByKind) {
    struct Case {
        std::string kind;
        std::string extension;
        ExportFile3::Format format;
    };
    const Case cases[] = {
        {"staff", "html", ExportFile3::Format::html},   {"number", "html", ExportFile3::Format::html},
        {"tab", "html", ExportFile3::Format::html},     {"stem", "wav", ExportFile3::Format::wav},
        {"wav", "wav", ExportFile3::Format::wav},       {"mid", "mid", ExportFile3::Format::mid},
        {"json", "json", ExportFile3::Format::json},    {"musicxml", "musicxml", ExportFile3::Format::musicxml},
        {"score", "score", ExportFile3::Format::data},  {"HTML", "HTML", ExportFile3::Format::data},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(Desk3::exportExtension(c.kind), c.extension);
        // The kind goes through its extension first, so "stem" becomes "wav" and then the wav
        // format. An extension that names no format, such as "score" or "HTML", parses to nothing
        // and falls back to data.
        EXPECT_EQ(parseExportFormat(Desk3::exportExtension(c.kind)).value_or(ExportFile3::Format::data), c.format);
    }
}

TEST(DeskExportNames, NamesCutByVisibleCharacters) {
    const std::string title80 = repeat("T", 80);
    const std::string suffix70 = repeat("s", 70);
    // "é" as e + U+0301, and a family emoji joined by zero-width joiners: one character each.
    const std::string combining = "e\xCC\x81";
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
    struct Case {
        std::string name;
        std::string title, suffix, extension;
        std::string expected;
    };
    // The part before the extension holds at most 64 visible characters. The suffix is cut to 62
    // first, then the title gets what is left after the hyphen, 64 - 1 - 8 = 55 beside "musicxml"
    // and 64 - 1 - 3 = 60 beside "mid". A suffix of 62 therefore still leaves one title character.
    const Case cases[] = {
        {"stem of a track named A/B", "Demo", "A/B", "wav", "Demo-A-B.wav"},
        {"the mix", "Song", "wav", "wav", "Song-wav.wav"},
        {"80-character title, suffix musicxml", title80, "musicxml", "musicxml",
         repeat("T", 55) + "-musicxml.musicxml"},
        {"70-character suffix", title80, suffix70, "wav", "T-" + repeat("s", 62) + ".wav"},
        {"62-character suffix keeps one title character", title80, repeat("s", 62), "wav",
         "T-" + repeat("s", 62) + ".wav"},
        {"61-character suffix keeps two", title80, repeat("s", 61), "wav", "TT-" + repeat("s", 61) + ".wav"},
        {"slashes in the title", "a/b/c", "mid", "mid", "a-b-c-mid.mid"},
        {"empty title", "", "json", "json", "-json.json"},
        {"combining marks", repeat(combining, 60), "musicxml", "musicxml",
         repeat(combining, 55) + "-musicxml.musicxml"},
        {"emoji sequences", repeat(family, 60), "musicxml", "musicxml", repeat(family, 55) + "-musicxml.musicxml"},
        {"suffix of emoji sequences", "Title", repeat(family, 70), "wav", "T-" + repeat(family, 62) + ".wav"},
        {"Chinese title", repeat("江", 70), "mid", "mid", repeat("江", 60) + "-mid.mid"},
        {"a kind with a slash cannot make a path", "Song", "x/../y", "x/../y", "Song-x-..-y.x-..-y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = Desk3::exportFilename(c.title, c.suffix, c.extension);
        EXPECT_EQ(name, c.expected);
        EXPECT_EQ(name.find('/'), std::string::npos);
    }
}

TEST(DeskExportNames, MetersLine) {
    struct Case {
        double lufs, peak;
        std::string expected;
    };
    // -9.96 has to carry into the next whole number and give -10.0. -123.45 has no exact double;
    // the stored value lies just past the half, so it goes to -123.5, unlike the exact -60.125.
    const Case cases[] = {
        {-14.23, -1.004, "-14.2 LUFS   ·   -1.00 dBTP"},
        {-9.96, 0.456, "-10.0 LUFS   ·   0.46 dBTP"},
        {0, 0, "0.0 LUFS   ·   0.00 dBTP"},
        {-123.45, -60.125, "-123.5 LUFS   ·   -60.12 dBTP"},  // an exact half rounds to even, as printf does
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Desk3::metersLine(c.lufs, c.peak), c.expected);
        char printed[96];
        std::snprintf(printed, sizeof printed, "%.1f LUFS   ·   %.2f dBTP", c.lufs, c.peak);
        EXPECT_EQ(Desk3::metersLine(c.lufs, c.peak), printed);
    }
}

// QCoreApplication sets the C library's locale from the environment; under German rules printf writes
// a decimal comma.
TEST(DeskExportNames, MetersLineIgnoresTheLocale) {
    // Declared outside the block so that the text is compared after the comma locale object is
    // gone.
    std::string line;
    {
        quillmar::testing::CommaLocale comma;
        // Without an active comma locale the comparison would pass and prove nothing, so the test
        // stops here.
        ASSERT_TRUE(comma.active()) << comma.output();
        line = Desk3::metersLine(-14.23, -1.004);
    }
    EXPECT_EQ(line, "-14.2 LUFS   ·   -1.00 dBTP");
}

}  // namespace
}  // namespace quillmar::desk
