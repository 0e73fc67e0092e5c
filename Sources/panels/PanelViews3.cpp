/*
 * Enters six panels in the shared view registry, each as a name, the qrc URL of its QML file and a
 * list of names paired with QML types.
 */
#include "panels/PanelViews3.h"

#include <QUrl>

#include "frame/ViewRegistry3.h"

namespace quillmar::panels {

// Names, URLs and types are plain strings that the compiler cannot check against the QML files, so
// a rename there has to be repeated here. Each entry lists a desk.
void registerPanelViews() {
    frame::ViewRegistry3::shared().add(QStringLiteral("Mixer3"),
                                       QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Panels/Mixer3.qml")),
                                       {{"desk", "QtObject"}, {"narrow", "bool"}});
    frame::ViewRegistry3::shared().add(QStringLiteral("RoomPanel3"),
                                       QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Panels/RoomPanel3.qml")), {{"desk", "QtObject"}});
    frame::ViewRegistry3::shared().add(QStringLiteral("MasterPanel3"),
                                       QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Panels/MasterPanel3.qml")), {{"desk", "QtObject"}});
    frame::ViewRegistry3::shared().add(QStringLiteral("TempoPanel3"),
                                       QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Panels/TempoPanel3.qml")), {{"desk", "QtObject"}});
    frame::ViewRegistry3::shared().add(QStringLiteral("TonePanel3"),
                                       QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Panels/TonePanel3.qml")),
                                       {{"desk", "QtObject"}, {"perform", "var"}, {"row", "real"},
                                        {"gap", "real"}, {"page", "string"}});
    // Besides the desk, this entry lists the preferences object and a devices value of type var,
    // so its QML side takes three inputs where most panels take one.
    frame::ViewRegistry3::shared().add(QStringLiteral("OutputOptions3"),
                                       QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Panels/OutputOptions3.qml")),
                                       {{"desk", "QtObject"}, {"preferences", "QtObject"}, {"devices", "var"}});
}

}  // namespace quillmar::panels
