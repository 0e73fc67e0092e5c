#include <gtest/gtest.h>

#include "performance/RackKeys3.h"
#include "performance_x11/RealWindow.h"

namespace quillmar::performance {
namespace {

using RealKeys = quillmar::testing::RealWindow;

TEST_F(RealKeys, ShiftedDigitsAndReleasesUnderControl) {
    const auto two = contactKey(*letterIndex('2'));
    // Shift+2 types "@", which plays the key of "2".
    send({"keydown", "shift+2"});
    EXPECT_TRUE(studio->held().contains(two));
    send({"keyup", "shift+2"});
    EXPECT_TRUE(studio->held().empty());

    // A held under Ctrl is released: its release carries a control character, yet the note ends.
    const auto a = contactKey(*letterIndex('a'));
    send({"keydown", "a"});
    ASSERT_TRUE(studio->held().contains(a));
    send({"keydown", "ctrl"});
    send({"keyup", "a"});
    EXPECT_TRUE(studio->held().empty());
    send({"keyup", "ctrl"});

    // Ctrl+S is the window's, not a note.
    send({"key", "ctrl+s"});
    EXPECT_TRUE(studio->held().empty());
}

}  // namespace
}  // namespace quillmar::performance
