// The Edit menu of a window's menu bar: the window's Undo and Redo in their groups, as EditCommands3 lists
// them. Its entries are made as it opens, not with the window and not on every change while it is closed
// (each focus change is one); the window's shortcuts work without them.
import QtQuick
import QtQuick.Controls
import Quillmar.Frame
import Quillmar.Studio

Menu {
    id: menu
    required property var window
    property bool english: false
    property alias commandsName: editCommands.objectName
    // Each entry is named this with its index after it; unnamed when empty.
    property string entryName
    // The entry a window draws (a MenuItem, given its text and enabled state).
    property Component entry: plainEntry
    readonly property alias commands: editCommands

    title: english ? "Edit" : "编辑"

    EditCommands3 {
        id: editCommands
        window: menu.window
        english: menu.english
        // Not while an entry's own trigger is still running: that entry is among those replaced, and Qt's
        // menu keeps a hold on it that outlives the window.
        onItemsChanged: Qt.callLater(menu.follow)
    }

    property bool stale: true
    onAboutToShow: {
        editCommands.refresh()
        if (stale) rebuild()
    }

    function follow() { visible ? rebuild() : forget() }
    // Entries that no longer say what an opening would are not kept.
    function forget() {
        if (stale) return
        clearEntries()
        stale = true
    }
    function clearEntries() {
        while (count > 0) {
            const old = takeItem(0)
            if (old) old.destroy()
        }
    }
    function rebuild() {
        stale = false
        clearEntries()
        const items = editCommands.items
        let group = 0
        for (let i = 0; i < items.length; ++i) {
            const it = items[i]
            if (it.group !== group) {
                addItem(separator.createObject(menu.contentItem))
                group = it.group
            }
            const item = menu.entry.createObject(menu.contentItem, { text: it.title, enabled: it.enabled })
            if (menu.entryName !== "") item.objectName = menu.entryName + i
            const index = i
            item.triggered.connect(() => editCommands.trigger(index))
            addItem(item)
        }
    }

    Component {
        id: plainEntry
        MenuItem {}
    }
    Component {
        id: separator
        MenuSeparator {}
    }
}
