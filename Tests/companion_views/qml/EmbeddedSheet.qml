import QtQuick
import Quillmar.Frame
import Quillmar.AudioKit

// The studio's routing sheet hosted by name, as the recording panel hosts it.
Rectangle {
    id: root

    property QtObject desk
    property string skin: "candy"
    property bool standalone: false
    property bool shown: true
    property int closed: 0
    property int accepted: 0
    property int closedWhenAccepted: -1

    width: 880
    height: 520
    Skin.skin: skin
    color: Skin.base

    Loader {
        anchors.fill: parent
        active: root.shown
        sourceComponent: RegisteredView3 {
            objectName: "host"
            name: "EmbeddedAudio3"
            properties: ({
                desk: root.desk,
                close: function() { root.closed++; root.shown = false },
                accept: function() { root.closedWhenAccepted = root.closed; root.accepted++ }
            })
        }
    }
}
