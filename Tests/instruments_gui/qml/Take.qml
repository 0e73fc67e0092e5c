import QtQuick
import Quillmar.Frame
import Quillmar.Studio

// The take sheet as the studio window's modal host shows it, found by its registered name.
Item {
    id: root
    property QtObject stage
    property QtObject desk
    property string skinName: "candy"
    property int dismissals: 0
    width: 520
    height: 440
    Skin.skin: skinName

    Rectangle { anchors.fill: parent; color: Skin.base }
    RegisteredView3 {
        id: host
        objectName: "host"
        anchors.fill: parent
        name: "TakeInsert3"
        properties: ({ studio: root.stage, desk: root.desk })
    }
    Connections {
        target: host.item
        function onDismissed() { root.dismissals += 1 }
    }
}
