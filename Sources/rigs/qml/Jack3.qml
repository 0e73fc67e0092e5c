import QtQuick
import Quillmar.Frame

// A node's connection point on its port: drag out a cable (beyond 4 points) and drop it on another
// jack, or tap this jack and then the other end.
Item {
    id: jack

    required property var editor
    required property var graph
    required property string key
    required property bool send
    required property color sendColour
    required property color receiveColour
    readonly property bool picked: { editor.revision; return editor.picked === key + (send ? ":send" : ":receive") }
    readonly property bool connected: { editor.revision; return editor.jackConnected(key, send) }
    readonly property color ink: picked ? Skin.accent : send ? sendColour : receiveColour
    readonly property color hollow: Skin.isLight ? "white" : "#0B0F14"
    property point pressAt
    property bool moved: false

    objectName: "jack." + key + (send ? ".send" : ".receive")
    width: 44
    height: 44
    x: { editor.revision; return editor.portX(key, send) - width / 2 }
    y: { editor.revision; return editor.portY(key, send) - height / 2 }
    z: 8

    Accessible.role: Accessible.Button
    Accessible.name: editor.label(key) + " " + (send ? (editor.english ? "Output" : "输出") : (editor.english ? "Input" : "输入"))
    Accessible.description: picked ? (editor.english ? "Selected" : "已选择")
                                   : connected ? (editor.english ? "Connected" : "已连接") : (editor.english ? "Unconnected" : "未连接")
    Accessible.onPressAction: editor.jackTapped(key, send)

    Rectangle {
        anchors.centerIn: parent
        width: 29
        height: 29
        radius: width / 2
        color: Qt.rgba(jack.ink.r, jack.ink.g, jack.ink.b, 0.4)
        opacity: 0.5
    }
    Rectangle {
        anchors.centerIn: parent
        width: 21
        height: 21
        radius: width / 2
        color: jack.hollow
    }
    Rectangle {
        anchors.centerIn: parent
        width: 13
        height: 13
        radius: width / 2
        color: jack.connected || jack.picked ? jack.ink : jack.hollow
        border.color: jack.ink
        border.width: 2
        Behavior on color { Motion3Color { kind: "selection" } }
    }
    MouseArea {
        anchors.fill: parent
        preventStealing: true
        onPressed: mouse => {
            // The hit area is round.
            if (Math.hypot(mouse.x - 22, mouse.y - 22) > 22) {
                mouse.accepted = false
                return
            }
            jack.pressAt = mapToItem(jack.graph, mouse.x, mouse.y)
            jack.moved = false
        }
        onPositionChanged: mouse => {
            const p = mapToItem(jack.graph, mouse.x, mouse.y)
            if (!jack.moved && Math.hypot(p.x - jack.pressAt.x, p.y - jack.pressAt.y) <= 4) return
            jack.moved = true
            jack.editor.jackMoved(jack.key, jack.send, p.x, p.y)
        }
        onReleased: mouse => {
            const p = mapToItem(jack.graph, mouse.x, mouse.y)
            if (jack.moved) jack.editor.jackDropped(jack.key, jack.send, p.x, p.y)
            else jack.editor.jackTapped(jack.key, jack.send)
            jack.moved = false
        }
    }
}
