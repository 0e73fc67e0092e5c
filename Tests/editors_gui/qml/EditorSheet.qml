import QtQuick
import Quillmar.Frame
import Quillmar.Studio

// One editor, found by name in the view registry as the dock finds it, in one skin.
Rectangle {
    id: root
    property string skin: "classic"
    required property string view
    required property QtObject desk
    Skin.skin: skin
    color: Skin.panel
    width: 900
    height: 300
    RegisteredView3 {
        objectName: "host"
        anchors.fill: parent
        anchors.margins: 6
        name: root.view
        properties: ({ desk: root.desk })
    }
}
