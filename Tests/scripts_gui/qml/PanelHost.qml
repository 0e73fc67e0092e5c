import QtQuick
import Quillmar.Frame
import Quillmar.Studio

// A view found by its name, given `props`, at the size the test asks for.
Rectangle {
    id: host
    property string skin: "classic"
    property string name: "ScriptPanel"
    property var props: ({})
    Skin.skin: skin
    width: 690
    height: 570
    color: Skin.panel

    RegisteredView3 {
        objectName: "host"
        anchors.fill: parent
        name: host.name
        properties: host.props
    }
}
