/*
 * Announces the workspace's QML page to the shared view registry: its name, its resource URL and
 * the properties it takes with their QML types, which must match the page's own declarations.
 */
#include "workspace/WorkspaceViews.h"

#include <QUrl>

#include "frame/ViewRegistry3.h"

namespace quillmar::workspace {

void registerWorkspaceViews() {
    auto& registry = frame::ViewRegistry3::shared();
    registry.add(QStringLiteral("LoopWorkspace3"),
                 QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Workspace/LoopWorkspace3.qml")),
                 {{"session", "QtObject"},
                  {"windowToolbar", "bool"},
                  {"desk", "QtObject"},
                  {"done", "var"},
                  {"accepted", "var"},
                  {"menuBar", "var"}});
}

}  // namespace quillmar::workspace
