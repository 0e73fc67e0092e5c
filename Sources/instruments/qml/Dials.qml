import QtQuick
import Quillmar.Frame
import Quillmar.Instruments

// The four tone knobs of the stage's track, with a reset.
Item {
    id: root
    property QtObject studio

    ToneDials3 { id: tones; stage: root.studio }

    Rectangle {
        anchors.fill: parent
        radius: 9
        gradient: Gradient {
            GradientStop { position: 0; color: root.Skin.skin === "classic" ? (tones.classical ? "#2A473A" : "#49251D") : root.Skin.surface }
            GradientStop { position: 0.5; color: root.Skin.skin === "classic" ? (tones.classical ? "#172A20" : "#211A18") : Qt.tint(root.Skin.surface, Qt.alpha(root.Skin.base, 0.5)) }
            GradientStop { position: 1; color: root.Skin.skin === "classic" ? (tones.classical ? "#12221C" : "#2D1C19") : root.Skin.base }
        }
    }

    Column {
        anchors.centerIn: parent
        spacing: 12
        Row {
            width: 132
            Text {
                text: tones.title
                color: root.Skin.accent
                font.pixelSize: 13
                font.weight: Font.DemiBold
                width: parent.width - reset.width
                elide: Text.ElideRight
                anchors.verticalCenter: parent.verticalCenter
            }
            Pad {
                id: reset
                objectName: "dialsReset"
                symbol: "arrow.counterclockwise"
                h: 26
                onClicked: tones.reset()
            }
        }
        Repeater {
            model: 2
            delegate: Row {
                required property int index
                readonly property int rowIndex: index
                spacing: 24
                Repeater {
                    model: 2
                    delegate: Column {
                        id: dial
                        required property int index
                        readonly property int tone: 2 * rowIndex + index
                        readonly property real value: tones.values[tone]
                        objectName: "dial" + tone
                        spacing: 3
                        Text {
                            text: tones.labels[dial.tone]
                            color: root.Skin.muted
                            font.pixelSize: 11
                            anchors.horizontalCenter: parent.horizontalCenter
                        }
                        ToneKnob3 {
                            width: 54
                            height: 54
                            index: dial.tone
                            value: dial.value
                            skin: root.Skin.skin
                            Accessible.role: Accessible.Dial
                            Accessible.name: tones.labels[dial.tone]
                            Accessible.description: tones.percent(dial.value)
                            DragHandler {
                                target: null
                                dragThreshold: 0
                                onTranslationChanged: if (active) tones.drag(dial.tone, translation.y)
                                onActiveChanged: if (!active) tones.end()
                            }
                        }
                        Text {
                            objectName: "dialValue" + dial.tone
                            text: tones.percent(dial.value)
                            color: root.Skin.muted
                            font.pixelSize: 11
                            anchors.horizontalCenter: parent.horizontalCenter
                        }
                    }
                }
            }
        }
    }
}
