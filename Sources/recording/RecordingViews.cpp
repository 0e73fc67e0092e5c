/*
 * Registers the two recording sheets in the shared view registry, each under a fixed name with the
 * properties its host must supply, and builds the capture panel object that QML asks for.
 */
#include "recording/RecordingViews.h"

#include <QUrl>

#include "desk/Desk3.h"
#include "frame/ViewRegistry3.h"
#include "recording/CapturePanel3.h"
#include "recording/InsertPanel3.h"

namespace quillmar::recording {

void registerRecordingViews() {
    auto& registry = frame::ViewRegistry3::shared();
    registry.add(QStringLiteral("InsertPanel3"), QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Recording/InsertPanel3.qml")),
                 {{"desk", "QtObject"}, {"view", "QtObject"}});
    registry.add(QStringLiteral("CapturePanel3"), QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Recording/CapturePanel3.qml")),
                 {{"desk", "QtObject"}, {"panel", "QtObject"}, {"view", "var"}, {"audioTermination3", "QtObject"}});
}

QObject* RecordingViews::capture(QObject* desk, QObject* owner) const {
    auto* projectDesk = qobject_cast<desk::Desk3*>(desk);
    // The cast gives null for a null object as well as for another type, so both return null.
    if (!projectDesk) return nullptr;
    return new CapturePanel3(*projectDesk, {}, owner);
}

}  // namespace quillmar::recording
