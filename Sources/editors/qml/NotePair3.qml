import QtQuick
import Quillmar.Frame

// A stepper of the note details: minus, the title, plus; each press is one commit.
Row {
    id: pair
    property string title
    signal step(int d)
    spacing: 3
    Pad { symbol: "minus"; h: 28; onClicked: pair.step(-1) }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: pair.title
        color: Skin.accent
        font: Fonts.font("monospaced", "regular", 11)
    }
    Pad { symbol: "plus"; h: 28; onClicked: pair.step(1) }
}
