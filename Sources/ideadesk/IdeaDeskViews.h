#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quillmar::ideadesk {

// Registers "IdeaDesk3" and "LoopEditor3" in the frame's view registry.
void registerIdeaDeskViews();

// What the views make of their hosts' objects, for QML.
class IdeaDeskViews : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // An ideas desk over the stage `studio` and its project desk `desk`, owned by `owner`; null for
    // anything else.
    Q_INVOKABLE QObject* make(QObject* studio, QObject* desk, QObject* owner) const;
};

}  // namespace quillmar::ideadesk
