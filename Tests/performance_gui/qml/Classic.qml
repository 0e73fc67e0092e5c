import QtQuick
import Quillmar.Frame
import Quillmar.Studio

// A classic song view by its registered name, as the performance desk hosts it. The panel is shown only
// while the stage's sheet is neither empty nor "blueprint", as the desk presents it.
Item {
    id: root
    property QtObject studio
    property string skinName: "candy"
    property string view: "Timeline"
    property var extra: ({})
    width: 1000
    height: 640
    Skin.skin: skinName

    Rectangle {
        anchors.fill: parent
        color: Skin.base
    }

    Loader {
        id: host
        objectName: "hostLoader"
        x: 10
        y: 10
        width: root.width - 20
        height: root.height - 20
        active: root.view !== "Panel"
                || (root.studio !== null && root.studio.sheet !== "" && root.studio.sheet !== "blueprint")
        sourceComponent: RegisteredView3 {
            objectName: "host"
            name: root.view
            properties: Object.assign({ studio: root.studio }, root.extra)
        }
    }
}
