import QtQuick
import Quillmar.Frame
import Quillmar.Strings
import Quillmar.Instruments

// The drum kit picture with its hit areas from the same table.
Item {
    id: root
    property QtObject stage

    Item {
        id: kitArea
        readonly property real side: Math.min(root.width, 2 * root.height)
        width: side
        height: side / 2
        anchors.centerIn: parent
        KitCanvas3 {
            anchors.fill: parent
            stage: root.stage
            skin: root.Skin.skin
        }
        PlaySurface {
            objectName: "kitSurface"
            anchors.fill: parent
            stage: root.stage
            Component.onCompleted: useKit()
        }
    }
}
