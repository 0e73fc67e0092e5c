import QtQuick
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.Instruments

// The piano voice menu: its face names the song's voice; the current voice carries a check mark.
StudioMenuStyle3 {
    id: face
    required property StageControls3 controls
    property real buttonHeight: controls.buttonHeight
    objectName: "voiceMenu"
    text: controls.voiceTitle
    symbol: "pianokeys"
    padding: 0
    menu: menu
    contentItem: Face {
        text: face.text
        symbol: face.symbol
        on: true
        h: face.buttonHeight
    }
    ToolTip.visible: hovered
    ToolTip.text: (controls.english ? "Choose piano sound" : "切换钢琴音色")
    Menu {
        id: menu
        Repeater {
            model: face.controls.voiceTitles
            MenuItem {
                required property int index
                required property string modelData
                text: modelData
                icon.source: index === face.controls.voice ? Symbols.source("checkmark", palette.text) : ""
                onTriggered: face.controls.chooseVoice(index)
            }
        }
    }
}
