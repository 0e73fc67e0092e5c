import QtQuick
import Quillmar.Frame
import Quillmar.Phrase

// The phrase panel in one skin.
Item {
    id: root
    property string skin: "classic"
    required property QtObject panel
    Skin.skin: skin
    width: 520
    height: 480
    PhrasePanel3 {
        objectName: "sheet"
        anchors.fill: parent
        panel: root.panel
    }
}
