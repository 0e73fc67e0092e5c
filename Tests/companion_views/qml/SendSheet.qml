import QtQuick
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.AudioKit

// The virtual send panel hosted by name in a pop-up, as the routing window's popover hosts it.
Rectangle {
    id: root

    property QtObject session
    property string skin: "candy"
    property bool standalone: true
    property int closed: 0

    width: 420
    height: 400
    Skin.skin: skin
    AudioWindowKey3.audioWindow3: standalone
    color: Skin.base

    Popup {
        objectName: "popover"
        x: 10
        y: 10
        width: 400
        height: 380
        padding: 0
        visible: true
        closePolicy: Popup.NoAutoClose
        onClosed: root.closed++
        RegisteredView3 {
            objectName: "host"
            anchors.fill: parent
            name: "VirtualSendPanel3"
            properties: ({session: root.session, desk: null, receiver: "", bus: ""})
        }
    }
}
