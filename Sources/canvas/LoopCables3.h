#pragma once

#include <QColor>
#include <QPointer>
#include <QQuickPaintedItem>

#include "canvas/LoopCanvasModel3.h"

class QPainter;

// The painted layers of the patch canvas: every cable in one pass, over the selected cable's trace, and
// the fixed dotted backdrop as one path.
namespace quillmar::canvas {

// Runs a stroke list on a painter; dash lengths are in points.
void paintStrokes(QPainter& painter, const std::vector<LoopStroke3>& strokes);

class LoopCables3 : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillmar::canvas::LoopCanvasModel3* model READ model WRITE setModel NOTIFY modelChanged)
    // How much of the selected cable the trace covers, 0 … 1.
    Q_PROPERTY(double trace READ trace WRITE setTrace NOTIFY traceChanged)

public:
    explicit LoopCables3(QQuickItem* parent = nullptr);
    LoopCanvasModel3* model() const { return model_; }
    void setModel(LoopCanvasModel3* model);
    double trace() const { return trace_; }
    void setTrace(double extent);
    void paint(QPainter* painter) override;

signals:
    void modelChanged();
    void traceChanged();

private:
    QPointer<LoopCanvasModel3> model_;
    QMetaObject::Connection link_;
    double trace_ = 1;
};

class LoopDots3 : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool standalone MEMBER standalone_ NOTIFY changed)
    Q_PROPERTY(QColor base MEMBER base_ NOTIFY changed)
    Q_PROPERTY(QColor outline MEMBER outline_ NOTIFY changed)

public:
    explicit LoopDots3(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    bool standalone_ = false;
    QColor base_, outline_;
};

}  // namespace quillmar::canvas
