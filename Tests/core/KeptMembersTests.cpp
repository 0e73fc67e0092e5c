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

}  // namespace
}  // namespace quillmar::json
