import QtQuick
import Quillmar.Frame
import Quillmar.Studio

// A sheet as the window hosts it: found by its view name and given the desk.
Rectangle {
    id: host
    property string skin: "classic"
    property string name: "Script3"
    property QtObject desk
    Skin.skin: skin
    width: 930
    height: 680
    // The window's sheet background; a sheet that draws its own covers it.
    color: Skin.panel

    RegisteredView3 {
        objectName: "host"
        anchors.fill: parent
        name: host.name
        properties: ({ desk: host.desk })
    }
}
