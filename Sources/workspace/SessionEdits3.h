#pragma once

#include <QPointer>
#include <QQmlEngine>

#include "frame/FocusRegistry3.h"
#include "routing/LoopSession3.h"

namespace quillmar::workspace {

// The session's focused undo target, offered to the window's Edit menu: the patch on the canvas pane,
// the app mixer on the playback pane.
class SessionEdits3 : public frame::EditSource3 {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* session READ session WRITE setSession NOTIFY sessionChanged)

public:
    using EditSource3::EditSource3;

    QObject* session() const { return session_; }
    void setSession(QObject* session);
    document::EditTarget3 editTarget() override;

signals:
    void sessionChanged();

private:
    QPointer<routing::LoopSession3> session_;
    QMetaObject::Connection watching_;
};

}  // namespace quillmar::workspace
