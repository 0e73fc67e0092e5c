/*
 * Flips the process-wide language switch and checks which of its two texts tr2 picks in each
 * state, then restores the earlier setting.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "core/Lang.h"

using quillmar::Lang;
using quillmar::tr2;

TEST(Lang, Tr2FollowsTheSwitchAtOnce) {
    const bool before = Lang::english();
    Lang::setEnglish(false);
    EXPECT_STREQ(tr2("撤销", "Undo"), "撤销");
    EXPECT_EQ(tr2(std::string("重做"), std::string("Redo")), "重做");
    Lang::setEnglish(true);
    EXPECT_TRUE(Lang::english());
    EXPECT_STREQ(tr2("撤销", "Undo"), "Undo");
    EXPECT_EQ(tr2(std::string("重做"), std::string("Redo")), "Redo");

    // The switch is process-wide: another thread sees it.
    bool seen = false;
    // Joining first orders the thread's write of seen before the check below.
    std::thread([&] { seen = Lang::english(); }).join();
    EXPECT_TRUE(seen);
    Lang::setEnglish(before);
}
