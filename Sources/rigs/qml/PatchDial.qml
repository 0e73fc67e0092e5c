import QtQuick
import Quillmar.Frame

// One knob of an open pedal card: drag up to raise (132 points cover the range), double click for the
// kind's default, and one hundredth per accessibility step.
Column {
    id: dial

    required property var editor
    required property string key
    required property int index
    readonly property real value: { editor.revision; return editor.knob(key, index) }
    readonly property string valueText: { editor.revision; return editor.knobText(key, index) }
    readonly property string name: { editor.revision; return editor.knobLabel(key, index) }
    property bool dragging: false
    property real start: 0
    property real startY: 0

    function nudge(delta) {
        const next = Math.max(0, Math.min(1, Math.round((value + delta) * 1000) / 1000))
        if (next !== value) editor.setKnob(key, index, next)
    }

    objectName: "patchDial." + index
    width: 44
    spacing: 3
    Accessible.role: Accessible.Dial
    Accessible.name: editor.label(key) + " " + name
    Accessible.description: valueText
    Accessible.onIncreaseAction: nudge(0.01)
    Accessible.onDecreaseAction: nudge(-0.01)

    Text {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: dial.name
        color: Skin.isLight ? "#202739" : "white"
        font: Fonts.font("system", "medium", 11)
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 8
        elide: Text.ElideRight
        Accessible.ignored: true
    }
    Handle3 {
        active: dial.dragging
        anchors.horizontalCenter: parent.horizontalCenter
        Item {
            width: 40
            height: 40
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: Skin.isLight ? Skin.outline : "black"
            }
            Canvas {
                id: arc
                anchors.fill: parent
                property real value: dial.value
                property color ink: Skin.accent
                onValueChanged: requestPaint()
                onInkChanged: requestPaint()
                onPaint: {
                    const c = getContext("2d")
                    c.reset()
                    if (value <= 0) return
                    c.strokeStyle = ink
                    c.lineWidth = 2
                    c.beginPath()
                    const from = Math.PI * 0.75
                    c.arc(width / 2, height / 2, width / 2 - 3, from, from + Math.PI * 1.5 * value, false)
                    c.stroke()
                }
            }
            Rectangle {
                anchors.fill: parent
                anchors.margins: 5
                radius: width / 2
                gradient: Gradient {
                    GradientStop { position: 0; color: Skin.isClassic ? Qt.rgba(133 / 255, 133 / 255, 136 / 255, 1) : Skin.selected }
                    GradientStop { position: 0.5; color: Skin.isClassic ? Qt.rgba(48 / 255, 48 / 255, 53 / 255, 1) : Qt.tint(Skin.selected, Qt.rgba(0, 0, 0, 0.2)) }
                    GradientStop { position: 1; color: Skin.isClassic ? Qt.rgba(20 / 255, 20 / 255, 21 / 255, 1) : Skin.base }
                }
            }
            Item {
                anchors.fill: parent
                rotation: dial.value * 270 - 135
                Rectangle {
                    width: 2
                    height: 10
                    radius: 1
                    x: parent.width / 2 - 1
                    y: parent.height / 2 - 9 - 5
                    color: Skin.isLight ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, 1) : "white"
                }
            }
            MouseArea {
                objectName: "dial." + dial.index
                anchors.fill: parent
                preventStealing: true
                onPressed: mouse => {
                    dial.startY = mapToItem(null, mouse.x, mouse.y).y
                    dial.start = dial.value
                }
                onPositionChanged: mouse => {
                    const dy = mapToItem(null, mouse.x, mouse.y).y - dial.startY
                    if (!dial.dragging) {
                        if (Math.abs(dy) < 2) return
                        dial.dragging = true
                        dial.editor.adjusting(true)
                    }
                    dial.editor.setKnob(dial.key, dial.index, Math.max(0, Math.min(1, dial.start - dy / 132)))
                }
                onReleased: if (dial.dragging) {
                    dial.dragging = false
                    dial.editor.adjusting(false)
                }
                onCanceled: if (dial.dragging) {
                    dial.dragging = false
                    dial.editor.adjusting(false)
                }
                onDoubleClicked: dial.editor.resetKnob(dial.key, dial.index)
            }
        }
    }
    Text {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: dial.valueText
        color: Skin.accent
        font: Fonts.font("monospaced", "bold", 10)
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 7
        Accessible.ignored: true
    }
}
