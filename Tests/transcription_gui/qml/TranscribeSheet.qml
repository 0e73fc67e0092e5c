import QtQuick
import Quillmar.Frame
import Quillmar.Transcription

// The stage's transcription panel in one skin.
Item {
    id: root
    property string skin: "classic"
    required property QtObject studio
    Skin.skin: skin
    width: 520
    height: 420
    Transcribe {
        anchors.fill: parent
        studio: root.studio
    }
}
