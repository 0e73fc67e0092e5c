/*
 * Fills the frame's shared registry with the editors' views. Each entry ties a view name to a QML
 * address in the program's resources and to a table of property names with their QML types, so a
 * property renamed in the QML must be renamed here too.
 */
#include "editors/EditorViews3.h"

#include <QUrl>

#include "frame/ViewRegistry3.h"

namespace quillmar::editors {

void registerEditorViews() {
    frame::ViewRegistry3::shared().add(QStringLiteral("NoteEdit3"),
                                       QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Editors/NoteEdit3.qml")),
                                       {{"desk", "QtObject"}, {"pianoHeight", "real"}});
    frame::ViewRegistry3::shared().add(QStringLiteral("Automation3"),
                                       QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Editors/Automation3.qml")),
                                       {{"desk", "QtObject"}, {"view", "QtObject"}});
    frame::ViewRegistry3::shared().add(QStringLiteral("WaveEdit3"),
                                       QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Editors/WaveEdit3.qml")),
                                       {{"desk", "QtObject"}, {"view", "QtObject"}});
    // Includes the lane view, so a program calls either this function or registerLaneViews;
    // calling both would add "LaneBook3" twice.
    registerLaneViews();
}

void registerLaneViews() {
    frame::ViewRegistry3::shared().add(QStringLiteral("LaneBook3"),
                                       QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Editors/LaneBook3.qml")),
                                       {{"desk", "QtObject"}, {"zoom", "int"}, {"landscape", "bool"},
                                        {"compactRows", "bool"}, {"rename", "var"}});
}

}  // namespace quillmar::editors
