/*
 * Adds the LoopCanvas3 QML URL to the shared view registry, along with an entry that pairs session
 * with QtObject.
 */
#include "canvas/CanvasViews.h"

#include <QUrl>

#include "frame/ViewRegistry3.h"

namespace quillmar::canvas {

void registerCanvasViews() {
    frame::ViewRegistry3::shared().add(QStringLiteral("LoopCanvas3"),
                                       QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Canvas/LoopCanvas3.qml")),
                                       {{"session", "QtObject"}});
}

}  // namespace quillmar::canvas
