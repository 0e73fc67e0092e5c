import QtQuick
import Quillmar.Frame

// The frame's on/off switch: a skin-coloured track whose knob sits at the end when on, then its label.
// It takes the press style, toggles by click, Space or Enter, and one that waits for something dims
// as the panel buttons do.
StudioPress3 {
    id: control

    property real h: 20
    property color ink: Skin.titleInk

    checkable: true
    spacing: 8
    font: Fonts.font(Skin.isCandy ? "rounded" : "system", "semibold", 13)
    focusPolicy: Qt.StrongFocus

    Accessible.role: Accessible.CheckBox
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: checked

    readonly property bool waiting: !enabled && parent !== null && parent.enabled

    contentItem: Row {
        spacing: control.spacing
        opacity: control.waiting ? 0.4 : 1

        Rectangle {
            id: track
            objectName: control.objectName !== "" ? control.objectName + ".track" : ""
            anchors.verticalCenter: parent.verticalCenter
            width: Math.round(control.h * 1.8)
            height: control.h
            radius: height / 2
            color: control.checked ? Skin.accent : (Skin.isLight ? Qt.darker(Skin.panel, 1.12) : Skin.base)
            border.color: control.visualFocus ? Skin.accent : Skin.outline
            border.width: control.visualFocus ? 2 : 1
            Behavior on color { Motion3Color { kind: "selection" } }

            Rectangle {
                width: control.h - 4
                height: width
                radius: width / 2
                y: 2
                x: control.checked ? track.width - width - 2 : 2
                color: Skin.isLight || control.checked ? "white" : Skin.muted
                border.color: Qt.rgba(0, 0, 0, 0.18)
                Behavior on x { Motion3Number { kind: "selection" } }
            }
        }

        Text {
            visible: control.text !== ""
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            textFormat: Text.PlainText
            font: control.font
            color: control.ink
        }
    }
}
