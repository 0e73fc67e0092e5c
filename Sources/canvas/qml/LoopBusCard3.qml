import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.AudioKit
import Quillmar.Studio

// A bus card: waveform glyph, name and meter, removal, the gain row, then record and monitoring.
Item {
    id: root

    property var model
    property var card
    readonly property bool standalone: AudioWindowKey3.audioWindow3
    readonly property var monitor: card.monitor
    function t(zh, en) { return StudioLanguage.english ? en : zh }
    // Each new level: the glyph's note moves with the meter, in the frames the meter draws anyway.
    property int levelTicks: 0
    Connections {
        target: root.model
        function onLevelsChanged() { root.levelTicks++ }
    }

    objectName: "canvas.bus." + card.index
    width: model.cardWidth
    height: 152
    x: card.x - width / 2
    y: card.y - height / 2

    LoopSurface3 {
        anchors.fill: parent
        tint: root.card.color
        highlighted: root.card.highlighted
        over: root.card.over
    }
    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 17
        spacing: 9
        Item { Layout.fillHeight: true }
        RowLayout {
            spacing: 10
            AudioGlyph3 {
                symbol: "waveform"
                color: root.card.color
                size: root.standalone ? 36 : 35
                playing: root.card.playing
                hasLevel: root.card.hasLevel
                paced: true
                pulse: root.levelTicks
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 5
                Text {
                    objectName: "canvas.busName"
                    Layout.fillWidth: true
                    text: root.card.name
                    elide: Text.ElideRight
                    color: AudioKit3.ink(Skin)
                    font: Fonts.font(root.standalone ? "system" : "rounded", root.standalone ? "semibold" : "bold", 15)
                }
                LoopMeter3 {
                    objectName: "canvas.meter"
                    Layout.fillWidth: true
                    model: root.model
                    bus: root.card.index
                }
            }
            AudioTool3 {
                objectName: "canvas.removeBus"
                visible: root.card.removable
                AudioWindowKey3.enabled: root.card.ready
                icon: root.standalone ? "minus" : "minus.circle"
                title: root.t("移除总线", "Remove bus")
                onAction: root.model.removeBus(root.card.index)
            }
        }
        LoopVolume3 {
            Layout.fillWidth: true
            AudioWindowKey3.enabled: root.card.gainEnabled
            title: root.card.name
            gain: root.card.gain
            muted: root.card.muted
            tint: root.card.color
            readout: root.card.readout
            onToggle: root.model.toggleBusMute(root.card.index)
            onChange: value => root.model.setBusGain(root.card.index, value)
            onDrag: begin => root.model.faderDrag(begin)
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: AudioKit3.at(Skin.outline, 0.3)
        }
        RowLayout {
            spacing: 9
            AudioWindowKey3.enabled: root.card.ready
            AbstractButton {
                id: record
                objectName: "canvas.record"
                Accessible.role: Accessible.CheckBox
                Accessible.name: root.t("录音", "Record")
                Accessible.checked: root.card.record
                Accessible.checkable: true
                implicitWidth: recordRow.implicitWidth
                implicitHeight: recordRow.implicitHeight
                onClicked: if (AudioWindowKey3.enabled) root.model.toggleRecord(root.card.index)
                readonly property color ink: root.card.record ? Skin.track(1) : AudioKit3.muted(Skin)
                opacity: AudioWindowKey3.enabled ? 1 : 0.37
                contentItem: Row {
                    id: recordRow
                    spacing: 4
                    Symbol { anchors.verticalCenter: parent.verticalCenter; name: root.card.record ? "record.circle.fill" : "circle"; color: record.ink }
                    Text { anchors.verticalCenter: parent.verticalCenter; text: root.t("录音", "Record"); color: record.ink; font: Fonts.font("system", "medium", 12) }
                }
                background: Item {}
            }
            Item { Layout.fillWidth: true; Layout.minimumWidth: 1 }
            Switch {
                id: monitorSwitch
                objectName: "canvas.monitorSwitch"
                visible: root.monitor.kind === "switch"
                opacity: AudioWindowKey3.enabled ? 1 : 0.37
                checked: root.monitor.on ?? false
                text: root.monitor.title ?? ""
                font: Fonts.font("system", "medium", 12)
                palette.windowText: AudioKit3.ink(Skin)
                scale: 0.85
                Accessible.name: root.monitor.accessible ?? ""
                ToolTip.text: root.monitor.help ?? ""
                ToolTip.visible: hovered
                ToolTip.delay: 600
                onToggled: {
                    if (AudioWindowKey3.enabled) root.model.setMonitor(root.card.index, checked ? root.monitor.output : "")
                    checked = Qt.binding(() => root.monitor.on ?? false)
                }
            }
            AudioMenu3 {
                id: monitorMenu
                objectName: "canvas.monitorMenu"
                visible: root.monitor.kind !== "switch"
                symbol: "headphones"
                text: root.monitor.label ?? ""
                color: root.monitor.color ?? Skin.muted
                opacity: AudioWindowKey3.enabled ? 1 : 0.37
                ToolTip.text: root.monitor.help ?? ""
                ToolTip.visible: hovered
                ToolTip.delay: 600
                onClicked: if (AudioWindowKey3.enabled) outputs.open()
                menu: Menu {
                    id: outputs
                    objectName: "canvas.monitorPopup"
                    // The outputs as the menu opened, so redraws while it is shown keep its items.
                    property var shown: []
                    onAboutToShow: shown = root.monitor.outputs ?? []
                    onClosed: shown = []
                    MenuItem {
                        visible: root.monitor.kind === "embedded" || root.monitor.turnOff === true
                        height: visible ? implicitHeight : 0
                        text: root.monitor.kind === "embedded" ? root.t("不监听", "Monitor off") : root.t("关闭监听", "Turn off monitoring")
                        onTriggered: root.model.setMonitor(root.card.index, "")
                    }
                    MenuSeparator {
                        visible: root.monitor.kind === "embedded" || root.monitor.turnOff === true
                        height: visible ? implicitHeight : 0
                    }
                    MenuItem {
                        visible: root.monitor.kind !== "embedded" || root.monitor.shared === true
                        height: visible ? implicitHeight : 0
                        enabled: false
                        text: root.monitor.kind === "embedded" ? root.t("更改设备会影响所有监听总线", "Device changes apply to all monitored buses")
                                                               : root.t("所有监听总线共用一个输出", "All monitored buses share this output")
                    }
                    MenuItem {
                        visible: root.monitor.kind !== "embedded" && root.monitor.none === true
                        height: visible ? implicitHeight : 0
                        enabled: false
                        text: root.t("没有立体声输出", "No stereo outputs")
                    }
                    Instantiator {
                        model: outputs.shown
                        delegate: MenuItem {
                            required property var modelData
                            text: (modelData.checked && root.monitor.kind === "embedded" ? "✓ " : "") + modelData.name
                            onTriggered: root.model.setMonitor(root.card.index, modelData.id)
                        }
                        onObjectAdded: (index, object) => outputs.insertItem(4 + index, object)
                        onObjectRemoved: (index, object) => outputs.removeItem(object)
                    }
                }
            }
        }
        Item { Layout.fillHeight: true }
    }
}
