/*
 * Builds one routing session over the desk that QML has set by the time the object is complete; a
 * desk set later does not rebuild it.
 */
#include "companion/EmbeddedSession3.h"

#include "desk/Desk3.h"
#include "routing/LoopSession3.h"

namespace quillmar::companion {

EmbeddedSession3::EmbeddedSession3(QObject* parent) : QObject(parent) {}

EmbeddedSession3::~EmbeddedSession3() = default;

void EmbeddedSession3::setDesk(QObject* desk) {
    if (desk == desk_) return;
    desk_ = desk;
    emit deskChanged();
}

QObject* EmbeddedSession3::session() const { return session_.get(); }

void EmbeddedSession3::componentComplete() {
    // A second completion keeps the session already made.
    if (session_) return;
    session_ = std::make_unique<routing::LoopSession3>(qobject_cast<desk::Desk3*>(desk_.data()));
    emit sessionChanged();
}

}  // namespace quillmar::companion
