import QtQuick
import Quillmar.Frame

// One knob of a pedal: a vertical drag (125 pt sweep the range) taken once the move is mainly vertical,
// a double click back to `reset`, and ±0.02 steps for assistive technology. Each gesture calls `begin`
// once, then `change` with values kept within 0 … 1.
Item {
    id: dial

    property string title
    property real value
    property string readout
    property real reset
    signal begin()
    signal change(real value)

    // The value when the drag was taken; NaN while no drag is under way.
    property real initial: NaN
    readonly property bool dragging: !isNaN(initial)
    // Where the press was, in global coordinates.
    property point pressed: Qt.point(0, 0)

    function clamp(v) { return v <= 0 ? 0 : v > 1 ? 1 : v }
    function step(by) {
        dial.begin()
        dial.change(clamp(dial.value + by))
    }

    implicitWidth: 56
    implicitHeight: column.implicitHeight

    Accessible.role: Accessible.Slider
    Accessible.name: title
    Accessible.description: readout
    Accessible.onIncreaseAction: step(0.02)
    Accessible.onDecreaseAction: step(-0.02)

    Column {
        id: column
        width: parent.width
        spacing: 2

        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: dial.title
            color: "white"
            font.pixelSize: 11
            font.weight: Font.DemiBold
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 8
            elide: Text.ElideNone
            Accessible.ignored: true
        }

        Handle3 {
            active: dial.dragging
            anchors.horizontalCenter: parent.horizontalCenter
            Item {
                objectName: "knob"
                width: 41
                height: 41
                Rectangle { anchors.fill: parent; radius: width / 2; color: Qt.rgba(0, 0, 0, 0.7) }
                Canvas {
                    id: arcs
                    anchors.fill: parent
                    property real shown: dial.value
                    onShownChanged: requestPaint()
                    onPaint: {
                        const ctx = getContext("2d")
                        ctx.reset()
                        const c = width / 2
                        const r = c - 2
                        const from = Math.PI * 0.75
                        ctx.lineWidth = 1.5
                        ctx.strokeStyle = Qt.rgba(1, 1, 1, 0.28)
                        ctx.beginPath()
                        ctx.arc(c, c, r, from, from + Math.PI * 1.5)
                        ctx.stroke()
                        ctx.strokeStyle = "white"
                        ctx.beginPath()
                        ctx.arc(c, c, r, from, from + Math.PI * 1.5 * dial.clamp(shown))
                        ctx.stroke()
                    }
                }
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 5
                    radius: width / 2
                    gradient: Gradient {
                        GradientStop { position: 0; color: "#60605E" }
                        GradientStop { position: 0.5; color: "#1B1B19" }
                        GradientStop { position: 1; color: "#090908" }
                    }
                }
                Item {
                    anchors.fill: parent
                    rotation: dial.clamp(dial.value) * 270 - 135
                    Rectangle { x: parent.width / 2 - 1; y: parent.height / 2 - 9 - 5.5; width: 2; height: 11; radius: 1; color: "white" }
                }
            }
        }

        Text {
            objectName: "readout"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: dial.readout
            color: dial.dragging ? Skins.gold : "white"
            font.pixelSize: 10
            font.bold: true
            font.family: "monospace"
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 7
            Accessible.ignored: true
        }

    }

    MouseArea {
        objectName: "dialArea"
        anchors.fill: parent
        preventStealing: true
        onPressed: (mouse) => { dial.pressed = mapToGlobal(mouse.x, mouse.y) }
        onPositionChanged: (mouse) => {
            const at = mapToGlobal(mouse.x, mouse.y)
            const dx = at.x - dial.pressed.x
            const dy = at.y - dial.pressed.y
            if (Math.hypot(dx, dy) < 3 && !dial.dragging) return
            if (!dial.dragging) {
                if (Math.abs(dx) >= Math.abs(dy)) return
                dial.initial = dial.value
                dial.begin()
            }
            dial.change(dial.clamp(dial.initial + dy / -125))
        }
        onReleased: dial.initial = NaN
        onCanceled: dial.initial = NaN
        onDoubleClicked: {
            dial.begin()
            dial.change(dial.reset)
        }
    }
}
