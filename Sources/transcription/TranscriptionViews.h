#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace quillmar::stage {
class Studio;
}

namespace quillmar::transcription {

// Names the transcription views in the frame's view registry: "AudioScorePanel3" for the audio clip
// editor and "Transcribe" for the performance desk. The program's entry calls it once.
void registerViews();

// What the views make of their hosts' objects, for QML.
class TranscriptionViews : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // A melody transcription view-model over the stage model, owned by `owner`.
    Q_INVOKABLE QObject* transcribe(QObject* studio, QObject* owner) const;
};

}  // namespace quillmar::transcription
