#include "panels/PanelViews3.h"

#include <QUrl>

#include "frame/ViewRegistry3.h"

namespace quillmar::panels {

void registerPanelViews() {
    frame::ViewRegistry3::shared().add(QStringLiteral("Mixer3"),
                                       QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Panels/Mixer3.qml")));
    frame::ViewRegistry3::shared().add(QStringLiteral("RoomPanel3"),
                                       QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Panels/RoomPanel3.qml")));
    frame::ViewRegistry3::shared().add(QStringLiteral("MasterPanel3"),
                                       QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Panels/MasterPanel3.qml")));
    // "OutputOptions3" is not registered yet: the settings form hosts that name with a `properties`
    // binding that throws while its preferences are unset, so the host hands the Loader `undefined`
    // and a strict start (fatal warnings) aborts. The master panel embeds the view directly meanwhile.
}

}  // namespace quillmar::panels
