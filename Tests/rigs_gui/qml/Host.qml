import QtQuick
import Quillmar.Frame
import Quillmar.Studio

// A registered view found by its name, given `props`, in a skin.
Rectangle {
    id: host
    property string skin: "classic"
    property string name: "Blueprint"
    property var props: ({})
    Skin.skin: skin
    color: Skin.panel

    RegisteredView3 {
        objectName: "host"
        anchors.fill: parent
        name: host.name
        properties: host.props
    }
}
