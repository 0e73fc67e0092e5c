/*
 * Follows one session at a time and announces its changes, so the target is asked for again.
 */
#include "workspace/SessionEdits3.h"

namespace quillmar::workspace {

void SessionEdits3::setSession(QObject* session) {
    auto* next = qobject_cast<routing::LoopSession3*>(session);
    if (next == session_) return;
    // The old session is cut off before the switch, or its changes would still be announced.
    QObject::disconnect(watching_);
    session_ = next;
    if (session_)
        watching_ = connect(session_, &routing::LoopSession3::changed, this, &EditSource3::editTargetChanged);
    emit sessionChanged();
    emit editTargetChanged();
}

document::EditTarget3 SessionEdits3::editTarget() {
    if (!session_) return {};
    return session_->focusedTarget();
}

}  // namespace quillmar::workspace
