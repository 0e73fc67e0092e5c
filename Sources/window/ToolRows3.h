#pragma once

#include <QQuickItem>

#include <functional>
#include <thread>
#include <optional>
#include <vector>

namespace quillmar::window {

struct Cell3 {
    double x = 0;
    double y = 0;
    double width = 0;
};

// The even grid of the tool directory: as many columns of `minimum` or more as fit with `gap` between
// them, every cell the same width, rows as tall as their tallest cell. `height(i, w)` measures child i
// at width w; the placed cells come back in `placed` when given. Returns the grid's height.
double arrange(int count, double width, double minimum, double gap, const std::function<double(int, double)>& height,
               double originX = 0, double originY = 0, std::vector<Cell3>* placed = nullptr);

// The grid as a Qt Quick item: its children are the cells, laid out at its width.
class ToolRows3 : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(double minimum READ minimum WRITE setMinimum NOTIFY changed)
    Q_PROPERTY(double gap READ gap WRITE setGap NOTIFY changed)

public:
    explicit ToolRows3(QQuickItem* parent = nullptr);
    double minimum() const { return minimum_; }
    void setMinimum(double minimum);
    double gap() const { return gap_; }
    void setGap(double gap);

signals:
    void changed();

protected:
    void geometryChange(const QRectF& now, const QRectF& before) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void updatePolish() override;

private:
    double minimum_ = 156;
    double gap_ = 8;
};

// The scroll link between the directory's list and its bar: the content's frame in the viewport.
// Storing an equal rectangle notifies nobody.
class DirectoryScrollLink3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(QRectF content READ content WRITE setContent NOTIFY contentChanged)

public:
    using QObject::QObject;
    QRectF content() const { return content_; }
    void setContent(const QRectF& content);

    // The bar over the current content for a list this tall: whether it shows, the knob's share of the
    // slot and its position, and where a page step or a knob position moves the list's top.
    Q_INVOKABLE bool shows(double viewHeight) const;
    Q_INVOKABLE double proportion(double viewHeight) const;
    Q_INVOKABLE double value(double viewHeight) const;
    Q_INVOKABLE double page(double viewHeight, bool down) const;
    Q_INVOKABLE double position(double viewHeight, double value) const;

signals:
    void contentChanged();

private:
    QRectF content_;
};

// The rail shows a bar only when the content is more than half a point taller than the view.
bool railShowsBar(double contentHeight, double viewHeight);
// The knob's share of the slot and its position (0 at the top, 1 at the end).
double knobProportion(double contentHeight, double viewHeight);
double knobValue(double contentHeight, double viewHeight, double contentY);
// Where a click on the slot moves the top of the view: a page of 0.9 × the visible height down or up,
// never past either end.
double pageTarget(double top, double documentHeight, double viewHeight, bool down);

// Loads the 28 tool symbols once per run, 24 ms apart, so the directory opens without a stall. The
// pauses are waited on a worker thread; each symbol is drawn on the main thread.
class DirectoryGlyphs3 : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)

public:
    explicit DirectoryGlyphs3(QObject* parent = nullptr);
    ~DirectoryGlyphs3() override;
    // The process-wide flag: false until one warm-up has gone through every tool.
    static bool ready();
    // Starts (or starts over) the warm-up; safe to call any number of times, and does nothing once ready.
    Q_INVOKABLE void prepare();
    // Stops a warm-up in progress at once; `ready` stays false and the next call starts from the first tool.
    Q_INVOKABLE void cancel();
    // How many symbols this object has drawn, for tests.
    int drawn() const noexcept { return drawn_; }
    // Forgets the process-wide flag, for tests.
    static void resetForTesting();

signals:
    void readyChanged();

private:
    void draw(int index, unsigned run);
    std::jthread worker_;
    unsigned run_ = 0;  // main thread only: a draw of an earlier run is dropped
    int drawn_ = 0;
};

}  // namespace quillmar::window
