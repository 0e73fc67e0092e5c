import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Scenes

// Compare the track's rig with two preset rigs over up to four bars, loudness-matched, and keep a version
// heard to its end as rig scenes of that track.
Rectangle {
    id: root
    objectName: "RigCompare3"

    property QtObject desk
    // The centre's view, whose `phase` (0 active) says whether the window is in front; none counts as active.
    property var view: null
    signal dismissed()

    readonly property alias model: vm
    readonly property bool en: vm.english
    function t(zh, en) { return root.en ? en : zh }

    implicitWidth: 550
    implicitHeight: 440
    color: Skin.panel

    RigCompareModel3 {
        id: vm
        desk: root.desk
    }
    Connections {
        target: root.view
        ignoreUnknownSignals: true
        function onPhaseChanged() { vm.setPhase(root.view.phase) }
    }
    Component.onDestruction: vm.reset()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            Symbol { name: "waveform"; size: 16; color: Skin.accent }
            Text { text: root.t("效果器对比", "Compare rigs"); color: Skin.accent; font.pixelSize: 15; font.bold: true }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "close"
                flat: true
                text: root.t("关闭", "Close")
                Layout.minimumHeight: 44
                onClicked: {
                    vm.reset()
                    root.dismissed()
                }
            }
        }

        Flickable {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: body.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            ColumnLayout {
                id: body
                width: scroll.width
                spacing: 10
                Text {
                    objectName: "track"
                    Layout.fillWidth: true
                    text: vm.trackName
                    color: Skin.isLight ? "#202739" : "white"
                    font.pixelSize: 18
                    font.bold: true
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                }
                RowLayout {
                    Text { objectName: "bars"; text: vm.bars; color: Skin.isLight ? "#202739" : "white"; font.pixelSize: 13 }
                    // The label says the bars; the keys only nudge the first one.
                    Stepper3 {
                        objectName: "first"
                        from: 0
                        to: vm.lastBar
                        value: vm.first
                        label: vm.bars
                        onMoved: (v) => vm.first = v
                    }
                }
                Text {
                    Layout.fillWidth: true
                    text: root.t("从起始小节试听最多 4 小节。采纳只为此轨在该段写入效果场景，保留乐器和原始录音。",
                                 "Hear up to four bars in the full mix. Keeping a take adds rig scenes for this track and range only. The instrument and recordings stay intact.")
                    color: Skin.isLight ? Skin.muted : Qt.rgba(1, 1, 1, 0.6)
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
                GridLayout {
                    Layout.fillWidth: true
                    columns: body.width >= 2 * 222 + 10 ? 2 : 1
                    columnSpacing: 10
                    rowSpacing: 10
                    Repeater {
                        model: 2
                        delegate: Rectangle {
                            required property int index
                            objectName: "preset." + (index === 0 ? "a" : "b")
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignTop
                            implicitHeight: card.implicitHeight + 18
                            radius: 9
                            color: Skin.surface
                            ColumnLayout {
                                id: card
                                x: 9
                                y: 9
                                width: parent.width - 18
                                spacing: 6
                                RowLayout {
                                    Layout.fillWidth: true
                                    spacing: 6
                                    Text { Layout.preferredWidth: 22; text: index === 0 ? "A" : "B"; color: Skin.accent; font.pixelSize: 15; font.bold: true }
                                    ComboBox {
                                        objectName: "presetChoice"
                                        Layout.fillWidth: true
                                        model: vm.presets
                                        currentIndex: index === 0 ? vm.a : vm.b
                                        onActivated: (i) => { if (index === 0) vm.a = i; else vm.b = i }
                                    }
                                }
                                Text {
                                    objectName: "pedals"
                                    Layout.fillWidth: true
                                    text: index === 0 ? vm.pedalsA : vm.pedalsB
                                    color: Skin.isLight ? Skin.muted : Qt.rgba(1, 1, 1, 0.6)
                                    font.pixelSize: 11
                                    wrapMode: Text.Wrap
                                }
                            }
                        }
                    }
                }
                RowLayout {
                    visible: vm.ready
                    Layout.fillWidth: true
                    spacing: 6
                    Repeater {
                        model: vm.versions
                        delegate: Button {
                            required property int index
                            required property var modelData
                            objectName: "version." + index
                            Layout.fillWidth: true
                            Layout.minimumHeight: 46
                            background: Rectangle {
                                radius: 7
                                color: Skin.surface
                                border.width: modelData.selected ? 2 : 1
                                border.color: modelData.selected ? Skin.accent : Skin.outline
                            }
                            Accessible.name: (modelData.playing ? root.t("停止 ", "Stop ") : root.t("试听 ", "Play ")) + modelData.name
                            onClicked: modelData.playing ? vm.stop() : vm.listen(index)
                            contentItem: Column {
                                spacing: 4
                                Row {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    spacing: 4
                                    Symbol { name: modelData.playing ? "stop.fill" : "play.fill"; size: 12; color: Skin.accent }
                                    Text { objectName: "name"; text: modelData.name; color: Skin.isLight ? "#202739" : "white"; font.bold: true }
                                }
                                Text {
                                    objectName: "state"
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    text: modelData.state
                                    color: Skin.isLight ? "#202739" : "white"
                                    font.pixelSize: 11
                                    font.family: "monospace"
                                }
                            }
                        }
                    }
                }
                Text {
                    objectName: "status"
                    Layout.fillWidth: true
                    visible: vm.status !== ""
                    text: vm.status
                    color: Skin.isLight ? "#202739" : "white"
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            BusyIndicator { visible: vm.preparing; running: vm.preparing; implicitWidth: 24; implicitHeight: 24 }
            Button {
                objectName: "cancel"
                visible: vm.preparing
                flat: true
                text: root.t("取消", "Cancel")
                onClicked: vm.reset()
            }
            Pad {
                objectName: "prepare"
                visible: !vm.preparing && !vm.ready
                text: root.t("生成试听", "Prepare comparison")
                symbol: "waveform"
                on: true
                h: 44
                onClicked: vm.prepare()
            }
            Pad {
                objectName: "stop"
                visible: !vm.preparing && vm.ready && vm.playing
                text: root.t("停止", "Stop")
                symbol: "stop.fill"
                h: 44
                onClicked: vm.stop()
            }
            Button {
                objectName: "reset"
                visible: !vm.preparing && vm.ready && !vm.playing
                flat: true
                Layout.minimumHeight: 44
                text: root.t("重选", "Reset")
                onClicked: vm.reset()
            }
            Item { Layout.fillWidth: true }
            Pad {
                objectName: "keep"
                visible: !vm.preparing && vm.ready
                text: vm.keepTitle
                symbol: "checkmark"
                on: true
                h: 44
                enabled: vm.canKeep
                onClicked: if (vm.keep()) root.dismissed()
            }
        }
    }
}
