#pragma once

#include <QQuickPaintedItem>
#include <QString>

#include "frame/StudioSkin.h"

// The painted parts of the cabinets: the classic case (grain or lattice, inlay, screws) and the band
// texture of the other skins (dots, sparkles, waves). Both repaint only when their inputs or size change,
// and neither takes hits.
namespace quillmar::frame {

class CabinetCanvas : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool classical READ classical WRITE setClassical NOTIFY changed)
    Q_PROPERTY(bool band READ band WRITE setBand NOTIFY changed)
    Q_PROPERTY(double pad READ pad WRITE setPad NOTIFY changed)

public:
    explicit CabinetCanvas(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    bool classical() const { return classical_; }
    bool band() const { return band_; }
    double pad() const { return pad_; }
    void setClassical(bool v);
    void setBand(bool v);
    void setPad(double v);

    // Repaints so far; lets tests see that equal flags leave the canvas alone.
    Q_INVOKABLE int paints() const { return paints_; }

signals:
    void changed();

private:
    bool classical_ = false;
    bool band_ = false;
    double pad_ = 0;
    int paints_ = 0;
};

class SkinTexture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString skin READ skin WRITE setSkin NOTIFY changed)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed)

public:
    explicit SkinTexture(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    QString skin() const { return QString::fromUtf8(rawValue(skin_)); }
    void setSkin(const QString& raw);
    double radius() const { return radius_; }
    void setRadius(double v);

signals:
    void changed();

private:
    StudioSkin skin_ = defaultSkin;
    double radius_ = 0;
};

// The eighth note that floats up when playback starts, on its 26-unit grid scaled to the item.
class NoteGlyph : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit NoteGlyph(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
};

}  // namespace quillmar::frame
