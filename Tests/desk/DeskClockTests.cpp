#include <gtest/gtest.h>

#include <QTest>

#include <optional>
#include <vector>

#include "desk/DeskServices3.h"

namespace quillmar::desk {
namespace {

// The desk's own clock runs the 0.55 s autosave and the 3.0 s start check. A task that runs early
// stores before a burst of edits has ended, or gives up on a player that was about to report.
TEST(DeskSystemClock, RunsTasksNoEarlierThanAsked) {
    const std::shared_ptr<DeskClock3> clock = DeskServices3::system().clock;
    struct Case {
        double seconds;
        double asked = 0;
        std::optional<double> ran{};
    };
    std::vector<Case> cases{{0.55}, {3.0}, {2.5}};
    for (Case& c : cases) {
        c.asked = clock->now();
        clock->after(c.seconds, [&c, &clock] { c.ran = clock->now(); });
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const Case& c : cases)
                if (!c.ran) return false;
            return true;
        },
        20000));
    for (const Case& c : cases) EXPECT_GE(*c.ran - c.asked, c.seconds) << c.seconds;
}

}  // namespace
}  // namespace quillmar::desk
