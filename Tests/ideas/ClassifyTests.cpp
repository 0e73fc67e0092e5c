/*
 * Checks how a typed arrangement request becomes a direction. inspect() applies word rules to the
 * text and returns either an idea or a kind: blank, needs clarifying, or unknown. choose() builds
 * on those rules, asks a language model when that is allowed and useful, and reports through a
 * callback with an idea or an error. A fake model holds its answer until the test releases it, so
 * the tests can see what is decided before and after the model speaks.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Failure.h"
#include "ideas/PhrasePlanner3.h"
#include "IdeasFixture.h"
#include "platform/model/fake/FakeModel3.h"

namespace quillmar::ideas {
namespace {

using fixture::Language;
using Kind = PhrasePlanner3::Kind;

// Repeats a whole string, which the fill constructor of std::string cannot do for characters of
// several bytes. A count of zero gives an empty string.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(PhrasePlanner3, InspectTable) {
    // The int column holds an Idea3 value or a Kind. Words match whole: "rebuild" does not contain
    // "build", "softly" is not "soft", and an apostrophe belongs to its word, so "o'space" finds
    // nothing. That is why "reply softly" is one direction while "reply, soft" is two and needs
    // clarifying. A negation needs clarifying even beside a known word.
    const std::vector<std::pair<std::string, int>> cases{
        {"", Kind::manual},
        {"   ", Kind::manual},
        {"\u3000\n\t", Kind::manual},
        {"make it sparser", Idea3::space},
        {"Build up", Idea3::swell},
        {"rebuild", Kind::unknown},
        {"don\u2019t thin it", Kind::clarify},
        {"don't thin it", Kind::clarify},
        {"dont thin", Kind::clarify},
        {"Never thin", Kind::clarify},
        {"isn't it sparse", Kind::clarify},
        {"不要留白", Kind::clarify},
        {"保持原样", Kind::clarify},
        {"别渐强", Kind::clarify},
        {"reply softly", Idea3::reply},
        {"reply, soft", Kind::clarify},
        {"柔和一点", Idea3::soften},
        {"给古筝多一些留白", Idea3::space},
        {"和二胡对答", Idea3::reply},
        {"CRESCENDO!", Idea3::swell},
        {"  Quieter, please  ", Idea3::soften},
        {"渐强 and swell", Idea3::swell},    // one row matched twice is one direction
        {"渐强，轻一点", Kind::clarify},
        {"make it jazzier", Kind::unknown},
        {"thin\u00e9", Kind::unknown},        // one word "thiné", not "thin"
        {"thin\u0301", Kind::unknown},        // a combining mark joins the word: "thiń" is not "thin"
        {"space\xff", Idea3::space},          // invalid UTF-8 is U+FFFD, which ends the word
        {"\xff\xfe", Kind::unknown},
        {"o'space", Kind::unknown},
    };
    for (const auto& [text, kind] : cases) EXPECT_EQ(PhrasePlanner3::inspect(text), kind) << text;
}

TEST(PhrasePlanner3, LengthCountsCharactersOfTheUntrimmedText) {
    // 5 letters and 251 spaces make exactly 256, the longest text accepted. One more space tips it
    // over, although trimming would leave just "space".
    const std::string space256 = "space" + std::string(251, ' ');
    EXPECT_EQ(PhrasePlanner3::inspect(space256), Idea3::space);
    EXPECT_EQ(PhrasePlanner3::inspect(space256 + " "), Kind::clarify);
    // 2 + 254 = 256 characters, which take 768 bytes in UTF-8, so a limit counted in bytes would
    // refuse this text.
    EXPECT_EQ(PhrasePlanner3::inspect("渐强" + repeat("。", 254)), Idea3::swell);
    EXPECT_EQ(PhrasePlanner3::inspect("渐强" + repeat("。", 255)), Kind::clarify);
    // 257 clusters, each a base with many combining marks, or an emoji sequence.
    EXPECT_EQ(PhrasePlanner3::inspect("thin " + repeat("a\u0301\u0302\u0303", 252)), Kind::clarify);
    // 5 + 251 = 256 clusters, made of 1009 code points. Counting code points would refuse it.
    EXPECT_EQ(PhrasePlanner3::inspect("thin " + repeat("a\u0301\u0302\u0303", 251)), Idea3::space);
    // Five code points joined into one visible character, 257 times. A short text without a known
    // word would be unknown, so clarify here comes from the length.
    EXPECT_EQ(PhrasePlanner3::inspect(repeat("\U0001F468\u200D\U0001F469\u200D\U0001F467", 257)), Kind::clarify);
    // An invalid byte counts as one character. Two of them were merely unknown in the table above;
    // 257 are too long.
    EXPECT_EQ(PhrasePlanner3::inspect(repeat("\xff", 257)), Kind::clarify);
}

TEST(PhrasePlanner3, MessagesFollowTheLanguage) {
    {
        // The inner block ends this setting before the Chinese one below begins.
        Language en(true);
        EXPECT_EQ(PhrasePlanner3::clarify(), "Use one positive direction, or clear the request and pick one.");
        EXPECT_EQ(PhrasePlanner3::unknown(), "Unrecognized request. Rephrase it or clear the text and select a direction.");
    }
    Language zh(false);
    EXPECT_EQ(PhrasePlanner3::clarify(), "请只写一个肯定的方向，或清空文字后直接选择。");
    EXPECT_EQ(PhrasePlanner3::unknown(), "没能识别这条指令。请改写，或清空文字后选择方向。");
}

// The choice, or the refusal's text.
struct Outcome {
    // Empty until the callback runs, which tells "not answered yet" from an answer that carries an
    // error.
    std::optional<PhrasePlanner3::Choice> choice;
    // An exception_ptr gives no direct access to its text, so it is rethrown and caught here. No
    // answer and no error both give an empty string.
    std::string error() const {
        if (!choice || !choice->error) return "";
        try {
            std::rethrow_exception(choice->error);
        } catch (const std::exception& e) {
            return e.what();
        }
    }
};

Outcome choose(const std::string& text, bool model, Idea3 fallback, std::shared_ptr<platform::LanguageModel3> system,
               platform::FakeModel3* fake = nullptr, std::optional<std::string> answer = std::nullopt,
               bool fails = false) {
    Outcome out;
    // The callback writes to a local by reference, so the answer has to arrive before this
    // function returns. The lines below release a waiting model for that reason.
    PhrasePlanner3::choose(text, model, fallback, [&](PhrasePlanner3::Choice c) { out.choice = c; }, system);
    if (fake && fake->waiting() > 0) {
        // While the model is still waiting, the rules must not have answered on their own.
        EXPECT_FALSE(out.choice) << "answered before the model";
        if (fails) fake->fail();
        else fake->answer(answer.value_or(""));
    }
    return out;
}

TEST(PhrasePlanner3, ChooseWithoutAModel) {
    Language en(true);
    const auto linux = platform::systemModel();
    // The calls below allow a model, so its absence is what leaves them to the rules and the
    // fallback.
    EXPECT_FALSE(linux->available());

    // Blank text means the user picked a direction by hand, so the fallback is returned as it is.
    Outcome manual = choose("  ", true, Idea3::swell, linux);
    ASSERT_TRUE(manual.choice);
    EXPECT_EQ(manual.choice->idea, Idea3::swell);
    EXPECT_FALSE(manual.choice->byModel);

    Outcome rules = choose("thin it", true, Idea3::swell, linux);
    EXPECT_EQ(rules.choice->idea, Idea3::space);
    EXPECT_FALSE(rules.choice->byModel);
    EXPECT_EQ(choose("jazz it up", true, Idea3::swell, linux).error(), PhrasePlanner3::unknown());
    EXPECT_EQ(choose("no space", true, Idea3::swell, linux).error(), PhrasePlanner3::clarify());
}

TEST(PhrasePlanner3, ChooseWithTheModel) {
    Language en(true);
    struct Case {
        const char* what;
        std::string text;
        std::optional<std::string> answer;   // none: the model fails
        std::optional<Idea3> idea;
        bool byModel;
        std::string error;
    };
    // "build it" gives swell by the rules and soften by the model, and a disagreement is refused
    // instead of settled for either side. "space." with its full stop is not one of the accepted
    // words, so it counts as no answer and the rules decide, just as after a failure.
    const std::vector<Case> cases{
        {"rules find nothing, model decides", "make it jazzier", "reply", Idea3::reply, true, ""},
        {"model confirms the rules", "thin it", "space", Idea3::space, true, ""},
        {"model contradicts the rules", "build it", "soften", std::nullopt, false, PhrasePlanner3::clarify()},
        {"answer trimmed and lower-cased", "jazz", "Space\n", Idea3::space, true, ""},
        {"unknown leaves it to the rules", "jazz", "unknown", std::nullopt, false, PhrasePlanner3::unknown()},
        {"unknown, rules found one", "sparse", "unknown", Idea3::space, false, ""},
        {"other words are no answer", "sparse", "space.", Idea3::space, false, ""},
        {"a failure is dropped", "swell", std::nullopt, Idea3::swell, false, ""},
        {"a failure with nothing found", "jazz", std::nullopt, std::nullopt, false, PhrasePlanner3::unknown()},
    };
    for (const Case& c : cases) {
        auto fake = std::make_shared<platform::FakeModel3>();
        // The fallback is soften, which no row expects, so a fallback that slipped into the result
        // would show.
        const Outcome got = choose(c.text, true, Idea3::soften, fake, fake.get(), c.answer, !c.answer);
        ASSERT_TRUE(got.choice) << c.what;
        EXPECT_EQ(got.error(), c.error) << c.what;
        // On an error the idea carries no meaning, so it is compared only where a row names one.
        if (c.idea) { EXPECT_EQ(got.choice->idea, *c.idea) << c.what; }
        EXPECT_EQ(got.choice->byModel, c.byModel) << c.what;
        // One question per request, also when the model fails: there is no second try.
        ASSERT_EQ(fake->asked().size(), 1u) << c.what;
        EXPECT_EQ(fake->asked()[0].instructions, PhrasePlanner3::instructions());
    }
}

TEST(PhrasePlanner3, TheModelIsAskedOnlyWhenAllowedAndAvailable) {
    auto fake = std::make_shared<platform::FakeModel3>();
    (void)choose("", true, Idea3::space, fake, fake.get());            // manual
    (void)choose("no thin", true, Idea3::space, fake, fake.get());     // clarify
    (void)choose("jazz", false, Idea3::space, fake, fake.get());       // not allowed
    // The fourth way to leave the model out. The rules still find space in "thin", not the
    // fallback reply.
    fake->setAvailable(false);
    const Outcome off = choose("thin", true, Idea3::reply, fake, fake.get());
    EXPECT_TRUE(fake->asked().empty());
    EXPECT_EQ(off.choice->idea, Idea3::space);

    fake->setAvailable(true);
    (void)choose("  Jazz It Up \n", true, Idea3::space, fake, fake.get(), "swell");
    // Exactly one, so the four requests before it added none.
    ASSERT_EQ(fake->asked().size(), 1u);
    // The prompt is trimmed but keeps its capitals. Lower-casing applies to the model's answer.
    EXPECT_EQ(fake->asked()[0].prompt, "Jazz It Up");
    EXPECT_EQ(PhrasePlanner3::instructions(),
              "Classify one arrangement request. Output one word only from this list:\n"
              "space (thin the phrase), reply (answer another voice), soften (lower velocities),\n"
              "swell (crescendo), unknown (unrelated). Never output code or other text.");
}

}  // namespace
}  // namespace quillmar::ideas
