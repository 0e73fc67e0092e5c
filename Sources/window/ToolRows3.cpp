/*
 * Lays out child items in a grid of equal columns, does the arithmetic of a scroll bar and draws
 * the tool icons ahead of use. For the grid, changes only request a polish, and `updatePolish`
 * then runs `arrange` once and writes the positions and the implicit size. The scroll link keeps
 * the content rectangle and passes it to free functions that hold no state. For the icons, a
 * worker thread does nothing but set the pace, while the drawing is queued to the object's own
 * thread; the flag that ends this work is shared by all instances.
 */
#include "window/ToolRows3.h"

#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "frame/Symbols.h"
#include "tools/StudioTool3.h"

namespace quillmar::window {

double arrange(int count, double width, double minimum, double gap, const std::function<double(int, double)>& height,
               double originX, double originY, std::vector<Cell3>* placed) {
    if (count <= 0) return 0;
    // A row of n cells has only n - 1 gaps, hence the extra gap in the width. Width 340, minimum
    // 156 and gap 12 give 352 / 168, so two columns of 352 / 2 - 12 = 164 each.
    int columns = static_cast<int>(std::floor((width + gap) / (minimum + gap)));
    // A single column takes the full width, even when that is below the minimum.
    if (columns < 2) columns = 1;
    const double cell = (width + gap) / columns - gap;
    double top = originY;
    double total = 0;
    for (int start = 0; start < count; start += columns) {
        const int end = std::min(count, start + columns);
        double row = 0;
        for (int i = start; i < end; ++i) {
            row = std::max(row, height(i, cell));
            // Cells are appended in index order and the vector is not cleared first. With null the
            // call only measures.
            if (placed) placed->push_back(Cell3{originX + (i - start) * (cell + gap), top, cell});
        }
        // The gap is counted before each row but the first, so the total has none at its end: rows
        // of 40 and 60 with gap 12 give 112. `originY` is not part of it.
        total += row + (start > 0 ? gap : 0);
        top += row + gap;
    }
    return total;
}

ToolRows3::ToolRows3(QQuickItem* parent) : QQuickItem(parent) {}

void ToolRows3::setMinimum(double minimum) {
    if (minimum == minimum_) return;
    minimum_ = minimum;
    polish();
    emit changed();
}

void ToolRows3::setGap(double gap) {
    if (gap == gap_) return;
    gap_ = gap;
    polish();
    emit changed();
}

void ToolRows3::geometryChange(const QRectF& now, const QRectF& before) {
    QQuickItem::geometryChange(now, before);
    // Only the width matters. The layout sets the implicit height, which can change the height,
    // and reacting to that would request another pass.
    if (now.width() != before.width()) polish();
}

void ToolRows3::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemChildAddedChange || change == ItemChildRemovedChange) {
        // The unique connection keeps a child that is removed and added again from being connected
        // twice.
        if (change == ItemChildAddedChange && value.item)
            connect(value.item, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish, Qt::UniqueConnection);
        polish();
    }
}

void ToolRows3::updatePolish() {
    const QList<QQuickItem*> cells = childItems();
    // Before the item has a width, the minimum stands in, which gives one column.
    const double w = width() > 0 ? width() : minimum_;
    std::vector<Cell3> placed;
    const double h = arrange(static_cast<int>(cells.size()), w, minimum_, gap_,
                             [&](int i, double) { return cells[i]->implicitHeight(); }, 0, 0, &placed);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        QQuickItem* c = cells[static_cast<qsizetype>(i)];
        c->setPosition(QPointF(placed[i].x, placed[i].y));
        // If the new width changes a cell's implicit height, as wrapped text does, the connection
        // made in `itemChange` requests another pass with the right row heights.
        c->setWidth(placed[i].width);
        c->setHeight(c->implicitHeight());
    }
    setImplicitWidth(minimum_);
    setImplicitHeight(h);
}

void DirectoryScrollLink3::setContent(const QRectF& content) {
    if (content == content_) return;
    content_ = content;
    emit contentChanged();
}

bool DirectoryScrollLink3::shows(double viewHeight) const { return railShowsBar(content_.height(), viewHeight); }

double DirectoryScrollLink3::proportion(double viewHeight) const { return knobProportion(content_.height(), viewHeight); }

double DirectoryScrollLink3::value(double viewHeight) const {
    return knobValue(content_.height(), viewHeight, content_.y());
}

double DirectoryScrollLink3::page(double viewHeight, bool down) const {
    return pageTarget(-content_.y(), content_.height(), viewHeight, down);
}

// Turns a knob value back into a scroll offset: content 1000 in a view of 400 has a range of 600,
// so 0.5 gives 300. Content that fits gives 0.
double DirectoryScrollLink3::position(double viewHeight, double value) const {
    const double maximum = std::max(content_.height() - viewHeight, 0.0);
    return std::clamp(maximum * value, 0.0, maximum);
}

bool railShowsBar(double contentHeight, double viewHeight) { return contentHeight - viewHeight > 0.5; }

double knobProportion(double contentHeight, double viewHeight) {
    return contentHeight >= 1 ? std::min(viewHeight / contentHeight, 1.0) : std::min(viewHeight, 1.0);
}

// `contentY` is negative once scrolled, hence the sign: -300 over a range of 600 gives 0.5. A
// range below 1 is treated as 1, which avoids dividing by zero.
double knobValue(double contentHeight, double viewHeight, double contentY) {
    const double range = contentHeight - viewHeight;
    if (range >= 1) return std::clamp(-contentY / range, 0.0, 1.0);
    return std::clamp(-contentY, 0.0, 1.0);
}

double pageTarget(double top, double documentHeight, double viewHeight, bool down) {
    const double maximum = std::max(documentHeight - viewHeight, 0.0);
    // A page keeps a tenth of the view in sight. From 360, with content 1000 and view 400, the
    // next page down would be 720 and stops at 600.
    const double page = 0.9 * viewHeight;
    return std::clamp(down ? top + page : top - page, 0.0, maximum);
}

namespace {
std::atomic<bool> glyphsReady{false};
}

DirectoryGlyphs3::DirectoryGlyphs3(QObject* parent) : QObject(parent) {}

// The worker captures `this`, so it has to be joined before the members go.
DirectoryGlyphs3::~DirectoryGlyphs3() { cancel(); }

bool DirectoryGlyphs3::ready() { return glyphsReady.load(); }

void DirectoryGlyphs3::resetForTesting() { glyphsReady.store(false); }

void DirectoryGlyphs3::prepare() {
    // Once any instance has finished, this returns without starting a worker or emitting
    // `readyChanged`.
    if (glyphsReady.load()) return;
    cancel();
    const unsigned run = ++run_;
    worker_ = std::jthread([this, run](std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any wake;
        for (int i = 0; i < tools::toolCount; ++i) {
            std::unique_lock lock(mutex);
            // Woken early only by a stop request.
            wake.wait_for(lock, stop, std::chrono::milliseconds(24), [&stop] { return stop.stop_requested(); });
            if (stop.stop_requested()) return;
            // The run number travels with the call, so a draw still queued when the run is
            // cancelled can be told apart from a current one.
            QMetaObject::invokeMethod(this, [this, i, run] { draw(i, run); }, Qt::QueuedConnection);
        }
    });
}

void DirectoryGlyphs3::cancel() {
    if (worker_.joinable()) {
        // The stop request wakes the timed wait, so the join does not sit out the remaining delay.
        worker_.request_stop();
        worker_.join();
    }
    ++run_;  // draws already posted are dropped
}

void DirectoryGlyphs3::draw(int index, unsigned run) {
    if (run != run_ || glyphsReady.load()) return;
    const tools::StudioTool3 tool = tools::allTools[static_cast<std::size_t>(index)];
    const std::string_view icon = tools::copy(tool).icon;
    // Drawn once and thrown away: the renderer keeps what it parsed.
    (void)frame::drawSymbol(QString::fromUtf8(icon.data(), static_cast<qsizetype>(icon.size())), QSize(22, 22), Qt::white);
    ++drawn_;
    // Queued calls arrive in the order they were posted, so the last index means that all the
    // others of this run were drawn.
    if (index + 1 < tools::toolCount) return;
    glyphsReady.store(true);
    emit readyChanged();
}

}  // namespace quillmar::window
