/*
 * Registers four views in the shared frame registry, pairing a lookup name with a QML resource and
 * the properties that view takes.
 */
#include "scripts/ScriptViews.h"

#include <QString>
#include <QUrl>

#include "frame/ViewRegistry3.h"

namespace quillmar::scripts {

namespace {

// Adds the folder and the extension, so the argument is the bare file name: "Script3" leads to
// Script3.qml.
QUrl view(const char* file) {
    return QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Scripts/") + QString::fromLatin1(file) + QStringLiteral(".qml"));
}

}  // namespace

void registerScriptViews() {
    auto& registry = frame::ViewRegistry3::shared();
    registry.add(QStringLiteral("Script3"), view("Script3"), {{"desk", "var"}, {"view", "var"}});
    registry.add(QStringLiteral("Versions3"), view("Versions3"), {{"desk", "var"}, {"view", "var"}});
    registry.add(QStringLiteral("RigSheet3"), view("RigSheet3"), {{"desk", "var"}, {"view", "var"}, {"close", "var"}});
    registry.add(QStringLiteral("ScriptPanel"), view("ScriptPanel"), {{"studio", "var"}});
}

}  // namespace quillmar::scripts
