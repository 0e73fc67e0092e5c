#include <gtest/gtest.h>

#include <string>

#include "core/KeptMembers.h"

namespace quillmar::json {
namespace {

using Numbers = std::map<std::string, std::int64_t>;

const std::function<std::optional<std::int64_t>(std::string_view, const In&)> wholeNumbers =
    [](std::string_view, const In& value) -> std::optional<std::int64_t> { return value.integer(); };
const std::function<Value(const std::int64_t&)> asNumber = [](const std::int64_t& n) { return Value(n); };

TEST(KeptMembers, KeepsEachMemberItCannotReadAsItStood) {
    // Members whose text holds the characters that end a member elsewhere: commas, braces, quotes.
    const std::string text =
        "\t{ \"b\" : 2 ,\"odd\":{\"s\":\"a, } ] \\\" {\",\"n\":[1,[2,{}]]}  ,\n\"a\":1,\"x\\u00e9\":\"text\"\r\n}  ";
    KeptMembers kept;
    const Numbers read = KeptMembers::read<std::int64_t>(text, kept, wholeNumbers);
    EXPECT_EQ(read, (Numbers{{"a", 1}, {"b", 2}}));
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept.members()[0].key, "odd");
    EXPECT_EQ(kept.members()[0].text, "\"odd\":{\"s\":\"a, } ] \\\" {\",\"n\":[1,[2,{}]]}");
    EXPECT_EQ(kept.members()[1].key, "x\xC3\xA9");
    EXPECT_EQ(kept.members()[1].text, "\"x\\u00e9\":\"text\"");

    // Written back in key order, the kept ones exactly as they were.
    EXPECT_EQ(kept.write<std::int64_t>({{"a", 1}, {"c", 3}}, asNumber),
              "{\"a\":1,\"c\":3,\"odd\":{\"s\":\"a, } ] \\\" {\",\"n\":[1,[2,{}]]},\"x\\u00e9\":\"text\"}");

    // An entry of a kept name replaces it only once the caller drops it.
    EXPECT_TRUE(kept.contains("odd"));
    kept.drop("odd");
    EXPECT_FALSE(kept.contains("odd"));
    EXPECT_EQ(kept.write<std::int64_t>({{"odd", 5}}, asNumber), "{\"odd\":5,\"x\\u00e9\":\"text\"}");
}

TEST(KeptMembers, ARepeatedKeyIsKeptAndTheFirstReadingWins) {
    KeptMembers kept;
    const Numbers read = KeptMembers::read<std::int64_t>("{\"a\":\"no\",\"a\":1,\"a\":2}", kept, wholeNumbers);
    EXPECT_EQ(read, (Numbers{{"a", 1}}));
    ASSERT_EQ(kept.size(), 2u);
    // The entry this build writes comes first, so it is the one read next time.
    EXPECT_EQ(kept.write<std::int64_t>(read, asNumber), "{\"a\":1,\"a\":\"no\",\"a\":2}");
}

TEST(KeptMembers, TextThatIsNotOneObjectIsRefused) {
    for (const char* text : {"", "[1]", "\"a\"", "{\"a\":1", "{\"a\":1}x", "{\"a\" 1}"}) {
        KeptMembers kept;
        EXPECT_THROW(KeptMembers::read<std::int64_t>(text, kept, wholeNumbers), Failure) << text;
        EXPECT_TRUE(kept.empty());
    }
    Limits unique;
    unique.uniqueKeys = true;
    KeptMembers kept;
    EXPECT_THROW(KeptMembers::read<std::int64_t>("{\"a\":1,\"a\":2}", kept, wholeNumbers, unique), Failure);
    EXPECT_EQ(KeptMembers::read<std::int64_t>("{}", kept, wholeNumbers), Numbers{});
    EXPECT_EQ(kept.write<std::int64_t>({}, asNumber), "{}");
}

TEST(KeptMembers, FindsTheTextOfANestedCollection) {
    const std::string text = "{\"version\":1, \"map\" :\n {\"a\":1,\"b\":\"x\"} ,\"ma\\\"p\":[]}";
    const Value root = parse(text);
    EXPECT_EQ(KeptMembers::valueText(text, root, "map"), "{\"a\":1,\"b\":\"x\"}");
    EXPECT_EQ(KeptMembers::valueText(text, root, "ma\"p"), "[]");
    EXPECT_EQ(KeptMembers::valueText(text, root, "version"), "1");
    EXPECT_FALSE(KeptMembers::valueText(text, root, "absent"));
    EXPECT_FALSE(KeptMembers::valueText("[1]", parse("[1]"), "map"));
}


// Entries of an object with "n" and an optional nested "inner" {"m"}; what a writer of this build knows.
struct Pair {
    std::int64_t n = 0;
    std::optional<std::int64_t> m;
    friend bool operator==(const Pair&, const Pair&) = default;
};
const std::function<std::optional<Pair>(std::string_view, const In&)> pairs =
    [](std::string_view, const In& value) -> std::optional<Pair> {
    Pair p{value["n"].integer(), std::nullopt};
    if (const auto inner = value.optional("inner")) p.m = (*inner)["m"].integer();
    return p;
};
const std::function<Value(const Pair&)> asPair = [](const Pair& p) {
    Value v = Value::object();
    v.set("n", p.n);
    if (p.m) {
        Value inner = Value::object();
        inner.set("m", *p.m);
        v.set("inner", std::move(inner));
    }
    return v;
};

TEST(KeptMembers, FieldsOfANewerBuildInAReadMemberAreWrittenBack) {
    const std::string text =
        "{\"a\":{\"n\":1,\"future\":[1,{\"x\":\"y\"}],\"inner\":{\"m\":2,\"deep\":true}},"
        "\"b\":{\"n\":2},\"c\":{\"n\":3,\"later\":\"\\/\",\"later\":0}}";
    KeptMembers kept;
    std::map<std::string, Pair> read = KeptMembers::read<Pair>(text, kept, pairs, {}, asPair);
    EXPECT_EQ(read, (std::map<std::string, Pair>{{"a", {1, 2}}, {"b", {2, {}}}, {"c", {3, {}}}}));
    EXPECT_TRUE(kept.empty()) << "every member was read";
    EXPECT_EQ(kept.fieldsKept(), 2u);

    // Changed entries keep them too, where the writer does not now write that key itself; a field whose
    // place is gone stays out. A key twice is read by its first member, so that one is kept.
    read["a"].n = 10;
    read["a"].m.reset();
    read["c"].m = 7;
    EXPECT_EQ(kept.write<Pair>(read, asPair),
              "{\"a\":{\"future\":[1,{\"x\":\"y\"}],\"n\":10},\"b\":{\"n\":2},"
              "\"c\":{\"inner\":{\"m\":7},\"later\":\"/\",\"n\":3}}");
    read["a"].m = 5;
    EXPECT_EQ(kept.write<Pair>({{"a", read["a"]}}, asPair),
              "{\"a\":{\"future\":[1,{\"x\":\"y\"}],\"inner\":{\"deep\":true,\"m\":5},\"n\":10}}");

    // An entry new under that name has none of them.
    kept.forget("a");
    EXPECT_EQ(kept.write<Pair>({{"a", {1, {}}}}, asPair), "{\"a\":{\"n\":1}}");

    // Without the writer's encoding nothing is compared, nothing kept.
    KeptMembers plain;
    KeptMembers::read<Pair>(text, plain, pairs);
    EXPECT_EQ(plain.fieldsKept(), 0u);
}

}  // namespace
}  // namespace quillmar::json
