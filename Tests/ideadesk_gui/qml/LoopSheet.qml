import QtQuick
import Quillmar.Frame

// The loop card as the studio window hosts it, by its registered name, in one skin.
Rectangle {
    id: root
    property string skin: "classic"
    property var desk: null
    Skin.skin: skin
    color: Skin.panel
    width: editor.implicitWidth
    height: editor.implicitHeight
    RegisteredView3 {
        id: editor
        objectName: "host"
        anchors.fill: parent
        name: "LoopEditor3"
        properties: ({ view: null, desk: root.desk, first: 0, count: 1 })
    }
}
