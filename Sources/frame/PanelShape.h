#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QVariantList>

class QPainter;
class QPainterPath;

// A rounded panel drawn with QPainter, so fills, strokes and soft shadows look the same in every scene
// graph backend. The shape is the item's rectangle inset by `pad`, which leaves room for the shadow and a
// stroke on the edge. It repaints only when a property or its size changes.
namespace quillmar::frame {

// A soft shadow of `path`: the path's silhouette, moved by `offset` and blurred by about `radius` points.
void drawShadow(QPainter& painter, const QPainterPath& path, const QColor& color, double radius, QPointF offset);
// A brush of the colours, evenly spaced from `from` to `to` (one colour is a solid brush).
QBrush gradientBrush(const QVariantList& colors, QPointF from, QPointF to);

class PanelShape : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double pad READ pad WRITE setPad NOTIFY changed)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(QVariantList fill READ fill WRITE setFill NOTIFY changed)
    Q_PROPERTY(bool diagonal READ diagonal WRITE setDiagonal NOTIFY changed)
    Q_PROPERTY(QVariantList border READ border WRITE setBorder NOTIFY changed)
    Q_PROPERTY(double borderWidth READ borderWidth WRITE setBorderWidth NOTIFY changed)
    Q_PROPERTY(double borderOpacity READ borderOpacity WRITE setBorderOpacity NOTIFY changed)
    Q_PROPERTY(QColor rim READ rim WRITE setRim NOTIFY changed)
    Q_PROPERTY(double rimWidth READ rimWidth WRITE setRimWidth NOTIFY changed)
    Q_PROPERTY(QColor shadowColor READ shadowColor WRITE setShadowColor NOTIFY changed)
    Q_PROPERTY(double shadowRadius READ shadowRadius WRITE setShadowRadius NOTIFY changed)
    Q_PROPERTY(double shadowX READ shadowX WRITE setShadowX NOTIFY changed)
    Q_PROPERTY(double shadowY READ shadowY WRITE setShadowY NOTIFY changed)

public:
    explicit PanelShape(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

    double pad() const { return pad_; }
    double radius() const { return radius_; }
    QVariantList fill() const { return fill_; }
    bool diagonal() const { return diagonal_; }
    QVariantList border() const { return border_; }
    double borderWidth() const { return borderWidth_; }
    double borderOpacity() const { return borderOpacity_; }
    QColor rim() const { return rim_; }
    double rimWidth() const { return rimWidth_; }
    QColor shadowColor() const { return shadowColor_; }
    double shadowRadius() const { return shadowRadius_; }
    double shadowX() const { return shadowX_; }
    double shadowY() const { return shadowY_; }

    void setPad(double v) { set(pad_, v); }
    void setRadius(double v) { set(radius_, v); }
    void setFill(const QVariantList& v) { set(fill_, v); }
    void setDiagonal(bool v) { set(diagonal_, v); }
    void setBorder(const QVariantList& v) { set(border_, v); }
    void setBorderWidth(double v) { set(borderWidth_, v); }
    void setBorderOpacity(double v) { set(borderOpacity_, v); }
    void setRim(const QColor& v) { set(rim_, v); }
    void setRimWidth(double v) { set(rimWidth_, v); }
    void setShadowColor(const QColor& v) { set(shadowColor_, v); }
    void setShadowRadius(double v) { set(shadowRadius_, v); }
    void setShadowX(double v) { set(shadowX_, v); }
    void setShadowY(double v) { set(shadowY_, v); }

signals:
    void changed();

private:
    template <typename T>
    void set(T& field, const T& value) {
        if (field == value) return;
        field = value;
        emit changed();
        update();
    }

    double pad_ = 0;
    double radius_ = 0;
    QVariantList fill_;
    bool diagonal_ = false;
    QVariantList border_;
    double borderWidth_ = 1;
    double borderOpacity_ = 1;
    QColor rim_ = Qt::transparent;
    double rimWidth_ = 1;
    QColor shadowColor_ = Qt::transparent;
    double shadowRadius_ = 0;
    double shadowX_ = 0;
    double shadowY_ = 0;
};

}  // namespace quillmar::frame
