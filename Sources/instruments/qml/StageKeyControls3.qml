import QtQuick
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.Instruments

// The computer keyboard's octave: lower, the octave's C, raise.
Row {
    id: row
    required property StageControls3 controls
    spacing: 4
    objectName: "keyControls"
    ToolTip.visible: hover.hovered
    ToolTip.text: (controls.english ? "White A–K / Q–I   ·   Black C V B N M / 2 3 5 6 7   ·   Shift for sharps   ·   Z / X octave" : "白键 A–K / Q–I  ·  黑键 C V B N M / 2 3 5 6 7  ·  Shift 升半音  ·  Z / X 换八度")
    HoverHandler { id: hover }

    Symbol {
        anchors.verticalCenter: parent.verticalCenter
        name: "keyboard"
        color: row.Skin.muted
    }
    Pad {
        objectName: "octaveDown"
        symbol: "minus"
        h: 24
        enabled: row.controls.lowerEnabled
        Accessible.name: (row.controls.english ? "Lower octave" : "降低八度")
        onClicked: row.controls.lowerOctave()
    }
    Text {
        objectName: "octaveText"
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(24, implicitWidth)
        horizontalAlignment: Text.AlignHCenter
        text: row.controls.octaveText
        color: row.Skin.titleInk
        font.pixelSize: 11
        font.weight: Font.Bold
    }
    Pad {
        objectName: "octaveUp"
        symbol: "plus"
        h: 24
        enabled: row.controls.raiseEnabled
        Accessible.name: (row.controls.english ? "Higher octave" : "升高八度")
        onClicked: row.controls.raiseOctave()
    }
}
