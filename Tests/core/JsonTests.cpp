/*
 * Fixes the behaviour of the JSON writer, parser and reader, of the optional parse limits, and of
 * the strict Base64 codec. Text becomes a Value tree, and an In wraps a place in that tree, checks
 * types on access and reports the path when it refuses. Limits add bounds and a ban on repeated
 * keys to the same parse. Refusals arrive as Failure, and their wording follows the interface
 * language, so tests that compare messages set the language before they provoke one. Strings and
 * readers may refer to the source text or tree, which therefore has to outlive them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>
#include <cstring>
#include <functional>
#include <string>
#include <random>

#include "core/Base64.h"
#include "core/Json.h"
#include "support/InterfaceLanguage.h"

using namespace quillmar;
using json::In;
using json::Value;

TEST(Json, WritesSortedKeysUnescapedSlashAndRawUtf8) {
    Value v = Value::object();
    v.set("b", 1);
    v.set("a", "x/y 中文");
    v.set("B", true);
    v.set("c", Value::array());
    // Sorting goes by byte value, so the capital "B" precedes "a". The slash and the Chinese text
    // are written as they are.
    EXPECT_EQ(json::write(v), R"({"B":true,"a":"x/y 中文","b":1,"c":[]})");
}

TEST(Json, EscapesControlCharactersAndQuotes) {
    EXPECT_EQ(json::write(Value(std::string("a\"\\\n\x01", 5))), R"("a\"\\\n\u0001")");
}

TEST(Json, RefusesNonFiniteNumbersAndInvalidUtf8) {
    EXPECT_THROW(json::write(Value(std::numeric_limits<double>::infinity())), Failure);
    EXPECT_THROW(json::write(Value(std::nan(""))), Failure);
    // In order: a byte that never occurs in UTF-8, an overlong encoding of zero, an encoded
    // surrogate, and a three-byte sequence cut after two.
    for (const char* bad : {"\xff", "\xc0\x80", "\xed\xa0\x80", "\xe4\xb8"})
        EXPECT_THROW(json::write(Value(std::string(bad))), Failure) << bad;
}

TEST(Json, DoublesRoundTripBitExactly) {
    // The fixed seed makes a failure repeatable. Random bit patterns spread over the whole
    // exponent range, which picking random values from an interval would not do.
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; ++i) {
        std::uint64_t bits = rng();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        // Infinities and NaNs are skipped because the writer refuses them.
        if (!std::isfinite(d)) continue;
        std::string text = json::write(Value(d));
        Value back = json::parse(text);
        double r = In(back).number();
        std::uint64_t rb;
        std::memcpy(&rb, &r, sizeof r);
        // Comparing bits instead of values also catches a lost sign on zero, which == would
        // accept.
        ASSERT_EQ(rb, bits) << text;
    }
}

TEST(Json, NegativeZeroKeepsItsSign) {
    Value back = json::parse(json::write(Value(-0.0)));
    EXPECT_TRUE(std::signbit(In(back).number()));
}

TEST(Json, TellsIntegerTokensFromFractionalOnes) {
    struct Case { const char* text; bool integer; };
    // The spelling decides here: integer() refuses 3.0 and 3e0 although they are whole, while
    // number() takes each of these texts. json::integral, tested further down, goes by value
    // instead.
    for (Case c : {Case{"3", true}, {"-0", true}, {"3.0", false}, {"3e0", false}, {"1E2", false}}) {
        Value v = json::parse(c.text);
        In in(v);
        if (c.integer) EXPECT_NO_THROW(in.integer()) << c.text;
        else EXPECT_THROW(in.integer(), Failure) << c.text;
        EXPECT_NO_THROW(in.number()) << c.text;
    }
    // Twenty nines in a row do not fit 64 bits, so the integer read is refused, but the text is
    // still a valid double close to 1e20.
    Value big = json::parse("99999999999999999999");
    EXPECT_THROW(In(big).integer(), Failure);
    EXPECT_DOUBLE_EQ(In(big).number(), 1e20);
}

TEST(Json, RefusesMalformedDocuments) {
    // Overflow is judged on the finished value, not on the exponent alone: 1000e306 is 1e309, past
    // the largest double, though 306 by itself would fit.
    for (const char* bad : {"", "{", "[1,]", "{\"a\":1,}", "01", "1.", "-", "\"\\x\"", "\"a", "tru", "{} x",
                            "1e400", "-1e400", "0.5e400", "1000e306", "\"\\ud800\"", "{\"a\" 1}", "\"\x01\""}) {
        EXPECT_THROW(json::parse(bad), Failure) << bad;
    }
    // Numbers too small for a double become zero and are not refused. The second text equals
    // 1e-337, below the smallest subnormal.
    EXPECT_EQ(In(json::parse("1e-400")).number(), 0.0);
    EXPECT_EQ(In(json::parse("0.0000001e-330")).number(), 0.0);
    EXPECT_NO_THROW(json::parse(" {\"a\" : [1 , 2.5e-3, null, true, \"\\u00e9\\ud83d\\ude00\"]} "));
}

TEST(Json, DeepNestingIsRefusedWithoutExhaustingTheStack) {
    std::string deep(100000, '[');
    EXPECT_THROW(json::parse(deep), Failure);
    // Exactly maxDepth levels must still parse, so the bound is inclusive.
    std::string ok = std::string(json::maxDepth, '[') + std::string(json::maxDepth, ']');
    EXPECT_NO_THROW(json::parse(ok));
}

TEST(Json, ReportsMissingNullAndWrongTypesWithThePath) {
    const quillmar::testing::InterfaceLanguage english(true);  // the English words are checked here
    Value doc = json::parse(R"({"parts":[{},{"notes":[{"pitch":60},{"pitch":null},{"pitch":"x"},{}]}]})");
    In root(doc);
    In notes = root["parts"][1]["notes"];
    // Returns an empty string when nothing is thrown. A search in it finds nothing, so the checks
    // below fail if a refusal does not happen.
    auto message = [](auto f) {
        try {
            f();
        } catch (const Failure& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(notes[0]["pitch"].integer(), 60);
    // For a null or a missing key the lookup alone throws, with no typed read after it. The wrong
    // type in notes[2] is checked through integer().
    EXPECT_NE(message([&] { notes[1]["pitch"]; }).find("parts[1].notes[1].pitch"), std::string::npos);
    EXPECT_NE(message([&] { notes[2]["pitch"].integer(); }).find("parts[1].notes[2].pitch"), std::string::npos);
    EXPECT_NE(message([&] { notes[3]["pitch"]; }).find("missing key at parts[1].notes[3].pitch"), std::string::npos);
    // The optional lookup treats null and an absent key alike, giving no value for either.
    EXPECT_FALSE(notes[1].optional("pitch").has_value());
    EXPECT_FALSE(notes[3].optional("pitch").has_value());
}

TEST(Json, BorrowedStringsPointIntoTheText) {
    std::string text = R"(["plain","esc\"aped"])";
    Value doc = json::parse(text);
    // An unescaped string is a view into the source text, so the text must stay alive and
    // unchanged while the tree is used. The second item holds an escape, so its decoded form
    // cannot be a slice of the text, and just its content is checked.
    std::string_view plain = doc.items()[0].string();
    EXPECT_GE(plain.data(), text.data());
    EXPECT_LT(plain.data(), text.data() + text.size());
    EXPECT_EQ(doc.items()[1].string(), "esc\"aped");
}

TEST(Base64, EncodesAndDecodesStrictly) {
    struct Case { std::string plain; std::string coded; };
    // The plain lengths cover each padding form: none, two signs and one. The last case yields
    // '/', which the URL-safe alphabet replaces.
    for (const Case& c : {Case{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
                          {std::string("\xff\xfe\xfd", 3), "//79"}}) {
        EXPECT_EQ(base64Encode(c.plain), c.coded);
        auto back = base64Decode(c.coded);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, c.plain);
    }
    // In "Zh==" and "Zm9=" the bits beyond the last byte are not zero. Accepting them would let
    // several texts decode to the same bytes. Missing or misplaced padding, a line break, the
    // URL-safe '-' and two joined encodings are refused too.
    for (const char* bad : {"Zg=", "Zg", "Z===", "Zh==", "Zm9=", "Zm9v\n", "Zm-v", "=Zm9", "Zg==Zg=="})
        EXPECT_FALSE(base64Decode(bad)) << bad;
}

namespace {

// The message of the failure a bounded parse throws, or "" when it succeeds.
std::string refusal(std::string_view text, const json::Limits& limits) {
    try {
        json::parse(text, limits);
        return "";
    } catch (const Failure& e) {
        return e.message();
    }
}

// Turns on the repeated-key rule and leaves the other limits at their defaults, for tests to
// tighten as needed.
json::Limits strict() {
    json::Limits l;
    l.uniqueKeys = true;
    return l;
}

}  // namespace

TEST(JsonLimits, RepeatedKeysAreRefusedNamingTheKeyAndTheObject) {
    const quillmar::testing::InterfaceLanguage english(true);  // the English words are checked here
    std::string wide = "{";
    // Leaves an open object with members k0 to k39 and a trailing comma, so each use appends one
    // last member and the closing brace. Adding k3 repeats a key, and adding k40 does not.
    for (int i = 0; i < 40; ++i) wide += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    } cases[] = {
        {"different values", R"({"title":"a","title":"b"})", "JSON: duplicate key \"title\" at (document)"},
        {"equal values", R"({"title":"a","title":"a"})", "JSON: duplicate key \"title\" at (document)"},
        {"spelled with an escape", R"({"a":1,"\u0061":2})", "JSON: duplicate key \"a\" at (document)"},
        {"deep inside", R"({"parts":[{"x":1},{"notes":[{"pitch":1,"v":0,"pitch":2}]}]})",
         "JSON: duplicate key \"pitch\" at parts[1].notes[0]"},
        {"in a wide object", wide + "\"k3\":0}", "JSON: duplicate key \"k3\" at (document)"},
        {"null and a value", R"({"m":{"positions":null,"positions":{}}})", "JSON: duplicate key \"positions\" at m"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refusal(c.text, strict()), c.message) << c.what;
        // Without the rule the first one is read, as before.
        EXPECT_NO_THROW(json::parse(c.text)) << c.what;
    }
    // The same key in sibling and nested objects is not a repeat.
    for (const char* fine : {R"([{"a":1},{"a":2}])", R"({"a":{"a":{"a":1}},"b":{"a":2}})", R"({"a":1,"A":2,"a ":3})"})
        EXPECT_EQ(refusal(fine, strict()), "") << fine;
    // A wide object whose keys all differ must pass, which guards against false matches among many
    // keys.
    EXPECT_EQ(refusal(wide + "\"k40\":0}", strict()), "");
}

TEST(JsonLimits, CountsAreRefusedNamingThePlaceAndTheLimit) {
    const quillmar::testing::InterfaceLanguage english(true);  // the English words are checked here
    json::Limits l = strict();
    l.values = 40;
    l.items = 3;
    l.members = 4;
    l.depth = 4;
    // The numbers after a name are the bound for one array and the total over arrays of that name;
    // a fourth entry names a group sharing the total. "tone" may hold 4 where other arrays stop at
    // 3. Two "notes" of 3 and 4 items each stay within 5 but make 7, over 6. The two curves hold 7
    // and 6 items, 13 against a shared 12.
    l.arrays = {{"tone", 4}, {"notes", 5, 6}, {"curveA", 10, 12, "curves"}, {"curveB", 10, 12, "curves"}};
    struct Case {
        const char* what;
        std::string text;
        std::string message;  // "" when within the limits
    } cases[] = {
        {"named array at its bound", R"({"parts":[{"tone":[1,2,3,4]}]})", ""},
        {"named array past it", R"({"parts":[{"tone":[1,2,3,4,5]}]})",
         "JSON: too many values at parts[0].tone (at most 4)"},
        {"unnamed array past the default", R"({"x":[[1,2,3,4]]})", "JSON: too many values at x[0] (at most 3)"},
        {"the document itself", "[0,0,0,0]", "JSON: too many values at (document) (at most 3)"},
        {"a total over several arrays", R"({"a":{"notes":[1,2,3]},"b":{"notes":[1,2,3,4]}})",
         "JSON: too many values in all \"notes\" at b.notes (at most 6)"},
        {"a group total", R"({"c":{"curveA":[1,2,3,4,5,6,7],"curveB":[1,2,3,4,5,6]}})",
         "JSON: too many values in all \"curves\" at c.curveB (at most 12)"},
        {"a key's rule only for an array", R"({"tone":1,"y":{"tone":{"a":1}}})", ""},
        {"members", R"({"a":1,"b":2,"c":3,"d":4,"e":5})", "JSON: too many members at (document) (at most 4)"},
        {"nesting", R"({"a":{"b":{"c":{"d":{}}}}})", "JSON: nesting too deep at a.b.c.d (at most 4)"},
        {"values in all", R"({"x":[[[1,1,1],[1,1,1],[1,1,1]],[[1,1,1],[1,1,1],[1,1,1]],[[1,1,1],[1,1,1],[1,1,1]]]})",
         "JSON: too many values in the document at x[2][2][2] (at most 40)"},
    };
    // Containers count as values too: in the last case the root object and x make 2, and each of
    // the three blocks adds 1 + 3 * (1 + 3) = 13. That is 41 in total, so the final number, at
    // x[2][2][2], is the one past 40.
    for (const auto& c : cases) EXPECT_EQ(refusal(c.text, l), c.message) << c.what;

    json::Limits few;
    few.values = 5;
    // Two arrays and three numbers make exactly 5 values, which is allowed. The extra 4 in the
    // next text is the sixth and is reported at its own index, [2].
    EXPECT_EQ(refusal("[1,[2,3]]", few), "");
    EXPECT_EQ(refusal("[1,[2,3],4]", few), "JSON: too many values in the document at [2] (at most 5)");
}

TEST(JsonLimits, MalformedTextGetsTheParsersMessageAndValidTextItsTree) {
    const quillmar::testing::InterfaceLanguage english(true);  // the English words are checked here
    json::Limits l = strict();
    // Generous bounds keep the limits from firing first, so a refusal here is about the syntax.
    l.values = 1000;
    l.items = 100;
    for (const char* bad : {"", "{", "[1,]", "{\"a\":1,}", "01", "1.", "-", "\"\\x\"", "\"a", "tru", "{} x",
                            "1e400", "\"\\ud800\"", "{\"a\" 1}", "\"\x01\"", "{\"\\u00\":1}", "[\"a\\\"]"}) {
        std::string expected;
        try {
            json::parse(bad);
        } catch (const Failure& e) {
            expected = e.message();
        }
        // Makes sure the plain parse really refused the text; otherwise two empty messages would
        // match and prove nothing.
        ASSERT_NE(expected, "") << bad;
        EXPECT_EQ(refusal(bad, l), expected) << bad;
    }
    const std::string text = R"( {"a" : [1 , 2.5e-3, null, true, "\u00e9\"\\"], "b":{"c":-0,"d":"x\/y"}} )";
    // Both trees are compared in written form, which covers escapes, the negative zero and the
    // nested object at once.
    EXPECT_EQ(json::write(json::parse(text, l)), json::write(json::parse(text)));
    // Nesting past the parser's own limit reads as it always did.
    EXPECT_EQ(refusal(std::string(600, '['), json::Limits{}).rfind("JSON: nesting too deep at byte", 0), 0u);
}

// One integer rule for outside JSON: integral numbers that fit 64 bits, however they are written.
TEST(Json, IntegralTakesWholeNumbersThatFit64BitsAndNothingElse) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
    };
    // The largest accepted value is 2^63 - 1, and the next integer up already gives no value.
    // 9.3e18 is whole but beyond that range, so the range has to be checked before converting from
    // double. Booleans are not taken as 0 or 1, and a quoted number stays a string.
    for (const Case& c : std::vector<Case>{
             {"2", 2},
             {"2.0", 2},
             {"2e0", 2},
             {"-0.0", 0},
             {"-9223372036854775808", INT64_MIN},
             {"9223372036854775807", INT64_MAX},
             {"9223372036854775808", std::nullopt},
             {"9.3e18", std::nullopt},
             {"-9.3e18", std::nullopt},
             {"2.5", std::nullopt},
             {"1e-1", std::nullopt},
             {"true", std::nullopt},
             {"false", std::nullopt},
             {"null", std::nullopt},
             {"\"2\"", std::nullopt},
             {"[2]", std::nullopt},
         }) {
        const json::Value v = json::parse(c.text);
        EXPECT_EQ(json::integral(&v), c.value) << c.text;
    }
    // A null pointer gives no value, so a caller can pass on the result of a failed lookup without
    // testing it first.
    EXPECT_EQ(json::integral(nullptr), std::nullopt);
}

// The reader's refusals speak the interface language, so a Chinese window shows a Chinese detail; a reader
// whose own words are fixed (the live-control socket) keeps them whatever the window speaks.
TEST(JsonWords, TheReadersRefusalsSpeakTheInterfaceLanguage) {
    json::Limits members;
    members.members = 1;
    json::Limits tone = strict();
    tone.arrays = {{"tone", 2}};
    // The parsed tree is a temporary that lives to the end of this expression, long enough for the
    // integer to be read and returned by value.
    const auto integerOf = [](const char* text, const char* key) { return In(json::parse(text))[key].integer(); };
    struct Case {
        const char* what;
        std::function<void()> read;
        std::string zh, en;
    };
    // Byte positions count from 0: in {"title":"x",} the closing brace is byte 13, where a key
    // should stand. Data that ends early is reported at its length, 4 for "[1,2".
    const std::vector<Case> cases{
        {"a key expected", [] { json::parse(R"({"title":"x",})"); }, "JSON：第 13 字节处应为键名",
         "JSON: expected a key at byte 13"},
        {"the end too early", [] { json::parse("[1,2"); }, "JSON：第 4 字节处数据意外结束",
         "JSON: unexpected end of data at byte 4"},
        {"a bad escape", [] { json::parse(R"("\u00zz")"); }, "JSON：第 3 字节处 \\u 转义无效",
         "JSON: bad \\u escape at byte 3"},
        {"malformed within limits", [&] { json::parse("{\"a\" 1}", members); }, "JSON：第 5 字节处应为“:”",
         "JSON: expected ':' at byte 5"},
        {"too many members", [&] { json::parse(R"({"a":1,"b":2})", members); }, "JSON：文档中成员过多（至多 1）",
         "JSON: too many members at (document) (at most 1)"},
        {"too many values", [&] { json::parse(R"({"p":[{"tone":[1,2,3]}]})", tone); },
         "JSON：p[0].tone 处值过多（至多 2）", "JSON: too many values at p[0].tone (at most 2)"},
        {"a key twice", [] { json::parse(R"({"a":{"b":1,"b":2}})", strict()); }, "JSON：a 处的键“b”重复",
         "JSON: duplicate key \"b\" at a"},
        {"a wrong type", [&] { integerOf(R"({"n":"x"})", "n"); }, "JSON：n 处应为整数，却是字符串",
         "JSON: expected an integer, found a string at n"},
        {"a missing key", [&] { integerOf(R"({"m":1})", "n"); }, "JSON：n 处缺少键", "JSON: missing key at n"},
        {"a null", [&] { integerOf(R"({"n":null})", "n"); }, "JSON：n 处须有值，却是 null",
         "JSON: null where a value is required at n"},
    };
    for (const Case& c : cases)
        for (bool english : {false, true}) {
            // Set before the read and kept until the message has been taken, so both happen under
            // the language being tested.
            const quillmar::testing::InterfaceLanguage language(english);
            std::string message;
            try {
                c.read();
            } catch (const Failure& e) {
                message = e.message();
            }
            // If nothing was thrown the message is still empty and matches neither wording, so a
            // missing refusal fails here as well.
            EXPECT_EQ(message, english ? c.en : c.zh) << c.what;
        }
    json::Limits fixed = strict();
    // With this flag the limits choose English themselves. The interface is set to Chinese below
    // to show that the flag wins, both for a repeated key and for a syntax error.
    fixed.english = true;
    const quillmar::testing::InterfaceLanguage chinese(false);
    EXPECT_EQ(refusal(R"({"a":1,"a":2})", fixed), "JSON: duplicate key \"a\" at (document)");
    EXPECT_EQ(refusal("[1,", fixed), "JSON: unexpected end of data at byte 3");
}
