#pragma once

#include <QObject>
#include <QQmlEngine>
#include <memory>

namespace quillmar::routing {
class LoopSession3;
}

namespace quillmar::workspace {

// Registers the routing workspace and the companion window's content in the view registry.
void registerWorkspaceViews();

// The routing session of one companion window, made with the window and gone with it.
class WindowSession3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* session READ session CONSTANT)

public:
    explicit WindowSession3(QObject* parent = nullptr);
    ~WindowSession3() override;
    QObject* session() const;

private:
    std::unique_ptr<routing::LoopSession3> session_;
};

}  // namespace quillmar::workspace
