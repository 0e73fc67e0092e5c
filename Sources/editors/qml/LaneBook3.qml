import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.Editors

// The arrangement area: a bar ruler over one row per track (header and lane picture), with the playhead
// across both. Every rule lives in LaneBookState3; this file only draws its results.
Item {
    id: root
    objectName: "LaneBook3"

    property QtObject desk
    property int zoom: 1
    property bool landscape: false
    property bool compactRows: false
    property var rename: function() {}
    readonly property bool english: StudioLanguage.english
    readonly property bool candy: Skin.isCandy
    readonly property bool light: Skin.isLight
    readonly property color ink: light ? Qt.rgba(32 / 255, 39 / 255, 57 / 255, 1) : "white"
    readonly property bool classic: Skin.skin === "classic"
    function t(zh, en) { return english ? en : zh }

    property alias state: book
    // The height that shows the ruler and every row, the frame's border included.
    readonly property real contentNeed: 36 + lanes.count * book.rowHeight + 2 * frameRect.border.width

    LaneBookState3 {
        id: book
        desk: root.desk
        zoom: root.zoom
        width: root.width
        landscape: root.landscape
        compactRows: root.compactRows
        english: root.english
        onZoomChanged: if (root.zoom !== zoom) root.zoom = zoom
    }

    Rectangle {
        id: frameRect
        anchors.fill: parent
        radius: Skin.radius
        color: root.classic ? "#131614" : Skin.base
        border.color: root.classic ? Qt.rgba(Skin.accent.r, Skin.accent.g, Skin.accent.b, 0.28) : Skin.outline
        border.width: root.candy ? 1.6 : 1
        clip: true

        Column {
            anchors.fill: parent
            spacing: 0

            Row {
                id: rulerRow
                height: 36
                Rectangle {
                    width: book.headerWidth
                    height: 36
                    color: root.classic ? "#302B23" : Skin.surface
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        x: 5
                        spacing: 3
                        StudioPress3 {
                            enabled: book.hasPrevious
                            opacity: enabled ? 1 : 0.4
                            width: 26; height: 26
                            background: PanelButtonFace { symbol: "chevron.left"; h: 26 }
                            Accessible.name: root.t("上一页", "Previous page")
                            onClicked: book.previousPage()
                        }
                        StudioPress3 {
                            id: barButton
                            objectName: "studio.bar"
                            width: book.headerWidth - 10 - 26 * 2 - 6
                            height: 30
                            Accessible.name: root.t("跳至小节和缩放", "Go to bar and zoom")
                            Accessible.description: String(book.bar + 1)
                            ToolTip.text: Accessible.name
                            ToolTip.visible: hovered
                            contentItem: Row {
                                spacing: 3
                                Text {
                                    id: barText
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: barButton.width - 14
                                    text: (root.t("第 ", "Bar ") + (book.bar + 1))
                                    font.pixelSize: 12
                                    font.bold: true
                                    fontSizeMode: Text.HorizontalFit
                                    minimumPixelSize: 6
                                    elide: Text.ElideNone
                                    color: root.ink
                                    horizontalAlignment: Text.AlignHCenter
                                }
                                Symbol { anchors.verticalCenter: parent.verticalCenter; name: "chevron.down"; size: 10; color: root.ink }
                            }
                            onClicked: {
                                field.text = String(book.bar + 1)
                                popover.open()
                            }
                        }
                        StudioPress3 {
                            enabled: book.hasNext
                            opacity: enabled ? 1 : 0.4
                            width: 26; height: 26
                            background: PanelButtonFace { symbol: "chevron.right"; h: 26 }
                            Accessible.name: root.t("下一页", "Next page")
                            onClicked: book.nextPage()
                        }
                    }
                }
                Rectangle {
                    width: book.laneWidth
                    height: 36
                    color: root.classic ? "#302B23" : Skin.surface
                    Canvas {
                        id: rulerCanvas
                        objectName: "lanes.ruler"
                        anchors.fill: parent
                        property var bars: book.ruler
                        onBarsChanged: requestPaint()
                        // The picture holds the skin's colours until it is drawn again.
                        readonly property string look: Skin.skin
                        onLookChanged: requestPaint()
                        onPaint: {
                            const c = getContext("2d")
                            c.reset()
                            const accent = Skin.accent
                            for (const b of bars) {
                                if (b.current) {
                                    c.fillStyle = Qt.rgba(accent.r, accent.g, accent.b, 0.18)
                                    c.fillRect(b.l, 0, b.r - b.l, 36)
                                }
                                if (b.number !== "") {
                                    c.fillStyle = accent
                                    c.font = "bold 11px 'DejaVu Sans Mono'"
                                    c.textBaseline = "middle"
                                    c.fillText(b.number, b.l + 4, 10)
                                    if (b.label !== "") {
                                        c.fillStyle = Qt.rgba(root.ink.r, root.ink.g, root.ink.b, 0.7)
                                        c.font = "10px 'Noto Sans CJK SC'"
                                        c.fillText(b.label, b.l + 30, 10)
                                    }
                                }
                                c.strokeStyle = root.classic ? "#87C5AD" : Skin.track(2)
                                c.lineWidth = 1.6
                                c.beginPath()
                                c.moveTo(b.l, b.y0)
                                c.lineTo(b.r, b.y1)
                                c.stroke()
                            }
                        }
                    }
                    DragHandler {
                        target: null
                        dragThreshold: 0
                        onActiveChanged: if (active) book.seekX(centroid.position.x)
                        onCentroidChanged: if (active) book.seekX(centroid.position.x)
                    }
                    TapHandler { onPressedChanged: if (pressed) book.seekX(point.position.x) }
                }
            }

            ListView {
                id: lanes
                objectName: "lanes.list"
                width: parent.width
                height: parent.height - 36
                clip: true
                model: book.rows
                currentIndex: book.focusIndex
                highlightFollowsCurrentItem: false
                boundsBehavior: Flickable.StopAtBounds
                onCurrentIndexChanged: positionViewAtIndex(currentIndex, ListView.Contain)
                Component.onCompleted: positionViewAtIndex(currentIndex, ListView.Contain)
                delegate: Row {
                    id: row
                    required property var modelData
                    readonly property int trackIndex: modelData.index
                    readonly property color trackColor: (Skin.skin, Skin.track(modelData.instrument))
                    height: book.rowHeight
                    Rectangle {
                        width: book.headerWidth
                        height: book.rowHeight
                        radius: root.candy ? 8 : 0
                        color: row.trackIndex === book.focusIndex ? (root.classic ? "#455244" : Skin.selected)
                                                     : (root.classic ? "#2C2925" : Skin.panel)
                        Behavior on color { Motion3Color { kind: "selection" } }
                        RowLayout {
                            anchors.fill: parent
                            anchors.rightMargin: 5
                            spacing: book.narrow ? 3 : (root.candy ? 4 : 6)
                            Rectangle {
                                Layout.preferredWidth: 4
                                Layout.fillHeight: true
                                radius: root.candy ? 2 : 0
                                color: row.trackColor
                            }
                            Loader {
                                active: !book.narrow
                                visible: active
                                // The row makes room for the figure of the current skin, also after a change.
                                Layout.preferredWidth: item ? (root.candy ? 28 : item.implicitWidth) : 0
                                sourceComponent: root.candy ? buddy : number
                                Component {
                                    id: buddy
                                    CandyBuddy { width: 28; height: 28; kind: row.trackIndex % 3 }
                                }
                                Component {
                                    id: number
                                    Text {
                                        text: row.modelData.number
                                        font.pixelSize: 11
                                        color: row.trackColor
                                    }
                                }
                            }
                            Column {
                                Layout.fillWidth: true
                                spacing: 1
                                Accessible.role: Accessible.Button
                                Accessible.name: row.modelData.label
                                Text {
                                    width: parent.width
                                    text: row.modelData.name
                                    font.pixelSize: 13
                                    font.weight: Font.DemiBold
                                    elide: Text.ElideRight
                                    color: root.ink
                                }
                                Text {
                                    visible: !book.narrow && !root.compactRows
                                    width: parent.width
                                    text: row.modelData.subtitle
                                    font.pixelSize: 10
                                    elide: Text.ElideRight
                                    color: Skin.muted
                                }
                                TapHandler {
                                    onTapped: function(point) {
                                        book.select(row.trackIndex)
                                        if (tapCount === 2) root.rename()
                                    }
                                }
                                ToolTip.text: row.modelData.tip
                            }
                            LaneFlag3 {
                                objectName: "lanes.mute." + row.trackIndex
                                title: "M"
                                on: row.modelData.mute
                                tint: root.light ? Qt.rgba(173 / 255, 49 / 255, 64 / 255, 1) : Qt.rgba(234 / 255, 147 / 255, 114 / 255, 1)
                                ink: root.ink
                                Accessible.name: root.t("静音", "Mute")
                                Accessible.description: on ? root.t("开", "On") : root.t("关", "Off")
                                onClicked: book.toggleMute(row.trackIndex)
                            }
                            LaneFlag3 {
                                objectName: "lanes.solo." + row.trackIndex
                                title: "S"
                                on: row.modelData.solo
                                tint: Skin.accent
                                ink: root.ink
                                Accessible.name: root.t("独奏", "Solo")
                                Accessible.description: on ? root.t("开", "On") : root.t("关", "Off")
                                onClicked: book.toggleSolo(row.trackIndex)
                            }
                        }
                    }
                    LaneInk3 {
                        objectName: "lanes.lane." + row.trackIndex
                        width: book.laneWidth
                        height: book.rowHeight
                        desk: root.desk
                        track: row.trackIndex
                        pageStart: book.pageStart
                        barsPerPage: book.barsPerPage
                        skin: Skin.skin
                        english: root.english
                        // A lane that is not heard (muted, or another track soloed) is dimmed.
                        opacity: row.modelData.heard ? 1 : 0.25
                        Behavior on opacity { Motion3Number { kind: "selection" } }
                        TapHandler { onTapped: function(point) { book.tapLane(row.trackIndex, point.position.x) } }
                    }
                }
            }
        }

        // The playhead takes no input.
        Rectangle {
            objectName: "lanes.playhead"
            x: book.headerWidth + book.playheadX - 0.75
            visible: book.playheadX >= 0 && book.playheadX <= book.laneWidth
            y: 0
            width: 1.5
            height: parent.height
            color: Skin.accent
        }
    }

    Popup {
        id: popover
        objectName: "lanes.jump"
        // Opens on its field: the bar number is typed at once.
        focus: true
        x: 5
        y: 36
        width: 221 + 24
        padding: 12
        background: Rectangle { color: Skin.panel; radius: 10; border.color: Skin.outline }
        readonly property int parsed: book.parse(field.text)
        function go() { if (book.jump(field.text)) popover.close() }
        contentItem: Column {
            spacing: 12
            Text { text: root.t("跳至小节", "Go to bar"); font.pixelSize: 15; font.bold: true; color: root.ink }
            Row {
                spacing: 6
                TextField {
                    id: field
                    objectName: "lanes.destination"
                    focus: true
                    width: 90
                    placeholderText: "1–" + book.barCount
                    onAccepted: popover.go()
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "/ " + book.barCount
                    color: root.ink
                }
                Pad {
                    objectName: "lanes.go"
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.t("跳转", "Go")
                    on: true
                    h: 30
                    enabled: popover.parsed >= 0
                    onClicked: popover.go()
                }
            }
            Text {
                visible: popover.parsed < 0
                text: root.t("请输入 1 到 " + book.barCount + " 的整数", "Enter a bar from 1 to " + book.barCount)
                font.pixelSize: 11
                color: Skin.muted
            }
            Row {
                spacing: 6
                Pad {
                    objectName: "lanes.previousPage"
                    text: root.t("上一页", "Previous page")
                    h: 30
                    enabled: book.popoverHasPrevious()
                    onClicked: { book.popoverPrevious(); popover.close() }
                }
                Pad {
                    objectName: "lanes.nextPage"
                    text: root.t("下一页", "Next page")
                    h: 30
                    enabled: book.popoverHasNext()
                    onClicked: { book.popoverNext(); popover.close() }
                }
            }
            Rectangle { width: 221; height: 1; color: Skin.outline }
            Row {
                spacing: 6
                Pad {
                    objectName: "lanes.fit"
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.t("全曲", "Fit song")
                    h: 30
                    enabled: book.zoom !== 1
                    onClicked: book.zoom = 1
                }
                Item { width: 20; height: 1 }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "×" + book.zoom
                    color: root.ink
                    Accessible.ignored: true
                }
                // The zoom moves by doubling and halving: the stepper's keys only say which way.
                Stepper3 {
                    objectName: "lanes.zoom"
                    anchors.verticalCenter: parent.verticalCenter
                    label: root.t("时间轴缩放", "Timeline zoom")
                    value: 1
                    from: book.canZoomOut ? 0 : 1
                    to: book.canZoomIn ? 2 : 1
                    onMoved: v => v > 1 ? book.zoomIn() : book.zoomOut()
                }
            }
        }
    }
}
