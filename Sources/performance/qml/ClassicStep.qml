import QtQuick
import QtQuick.Layouts
import Quillmar.Frame

// One stepper row of the song panel: the label, the value in the display readout and a stepper by 1
// within lo … hi.
RowLayout {
    id: row

    property string label
    property int value
    property int lo: 0
    property int hi: 0
    property color ink: "white"
    signal stepped(int value)

    spacing: 8

    Text {
        text: row.label
        color: row.ink
        font: Fonts.font("system", "regular", 15)
    }
    Item { Layout.fillWidth: true }
    Readout {
        objectName: "readout"
        text: String(row.value)
        size: 14
    }
    Pad {
        objectName: "down"
        text: "−"
        h: 28
        implicitWidth: 34
        enabled: row.value > row.lo
        onClicked: row.stepped(Math.max(row.value - 1, row.lo))
    }
    Pad {
        objectName: "up"
        text: "+"
        h: 28
        implicitWidth: 34
        enabled: row.value < row.hi
        onClicked: row.stepped(Math.min(row.value + 1, row.hi))
    }
}
