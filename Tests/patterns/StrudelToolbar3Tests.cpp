/*
 * Checks a table of toolbar states for whether Listen and Write are enabled and which help text
 * shows, then checks the Chinese help separately.
 */
#include <gtest/gtest.h>

#include "patterns/StrudelToolbar3.h"

using quillmar::patterns::StrudelToolbar3;
using Preview = StrudelToolbar3::Preview;

TEST(StrudelToolbar3, EnablingAndHelpFollowTheFourFields) {
    struct Case {
        // Filled by position: preview state, busy, playing, blocked. The last three are all bools,
        // so swapping them would still compile but change what each row tests.
        StrudelToolbar3 bar;
        bool listen, write;
        const char* help;
    } cases[] = {
        {{Preview::missing, false, false, false}, true, false, "Listen or preview before writing to the project."},
        {{Preview::unchanged, false, false, false}, true, false, "Linked tracks are up to date."},
        {{Preview::changed, false, false, false}, true, true, "Add tracks"},
        // Busy wins over every preview state, for writing and for the help.
        {{Preview::changed, true, false, false}, false, false, "Rendering…"},
        {{Preview::changed, false, false, true}, false, true, "Add tracks"},
        // While playing, Listen is Stop: it stays enabled even when busy or blocked.
        {{Preview::changed, true, true, true}, true, false, "Rendering…"},
        {{Preview::missing, false, true, true}, true, false, "Listen or preview before writing to the project."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.help);
        EXPECT_EQ(c.bar.canListen(), c.listen);
        // Writing needs a changed preview and no work in progress; a blocked clip stops Listen but
        // not Write.
        EXPECT_EQ(c.bar.canWrite(), c.write);
        EXPECT_EQ(c.bar.applyHelp("Add tracks", true), c.help);
    }
    // The label passed in comes back only for a changed, idle preview; here the missing preview
    // replaces it. False selects Chinese.
    EXPECT_EQ((StrudelToolbar3{Preview::missing}).applyHelp("写入新轨", false), "先试听或预览，再写入工程。");
    EXPECT_EQ((StrudelToolbar3{Preview::changed}).applyHelp("更新关联轨", false), "更新关联轨");
}
