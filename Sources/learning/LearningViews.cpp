/*
 * Enters four QML pages in the shared view registry, each as a name, the qrc address of its file
 * and a table of input names with their QML type names. An empty table, as for the shelf, declares
 * no inputs.
 */
#include "learning/LearningViews.h"

#include <QUrl>

#include "frame/ViewRegistry3.h"

namespace quillmar::learning {

void registerLearningViews() {
    auto& registry = frame::ViewRegistry3::shared();
    registry.add(QStringLiteral("PracticePanel3"), QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Learning/PracticePanel3.qml")),
                 {{"studio", "QtObject"}});
    registry.add(QStringLiteral("KeepPractice3"), QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Learning/KeepPractice3.qml")),
                 {{"desk", "QtObject"}, {"title", "string"}, {"protection", "QtObject"}});
    // `view` and `desk` are declared as `var` here, while the keep sheet declares its `desk` as
    // `QtObject`.
    registry.add(QStringLiteral("LearningPath3"), QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Learning/LearningPath3.qml")),
                 {{"view", "var"},
                  {"desk", "var"},
                  {"device", "string"},
                  {"relatedTab", "int"},
                  {"relatedInstrument", "int"},
                  {"firstDuet", "bool"}});
    registry.add(QStringLiteral("PracticeShelf3"),
                 QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Learning/PracticeShelf3.qml")), {});
}

}  // namespace quillmar::learning
