#pragma once

#include <QPointF>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "frame/StudioSkin.h"

class QPainter;

namespace quillmar::editors {

class NoteEdit3;

// The piano roll's drawing and touch surface. It keeps no state of its own: it paints the editor's
// state and hands every touch to the editor's gesture, both over the editor's one geometry.
class NoteCanvas3 : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* editor READ editorObject WRITE setEditorObject NOTIFY editorChanged)
    Q_PROPERTY(QString skin READ skin WRITE setSkin NOTIFY skinChanged)

public:
    explicit NoteCanvas3(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    // One pass over the editor's state into a canvas of `width` × the editor's piano height.
    static void draw(QPainter& painter, const NoteEdit3& editor, frame::StudioSkin skin, double width);

    QObject* editorObject() const;
    void setEditorObject(QObject* editor);
    QString skin() const { return QString::fromUtf8(frame::rawValue(skin_)); }
    void setSkin(const QString& raw);

signals:
    void editorChanged();
    void skinChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void touchEvent(QTouchEvent* event) override;

private:
    void forward(QPointF at, bool ended);

    QPointer<NoteEdit3> editor_;
    QMetaObject::Connection watch_;
    frame::StudioSkin skin_ = frame::defaultSkin;
    QPointF origin_;
};

}  // namespace quillmar::editors
