import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Instruments

// The piano options: voice, practice, key letters, hold with the octave, velocity and the tone panel.
ColumnLayout {
    id: panel
    required property StageControls3 controls
    objectName: "pianoOptions"
    width: 248
    spacing: 12

    RowLayout {
        StageVoiceMenu3 { controls: panel.controls; buttonHeight: panel.controls.buttonHeight }
        Item { Layout.fillWidth: true }
        Button {
            objectName: "optionsDone"
            flat: true
            palette.buttonText: panel.Skin.accent
            palette.windowText: panel.Skin.accent
            text: (panel.controls.english ? "Done" : "完成")
            onClicked: panel.controls.options = false
        }
    }
    RowLayout {
        Pad {
            objectName: "optionsPractice"
            text: (panel.controls.english ? "Practice" : "练一句")
            symbol: "ear"
            h: 32
            enabled: !panel.controls.busy
            onClicked: panel.controls.openPractice()
        }
        Pad {
            objectName: "optionsKeyHints"
            text: (panel.controls.english ? "Key hints" : "电脑键位")
            symbol: "keyboard"
            on: panel.controls.keyHints
            h: 32
            Accessible.description: panel.controls.keyHints ? (panel.controls.english ? "On" : "开") : (panel.controls.english ? "Off" : "关")
            onClicked: panel.controls.toggleKeyHints()
        }
    }
    RowLayout {
        Pad {
            objectName: "optionsHold"
            text: (panel.controls.english ? "Hold" : "延音")
            on: panel.controls.sustain
            h: 30
            onClicked: panel.controls.toggleSustain()
        }
        Item { Layout.fillWidth: true }
        StageKeyControls3 { controls: panel.controls }
    }
    RowLayout {
        Text {
            text: (panel.controls.english ? "Velocity" : "力度")
            color: panel.Skin.titleInk
            font.pixelSize: 12
        }
        Slider {
            objectName: "optionsVelocity"
            Layout.fillWidth: true
            from: 1
            to: 127
            stepSize: 1
            value: panel.controls.velocity
            Accessible.name: (panel.controls.english ? "Velocity" : "力度")
            onMoved: panel.controls.setVelocityValue(value)
        }
        Text {
            text: panel.controls.velocity
            color: panel.Skin.titleInk
            font.pixelSize: 12
        }
    }
    Pad {
        objectName: "optionsTone"
        text: (panel.controls.english ? "Tone" : "音色")
        symbol: "slider.horizontal.3"
        h: 30
        onClicked: panel.controls.openTone()
    }
}
