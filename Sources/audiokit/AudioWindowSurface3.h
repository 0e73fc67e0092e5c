#pragma once

#include <QQuickItem>

#include "frame/StudioSkin.h"

// Paints the window it sits in with the skin and makes the window frameless, so the audio window draws
// its own title area over the surface. Written only where something differs; nothing outside a window.
namespace quillmar::audiokit {

class AudioWindowSurface3 : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString skin READ skin WRITE setSkin NOTIFY skinChanged)
    Q_PROPERTY(int writes READ writes NOTIFY applied)

public:
    explicit AudioWindowSurface3(QQuickItem* parent = nullptr);

    QString skin() const;
    // Every set is an update and applies again.
    void setSkin(const QString& raw);
    // What the last apply wrote: 0 when the window already held everything.
    int writes() const { return writes_; }
    Q_INVOKABLE int apply();

signals:
    void skinChanged();
    void applied();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    frame::StudioSkin skin_ = frame::StudioSkin::candy;
    int writes_ = 0;
};

}  // namespace quillmar::audiokit
