#include "workspace/WorkspaceViews.h"

#include <QUrl>

#include "frame/ViewRegistry3.h"
#include "routing/LoopSession3.h"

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
    registry.add(QStringLiteral("CompanionWorkspace3"),
                 QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Workspace/CompanionWorkspace3.qml")),
                 {{"termination", "QtObject"}});
}

WindowSession3::WindowSession3(QObject* parent)
    : QObject(parent), session_(std::make_unique<routing::LoopSession3>()) {}

WindowSession3::~WindowSession3() = default;

QObject* WindowSession3::session() const { return session_.get(); }

}  // namespace quillmar::workspace
