import QtQuick
import Quillmar.Frame
import Quillmar.Instruments

// The voice track's stage: a microphone sign, one line of explanation, the last take's levels and the
// record button.
Item {
    id: root
    property QtObject stage
    readonly property bool english: stage ? stage.enMode : false

    Column {
        anchors.centerIn: parent
        width: parent.width
        spacing: 18
        Symbol {
            name: "mic.fill"
            size: 34
            color: "#E5484D"
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Text {
            objectName: "voiceText"
            text: root.english ? "Record from selected bar and replace voice" : "从所选小节录入，完成后替换原人声"
            color: root.Skin.titleInk
            font.pixelSize: 14
            anchors.horizontalCenter: parent.horizontalCenter
        }
        VoiceStrip3 {
            objectName: "voiceStrip"
            stage: root.stage
            width: parent.width
            height: 65
            visible: hasTake
            color: (root.Skin.skin, root.Skin.track(4))
        }
        Pad {
            objectName: "voiceButton"
            text: root.stage && root.stage.rec ? (root.english ? "Stop" : "停止")
                                                : (root.english ? "Record voice" : "录制人声")
            symbol: "record.circle"
            on: true
            h: 32
            anchors.horizontalCenter: parent.horizontalCenter
            onClicked: voice.press()
        }
    }
    VoiceAction3 { id: voice; stage: root.stage }
}
