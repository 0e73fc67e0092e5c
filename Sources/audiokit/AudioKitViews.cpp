#include "audiokit/AudioKitViews.h"

#include <QUrl>

#include "frame/ViewRegistry3.h"

namespace quillmar::audiokit {

void registerAudioKitViews() {
    // `workspace` holds the routing window's `busID`, which the picker reads and writes back.
    frame::ViewRegistry3::shared().add(QStringLiteral("AudioSources3"),
                                       QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/AudioKit/AudioSources3.qml")),
                                       {{"session", "QtObject"}, {"workspace", "QtObject"}, {"dismiss", "var"}});
}

}  // namespace quillmar::audiokit
