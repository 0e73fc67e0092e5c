import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.AudioKit
import Quillmar.Desk

// The workspace's bottom bar: the take row while takes are held, else the transport row; the window
// form (`windowToolbar`) or the embedded one with its warning line. Nothing here animates.
ColumnLayout {
    id: bar

    required property Item workspace
    required property QtObject model
    readonly property QtObject session: workspace.session
    readonly property bool window: workspace.windowToolbar
    readonly property QtObject desk: workspace.desk
    readonly property bool takes: model.hasTakes
    readonly property int phase: session ? session.phase : 0
    readonly property bool idle: phase === 0
    readonly property color ink: workspace.ink
    readonly property color mutedInk: AudioKit3.at(Skin.muted, Skin.isLight ? 1 : 0.76)
    readonly property var takeList: session && session.takes ? session.takes : []
    function t(zh, en) { return workspace.t(zh, en) }

    // The take whose save dialog is open.
    property string exporting: ""

    spacing: 6

    Text {
        objectName: "audio.takeWarning"
        visible: !bar.window && bar.takes && bar.model.routed && bar.desk !== null
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: bar.t("写入工程前，请先还原应用输出。", "Restore app outputs before adding takes to the project.")
        color: bar.Skin.accent
        font: Fonts.font("system", "regular", 11)
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.minimumHeight: 34
        spacing: bar.window ? 16 : 10

        // ---- Window transport row ----
        Row {
            objectName: "audio.clock"
            visible: bar.window && !bar.takes
            spacing: 8
            ToolTip.text: bar.model.scope
            ToolTip.visible: clockHover.hovered
            HoverHandler { id: clockHover }
            Symbol {
                anchors.verticalCenter: parent.verticalCenter
                name: bar.model.armed ? "record.circle" : "waveform"
                size: 16
                color: bar.phase === 2 ? bar.Skin.track(1) : bar.mutedInk
            }
            Text {
                objectName: "audio.clockText"
                anchors.verticalCenter: parent.verticalCenter
                text: bar.model.clock
                color: bar.ink
                font: Fonts.font("monospaced", "medium", 17)
            }
        }
        Text {
            objectName: "audio.status"
            visible: bar.window && !bar.takes
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: bar.model.windowStatus
            color: bar.mutedInk
            font: Fonts.font("system", "regular", 12)
            ToolTip.text: bar.model.scope
            ToolTip.visible: statusHover.hovered
            HoverHandler { id: statusHover }
        }
        MonitorPicker3 {
            visible: bar.window && !bar.takes && bar.model.monitored
            model: bar.model
            ready: bar.workspace.ready
            ink: bar.ink
        }

        // ---- Embedded transport row ----
        Rectangle {
            objectName: "audio.activity"
            visible: !bar.window && !bar.takes && !bar.idle
            width: 8
            height: 8
            radius: 4
            color: bar.Skin.track(1)
        }
        Text {
            objectName: "audio.roundClock"
            visible: !bar.window && !bar.takes
            text: bar.model.clock
            color: bar.ink
            font: Fonts.font("rounded", "medium", 17)
            ToolTip.text: bar.session ? bar.model.secondsTip(bar.desk) : ""
            ToolTip.visible: roundHover.hovered
            HoverHandler { id: roundHover }
        }
        Text {
            objectName: "audio.scope"
            visible: !bar.window && !bar.takes
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: bar.model.scope
            color: bar.mutedInk
            font: Fonts.font("system", "regular", 12)
        }

        // ---- Both transport rows ----
        Button {
            id: virtualBus
            objectName: "audio.virtualBus"
            visible: !bar.takes && bar.idle
            flat: !bar.window
            text: bar.t("虚拟总线", "Virtual bus")
            icon.source: Symbols.source("waveform.and.mic", palette.text)
            font: Fonts.font("system", "medium", 12.5)
            onClicked: {
                if (bar.session.busInstalled) bar.session.listApps()
                bar.workspace.publish = true
            }
        }
        AudioAction3 {
            objectName: "audio.transport"
            visible: !bar.takes
            text: bar.idle ? bar.t("启动", "Start") : bar.t("停止", "Stop")
            icon.source: Symbols.source(bar.idle ? "play.fill" : "stop.fill", palette.text)
            color: bar.Skin.track(bar.idle ? 2 : 1)
            enabled: bar.phase !== 3 && bar.model.hasCables
            onClicked: bar.model.startStop(bar.window ? null : bar.desk)
        }

        // ---- Window take row ----
        Row {
            visible: bar.window && bar.takes
            spacing: 8
            Symbol { anchors.verticalCenter: parent.verticalCenter; name: "waveform"; size: 14; color: bar.ink }
            Text {
                objectName: "audio.takeStatus"
                anchors.verticalCenter: parent.verticalCenter
                text: bar.model.takeStatus
                color: bar.ink
                font: Fonts.font("system", "regular", 13)
            }
        }
        Text {
            objectName: "audio.takesReady"
            visible: !bar.window && bar.takes
            text: bar.t("录音已就绪", "Takes ready") + " · " + bar.takeList.length
            color: bar.ink
            font: Fonts.font("system", "regular", 13)
        }
        Item { visible: bar.takes; Layout.fillWidth: true }
        Button {
            objectName: "audio.showApps"
            visible: bar.window && bar.takes && bar.model.routed
            text: bar.t("查看接管中的应用", "Show active apps")
            onClicked: bar.session.pane = 1
        }
        StudioMenuStyle3 {
            objectName: "audio.exportMenu"
            visible: bar.takes
            text: bar.t("导出 WAV", "Export WAV")
            color: bar.ink
            enabled: !bar.window || !(bar.session && bar.session.checkingExports)
            onClicked: exportMenu.open()
            menu: Menu {
                id: exportMenu
                Instantiator {
                    model: bar.takeList
                    delegate: MenuItem {
                        id: take
                        required property var modelData
                        objectName: "audio.export." + modelData.name
                        text: modelData.name
                        icon.source: bar.window && modelData.saved ? AudioKit3.menuIcon(take, "checkmark") : ""
                        onTriggered: bar.exportTake(modelData.id)
                    }
                    onObjectAdded: (index, object) => exportMenu.insertItem(index, object)
                    onObjectRemoved: (index, object) => exportMenu.removeItem(object)
                }
            }
        }
        BusyIndicator {
            objectName: "audio.checking"
            visible: bar.window && bar.takes && bar.session && bar.session.checkingExports
            running: visible
            implicitWidth: 24
            implicitHeight: 24
            Accessible.name: bar.t("核对录音文件", "Checking exported takes")
        }
        AudioAction3 {
            id: done
            objectName: "audio.done"
            visible: bar.window && bar.takes && bar.session && !bar.session.checkingExports && bar.session.allTakesSaved
            text: bar.t("完成", "Done")
            color: bar.Skin.track(2)
            AudioTip3 {
                text: bar.t("保留已导出的文件并清除临时录音", "Keep exported files and clear the temporary takes")
                over: done.hovered
                pressed: done.pressed
            }
            onClicked: bar.session.finishSavedTakes()
        }
        Pad {
            objectName: "audio.clear"
            visible: bar.takes && (!bar.window || (bar.session && !bar.session.checkingExports && !bar.session.allTakesSaved))
            text: bar.t("清除", "Clear")
            symbol: "trash"
            h: 32
            onClicked: bar.workspace.confirmDiscard = true
        }
        Pad {
            objectName: "audio.addToProject"
            visible: !bar.window && bar.takes && bar.desk !== null
            text: bar.t("写入工程", "Add to project")
            symbol: "plus"
            on: true
            h: 32
            enabled: !bar.model.routed
            onClicked: {
                if (bar.model.addToProject(bar.desk) && typeof bar.workspace.accepted === "function")
                    bar.workspace.accepted()
            }
        }
    }

    function exportTake(id) {
        bar.exporting = id
        exporter.item = bar.session.exportFile(id)
        exporter.defaultFilename = bar.session.exportName(id)
        exporter.isPresented = true
    }

    ExportFile3Dialog {
        id: exporter
        objectName: "audio.exporter"
        onCompletion: (location, error) => bar.session.exported(bar.exporting, location, error)
    }
}
