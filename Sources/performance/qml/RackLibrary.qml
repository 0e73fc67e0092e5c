// The library button: opens the instrument library in the stage panel.
import QtQuick
import Quillmar.Frame
import Quillmar.Studio

Pad {
    required property QtObject rack
    required property QtObject studio
    objectName: "stage.library"
    text: studio && studio.enMode ? "Library" : "乐器库"
    symbol: "plus.circle.fill"
    on: true
    h: 35
    onClicked: rack.open("library")
}
