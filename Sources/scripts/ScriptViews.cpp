#include "scripts/ScriptViews.h"

#include <QUrl>

#include "frame/ViewRegistry3.h"

namespace quillmar::scripts {

void registerScriptViews() {
    frame::ViewRegistry3::shared().add(QStringLiteral("Script3"),
                                       QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Scripts/Script3.qml")));
    frame::ViewRegistry3::shared().add(QStringLiteral("Versions3"),
                                       QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Scripts/Versions3.qml")));
}

}  // namespace quillmar::scripts
