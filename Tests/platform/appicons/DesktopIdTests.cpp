/*
 * Runs validDesktopId over a table of accepted and refused ids, covering the length limit, the
 * placing of dots, and characters outside the permitted set.
 */
#include "platform/appicons/DesktopId.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmar::platform {
namespace {

TEST(DesktopId, FollowsTheDesktopFileIdRule) {
    // 255 bytes: letters, digits, "_", "-" and single inner dots.
    std::string longest = "org.example_-9";
    while (longest.size() < 253) longest += ".a";
    // The start has 14 characters and grows by two up to 254, so one "b" completes 255. The loop
    // cannot pass 254, which keeps this subtraction from wrapping.
    longest += std::string(255 - longest.size(), 'b');
    ASSERT_EQ(longest.size(), 255u);

    struct Case {
        std::string id;
        bool valid;
    };
    // The id with an embedded NUL is built with an explicit length of 3; from the bare literal it
    // would end at "a" and be valid.
    for (const Case& c : {
             Case{"org.example.My_Player", true},
             Case{"firefox-esr", true},
             Case{"vlc", true},
             Case{"org.gnome.Rhythmbox3", true},
             Case{"_", true},
             Case{longest, true},
             Case{longest + "b", false},
             Case{std::string(256, 'a'), false},
             Case{"", false},
             Case{".", false},
             Case{".org.example", false},
             Case{"org.example.", false},
             Case{"org..example", false},
             Case{"a/b", false},
             Case{"../x", false},
             Case{"a b", false},
             Case{"a\tb", false},
             Case{std::string("a\0b", 3), false},
             Case{"caf\xc3\xa9", false},
             Case{"a+b", false},
             Case{"a~", false},
         }) {
        EXPECT_EQ(validDesktopId(c.id), c.valid) << '"' << c.id << '"';
    }
}

}  // namespace
}  // namespace quillmar::platform
