/*
 * Registers the transcription's QML views by name, resource URL and a table of named object types,
 * and builds the view-model for a stage object coming from QML.
 */
#include "transcription/TranscriptionViews.h"

#include <QUrl>

#include "frame/ViewRegistry3.h"
#include "stage/Studio.h"
#include "transcription/Transcribe.h"

namespace quillmar::transcription {

void registerViews() {
    auto& registry = frame::ViewRegistry3::shared();
    registry.add(QStringLiteral("AudioScorePanel3"),
                 QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Transcription/AudioScorePanel3.qml")), {{"panel", "QtObject"}});
    registry.add(QStringLiteral("Transcribe"), QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Transcription/Transcribe.qml")),
                 {{"studio", "QtObject"}, {"model", "QtObject"}});
}

// Null or an object that is no Studio gives null. The empty Services make the view-model use its
// default decoder and player.
QObject* TranscriptionViews::transcribe(QObject* studio, QObject* owner) const {
    auto* stage = qobject_cast<stage::Studio*>(studio);
    if (!stage) return nullptr;
    return new Transcribe(*stage, {}, owner);
}

}  // namespace quillmar::transcription
