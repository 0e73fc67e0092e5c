import QtQuick
import Quillmar.Frame
import Quillmar.AudioKit

// The virtual send panel hosted by name, as the routing window's popover hosts it.
Rectangle {
    id: root

    property QtObject session
    property string skin: "candy"
    property bool standalone: true
    property int closed: 0

    width: 390
    height: 360
    Skin.skin: skin
    AudioWindowKey3.audioWindow3: standalone
    color: Skin.base

    RegisteredView3 {
        objectName: "host"
        width: 390
        height: 360
        name: "VirtualSendPanel3"
        properties: ({session: root.session, desk: null, close: function() { root.closed++ }})
    }
}
