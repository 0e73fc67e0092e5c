import QtQuick
import Quillmar.Frame
import Quillmar.Studio

// The desk as the window root hosts it, by its registered name.
Item {
    id: root
    property QtObject studio
    property string skinName: "candy"
    width: 1280
    height: 800
    Skin.skin: skinName

    RegisteredView3 {
        objectName: "host"
        anchors.fill: parent
        name: "Rack"
        properties: ({ studio: root.studio })
    }
}
