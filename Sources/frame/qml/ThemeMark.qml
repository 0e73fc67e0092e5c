import QtQuick
import Quillmar.Frame

// The round emblem of a skin, drawn in that skin whatever the surroundings. Hidden from accessibility.
Item {
    id: root

    property string skin: "candy"

    Skin.skin: root.skin
    Accessible.ignored: true
    implicitWidth: 46
    implicitHeight: 46

    readonly property real d: Math.min(width, height)
    readonly property string family: Skin.family

    Image {
        visible: root.skin === "classic"
        anchors.fill: parent
        source: visible ? Symbols.artwork("Badge") : ""
        sourceSize: Qt.size(Math.ceil(root.width * 2), Math.ceil(root.height * 2))
        smooth: true
    }

    Item {
        visible: root.skin === "celadon"
        anchors.centerIn: parent
        width: root.d
        height: root.d
        PanelShape { anchors.fill: parent; radius: root.d / 2; fill: ["#99DECA", "#3E928F"] }
        PanelShape { anchors.fill: parent; anchors.margins: 3; radius: (root.d - 6) / 2; border: ["#E1EEE7"]; borderWidth: 1.5 }
        Symbol { anchors.centerIn: parent; name: "moon.stars.fill"; color: Skin.base; size: 21 }
    }

    Item {
        visible: root.family === "candy"
        anchors.centerIn: parent
        width: root.d
        height: root.d
        PanelShape { anchors.fill: parent; radius: root.d / 2; fill: Skin.ribbon }
        CandyBuddy { anchors.centerIn: parent; width: root.d * 0.72; height: root.d * 0.72; kind: 0 }
    }

    Item {
        visible: root.family === "light"
        anchors.centerIn: parent
        width: root.d
        height: root.d
        rotation: -8

        PanelShape {
            anchors.fill: parent
            anchors.margins: -4
            pad: 4
            radius: root.d / 2
            fill: [Skin.panel]
            border: [Skin.outline]
            borderOpacity: 0.65
            borderWidth: 1
            shadowColor: Qt.rgba(Skin.accent.r, Skin.accent.g, Skin.accent.b, 0.15)
            shadowRadius: 1
            shadowY: 2
        }

        Item {
            visible: root.skin === "rose"
            anchors.fill: parent
            Repeater {
                model: 5
                Item {
                    anchors.fill: parent
                    rotation: 72 * index
                    PanelShape {
                        x: root.d / 2 - 6
                        y: root.d / 2 - 8 - 8.5
                        width: 12
                        height: 17
                        radius: 6
                        fill: ["#FF97BA", "#D84880"]
                    }
                }
            }
            PanelShape {
                anchors.centerIn: parent
                width: 10
                height: 10
                pad: 0.5
                radius: 4.5
                fill: ["#FFDF82"]
                rim: "white"
                rimWidth: 1
            }
        }

        Symbol {
            visible: root.skin === "sky" || root.skin === "mint"
            anchors.centerIn: parent
            name: root.skin === "sky" ? "cloud.sun.fill" : "leaf.fill"
            color: root.skin === "sky" ? "#63A6DC" : "#32A47A"
            secondary: "#FFC557"
            size: 24
        }
    }
}
