import QtQuick
import Quillmar.Frame
import Quillmar.Studio

// The insert sheet as the studio window hosts it: found by its view name and given the desk.
Rectangle {
    id: sheet
    property string skin: "classic"
    property QtObject desk
    Skin.skin: skin
    width: 600
    height: 600
    color: Skin.base

    RegisteredView3 {
        id: host
        objectName: "host"
        anchors.fill: parent
        anchors.margins: 10
        name: "InsertPanel3"
        properties: ({ desk: sheet.desk })
    }
}
