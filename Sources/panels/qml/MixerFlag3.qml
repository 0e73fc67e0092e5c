import QtQuick
import Quillmar.Frame

// A strip's mute or solo button: 24 by 22 points, filled with its colour while on.
StudioPress3 {
    id: flag
    property string title
    property bool on: false
    property color tint
    property color ink
    implicitWidth: 24
    implicitHeight: 22
    background: Rectangle {
        x: 0; y: 0
        width: 24; height: 22
        radius: Skin.isCandy ? 12 : 4
        color: flag.on ? flag.tint
                       : (Skin.isLight ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, 0.10) : Qt.rgba(1, 1, 1, 0.10))
        Behavior on color { Motion3Color { kind: "selection" } }
    }
    contentItem: Text {
        text: flag.title
        font.bold: true
        font.pixelSize: 11
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: flag.on ? (Skin.isLight ? "white" : Skin.base) : Qt.rgba(flag.ink.r, flag.ink.g, flag.ink.b, 0.86)
    }
}
