import QtQuick
import Quillmar.Frame
import Quillmar.Instruments

// The stage's toolbar: the instrument's nameplate and the surface switches the track offers.
Item {
    id: root
    property QtObject model
    property QtObject stage
    implicitHeight: 44

    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 7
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
}
