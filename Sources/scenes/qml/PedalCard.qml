import QtQuick
import QtQuick.Controls
import Quillmar.Frame

// One pedal of the stage rig: its place, name and remove button; three knobs; the footswitch between the
// move buttons. A pedal that does not sound (off, or the rig bypassed) is drawn desaturated and dimmed.
Item {
    id: card

    required property QtObject board
    // One entry of the board's `pedals`.
    required property var pedal
    readonly property bool en: board.english
    readonly property bool live: pedal.live
    readonly property int last: board.count - 1

    objectName: "pedal." + pedal.position
    width: 190
    height: 138
    opacity: live ? 1 : 0.78

    // Off pedals are mixed towards their grey: the software renderer draws no shader effects.
    function tone(c) {
        if (live) return c
        const y = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b
        const s = 0.28
        return Qt.rgba(y + (c.r - y) * s, y + (c.g - y) * s, y + (c.b - y) * s, c.a)
    }

    Rectangle {
        id: body
        width: 190
        height: 136
        radius: 8
        clip: true
        color: card.tone(card.pedal.colour)
        Rectangle {
            anchors.fill: parent
            radius: 8
            opacity: 0.42
            gradient: Gradient {
                GradientStop { position: 0; color: "#969696" }
                GradientStop { position: 0.5; color: "#383838" }
                GradientStop { position: 1; color: "#080808" }
            }
        }
        // Scan lines every 3 pt.
        Repeater {
            model: Math.ceil(body.height / 3)
            delegate: Rectangle {
                required property int index
                y: index * 3
                width: body.width
                height: 0.5
                color: Qt.rgba(1, 1, 1, 0.06)
            }
        }

        Column {
            width: parent.width
            // Header.
            Rectangle {
                width: parent.width
                height: 27
                color: Qt.rgba(0, 0, 0, 0.29)
                Row {
                    anchors.fill: parent
                    anchors.leftMargin: 6
                    spacing: 3
                    Text {
                        objectName: "position"
                        width: 24
                        anchors.verticalCenter: parent.verticalCenter
                        text: (card.pedal.position + 1 < 10 ? "0" : "") + (card.pedal.position + 1)
                        color: Qt.rgba(1, 1, 1, 0.75)
                        font.pixelSize: 11
                        font.bold: true
                        font.family: "monospace"
                    }
                    Text {
                        objectName: "title"
                        width: parent.width - 24 - 26 - 12
                        anchors.verticalCenter: parent.verticalCenter
                        horizontalAlignment: Text.AlignHCenter
                        text: card.pedal.title
                        color: "white"
                        font.pixelSize: 13
                        font.weight: Font.Black
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 10
                    }
                    StudioPress3 {
                        objectName: "remove"
                        width: 26
                        height: 26
                        anchors.verticalCenter: parent.verticalCenter
                        Accessible.name: card.en ? "Remove pedal" : "移除效果器"
                        ToolTip.visible: hovered
                        ToolTip.text: Accessible.name
                        contentItem: Symbol {
                            name: "xmark"
                            size: 11
                            color: "white"
                        }
                        onClicked: card.board.remove(card.pedal.id)
                    }
                }
            }
            // Knobs.
            Item {
                width: parent.width
                height: 76
                Row {
                    anchors.centerIn: parent
                    spacing: 4
                    Repeater {
                        model: 3
                        delegate: PedalDial {
                            required property int index
                            objectName: "dial" + index
                            title: card.pedal.labels[index]
                            value: card.pedal.values[index]
                            readout: card.pedal.readouts[index]
                            reset: card.pedal.resets[index]
                            onBegin: card.board.begin()
                            onChange: (v) => card.board.setValue(card.pedal.id, index, v)
                        }
                    }
                }
            }
            // Footer.
            Item {
                width: parent.width
                height: 33
                Rectangle {
                    anchors.centerIn: parent
                    width: footer.width + 8
                    height: 31
                    radius: height / 2
                    color: Qt.rgba(0, 0, 0, 0.2)
                }
                Row {
                    id: footer
                    anchors.centerIn: parent
                    spacing: 4
                    StudioPress3 {
                        objectName: "earlier"
                        width: 35
                        height: 31
                        enabled: !card.board.linked && card.pedal.position > 0
                        opacity: card.pedal.position > 0 ? 1 : 0.28
                        Accessible.name: card.en ? "Move earlier" : "向前移"
                        ToolTip.visible: hovered
                        ToolTip.text: Accessible.name
                        contentItem: Symbol {
                            name: "chevron.left"
                            size: 12
                            color: "white"
                        }
                        onClicked: card.board.move(card.pedal.id, -1)
                    }
                    StudioPress3 {
                        objectName: "footswitch"
                        width: 85
                        height: 30
                        Accessible.name: card.en ? "Toggle pedal" : "开关效果器"
                        ToolTip.visible: hovered
                        ToolTip.text: Accessible.name
                        onClicked: card.board.toggle(card.pedal.id)
                        contentItem: Row {
                            spacing: 6
                            Item {
                                width: 8
                                height: 30
                                Rectangle {
                                    anchors.centerIn: parent
                                    width: card.live ? 14 : 8
                                    height: width
                                    radius: width / 2
                                    color: card.live ? Qt.rgba(0.2, 0.8, 0.3, 0.35) : "transparent"
                                }
                                Rectangle {
                                    objectName: "lamp"
                                    anchors.centerIn: parent
                                    width: 8
                                    height: 8
                                    radius: 4
                                    color: card.live ? Qt.rgba(167 / 255, 1, 146 / 255, 1) : Qt.rgba(20 / 255, 22 / 255, 18 / 255, 1)
                                }
                            }
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 20
                                height: 20
                                radius: 10
                                gradient: Gradient {
                                    GradientStop { position: 0; color: "#E1DED9" }
                                    GradientStop { position: 0.5; color: "#605D59" }
                                    GradientStop { position: 1; color: "#E1DED9" }
                                }
                                Rectangle {
                                    anchors.fill: parent
                                    anchors.margins: 4
                                    radius: width / 2
                                    gradient: Gradient {
                                        GradientStop { position: 0; color: "#858584" }
                                        GradientStop { position: 1; color: "#E5E0DA" }
                                    }
                                }
                            }
                            Text {
                                objectName: "state"
                                width: 24
                                anchors.verticalCenter: parent.verticalCenter
                                text: card.pedal.on ? "ON" : "OFF"
                                color: "white"
                                font.pixelSize: 10
                                font.weight: Font.Black
                            }
                        }
                    }
                    StudioPress3 {
                        objectName: "later"
                        width: 35
                        height: 31
                        enabled: !card.board.linked && card.pedal.position < card.last
                        opacity: card.pedal.position < card.last ? 1 : 0.28
                        Accessible.name: card.en ? "Move later" : "向后移"
                        ToolTip.visible: hovered
                        ToolTip.text: Accessible.name
                        contentItem: Symbol {
                            name: "chevron.right"
                            size: 12
                            color: "white"
                        }
                        onClicked: card.board.move(card.pedal.id, 1)
                    }
                }
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: "transparent"
            border.color: Qt.rgba(1, 1, 1, 0.25)
            border.width: 1
        }
    }
}
