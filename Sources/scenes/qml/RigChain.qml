import QtQuick
import Quillmar.Frame

// A rig's pedal chain: "Bypass", "Dry", or one chip per pedal in its kind's colour, faint when off.
Row {
    id: chain

    // The model's chain: form ("bypass", "dry" or "chips"), text, chips.
    property var rig: ({})
    property color quiet: "gray"

    spacing: 5

    Text {
        visible: chain.rig.form !== "chips"
        anchors.verticalCenter: parent.verticalCenter
        text: chain.rig.text || ""
        color: chain.quiet
        font.pixelSize: 12
    }
    Repeater {
        model: chain.rig.form === "chips" ? chain.rig.chips : []
        delegate: Rectangle {
            required property var modelData
            objectName: "chip"
            width: label.implicitWidth + 14
            height: 22
            radius: 4
            color: modelData.colour
            opacity: modelData.on ? 1 : 0.42
            Text {
                id: label
                anchors.centerIn: parent
                text: modelData.title
                color: "white"
                font.pixelSize: 11
                font.bold: true
            }
        }
    }
}
