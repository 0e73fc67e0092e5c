import QtQuick
import Quillmar.Frame
import Quillmar.Recording

// The recording panel in one skin.
Item {
    id: root
    property string skin: "classic"
    required property QtObject panel
    Skin.skin: skin
    width: 550
    height: 640
    CapturePanel3 {
        objectName: "sheet"
        anchors.fill: parent
        panel: root.panel
    }
}
