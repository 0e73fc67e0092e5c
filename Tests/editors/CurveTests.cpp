#include <gtest/gtest.h>

#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <optional>

#include "Support.h"
#include "editors/EditorCanvases.h"

namespace quillmar::editors {
namespace {

using document::Knot3;
using document::Part3;

// The drawn curve's height at `x`, from its flattened outline.
std::optional<double> heightAt(const QPainterPath& path, double x) {
    for (const QPolygonF& poly : path.toSubpathPolygons())
        for (qsizetype i = 1; i < poly.size(); ++i) {
            const QPointF a = poly[i - 1];
            const QPointF b = poly[i];
            if (a.x() <= x && x <= b.x() && b.x() > a.x()) return a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x());
        }
    return std::nullopt;
}

TEST(AutomationCurve, DrawnSegmentsFollowTheEvaluator) {
    Part3 part;
    part.curves.edit()["volume"] = {{2, 0.1, "smooth"}, {14, 1.4, "linear"}, {20, 0.6, "hold"}, {30, 1.0, "smooth"}};
    const auto plot = AutomationPlot3::make(855, 239, {0, 40}, {0, 1.5});
    const QPainterPath path = automationCurve(plot, part.curves->at("volume"), part.base("volume"), 40);
    // 50 positions across each kind of segment, away from the hold's vertical step.
    for (auto [from, to] : {std::pair{2.0, 14.0}, {14.0, 20.0}, {20.5, 29.5}, {30.01, 40.0}, {0.0, 2.0}}) {
        for (int i = 0; i < 50; ++i) {
            const double beat = from + (to - from) * i / 49.0;
            const auto y = heightAt(path, plot.px(beat));
            ASSERT_TRUE(y) << beat;
            EXPECT_NEAR(*y, plot.py(part.value("volume", beat)), 0.5) << beat;
        }
    }
    // A lane without points is a level line at the track's own value.
    const QPainterPath level = automationCurve(plot, {}, 0.83, 40);
    EXPECT_NEAR(*heightAt(level, plot.px(17)), plot.py(0.83), 1e-9);
}

}  // namespace
}  // namespace quillmar::editors
