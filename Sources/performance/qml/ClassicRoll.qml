// The piano roll of the stage's selected track: key rows on the left, one drawn grid per bar beside
// them. A tap picks a note, or the place for a new one, for the song panel's note details.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Performance

Item {
    id: root
    objectName: "ClassicRoll"

    property QtObject studio
    property alias zoom: roll.zoom
    readonly property alias roll: roll

    implicitWidth: 720
    implicitHeight: 520

    ClassicRoll3 {
        id: roll
        studio: root.studio
        areaWidth: area.width
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        RowLayout {
            objectName: "roll.header"
            Layout.fillWidth: true
            spacing: 8
            Pad { objectName: "roll.previous"; symbol: "chevron.left"; h: 32; implicitWidth: 40; onClicked: roll.previous() }
            Readout { objectName: "roll.position"; text: roll.position; size: 14 }
            Pad { objectName: "roll.next"; symbol: "chevron.right"; h: 32; implicitWidth: 40; onClicked: roll.next() }
            Item { Layout.fillWidth: true }
            Pad { objectName: "roll.zoomOut"; symbol: "minus.magnifyingglass"; h: 32; implicitWidth: 40; onClicked: roll.zoomOut() }
            Pad { objectName: "roll.zoomIn"; symbol: "plus.magnifyingglass"; h: 32; implicitWidth: 40; onClicked: roll.zoomIn() }
        }

        Item {
            id: area
            objectName: "roll.area"
            Layout.fillWidth: true
            Layout.fillHeight: true

            Text {
                objectName: "roll.hint"
                visible: roll.voice
                anchors.centerIn: parent
                width: parent.width - 24
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: roll.hint
                color: Skin.isLight ? "#202739" : "white"
                font: Fonts.font("system", "regular", 15)
            }

            // Rebuilt whenever the track changes, which scrolls it afresh.
            Loader {
                id: pane
                anchors.fill: parent
                active: !roll.voice && root.studio !== null
                sourceComponent: grids
                property int shownTrack: roll.track
                onShownTrackChanged: if (active) { active = false; active = Qt.binding(() => !roll.voice && root.studio !== null) }
            }
        }
    }

    Component {
        id: grids
        Flickable {
            id: vertical
            objectName: "roll.vertical"
            clip: true
            contentWidth: width
            contentHeight: roll.gridHeight
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            // The first placing waits for the pane's real size.
            property bool placed: false
            function place() {
                if (placed || height <= 0 || bars.width <= 0) return
                placed = true
                contentY = Math.max(0, Math.min(roll.centreY() - height / 2, contentHeight - height))
                bars.positionViewAtIndex(roll.bar, ListView.Beginning)
            }
            onHeightChanged: place()
            onWidthChanged: place()
            Component.onCompleted: place()
            Connections {
                target: root.studio
                function onBarChanged() { bars.positionViewAtIndex(roll.bar, ListView.Beginning) }
            }

            Column {
                id: keys
                objectName: "roll.keys"
                width: 65
                Text {
                    width: 65
                    height: 32
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: roll.keyTitle
                    color: Skin.isLight ? "#202739" : "white"
                    font: Fonts.font("system", "regular", 11)
                }
                Repeater {
                    model: roll.high - roll.low + 1
                    StudioPress3 {
                        id: key
                        readonly property int pitch: roll.high - index
                        objectName: "key." + pitch
                        width: 65
                        height: 40
                        Accessible.name: label.text
                        contentItem: Item {
                            Rectangle {
                                width: 63
                                height: 39
                                radius: 3
                                color: roll.blackKey(key.pitch) ? Qt.rgba(20 / 255, 20 / 255, 20 / 255, 1)
                                                                : (roll.tick, roll.keyColor(key.pitch, Skin.skin))
                                Text {
                                    id: label
                                    anchors.centerIn: parent
                                    text: (roll.tick, roll.keyLabel(key.pitch))
                                    color: roll.blackKey(key.pitch) ? "white" : "black"
                                    font: Fonts.font("system", "bold", 12)
                                }
                            }
                        }
                        onClicked: roll.press(pitch)
                    }
                }
            }

            ListView {
                id: bars
                objectName: "roll.bars"
                x: 65
                width: vertical.width - 65
                height: roll.gridHeight
                orientation: ListView.Horizontal
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: roll.barCount
                cacheBuffer: 0
                highlightMoveDuration: 0
                ScrollBar.horizontal: ScrollBar {}
                delegate: ClassicRollBar3 {
                    objectName: "roll.bar." + index
                    roll: root.roll
                    bar: index
                    skin: Skin.skin
                    width: 16 * roll.step
                    height: roll.gridHeight
                }
            }
        }
    }
}
