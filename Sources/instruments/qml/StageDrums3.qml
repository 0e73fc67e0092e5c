import QtQuick
import Quillmar.Frame
import Quillmar.Strings
import Quillmar.Instruments

// The drum stage: the kit picture, struck where its drums are drawn, and the eleven pads beside or below
// it when there is room.
Item {
    id: root
    property QtObject stage
    readonly property var layout: DrumLayouts.layout(width, height)

    Flow {
        anchors.centerIn: parent
        flow: root.layout.kind === "stacked" ? Flow.TopToBottom : Flow.LeftToRight
        spacing: root.layout.kind === "stacked" ? 6 : 10
        width: root.layout.kind === "stacked" ? root.layout.kitWidth : root.layout.kitWidth + root.layout.padsWidth + 10
        height: root.layout.kind === "stacked" ? root.layout.kitHeight + root.layout.padsHeight + 6 : root.layout.kitHeight

        Item {
            id: kitArea
            objectName: "kit"
            width: root.layout.kitWidth
            height: root.layout.kitHeight
            readonly property real f: Math.min(2 * height, width)
            readonly property real buddy: Math.min(Math.max((width - f) * 0.42, 0), height * 0.45)
            Row {
                visible: root.Skin.isCandy && kitArea.buddy > 0
                anchors.centerIn: parent
                CandyBuddy { kind: 1; width: kitArea.buddy; height: kitArea.buddy; anchors.verticalCenter: parent.verticalCenter }
                Item { width: kitArea.f; height: 1 }
                CandyBuddy { kind: 2; width: kitArea.buddy; height: kitArea.buddy; anchors.verticalCenter: parent.verticalCenter }
            }
            Item {
                width: kitArea.f
                height: kitArea.f / 2
                anchors.centerIn: parent
                KitCanvas3 {
                    anchors.fill: parent
                    stage: root.stage
                    skin: root.Skin.skin
                }
                PlaySurface {
                    objectName: "kitSurface"
                    anchors.fill: parent
                    stage: root.stage
                    Component.onCompleted: useKit()
                }
            }
        }

        PadBoard3 {
            id: board
            objectName: "pads"
            visible: root.layout.kind !== "kitOnly"
            width: root.layout.padsWidth
            height: root.layout.padsHeight
            stage: root.stage
            Repeater {
                model: board.pads
                delegate: Rectangle {
                    required property var modelData
                    objectName: "pad" + modelData.drum
                    x: modelData.x
                    y: modelData.y
                    width: modelData.width
                    height: modelData.height
                    radius: 10
                    color: modelData.lit ? (root.Skin.skin, root.Skin.track(modelData.drum)) : root.Skin.surface
                    border.width: 1.5
                    border.color: Qt.alpha((root.Skin.skin, root.Skin.track(modelData.drum)), 0.8)
                    readonly property color ink: modelData.lit ? root.Skin.base : root.Skin.isLight ? "#202739" : "white"
                    Column {
                        anchors.centerIn: parent
                        spacing: 3
                        Text {
                            objectName: "padName"
                            text: modelData.name
                            font.bold: true
                            color: parent.parent.ink
                            anchors.horizontalCenter: parent.horizontalCenter
                        }
                        Text {
                            text: modelData.letter
                            font.family: "monospace"
                            font.pixelSize: 11
                            color: parent.parent.ink
                            anchors.horizontalCenter: parent.horizontalCenter
                        }
                    }
                }
            }
            PlaySurface {
                id: padSurface
                objectName: "padSurface"
                anchors.fill: parent
                stage: root.stage
            }
            Component.onCompleted: attach(padSurface)
        }
    }
}
