import QtQuick
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.Studio
import Quillmar.AudioKit

// The workspace's overflow menu: buses, devices and presets on the canvas pane, Restore all on the app
// mixer pane, then undo and redo of the pane shown. No item carries a shortcut.
Menu {
    id: overflow

    required property Item workspace
    required property QtObject model
    readonly property QtObject session: workspace.session
    readonly property bool canvas: !workspace.playbackPane
    readonly property bool restore: !canvas && model.routes >= 2
    readonly property var names: session ? session.presetNames : []
    function t(zh, en) { return workspace.t(zh, en) }

    MenuItem {
        id: addBus
        objectName: "audio.addBus"
        text: overflow.t("添加总线", "Add bus")
        icon.source: AudioKit3.menuIcon(addBus, "plus.square.on.square")
        visible: overflow.canvas
        height: visible ? implicitHeight : 0
        enabled: overflow.workspace.ready && overflow.model.busCount < 8
        onTriggered: overflow.workspace.addBus()
    }
    MenuItem {
        id: refreshDevices
        objectName: "audio.refreshDevices"
        text: overflow.t("刷新设备", "Refresh devices")
        icon.source: AudioKit3.menuIcon(refreshDevices, "arrow.clockwise")
        visible: overflow.canvas
        height: visible ? implicitHeight : 0
        enabled: overflow.workspace.ready
        onTriggered: {
            overflow.session.refresh()
            overflow.session.listApps()
        }
    }
    Menu {
        id: presets
        objectName: "audio.presets"
        title: overflow.t("预设", "Presets")
        enabled: overflow.workspace.ready && !(overflow.workspace.empty && overflow.names.length === 0)
        onAboutToShow: {
            for (let i = 0; i < presets.count; ++i) {
                const item = presets.itemAt(i)
                if (item && item.subMenu === deleting) {
                    const shown = overflow.names.length > 0
                    item.visible = shown
                    item.height = shown ? Qt.binding(() => item.implicitHeight) : 0
                }
            }
        }

        MenuItem {
            objectName: "audio.savePreset"
            text: overflow.t("另存为…", "Save as…")
            enabled: !overflow.workspace.empty
            onTriggered: {
                overflow.workspace.name = ""
                overflow.workspace.save = true
            }
        }
        Instantiator {
            model: overflow.names
            delegate: MenuItem {
                required property string modelData
                objectName: "audio.load." + modelData
                text: modelData
                onTriggered: overflow.session.loadPreset(modelData)
            }
            onObjectAdded: (index, object) => presets.insertItem(index + 1, object)
            onObjectRemoved: (index, object) => presets.removeItem(object)
        }
        // Shown only while names are stored; its item is found on each opening.
        Menu {
            id: deleting
            objectName: "audio.deleteMenu"
            title: overflow.t("删除", "Delete")
            Instantiator {
                model: overflow.names
                delegate: MenuItem {
                    required property string modelData
                    objectName: "audio.delete." + modelData
                    text: modelData
                    onTriggered: overflow.workspace.removing = modelData
                }
                onObjectAdded: (index, object) => deleting.insertItem(index, object)
                onObjectRemoved: (index, object) => deleting.removeItem(object)
            }
        }
        MenuSeparator {}
        MenuItem {
            objectName: "audio.newPatch"
            text: overflow.t("清空接线", "New patch")
            enabled: !overflow.workspace.empty
            onTriggered: overflow.session.newPatch()
        }
    }
    MenuItem {
        id: restoreAll
        objectName: "audio.restoreAll"
        text: overflow.t("全部还原", "Restore all")
        icon.source: AudioKit3.menuIcon(restoreAll, "speaker.wave.2")
        visible: overflow.restore
        height: visible ? implicitHeight : 0
        onTriggered: overflow.model.restoreAll()
    }
    MenuSeparator {
        visible: overflow.canvas || overflow.restore
        height: visible ? implicitHeight : 0
    }
    MenuItem {
        id: undoEntry
        objectName: "audio.undo"
        text: overflow.model.target.undoTitle || overflow.t("撤销", "Undo")
        icon.source: AudioKit3.menuIcon(undoEntry, "arrow.uturn.backward")
        enabled: overflow.model.target.canUndo === true
        onTriggered: overflow.model.step(false)
    }
    MenuItem {
        id: redoEntry
        objectName: "audio.redo"
        text: overflow.model.target.redoTitle || overflow.t("重做", "Redo")
        icon.source: AudioKit3.menuIcon(redoEntry, "arrow.uturn.forward")
        enabled: overflow.model.target.canRedo === true
        onTriggered: overflow.model.step(true)
    }
}
