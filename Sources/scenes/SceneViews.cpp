/*
 * Adds four views to the one shared view registry, each as a name, the address of a QML file in
 * the Qt resources, and a list that pairs names with QML types.
 */
#include "scenes/SceneViews.h"

#include <QUrl>

#include "frame/ViewRegistry3.h"

namespace quillmar::scenes {

void registerSceneViews() {
    frame::ViewRegistry3::shared().add(QStringLiteral("Pedalboard"),
                                       QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Scenes/Pedalboard.qml")),
                                       {{"studio", "QtObject"}});
    frame::ViewRegistry3::shared().add(QStringLiteral("ScenePanel"),
                                       QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Scenes/ScenePanel.qml")),
                                       {{"studio", "QtObject"}});
    // This entry differs from the other three: it lists "desk" in place of "studio", plus "view"
    // as a var, which in QML can hold a value of any type.
    frame::ViewRegistry3::shared().add(QStringLiteral("RigCompare3"),
                                       QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Scenes/RigCompare3.qml")),
                                       {{"desk", "QtObject"}, {"view", "var"}});
    frame::ViewRegistry3::shared().add(QStringLiteral("ReverbPanel"),
                                       QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Scenes/ReverbPanel.qml")),
                                       {{"studio", "QtObject"}});
}

}  // namespace quillmar::scenes
