#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRect>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quillmar::patterns {

// An invisible mount in the workbench: while the workspace is shown it enlarges a small window once, and
// when the workspace goes away it puts the window back, but only if the user has not moved or resized it
// since. On Wayland the compositor places windows, so only the size changes there.
class StrudelWindow3 : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit StrudelWindow3(QQuickItem* parent = nullptr);
    ~StrudelWindow3() override;

    // The frame to use for a window `frame` on a screen whose free area is `visible`: frames of at least
    // 1,000 × 640 stay; smaller ones grow towards 1,300 × 840 about their centre and are pushed back inside.
    static QRect expanded(const QRect& frame, const QRect& visible);

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    void enlarge();
    void restore();

    QPointer<QQuickWindow> owner_;
    struct Frames {
        QRect original, enlarged;
    };
    std::optional<Frames> frames_;
};

}  // namespace quillmar::patterns
