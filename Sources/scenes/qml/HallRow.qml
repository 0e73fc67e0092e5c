import QtQuick
import QtQuick.Controls
import Quillmar.Frame

// One slider row of the reverb panel: label, slider and read-out in the row's colour. The first value of
// a drag takes the panel's one step (the model's), the end of the drag ends it.
Item {
    id: row

    property string label
    property real value
    property string readout
    property color tint: Skin.accent
    property color ink: "white"
    signal moved(real value)
    signal ended()

    implicitWidth: 255
    implicitHeight: Math.max(32, slider.implicitHeight)

    Row {
        anchors.fill: parent
        spacing: 8

        Text {
            width: 85
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            color: row.ink
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 9
            font.pixelSize: 13
            elide: Text.ElideRight
        }
        Slider {
            id: slider
            objectName: "slider"
            width: Math.max(80, row.width - 85 - 48 - 16)
            anchors.verticalCenter: parent.verticalCenter
            from: 0
            to: 1
            value: row.value
            palette.highlight: row.tint
            Accessible.name: row.label
            onMoved: row.moved(value)
            onPressedChanged: if (!pressed) row.ended()
        }
        Text {
            objectName: "readout"
            width: 48
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignRight
            text: row.readout
            color: row.tint
            font.pixelSize: 11
            font.bold: true
            font.family: "monospace"
        }
    }
}
