// The track timeline of the stage song: track heads on the left, then the section loops, the chord
// ruler and one lane per visible track, drawn in chunks of six bars that are made only in view; under
// it the compact fader row and the controls row.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Performance

Item {
    id: root
    objectName: "ClassicTimeline"

    property QtObject studio
    property alias small: line.small
    property alias rows: line.rows
    readonly property alias timeline: line
    readonly property bool en: studio ? studio.enMode : false
    readonly property bool candy: Skin.isCandy
    readonly property bool classicSkin: Skin.skin === "classic"
    readonly property bool classical: line.classical
    readonly property color ink: Skin.isLight ? "#202739" : "white"

    implicitWidth: 900
    implicitHeight: body.implicitHeight

    ClassicTimeline3 {
        id: line
        studio: root.studio
        width: root.width
    }

    ColumnLayout {
        id: body
        width: root.width
        spacing: 6

        RowLayout {
            objectName: "timeline.main"
            Layout.fillWidth: true
            spacing: 6

            // Heads.
            Column {
                id: heads
                objectName: "timeline.heads"
                Layout.preferredWidth: line.headWidth
                Layout.alignment: Qt.AlignTop
                // Level with the scroll area's top padding, so each head meets its lane.
                topPadding: 2
                spacing: 0

                Item {
                    width: line.headWidth
                    height: 26
                    RowLayout {
                        visible: line.paging
                        anchors.fill: parent
                        Pad { objectName: "timeline.pageUp"; symbol: "chevron.up"; h: 25; implicitWidth: 36; onClicked: line.pageUp() }
                        Text {
                            objectName: "timeline.pageText"
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignHCenter
                            text: line.pageText
                            color: root.ink
                            opacity: 0.7
                            font: Fonts.font("system", "regular", 12)
                        }
                        Pad { objectName: "timeline.pageDown"; symbol: "chevron.down"; h: 25; implicitWidth: 36; onClicked: line.pageDown() }
                    }
                    Text {
                        visible: !line.paging
                        objectName: "timeline.caption"
                        anchors.verticalCenter: parent.verticalCenter
                        text: line.pageText
                        color: root.ink
                        opacity: 0.7
                        font: Fonts.font("system", "regular", 12)
                    }
                }
                Text {
                    width: line.headWidth
                    height: 28
                    verticalAlignment: Text.AlignVCenter
                    text: root.en ? "Track    Mute / Solo" : "音轨    静音 / 独奏"
                    color: root.ink
                    opacity: 0.7
                    font: Fonts.font("system", "regular", 12)
                }
                Repeater {
                    model: line.tracks
                    RowLayout {
                        id: head
                        required property var modelData
                        readonly property int track: modelData
                        readonly property color colour: (Skin.skin, Skin.track(track))
                        objectName: "head." + track
                        width: line.headWidth
                        height: line.h
                        spacing: 3

                        StudioPress3 {
                            objectName: "head.name." + head.track
                            Layout.fillWidth: true
                            Layout.preferredHeight: line.h - 5
                            Accessible.name: name.text
                            onClicked: line.selectTrack(head.track)
                            background: Rectangle {
                                radius: 6
                                color: root.studio && root.studio.track === head.track
                                       ? Qt.rgba(head.colour.r, head.colour.g, head.colour.b, 0.15) : "transparent"
                            }
                            contentItem: Item {
                                Row {
                                    anchors.centerIn: parent
                                    spacing: 4
                                    CandyBuddy {
                                        objectName: "head.buddy." + head.track
                                        visible: !root.small && root.candy
                                        kind: head.track % 3
                                        width: 23
                                        height: 23
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                    Symbol {
                                        objectName: "head.icon." + head.track
                                        visible: !root.small && !root.candy
                                        name: line.icon(head.track)
                                        color: head.colour
                                        size: 15
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                    Text {
                                        id: name
                                        text: (line.tick, line.trackName(head.track))
                                        color: head.colour
                                        fontSizeMode: Text.HorizontalFit
                                        minimumPixelSize: 13 * 0.65
                                        width: Math.min(implicitWidth, Math.max(line.headWidth - (root.small ? 70 : 160), 30))
                                        elide: Text.ElideRight
                                        font: Fonts.font(root.classicSkin && !line.classical ? "system" : Skin.heading,
                                                         "bold", 13)
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                }
                            }
                        }
                        Pad {
                            objectName: "head.mute." + head.track
                            text: "M"
                            h: 29
                            implicitWidth: 29
                            on: root.studio ? (line.tick, line.muted(head.track)) : false
                            onClicked: line.toggleMute(head.track)
                        }
                        Pad {
                            objectName: "head.solo." + head.track
                            text: "S"
                            h: 29
                            implicitWidth: 29
                            on: root.studio ? (line.tick, line.soloed(head.track)) : false
                            onClicked: line.toggleSolo(head.track)
                        }
                        Fader {
                            objectName: "head.fader." + head.track
                            visible: !root.small
                            Layout.preferredWidth: 64
                            value: root.studio ? (line.tick, line.volume(head.track)) : 0
                            onBegin: line.beginVolume()
                            onMoved: v => line.setVolume(head.track, v)
                        }
                    }
                }
            }

            // Sections, ruler and lanes.
            Flickable {
                id: scroller
                objectName: "timeline.scroller"
                Layout.fillWidth: true
                Layout.preferredHeight: lanes.height + 4
                Layout.alignment: Qt.AlignTop
                clip: true
                contentWidth: line.w * line.barCount
                contentHeight: height
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds

                // The least scroll that shows the newly selected bar, and only when the bar changes.
                Connections {
                    target: root.studio
                    function onBarChanged() {
                        if (!root.studio.follow) return
                        const x = root.studio.bar * line.w
                        if (x < scroller.contentX) scroller.contentX = x
                        else if (x + line.w > scroller.contentX + scroller.width)
                            scroller.contentX = Math.min(x + line.w - scroller.width,
                                                         Math.max(scroller.contentWidth - scroller.width, 0))
                    }
                }

                Rectangle {
                    width: Math.max(scroller.contentWidth, scroller.width)
                    height: scroller.height
                    radius: 6
                    color: Skin.base
                }

                Column {
                    id: lanes
                    y: 2
                    spacing: 0

                    Row {
                        objectName: "timeline.sections"
                        Repeater {
                            model: line.sections
                            StudioPress3 {
                                required property var modelData
                                required property int index
                                objectName: "section." + index
                                width: modelData.width
                                height: 26
                                onClicked: line.tapSection(index)
                                background: Rectangle {
                                    x: 1
                                    width: parent.width - 2
                                    height: 26
                                    radius: root.candy ? 11 : 5
                                    color: root.classicSkin ? (line.classical ? Qt.rgba(39 / 255, 66 / 255, 56 / 255, 1)
                                                                              : Qt.rgba(81 / 255, 38 / 255, 32 / 255, 1))
                                                            : Skin.selected
                                }
                                // In a short section the number and the loop mark give way, so the
                                // name is cut only where it cannot fit by itself.
                                contentItem: RowLayout {
                                    id: sectionRow
                                    readonly property bool roomy: width >= 39 + sectionNumber.implicitWidth + sectionName.implicitWidth
                                    spacing: 4
                                    Item { width: 6 }
                                    Text {
                                        id: sectionNumber
                                        visible: sectionRow.roomy
                                        text: modelData.number
                                        color: root.ink
                                        opacity: 0.6
                                        font: Fonts.font("system", "regular", 11)
                                    }
                                    Text {
                                        id: sectionName
                                        objectName: "section.name." + index
                                        Layout.fillWidth: true
                                        text: modelData.name
                                        elide: Text.ElideRight
                                        color: root.ink
                                        font: Fonts.font("system", "bold", 11)
                                    }
                                    Symbol { visible: sectionRow.roomy; name: "repeat"; color: root.ink; size: 11 }
                                    Item { width: 6 }
                                }
                            }
                        }
                    }

                    Row {
                        objectName: "timeline.ruler"
                        Repeater {
                            model: line.ruler
                            StudioPress3 {
                                required property string modelData
                                required property int index
                                objectName: "ruler." + index
                                width: line.w
                                height: 28
                                onClicked: line.tapRuler(index)
                                background: Rectangle {
                                    color: root.studio && root.studio.bar === index
                                           ? Qt.rgba(Skin.accent.r, Skin.accent.g, Skin.accent.b, 0.2) : "transparent"
                                }
                                contentItem: Text {
                                    text: modelData
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                    elide: Text.ElideRight
                                    color: root.ink
                                    font: Fonts.font("system", "regular", 11)
                                }
                            }
                        }
                    }

                    Repeater {
                        model: line.tracks
                        Item {
                            id: lane
                            required property var modelData
                            readonly property int track: modelData
                            objectName: "lane." + track
                            width: line.w * line.barCount
                            height: line.h
                            Repeater {
                                model: line.chunkCount
                                Loader {
                                    required property int index
                                    readonly property real chunkLeft: index * 6 * line.w
                                    readonly property real chunkSpan: Math.min(6, line.barCount - index * 6) * line.w
                                    x: chunkLeft
                                    width: chunkSpan
                                    height: line.h
                                    // Only chunks in view are made.
                                    active: chunkLeft + chunkSpan > scroller.contentX && chunkLeft < scroller.contentX + scroller.width
                                    sourceComponent: ClassicLaneChunk3 {
                                        objectName: "chunk." + lane.track + "." + index
                                        timeline: root.timeline
                                        track: lane.track
                                        chunk: index
                                        skin: Skin.skin
                                        width: chunkSpan
                                        height: line.h
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        // The compact layout's fader for the selected track.
        RowLayout {
            objectName: "timeline.compactFader"
            visible: root.small
            Layout.fillWidth: true
            spacing: 8
            Text {
                text: root.studio ? (line.tick, line.trackName(root.studio.track)) : ""
                color: root.ink
                font: Fonts.font("system", "bold", 13)
            }
            Fader {
                objectName: "compact.fader"
                Layout.fillWidth: true
                value: root.studio ? (line.tick, line.volume(root.studio.track)) : 0
                onBegin: line.beginVolume()
                onMoved: v => line.setVolume(root.studio.track, v)
            }
            Text {
                objectName: "compact.percent"
                text: line.percentText
                color: root.ink
                font: Fonts.font("system", "regular", 12)
            }
        }

        // Controls.
        Strip {
            objectName: "timeline.controls"
            Layout.fillWidth: true
            Row {
                spacing: 5
                Pad {
                    objectName: "controls.bars"
                    text: line.barCount + " " + (root.en ? "Bars" : "小节")
                    symbol: "slider.horizontal.3"
                    on: true
                    h: 32
                    onClicked: line.openBars()
                }
                Pad { objectName: "controls.previous"; symbol: "chevron.left"; h: 32; implicitWidth: 40; onClicked: line.previous() }
                Text {
                    objectName: "controls.position"
                    height: 32
                    verticalAlignment: Text.AlignVCenter
                    text: line.position
                    color: root.ink
                    font: Fonts.font("system", "regular", 12)
                }
                Pad { objectName: "controls.next"; symbol: "chevron.right"; h: 32; implicitWidth: 40; onClicked: line.next() }
                Pad {
                    objectName: "controls.follow"
                    symbol: "location.fill"
                    on: root.studio ? root.studio.follow : false
                    h: 32
                    implicitWidth: 40
                    onClicked: line.toggleFollow()
                }
                Symbol { name: "minus.magnifyingglass"; color: root.ink; size: 16; anchors.verticalCenter: parent.verticalCenter }
                Fader {
                    objectName: "controls.zoom"
                    width: 90
                    anchors.verticalCenter: parent.verticalCenter
                    value: line.zoomPosition
                    onMoved: v => line.setZoomPosition(v)
                }
                Symbol { name: "plus.magnifyingglass"; color: root.ink; size: 16; anchors.verticalCenter: parent.verticalCenter }
                Pad {
                    objectName: "controls.split"
                    text: line.mergeHere ? (root.en ? "Merge" : "合并前段") : (root.en ? "Split" : "分段")
                    h: 32
                    enabled: root.studio ? root.studio.bar !== 0 : false
                    onClicked: line.splitOrMerge()
                }
                Pad { objectName: "controls.section"; text: root.en ? "Section" : "段落命名"; h: 32; onClicked: line.openSection() }
                Pad { objectName: "controls.chord"; text: root.en ? "Chord" : "和弦标记"; h: 32; onClicked: line.openChord() }
                Pad {
                    objectName: "controls.duplicate"
                    text: root.en ? "Duplicate" : "复制小节"
                    h: 32
                    enabled: line.barCount < 128
                    onClicked: line.duplicate()
                }
                Pad { objectName: "controls.clear"; text: root.en ? "Clear cell" : "清空选中格"; h: 32; onClicked: line.clearCell() }
                Text {
                    height: 32
                    verticalAlignment: Text.AlignVCenter
                    text: root.en ? "1/16" : "十六分音符"
                    color: root.ink
                    opacity: 0.6
                    font: Fonts.font("system", "regular", 12)
                }
            }
        }
    }
}
