/*
 * Checks the text chosen for a stored exception: words it carries are kept whatever language is
 * asked for, and a wordless one gets a generic sentence in that language.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/Failure.h"
#include "core/FailureText.h"

using namespace quillmar;

TEST(FailureText, AnErrorKeepsItsOwnWordsAndAWordlessOneGetsTheGenericText) {
    struct Case {
        std::exception_ptr error;
        bool english;
        std::string expected;
    };
    // The int has no what() to read and the null pointer holds no exception at all, so both end at
    // the generic text.
    const Case cases[] = {
        {std::make_exception_ptr(Failure("拍号或速度超出支持范围")), true, "拍号或速度超出支持范围"},
        {std::make_exception_ptr(Failure::invalid()), true, "The operation couldn't be completed."},
        {std::make_exception_ptr(Failure::invalid()), false, "操作无法完成。"},
        {std::make_exception_ptr(Failure::cancelled()), true, "已取消"},
        {std::make_exception_ptr(std::runtime_error("disk full")), false, "disk full"},
        {std::make_exception_ptr(std::runtime_error("")), false, "操作无法完成。"},
        {std::make_exception_ptr(42), true, "The operation couldn't be completed."},
        {nullptr, false, "操作无法完成。"},
    };
    for (const auto& c : cases) EXPECT_EQ(describeFailure(c.error, c.english), c.expected);
}
