import QtQuick
import Quillmar.Frame
import Quillmar.Studio

// The note editor as the dock hosts it: found by its view name, given the desk and the canvas height.
Rectangle {
    id: sheet
    property string skin: "classic"
    property QtObject desk
    property int viewWidth: 960
    property int viewHeight: 580
    property real pianoHeight: 320
    Skin.skin: skin
    width: viewWidth + 20
    height: viewHeight + 20
    color: Skin.base

    RegisteredView3 {
        id: host
        objectName: "host"
        x: 10
        y: 10
        width: sheet.width - 20
        height: sheet.height - 20
        name: "NoteEdit3"
        properties: ({ desk: sheet.desk, pianoHeight: sheet.pianoHeight })
    }
}
