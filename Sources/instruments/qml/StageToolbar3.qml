import QtQuick
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.Instruments

// The stage's toolbar: the MIDI keyboard button with its panel, the guitar and bass controls, and the
// instrument's nameplate.
Item {
    id: root
    property QtObject model
    property QtObject stage
    // The window's phase, active unless the host says otherwise.
    property bool active: true
    readonly property bool compact: (root.model ? root.model.compactStage : false) && width < 395
    implicitHeight: root.model && root.model.compactStage ? 28 : 44

    PerformanceMIDI {
        id: midi
        stage: root.stage
        active: root.active
    }

    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: root.width < 520 ? 2 : root.width < 760 ? 4 : 7
        Pad {
            id: midiButton
            objectName: "midiButton"
            text: root.compact ? "" : "MIDI"
            symbol: midi.symbol
            on: midi.connected
            h: root.implicitHeight
            Accessible.name: root.stage && root.stage.enMode ? "MIDI keyboard" : "MIDI 键盘"
            Accessible.description: midi.label
            onClicked: midi.open()
        }
        StageStringControls3 {
            objectName: "stringControls"
            stage: root.stage
            visible: root.model && (root.model.track === 1 || root.model.track === 2)
            // The wide layout shows the per-string editors beside the chord menu.
            compact: root.model ? root.model.compactStage : true
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "nameplate"
            text: root.model ? root.model.nameplate : ""
            color: root.Skin.titleInk
            font.pixelSize: 15
            font.weight: Font.Black
            font.letterSpacing: 1.3
            font.family: root.Skin.heading === "serif" ? "Noto Serif CJK SC" : font.family
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    Popup {
        objectName: "midiPanel"
        visible: midi.showing
        y: root.height
        padding: 12
        onClosed: midi.showing = false
        background: Rectangle { color: root.Skin.panel; radius: 10; border.color: root.Skin.outline }
        StageMIDIPanel3 { midi: midi }
    }
}
