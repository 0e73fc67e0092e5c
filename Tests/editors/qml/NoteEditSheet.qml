import QtQuick
import Quillmar.Frame
import Quillmar.Studio

// The note editor as the dock hosts it: found by its view name, given the desk and the canvas height.
Rectangle {
    id: sheet
    property string skin: "classic"
    property QtObject desk
    Skin.skin: skin
    width: 980
    height: 600
    color: Skin.base

    RegisteredView3 {
        id: host
        objectName: "host"
        x: 10
        y: 10
        width: sheet.width - 20
        height: sheet.height - 20
        name: "NoteEdit3"
        properties: ({ desk: sheet.desk, pianoHeight: 320 })
    }
}
