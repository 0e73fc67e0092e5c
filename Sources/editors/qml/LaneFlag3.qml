import QtQuick
import Quillmar.Frame

// A header's mute or solo toggle: a 19-pt box, filled with its colour while on.
StudioPress3 {
    id: flag
    property string title
    property bool on: false
    property color tint
    property color ink
    implicitWidth: 23
    implicitHeight: 23
    background: Rectangle {
        x: 2; y: 2
        width: 19; height: 19
        radius: Skin.isCandy ? 12 : 4
        color: flag.on ? flag.tint
                       : (Skin.isLight ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, 0.095) : Qt.rgba(0, 0, 0, 0.38))
        Behavior on color { Motion3Color { kind: "selection" } }
    }
    contentItem: Text {
        text: flag.title
        font.bold: true
        font.pixelSize: 11
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: flag.on ? (Skin.isLight ? "white" : Skin.base) : Qt.rgba(flag.ink.r, flag.ink.g, flag.ink.b, 0.82)
    }
}
