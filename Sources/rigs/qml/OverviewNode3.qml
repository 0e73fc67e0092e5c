import QtQuick
import Quillmar.Frame

// One node of the zoomed-out graph: a tile in the node's colour that flies the camera to the node.
Item {
    id: node

    required property var editor
    required property string key
    required property int index
    readonly property bool terminal: key === "in" || key === "out"
    readonly property real zoom: editor.zoom
    readonly property real w: Math.max((terminal ? 108 : 188) * zoom, 1)
    readonly property real h: Math.max((terminal ? 92 : 140) * zoom, 1)
    readonly property color colour: terminal ? Skin.accent : Skin.track(Math.max(index - 1, 0))
    readonly property string title: { editor.revision; return editor.title(key) }
    readonly property string label: terminal
        ? (editor.english && w < 46 ? (key === "in" ? "IN" : "OUT") : title)
        : (h <= 51 && editor.kindsRepeat() ? index + " " + title : title)

    objectName: "overview." + key
    width: Math.max(w, 44)
    height: Math.max(h, 44)
    x: { editor.revision; return editor.screenX(key) - width / 2 }
    y: { editor.revision; return editor.screenY(key) - height / 2 }
    z: 1
    Accessible.role: Accessible.Button
    Accessible.name: (editor.english ? "Zoom to edit" : "放大编辑") + " " + editor.label(key)
    Accessible.onPressAction: editor.focus(key)

    Rectangle {
        anchors.centerIn: parent
        width: node.w
        height: node.h
        radius: 8
        color: Skin.panel
        border.color: node.colour
        border.width: 1.4
        clip: true
        Column {
            anchors.centerIn: parent
            width: parent.width - 4
            spacing: 3
            Text {
                visible: !node.terminal && node.h > 51
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: (node.index < 10 ? "0" : "") + node.index
                color: node.colour
                font: Fonts.font("monospaced", "regular", 10)
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: node.label
                color: node.colour
                font: Fonts.font("system", "bold", 13)
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 8
                elide: Text.ElideRight
            }
            Text {
                visible: !node.terminal && node.h > 73 && !node.editor.pedalOn(node.key)
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: node.editor.english ? "Bypassed" : "旁通"
                color: node.colour
                font: Fonts.font("system", "regular", 10)
            }
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: node.editor.focus(node.key)
    }
}
