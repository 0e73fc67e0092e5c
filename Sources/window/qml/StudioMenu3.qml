// The studio menu of a window's menu bar, drawn anew whenever the focused target, the focused return
// action or the language changes. Entries the policy refuses are left out.
import QtQuick
import QtQuick.Controls
import Quillmar.Shell

Menu {
    id: menu
    required property var window
    objectName: "studioMenu"
    title: commands.title

    StudioMenus3 {
        id: commands
        window: menu.window
        // Not while an entry's own trigger is still running: that entry is among those replaced, and Qt's
        // menu keeps a hold on it that outlives the window.
        onItemsChanged: Qt.callLater(menu.follow)
    }

    // The three submenus stay alive across rebuilds: taking a submenu's item out of a menu and destroying
    // it takes the menu down with it.
    property list<Menu> submenus: [
        Menu { objectName: "studioMenu.editors" },
        Menu { objectName: "studioMenu.effects" },
        Menu { objectName: "studioMenu.advanced" }
    ]

    function clear(target, from) {
        for (let i = target.count - 1; i >= from; --i) {
            if (target.menuAt(i)) {
                target.takeMenu(i)
            } else {
                const old = target.takeItem(i)
                if (old) old.destroy()
            }
        }
    }

    // A single & in a menu's text marks a mnemonic and is not shown: titles such as "Tone & FX" keep it.
    function shown(title) { return String(title).replace(/&/g, "&&") }

    function follow() { visible ? rebuild() : forget() }
    // Entries that no longer say what an opening would are not kept.
    function forget() {
        if (stale) return
        clear(menu, 2)
        for (let i = 0; i < submenus.length; ++i) {
            clear(submenus[i], 0)
            submenus[i].title = ""
        }
        stale = true
    }
    function rebuild() {
        stale = false
        clear(menu, 2)
        if (commands.canReturnToArrangement) {
            addItem(returnItem.createObject(menu.contentItem))
            return
        }
        const items = commands.items
        let sub = 0
        for (let i = 0; i < items.length; ++i) {
            const it = items[i]
            if (it.kind === "separator") addItem(separator.createObject(menu.contentItem))
            else if (it.kind === "tool") addItem(toolItem.createObject(menu.contentItem, { text: shown(it.title), name: it.title, tool: it.tool }))
            else {
                const target = menu.submenus[sub++]
                clear(target, 0)
                target.title = shown(it.title)
                for (let j = 0; j < it.entries.length; ++j)
                    target.addItem(toolItem.createObject(target.contentItem, { text: shown(it.entries[j].title), name: it.entries[j].title,
                                                                  tool: it.entries[j].tool }))
                addMenu(target)
            }
        }
    }
    // Drawn as it opens, not with the window and not on every change while it is closed (each focus
    // change is one); its shortcuts below work without it.
    property bool stale: true
    onAboutToShow: if (stale) rebuild()

    MenuItem {
        objectName: "studioMenu.allTools"
        text: commands.english ? "All tools…" : "全部工具…"
        enabled: commands.hasTarget
        onTriggered: commands.directory()
    }
    // Holds the place after "All tools…", so the rebuilt part starts at index 2.
    MenuSeparator { visible: false; height: 0 }

    Shortcut {
        sequence: "Ctrl+K"
        context: Qt.WindowShortcut
        onActivated: commands.directory()
    }
    Shortcut {
        sequence: "Ctrl+Shift+J"
        context: Qt.WindowShortcut
        onActivated: commands.canReturnToArrangement ? commands.returnToArrangement() : commands.open("strudel")
    }

    Component {
        id: toolItem
        MenuItem {
            property string tool
            property string name
            objectName: "studioMenu." + tool
            Accessible.name: name
            onTriggered: commands.open(tool)
        }
    }
    Component {
        id: returnItem
        MenuItem {
            objectName: "studioMenu.return"
            text: commands.english ? "Return to arrangement" : "返回编曲"
            onTriggered: commands.returnToArrangement()
        }
    }
    Component {
        id: separator
        MenuSeparator {}
    }
}
