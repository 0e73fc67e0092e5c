import QtQuick
import Quillmar.Frame
import Quillmar.AudioKit

// The canvas as the routing window hosts it: found by its view name over a session, in either look.
Rectangle {
    id: sheet
    property string skin: "candy"
    property QtObject session
    property bool standalone: false
    Skin.skin: skin
    width: 900
    height: 600
    color: standalone ? Skin.panel : Skin.surface

    Item {
        anchors.fill: parent
        AudioWindowKey3.audioWindow3: sheet.standalone
        RegisteredView3 {
            id: host
            objectName: "host"
            anchors.fill: parent
            name: "LoopCanvas3"
            properties: ({ session: sheet.session })
        }
    }
}
