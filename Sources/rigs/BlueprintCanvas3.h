#pragma once

#include <QColor>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include "rigs/BlueprintEditor3.h"

namespace quillmar::rigs {

// The blueprint's canvas: the base colour, the grid that moves with the camera, every cable and the
// cable being drawn. Nodes lie above it as items of their own.
class BlueprintCanvas3 : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quillmar::rigs::BlueprintEditor3* editor READ editor WRITE setEditor NOTIFY editorChanged)
    Q_PROPERTY(QString skin READ skin WRITE setSkin NOTIFY skinChanged)
    Q_PROPERTY(QColor base READ base WRITE setBase NOTIFY skinChanged)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY skinChanged)

public:
    explicit BlueprintCanvas3(QQuickItem* parent = nullptr);

    BlueprintEditor3* editor() const { return state_; }
    void setEditor(BlueprintEditor3* state);
    QString skin() const { return skin_; }
    void setSkin(const QString& skin);
    QColor base() const { return base_; }
    void setBase(const QColor& c);
    QColor accent() const { return accent_; }
    void setAccent(const QColor& c);

    void paint(QPainter* painter) override;

    // The minor grid step at a zoom; the major one is five times it.
    static double gridStep(double zoom) { return std::max(zoom * 22, 8.0); }

signals:
    void editorChanged();
    void skinChanged();

private:
    QPointer<BlueprintEditor3> state_;
    QMetaObject::Connection connection_;
    QString skin_ = QStringLiteral("candy");
    QColor base_ = QColor(0x10, 0x16, 0x1D);
    QColor accent_ = QColor(0xF4, 0xC3, 0x76);
};

}  // namespace quillmar::rigs
