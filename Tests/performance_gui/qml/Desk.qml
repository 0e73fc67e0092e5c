import QtQuick
import Quillmar.Frame
import Quillmar.Studio

// The desk as the window root hosts it, by its registered name. The desk keeps its skin in the user's
// settings; the host stores the skin a test asks for.
Item {
    id: root
    property QtObject studio
    property string skinName: "candy"
    property int phase: 0
    width: 1280
    height: 800

    RegisteredView3 {
        id: host
        objectName: "host"
        anchors.fill: parent
        name: "Rack"
        properties: ({ studio: root.studio })
    }
    Binding {
        target: host.item ? host.item.model : null
        property: "skin"
        value: root.skinName
    }
    Binding {
        target: host.item
        property: "scenePhase"
        value: root.phase
    }
}
