import QtQuick
import Quillmar.Frame
import Quillmar.Patterns

// The pattern workspace in one skin and size, over a ready panel.
Item {
    id: root
    property string skin: "classic"
    required property QtObject panel
    property int w: 1300
    property int h: 840
    Skin.skin: skin
    width: w
    height: h
    StrudelPanel3 {
        objectName: "workspace"
        anchors.fill: parent
        panel: root.panel
    }
}
