import QtQuick
import Quillmar.Frame

// The display-style readout of a text, 33 high, in the skin's display look.
Item {
    id: root

    property string text
    property real size: 15

    readonly property bool classic: Skin.skin === "classic"

    implicitWidth: label.implicitWidth + 20
    implicitHeight: 33

    PanelShape {
        anchors.fill: parent
        radius: root.classic ? 5 : Skin.isCandy ? 13 : 7
        fill: root.classic ? ["#B99661", "#F2D6A3", "#E5C184", "#BF9258"] : [Skin.base]
        border: root.classic ? [] : [Skin.outline]
        borderOpacity: 0.65
        borderWidth: 1
    }

    // The engraved line and the rim of the brass display.
    PanelShape {
        visible: root.classic
        anchors.fill: parent
        anchors.margins: 1
        pad: 1
        radius: 4
        rim: Qt.rgba(0x6A / 255, 0x46 / 255, 0x1D / 255, 0.7)
        rimWidth: 0.8
    }
    PanelShape {
        visible: root.classic
        anchors.fill: parent
        anchors.margins: -1
        pad: 1
        radius: 5
        rim: "black"
        rimWidth: 1.4
    }

    Text {
        id: label
        anchors.centerIn: parent
        text: root.text
        textFormat: Text.PlainText
        maximumLineCount: 1
        color: root.classic ? "#342112" : Skin.accent
        font: Fonts.font(root.classic || Skin.skin === "celadon" ? "serif" : "rounded", "bold", root.size)
    }
}
