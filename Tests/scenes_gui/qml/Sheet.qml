import QtQuick
import Quillmar.Frame

// The comparison sheet by name, as the studio's modal sheet hosts it: the desk and, when given, a view.
Item {
    id: root
    property QtObject desk
    property var view: null
    property string skinName: "candy"
    property int dismissals: 0
    width: 570
    height: 460
    Skin.skin: skinName

    Rectangle {
        anchors.fill: parent
        color: Skin.base
    }

    RegisteredView3 {
        id: host
        objectName: "host"
        x: 10
        y: 10
        width: 550
        height: 440
        name: "RigCompare3"
        properties: ({ desk: root.desk, view: root.view })
        Connections {
            target: host.item
            ignoreUnknownSignals: true
            function onDismissed() { root.dismissals += 1 }
        }
    }
}
