#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class QPainter;

namespace quillmar::frame {

// Draws the candy skins' mascot of `kind` (0 long ears and headphones, 1 round ears and muzzle, 2 pointed
// ears, whiskers and a wink) centred in a w × h frame, as large as fits. Any other kind draws as 0.
void drawCandyBuddy(QPainter& painter, double width, double height, int kind);

// The mascot as a view: decoration only, so it takes no pointer input and is not read aloud.
class CandyBuddy : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int kind READ kind WRITE setKind NOTIFY kindChanged)

public:
    explicit CandyBuddy(QQuickItem* parent = nullptr);

    int kind() const { return kind_; }
    void setKind(int kind);

    void paint(QPainter* painter) override;

signals:
    void kindChanged();

private:
    int kind_ = 0;
};

}  // namespace quillmar::frame
