import QtQuick
import Quillmar.Frame
import Quillmar.Instruments

// The wide toolbar's option group: the string controls or the key-mode buttons, the octave, the
// velocity and the tone panel, by instrument.
Row {
    id: row
    required property StageControls3 controls
    property QtObject stage
    objectName: "instrumentOptions"
    spacing: 7
    StageStringControls3 {
        anchors.verticalCenter: parent.verticalCenter
        visible: row.controls.groupLead === "strings"
        stage: row.stage
        compact: false
    }
    StageKeyMode3 {
        anchors.verticalCenter: parent.verticalCenter
        visible: row.controls.groupLead === "keyMode"
        controls: row.controls
    }
    StageKeyControls3 {
        anchors.verticalCenter: parent.verticalCenter
        visible: row.controls.groupOctave
        controls: row.controls
    }
    StageVelocity3 {
        anchors.verticalCenter: parent.verticalCenter
        visible: row.controls.groupVelocity
        controls: row.controls
    }
    Pad {
        objectName: "toneButton"
        anchors.verticalCenter: parent.verticalCenter
        symbol: "slider.horizontal.3"
        h: 25
        Accessible.name: (row.controls.english ? "Tone" : "音色")
        onClicked: row.controls.openTone()
    }
}
