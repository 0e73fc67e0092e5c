import QtQuick
import Quillmar.Frame
import Quillmar.Instruments

// The velocity fader: 0 … 1 over 1 … 127, with the stored number beside it.
Row {
    id: row
    required property StageControls3 controls
    spacing: 6
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: (row.controls.english ? "Velocity" : "力度")
        color: row.Skin.muted
        font.pixelSize: 11
    }
    Fader {
        objectName: "velocityFader"
        anchors.verticalCenter: parent.verticalCenter
        width: 92
        value: row.controls.velocity / 127
        onMoved: (v) => row.controls.setVelocityFraction(v)
    }
    Text {
        objectName: "velocityValue"
        anchors.verticalCenter: parent.verticalCenter
        text: row.controls.velocity
        color: row.Skin.accent
        font.pixelSize: 12
        font.weight: Font.Bold
    }
}
