import QtQuick
import Quillmar.Frame

// The candy skins' mascot: a small square sweet with a face. Decoration only: no hits, not read aloud.
Item {
    id: root

    property int kind: 0

    implicitWidth: 30
    implicitHeight: 30
    Accessible.ignored: true

    readonly property real s: Math.min(width, height)
    readonly property var bodies: [["#FFD779", "#FFB35C"], ["#FFA6C6", "#FF7FA8"], ["#8AF1D5", "#4FCFAE"],
                                   ["#9CDAFF", "#62B6F0"], ["#D9B7FF", "#B58BF0"], ["#FFB798", "#FF8F6A"]]

    PanelShape {
        anchors.centerIn: parent
        width: root.s * 0.8 + 4
        height: root.s * 0.8 + 4
        pad: 2
        radius: root.s * 0.22
        fill: root.bodies[((root.kind % 6) + 6) % 6]
        border: ["white"]
        borderOpacity: 0.55
        borderWidth: Math.max(1, root.s * 0.04)
    }
    Repeater {
        model: 2
        Rectangle {
            width: root.s * 0.1
            height: root.s * 0.14
            radius: width / 2
            color: "#2C254C"
            x: root.width / 2 + (index === 0 ? -1 : 1) * root.s * 0.15 - width / 2
            y: root.height / 2 - root.s * 0.12
        }
    }
    Rectangle {
        width: root.s * 0.22
        height: root.s * 0.08
        radius: height / 2
        color: "#2C254C"
        x: (root.width - width) / 2
        y: root.height / 2 + root.s * 0.1
    }
}
