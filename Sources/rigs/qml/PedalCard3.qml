import QtQuick
import Quillmar.Frame

// One pedal at 188 × 140 world points, scaled by the camera: power, title and remove on top, the
// parameters (three dials while open) in the middle, and the IN/OUT strip below.
Item {
    id: card

    required property var editor
    required property string key
    required property int index
    required property color sendColour
    readonly property bool open: { editor.revision; return editor.selectedNode === key && !editor.hasCable }
    readonly property bool on: { editor.revision; return editor.pedalOn(key) }
    readonly property color colour: { editor.revision; return editor.pedalColour(key) || Skin.accent }
    readonly property color ink: Skin.isLight ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, 1) : "white"
    readonly property bool moving: editor.moving === key

    objectName: "card." + key
    width: 188
    height: 140
    x: { editor.revision; return editor.screenX(key) - width / 2 }
    y: { editor.revision; return editor.screenY(key) - height / 2 }
    scale: editor.zoom
    transformOrigin: Item.Center
    z: moving ? 3 : 1
    opacity: on && !editor.bypass ? 1 : 0.66

    Rectangle {
        anchors.fill: parent
        radius: Skin.isCandy ? 18 : 9
        gradient: Gradient {
            GradientStop { position: 0; color: Skin.isClassic ? Qt.tint("#2A2C30", Qt.rgba(card.colour.r, card.colour.g, card.colour.b, 0.18)) : Qt.tint(Skin.surface, Qt.rgba(card.colour.r, card.colour.g, card.colour.b, 0.16)) }
            GradientStop { position: 1; color: Skin.isClassic ? "#141517" : Skin.panel }
        }
        border.color: card.open ? Skin.accent : Qt.rgba(card.colour.r, card.colour.g, card.colour.b, 0.8)
        border.width: card.open ? 2 : 1
    }

    // Title bar.
    Item {
        id: titleBar
        width: parent.width
        height: 44
        NodeHandle3 {
            objectName: "card.title"
            anchors.fill: parent
            editor: card.editor
            key: card.key
            onTapped: card.editor.select(card.key)
        }
        Row {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 4
            spacing: 4
            Item {
                objectName: "card.power"
                width: 44
                height: 44
                Accessible.role: Accessible.Button
                Accessible.name: card.editor.label(card.key) + " " + (card.editor.english ? "Power" : "电源")
                Accessible.description: card.on ? (card.editor.english ? "On" : "开") : (card.editor.english ? "Off" : "关")
                Accessible.onPressAction: card.editor.togglePower(card.key)
                Rectangle {
                    anchors.centerIn: parent
                    width: 29
                    height: 29
                    radius: width / 2
                    color: Skin.isLight ? "white" : Skin.isClassic ? Qt.rgba(0, 0, 0, 0.4) : Qt.rgba(0, 0, 0, 0.75)
                    Symbol {
                        anchors.centerIn: parent
                        name: "power"
                        size: 14
                        color: card.on ? card.sendColour : "grey"
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: card.editor.togglePower(card.key)
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: (card.index < 10 ? "0" : "") + card.index
                color: card.ink
                opacity: 0.7
                font: Fonts.font("monospaced", "regular", 10)
            }
            Text {
                objectName: "card.name"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 44 - 44 - 20 - 12
                text: { card.editor.revision; return card.editor.title(card.key) }
                color: card.ink
                font: Fonts.font("system", "bold", 14)
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 10
                elide: Text.ElideRight
            }
            Item {
                objectName: "card.remove"
                width: 44
                height: 44
                Accessible.role: Accessible.Button
                Accessible.name: (card.editor.english ? "Remove" : "移除") + " " + card.editor.label(card.key)
                Accessible.onPressAction: card.editor.remove(card.key)
                Symbol {
                    anchors.centerIn: parent
                    name: "xmark"
                    size: 12
                    color: card.ink
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: card.editor.remove(card.key)
                }
            }
        }
    }

    // Middle: the parameters button, or the three dials.
    Item {
        y: 44
        width: parent.width
        height: 76
        Item {
            visible: !card.open
            objectName: "card.parameters"
            anchors.centerIn: parent
            width: 140
            height: 76
            Accessible.role: Accessible.Button
            Accessible.name: card.editor.label(card.key) + " " + (card.editor.english ? "Parameters" : "调节参数")
            Accessible.onPressAction: card.editor.select(card.key)
            Column {
                anchors.centerIn: parent
                spacing: 5
                Symbol {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "slider.horizontal.3"
                    size: 20
                    color: card.colour
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: card.editor.english ? "Parameters" : "调节参数"
                    color: card.ink
                    font: Fonts.font("system", "regular", 11)
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: card.editor.select(card.key)
            }
        }
        Row {
            visible: card.open
            anchors.centerIn: parent
            spacing: 10
            Repeater {
                model: card.open ? 3 : 0
                PatchDial {
                    editor: card.editor
                    key: card.key
                }
            }
        }
    }

    // Bottom strip, the second drag handle.
    Item {
        y: 120
        width: parent.width
        height: 19
        NodeHandle3 {
            anchors.fill: parent
            editor: card.editor
            key: card.key
        }
        Text {
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            text: "IN"
            color: Skin.isLight ? Skin.muted : Qt.rgba(1, 1, 1, 0.64)
            font: Fonts.font("monospaced", "bold", 9)
        }
        Rectangle {
            anchors.centerIn: parent
            width: 52
            height: 4
            radius: 2
            color: card.colour
        }
        Text {
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            text: "OUT"
            color: Skin.isLight ? Skin.muted : Qt.rgba(1, 1, 1, 0.64)
            font: Fonts.font("monospaced", "bold", 9)
        }
    }
}
