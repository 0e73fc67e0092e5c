import QtQuick
import Quillmar.Frame
import Quillmar.Transcription

// The review panel in one skin.
Item {
    id: root
    property string skin: "classic"
    required property QtObject panel
    Skin.skin: skin
    width: 640
    height: 604
    AudioScorePanel3 {
        anchors.fill: parent
        panel: root.panel
    }
}
